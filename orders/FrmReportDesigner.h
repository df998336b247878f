#pragma once

#include "core/forms/MyForm.h"

#include <QByteArray>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class TFrmData;

// The template editor: the template's XML in a text editor beside its
// outline (datasets, pages, bands and objects; a double click goes to the
// line), checked as it is typed, with a live preview of a page as the report
// would print for the order typed in "Счет". The preview only reads: the
// functions that would change orders, files or the printer do nothing there.
// Saving goes through OnSave (the current report's row) and refuses a
// template that cannot run.
class TFrmReportDesigner : public TMyForm
{
    Q_OBJECT

public:
    TFrmReportDesigner(TFrmData &data, const QByteArray &body, int formTip, int idForm, QWidget *parent = nullptr);

    // Writes the template where it belongs; true when it was written.
    std::function<bool(const QByteArray &body)> OnSave;

    // Checks the text now; the message says what is wrong, empty when the
    // template can run. The outline and the preview follow.
    QString Validate();
    // Checks and saves; false (with the reason shown) when not saved.
    bool Save();
    bool Modified() const { return m_modified; }

    QPlainTextEdit *EBody;
    QTreeWidget *TVOutline;
    QLabel *LStatus;
    QLabel *LPreview;
    QSpinBox *EAccId;
    QSpinBox *EPage;
    QPushButton *BtnSave;
    QPushButton *BtnClose;

protected:
    void done(int result) override;

private:
    void fillOutline();

    TFrmData &m_data;
    int m_formTip;
    int m_idForm;
    bool m_modified = false;
    QTimer *m_check;
};
