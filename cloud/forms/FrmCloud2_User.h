#pragma once

#include "cloud/CloudResult.h"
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
    // A call of the window is running.
    bool Busy() const { return m_calls.running(); }

protected:
    void FormShow() override;
    void done(int result) override;

private:
    // Asks the service to send a text message to the login's telephone.
    void sendToPhone(MsgId sending,
                     void (*operation)(TCloudClient &, const QString &, QObject *, CloudDone<int>), MsgId sent);
    // The end of an approved login: the company that confirms it, then the
    // login stored.
    void loginApproved(const QString &login, const QString &pass);

    QWidget *m_controls;
    TCloudWindowCalls m_calls;
};
