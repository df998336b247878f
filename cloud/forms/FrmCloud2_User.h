#pragma once

#include "cloud/forms/CloudWindowCalls.h"
#include "core/Messages.h"
#include "core/forms/MyForm.h"

class QAction;
class QLabel;
class QLineEdit;
class TCloudPhoneEdit;

// "Учетная запись пользователя": registers a mobile number with the
// company-and-settings service, has a password sent to it, logs in (storing
// the login) and logs out. Closes with Accepted after a login, ResultNo
// after a logout.
class TFrmCloud2_User : public TMyForm
{
    Q_OBJECT

public:
    static constexpr int ResultNo = 7;

    explicit TFrmCloud2_User(QWidget *parent = nullptr);

    TCloudPhoneEdit *ELogin;
    QLineEdit *EPass;
    QLabel *LInfo;
    QAction *ARegister, *AResetPassword, *ALogin, *ALogout;

    void ARegisterExecute();
    void AResetPasswordExecute();
    void ALoginExecute();
    void ALogoutExecute();

protected:
    void FormShow() override;
    void done(int result) override;

private:
    // Runs one service call with the window's controls off; false (with the
    // failure in the status line) when the call failed, and false without a
    // word when the window was closed meanwhile.
    template <typename F>
    bool call(F &&f);
    // Asks the service to send a text message to the login's telephone.
    void sendToPhone(MsgId sending, int (*operation)(const QString &userName), MsgId sent);

    QWidget *m_controls;
    TCloudWindowCalls m_calls;
};
