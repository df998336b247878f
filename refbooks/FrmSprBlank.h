#pragma once

#include "core/forms/FrmRefBook.h"
#include "core/forms/FrmRefEdit.h"

class QTextEdit;

// "Справочник бланков": letterheads, each a rich-text heading with the
// company's requisites; below the list, the current letterhead's text
// (shown enabled only to a user who may edit letterheads).
class TFrmSprBlank : public TFrmRefBook
{
    Q_OBJECT

public:
    explicit TFrmSprBlank(TFrmData &data, QWidget *parent = nullptr);

    QTextEdit *RichView;

protected:
    void FormShow() override;

private:
    void showBody();
};

// "Бланк".
class TFrmESprBlank : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprBlank(Dataset &row, QWidget *parent = nullptr);

    QTextEdit *Body;

    void accept() override;

private:
    Dataset &m_row;
    QString m_loaded;
};
