#pragma once

#include "core/forms/MyForm.h"

#include <QImage>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

// "Просмотр файла": a JPEG attachment of an order, shown beside the main
// window (not modal) and following its current file.
class TFrmFileView : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmFileView(QWidget *parent = nullptr);

    QScrollArea *ScrollBox;
    QLabel *Image1;
    QLabel *LblSize;
    QCheckBox *ChkStretch;
    QPushButton *BtnClose;

    // Shows the picture of the bytes; nothing (and an empty size) when they
    // are no JPEG picture.
    void LoadBody(const QByteArray &body);
    const QImage &picture() const { return m_picture; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // "По размеру окна": scaled to the window keeping its proportions, else
    // at its own size.
    void applyStretch();

    QImage m_picture;
};
