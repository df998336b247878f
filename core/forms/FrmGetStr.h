#pragma once

#include "core/forms/MyForm.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// "Ввод строки": asks for one line of text. The caller sets the prompt
// (LStr), the initial text (EStr) and, where it wants it, shows the check box
// HideCheckBox; after exec() returns Accepted it reads EStr and HideCheckBox.
// The prompt stays the caller's also when the translation names LStr.
class TFrmGetStr : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmGetStr(QWidget *parent = nullptr);

    QLabel *LStr;
    QLineEdit *EStr;
    QCheckBox *HideCheckBox;
    QDialogButtonBox *Buttons;

protected:
    void FormShow() override;
};
