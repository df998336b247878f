#pragma once

#include "core/forms/MyForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Смена пароля для пользователя": the old password once, the new one twice.
// OK closes the window only when the old password is right and the new ones
// agree; otherwise it says what is wrong and stays open.
class TFrmReplacePass : public TMyForm
{
    Q_OBJECT

public:
    TFrmReplacePass(const QString &fullName, const QString &storedPass, QWidget *parent = nullptr);

    // The checks of OK; true when the window may close.
    bool CheckInput();
    QString NewPassword() const;

    QLabel *LName;
    QLineEdit *EPass_Old;
    QLineEdit *EPass_New1;
    QLineEdit *EPass_New2;
    QPushButton *btnOk;
    QPushButton *btnCancel;

private:
    QString m_storedPass;
};
