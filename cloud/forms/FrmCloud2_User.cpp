/*
 * Drives a window in which a telephone number and a password become the login of the client's
 * session. A network action goes ahead only when m_calls.start() allows it, reports its progress
 * in LInfo, and ends with m_calls.finish() in the callback. Logging in takes two requests under
 * one start(): a check of the pair, then the fetch of the company. The session is changed only
 * after both, and changed back when it cannot be stored.
 */
#include "cloud/forms/FrmCloud2_User.h"

#include "cloud/Cloud2Client.h"
#include "cloud/CloudTransport.h"
#include "cloud/forms/CloudFormParts.h"
#include "cloud/forms/CloudPhoneEdit.h"
#include "core/Messages.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// setDefaultAction makes the button take its caption and enabled state from the action and trigger
// it on a click, so no separate click connection is needed.
QToolButton *button(QAction *action, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(28);
    return b;
}

} // namespace

// m_calls is given m_controls, so that member has to be initialised first. LInfo is a child of the
// window and not of m_controls, which keeps the message outside the panel that m_calls works with.
TFrmCloud2_User::TFrmCloud2_User(QWidget *parent) : TMyForm(parent), m_controls(new QWidget(this)), m_calls(this, m_controls)
{
    setObjectName(QStringLiteral("FrmCloud2_User"));
    setWindowTitle(QStringLiteral("Учетная запись пользователя"));
    resize(380, 260);

    ELogin = new TCloudPhoneEdit(QLatin1String(TCloudPhoneEdit::AnyCountry), m_controls);
    ELogin->setObjectName(QStringLiteral("ELogin"));
    // An empty number in the Russian pattern; FormShow replaces it with the number held in the
    // session.
    ELogin->setPhone(QStringLiteral("+7(   )   -    "));
    EPass = new QLineEdit(m_controls);
    EPass->setObjectName(QStringLiteral("EPass"));
    // A stored password is never shown.
    EPass->setEchoMode(QLineEdit::Password);
    LInfo = new QLabel(this);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    LInfo->setWordWrap(true);
    LInfo->setAlignment(Qt::AlignCenter);
    LInfo->setMinimumHeight(36);

    const auto action = [this](const char *name, const QString &caption, void (TFrmCloud2_User::*handler)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ARegister = action("ARegister", QStringLiteral("Зарегистрировать учетную запись"),
                       &TFrmCloud2_User::ARegisterExecute);
    AResetPassword = action("AResetPassword", QStringLiteral("Сбросить новый пароль"),
                            &TFrmCloud2_User::AResetPasswordExecute);
    ALogin = action("ALogin", QStringLiteral("Вход в учетную запись"), &TFrmCloud2_User::ALoginExecute);
    ALogout = action("ALogout", QStringLiteral("Выйти из учетной записи"), &TFrmCloud2_User::ALogoutExecute);

    auto *form = new QFormLayout;
    form->addRow(CloudCaption(QStringLiteral("Пользователь"), ELogin), ELogin);
    form->addRow(CloudCaption(QStringLiteral("Пароль"), EPass), EPass);
    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addLayout(form);
    for (QAction *a : {ARegister, AResetPassword, ALogin, ALogout})
        controls->addWidget(button(a, m_controls));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_controls);
    layout->addWidget(LInfo);
    layout->addStretch();
}

// The session is updated before its fields are read, so the edits start from the current login and
// not from the constructor's placeholder.
void TFrmCloud2_User::FormShow()
{
    TMyForm::FormShow();
    TCloud2Session &session = m_calls.client().Session;
    Cloud2UpdateSession(session);
    ELogin->setPhone(session.user_name);
    EPass->setText(session.pass);
}

// A logout's ResultNo and, through accept(), a successful login both come this way, so m_calls
// learns of the closing before the base class carries it out.
void TFrmCloud2_User::done(int result)
{
    m_calls.windowClosing();
    TMyForm::done(result);
}

// Registration and password reset differ only in the request and the two messages, which the
// callers pass in. Failure has two levels: without a code the call itself failed and its error
// text is shown; with one, Cloud2ErrorText picks the text from the code and the `sent` message.
void TFrmCloud2_User::sendToPhone(MsgId sending,
                                  void (*operation)(TCloudClient &, const QString &, QObject *, CloudDone<int>),
                                  MsgId sent)
{
    if (!m_calls.start())
        return;
    LInfo->setText(msg(sending));
    operation(m_calls.client(), ELogin->phone(), this, [this, sent](const CloudResult<int> &code) {
        m_calls.finish();
        LInfo->setText(code ? Cloud2ErrorText(*code, msg(sent)) : code.error());
    });
}

void TFrmCloud2_User::ARegisterExecute()
{
    sendToPhone(MsgId::CloudUserRegistering, QXCloud2_Register, MsgId::CloudUserRegistered);
}

void TFrmCloud2_User::AResetPasswordExecute()
{
    sendToPhone(MsgId::CloudUserSendingPassword, QXCloud2_ResetPassword, MsgId::CloudUserPasswordSent);
}

void TFrmCloud2_User::ALoginExecute()
{
    if (!m_calls.start())
        return;
    LInfo->setText(msg(MsgId::CloudUserLoginAttempt));
    // The pair is read once and captured by value, so the login stored at the end is the one the
    // service checked, whatever the edits hold by then.
    const QString login = ELogin->phone();
    const QString pass = EPass->text();
    QXCloud2_TryLogin(m_calls.client(), login, pass, this, [this, login, pass](const CloudResult<int> &code) {
        if (!code) {
            m_calls.finish();
            LInfo->setText(code.error());
            return;
        }
        LInfo->setText(Cloud2ErrorText(*code, msg(MsgId::CloudLoginApproved)));
        // Only an approved login brings the company that confirms it.
        if (*code != 0) {
            // A refusal ends the call here. On code 0 finish() is left out on purpose: the call
            // stays open through loginApproved, whose callback ends it.
            m_calls.finish();
            return;
        }
        loginApproved(login, pass);
    });
}

// Runs inside the call that ALoginExecute started, so it has no start() of its own but must finish
// it.
void TFrmCloud2_User::loginApproved(const QString &login, const QString &pass)
{
    QXCloud2_Login(m_calls.client(), login, pass, this,
                   [this, login, pass](const CloudResult<std::optional<TQXCloud2_Company>> &company) {
                       m_calls.finish();
                       if (!company) {
                           LInfo->setText(company.error());
                           return;
                       }
                       // The request can succeed and still bring no company, which is a different
                       // case from a failed call. Only the company's presence counts here; its
                       // contents are not read.
                       if (!*company) {
                           LInfo->setText(msg(MsgId::CloudExchangeError));
                           return;
                       }
                       TCloud2Session &session = m_calls.client().Session;
                       // Session is a reference into the client, so the assignments take effect at
                       // once. The copy puts the old login back if storing fails, and the window
                       // then stays open.
                       const TCloud2Session before = session;
                       session.user_name = login;
                       session.pass = pass;
                       if (!StoreCloud2Login(session)) {
                           session = before;
                           LInfo->setText(msg(MsgId::CloudLoginNotStored));
                           return;
                       }
                       accept();
                   });
}

// Logging out sends no request, so it only checks that no call is running and needs neither
// start() nor finish(). The blank number and password are stored like a login, with the same
// return to the old session on failure.
void TFrmCloud2_User::ALogoutExecute()
{
    if (m_calls.running())
        return;
    TCloud2Session &session = m_calls.client().Session;
    const TCloud2Session before = session;
    session.user_name = QStringLiteral("(   )   -    ");
    session.pass.clear();
    if (!StoreCloud2Login(session)) {
        session = before;
        LInfo->setText(msg(MsgId::CloudLoginNotStored));
        return;
    }
    done(ResultNo);
}
