/*
 * Drives the cloud login window and its phone field against a test server that the fixture
 * provides. A test scripts the server with answer() or setMisbehaviour(), opens the window with a
 * login typed in and triggers an action, then waits in settled() until Busy() is false, because
 * the calls run asynchronously. After that it compares the window's message and result, the
 * operations the server recorded and the login left in the settings. The scripted answers and the
 * recorded calls live on the server and not in the window, so a test that loops over cases has to
 * set or clear them for each one.
 */
#include "cloud/forms/CloudPhoneEdit.h"
#include "cloud/forms/FrmCloud2_User.h"
#include "core/Consts.h"
#include "core/SecretStore.h"
#include "tests/cloud/CloudAccountFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace {

// Adds readers for the stored login to the account fixture, so that a check looks at the settings
// themselves and not at what the window's fields happen to show.
class FrmCloud2User : public CloudAccount
{
protected:
    static QString storedUser() { return RegReadSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("User"), QString()); }
    // Returns the value as it lies in the settings, which is sealed. Pass it through
    // UnsealSecret() before comparing it with a typed password.
    static QString storedPass() { return RegReadSubkeyStr(QStringLiteral("Cloud2"), QStringLiteral("Pass"), QString()); }

    // The window as the user finds it, then with this login typed in.
    void open(TFrmCloud2_User &window, const QString &login, const QString &pass)
    {
        // Shown before the typing, so whatever the window fills in while it opens is replaced by
        // the login of the test.
        window.show();
        window.ELogin->setPhone(login);
        window.EPass->setText(pass);
    }
};

// Each row writes a phone and reads it back. The two fields live through the whole table, so a row
// also shows that setPhone() replaces what the row before left. With any country, "7(   )   -    "
// gains its plus and an empty input gives a blank where the country digit goes; with Russia the
// same empty input still yields the 7, and "79123456789" is spread over the mask as
// "+7(912)345-6789".
TEST(CloudPhoneEdit, KeepsEachDigitInItsPlace)
{
    TCloudPhoneEdit any(QLatin1String(TCloudPhoneEdit::AnyCountry));
    TCloudPhoneEdit russia(QLatin1String(TCloudPhoneEdit::Russia));
    for (const auto &[edit, in, out] : std::initializer_list<std::tuple<TCloudPhoneEdit *, const char *, const char *>>{
             {&any, "+7(912)345-6789", "+7(912)345-6789"},
             {&any, "+7(   )   -    ", "+7(   )   -    "},
             {&any, "+7(912)   -  89", "+7(912)   -  89"},
             // The stored defaults that lack the plus sign.
             {&any, "7(   )   -    ", "+7(   )   -    "},
             {&any, "(   )   -    ", "+ (   )   -    "},
             {&any, "", "+ (   )   -    "},
             {&russia, "", "+7(   )   -    "},
             {&russia, "+7(912)345-6789", "+7(912)345-6789"},
             {&russia, "79123456789", "+7(912)345-6789"},
         }) {
        edit->setPhone(QString::fromUtf8(in));
        EXPECT_EQ(edit->phone(), QString::fromUtf8(out)) << in;
    }
}

TEST_F(FrmCloud2User, ShowsTheStoredLoginWithThePasswordHidden)
{
    // The login has to be stored before the window is made, since the window is expected to show
    // it without being told anything.
    storeLogin(QStringLiteral("+7(912)345-6789"), QStringLiteral("секрет"));
    TFrmCloud2_User window;
    window.show();
    EXPECT_EQ(window.ELogin->phone(), u"+7(912)345-6789");
    EXPECT_EQ(window.EPass->text(), u"секрет");
    EXPECT_EQ(window.EPass->echoMode(), QLineEdit::Password);
    // text() returns the real password whatever the echo mode is; displayText() is what gets
    // painted, so the hiding has to be checked there.
    EXPECT_FALSE(window.EPass->displayText().contains(u"секрет"));
}

// A successful login is two calls in a fixed order: QXCloud2_TryLogin answers with code 0, then
// QXCloud2_Login answers with the company. The window closes as accepted after the second.
TEST_F(FrmCloud2User, ALoginStoresTheLoginTheServiceApproved)
{
    answer(QStringLiteral("QXCloud2_TryLogin"), code(0));
    TQXCloud2_Company company;
    company.name = QStringLiteral("Окна Севера");
    answer(QStringLiteral("QXCloud2_Login"), soapOf(company));
    TFrmCloud2_User window;
    open(window, QStringLiteral("+7(912)345-6789"), QStringLiteral("пароль 1"));
    window.ALogin->trigger();
    // One wait covers both calls, because Busy() must not turn false between them; otherwise the
    // checks below would run on half a login.
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));

    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.LInfo->text(), u"Вход одобрен");
    ASSERT_EQ(operations(), (QStringList{"QXCloud2_TryLogin", "QXCloud2_Login"}));
    for (int call : {0, 1}) {
        EXPECT_EQ(sent(call, "user_name"), u"+7(912)345-6789");
        EXPECT_EQ(sent(call, "pass"), u"пароль 1");
        EXPECT_EQ(sent(call, "guid_work"), WorkstationId());
    }
    EXPECT_EQ(storedUser(), u"+7(912)345-6789");
    // The settings must not hold the password as typed: the stored text is recognised as sealed,
    // and unsealing it gives the typed password back.
    EXPECT_TRUE(IsSealedSecret(storedPass()));
    EXPECT_EQ(UnsealSecret(storedPass()), QStringLiteral("пароль 1"));
    // The shared client takes the login over as well, since other cloud windows make their calls
    // with its session.
    EXPECT_EQ(CloudClient().Session.user_name, u"+7(912)345-6789");
    EXPECT_EQ(CloudClient().Session.pass, u"пароль 1");
}

TEST_F(FrmCloud2User, AFailedLoginKeepsTheWindowAndTheStoredLogin)
{
    // Each case ends the login in another way. Codes 2 and 1 have messages of their own, code 0
    // followed by none() fails at the second call, and the last two spoil the server's answer
    // itself. Where login is empty, the case scripts no second answer.
    const struct
    {
        SoapValue tryLogin;
        std::optional<SoapValue> login;
        CloudTestServer::Misbehaviour misbehaviour;
        QString info;
    } cases[] = {
        {code(2), std::nullopt, CloudTestServer::Misbehaviour::None, QStringLiteral("Не правильный пароль или имя пользователя")},
        {code(1), std::nullopt, CloudTestServer::Misbehaviour::None, QStringLiteral("Не найдена компания в справочнике")},
        {code(0), none(), CloudTestServer::Misbehaviour::None, QStringLiteral("Ошибка обмена с облаком")},
        {code(0), std::nullopt, CloudTestServer::Misbehaviour::Garbage, QStringLiteral("Ошибка сервера")},
        {code(0), std::nullopt, CloudTestServer::Misbehaviour::Fault, QStringLiteral("Ошибка сервера: ")},
    };
    // Stored once, ahead of the loop: no attempt may overwrite it, so "верный" must still be there
    // after each of the five tries with "неверный".
    storeLogin(QStringLiteral("+7(912)345-6789"), QStringLiteral("верный"));
    for (const auto &c : cases) {
        answer(QStringLiteral("QXCloud2_TryLogin"), c.tryLogin);
        if (c.login)
            answer(QStringLiteral("QXCloud2_Login"), *c.login);
        // Set in each case, None included, so that no case runs under the misbehaviour of the one
        // before.
        server->setMisbehaviour(c.misbehaviour);
        TFrmCloud2_User window;
        open(window, QStringLiteral("+7(912)345-6789"), QStringLiteral("неверный"));
        window.ALogin->trigger();
        ASSERT_TRUE(settled([&] { return !window.Busy(); }));
        EXPECT_TRUE(window.isVisible());
        // A fault adds the service's own words.
        EXPECT_TRUE(window.LInfo->text().startsWith(c.info)) << qPrintable(window.LInfo->text());
        EXPECT_TRUE(window.ALogin->isEnabled());
        shot(window, "cloud_user");
        EXPECT_EQ(storedUser(), u"+7(912)345-6789");
        EXPECT_EQ(UnsealSecret(storedPass()), QStringLiteral("верный"));
    }
}

TEST_F(FrmCloud2User, ASilentServerEndsTheCallAtTheTimeLimit)
{
    server->setMisbehaviour(CloudTestServer::Misbehaviour::Silent);
    // The small limit keeps the test short. The server never answers, so it is the limit that has
    // to end the call and make Busy() false.
    endpoint(1);
    TFrmCloud2_User window;
    open(window, QStringLiteral("+7(912)345-6789"), QStringLiteral("x"));
    window.ALogin->trigger();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.LInfo->text().contains(u"Истекло время ожидания ответа")) << qPrintable(window.LInfo->text());
    EXPECT_TRUE(window.ELogin->isEnabled());
}

TEST_F(FrmCloud2User, ClosingDuringTheCallTakesNothingOfItsResult)
{
    TFrmCloud2_User window;
    // The answer is a function that the server runs while it handles the request, which puts
    // reject() between the sending of the call and its reply. It holds the window by reference, so
    // it must not run after the test body has ended.
    answer(QStringLiteral("QXCloud2_TryLogin"), [&window](const SoapValue &) -> CloudTestServer::Reply {
        // The controls are off while the call runs; the user closes the window.
        EXPECT_FALSE(window.ALogin->isEnabled() && window.ELogin->isEnabled());
        window.reject();
        return code(0);
    });
    open(window, QStringLiteral("+7(912)345-6789"), QStringLiteral("x"));
    window.ALogin->trigger();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    EXPECT_EQ(window.result(), QDialog::Rejected);
    // Code 0 does come back, yet the second call is not sent and nothing is stored: a closed
    // window drops the result.
    EXPECT_EQ(operations(), QStringList{"QXCloud2_TryLogin"});
    EXPECT_EQ(storedUser(), QString());
}

TEST_F(FrmCloud2User, WorkUnderWayIsNotStartedAgain)
{
    answer(QStringLiteral("QXCloud2_Register"), code(0));
    TFrmCloud2_User window;
    open(window, QStringLiteral("+7(900)111-2233"), QStringLiteral("x"));
    // The methods are called directly because trigger() does nothing on a disabled QAction, and
    // then the guard inside the methods would not be tried.
    window.ARegisterExecute();
    EXPECT_FALSE(window.ELogin->isEnabled()) << "the controls are off while it runs";
    window.ARegisterExecute();
    window.AResetPasswordExecute();
    window.ALoginExecute();
    window.ALogoutExecute();
    ASSERT_TRUE(settled([&] { return !window.Busy(); }));
    // One recorded operation means that the four calls made meanwhile neither went out nor were
    // put off until later.
    EXPECT_EQ(operations(), QStringList{"QXCloud2_Register"});
    EXPECT_TRUE(window.ELogin->isEnabled());
    EXPECT_TRUE(window.isVisible()) << "the logout waited too";
    EXPECT_EQ(window.LInfo->text(), u"Новый клиент зарегистрирован, пароль отправлен на телефон");
}

TEST_F(FrmCloud2User, ALogoutStoresTheEmptyLogin)
{
    storeLogin(QStringLiteral("+7(912)345-6789"), QStringLiteral("секрет"));
    TFrmCloud2_User window;
    window.show();
    window.ALogout->trigger();
    // Read without waiting: a logout is done within trigger() and, as the last check shows, sends
    // nothing to the server.
    EXPECT_EQ(window.result(), TFrmCloud2_User::ResultNo);
    // What is stored is the blank mask without plus or country digit, a form that setPhone()
    // accepts.
    EXPECT_EQ(storedUser(), u"(   )   -    ");
    EXPECT_EQ(UnsealSecret(storedPass()), QString());
    EXPECT_TRUE(server->calls.isEmpty());
}

TEST_F(FrmCloud2User, RegisterAndResetPasswordShowTheServiceAnswer)
{
    const struct
    {
        // A pointer to member, because the table is built before there is a window; each case
        // applies it to its own window.
        QAction *TFrmCloud2_User::*action;
        const char *operation;
        int code;
        QString info;
    } cases[] = {
        {&TFrmCloud2_User::ARegister, "QXCloud2_Register", 0, QStringLiteral("Новый клиент зарегистрирован, пароль отправлен на телефон")},
        {&TFrmCloud2_User::ARegister, "QXCloud2_Register", 3, QStringLiteral("Такая компания уже существует")},
        {&TFrmCloud2_User::ARegister, "QXCloud2_Register", 5, QStringLiteral("Не корректная строка с номером телефона")},
        {&TFrmCloud2_User::AResetPassword, "QXCloud2_ResetPassword", 0, QStringLiteral("Пароль отправлен на телефон")},
        {&TFrmCloud2_User::AResetPassword, "QXCloud2_ResetPassword", 1000, QStringLiteral("Наберитесь терпения, смс уже в пути")},
        {&TFrmCloud2_User::AResetPassword, "QXCloud2_ResetPassword", 42, QStringLiteral("Неизвестная ошибка (42), обновите программу")},
    };
    for (const auto &c : cases) {
        // The list would otherwise grow from case to case, while the checks below look for one
        // operation and read calls[0].
        server->calls.clear();
        answer(QLatin1String(c.operation), code(c.code));
        TFrmCloud2_User window;
        open(window, QStringLiteral("+7(900)111-2233"), QStringLiteral("не отправляется"));
        (window.*c.action)->trigger();
        ASSERT_TRUE(settled([&] { return !window.Busy(); }));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.LInfo->text(), c.info);
        ASSERT_EQ(operations(), QStringList{QLatin1String(c.operation)});
        const QList<SoapValue> &parameters = server->calls[0].request.children;
        ASSERT_EQ(parameters.size(), 3);
        EXPECT_EQ(parameters[2].name, u"user_name");
        EXPECT_EQ(parameters[2].text, u"+7(900)111-2233");
        // The password typed is no business of these calls.
        EXPECT_FALSE(server->calls[0].envelope.contains(u"не отправляется"));
    }
}

} // namespace
