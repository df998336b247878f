/*
 * Runs the login from the connection to a loaded user, with rights, change of database and change
 * of password. Tests hand LoginUser a Window whose queued answers replace the dialog, and hooks
 * that record which steps of the main window are taken. The database is shared by the suite, so
 * SetUp connects and then clears what an earlier test may have left, while TearDown closes the
 * connection before the base class cleans up. Where the real dialogs are used, NextModal answers
 * them and has to be set up before they open.
 */
#include "core/Consts.h"
#include "core/forms/EnterPass.h"
#include "core/FrmData.h"
#include "core/forms/LoginUser.h"
#include "core/MsgBox.h"
#include "core/PasswordHash.h"
#include "core/QXUserLawRights.h"
#include "core/forms/ReplacePass.h"
#include "core/forms/SetupUser.h"
#include "core/forms/StartUp.h"
#include "core/Versions.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/registry/Registry.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/forms/NextModal.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <deque>

namespace {

// One database for the suite; every test empties the staff table and
// connects a data module of its own.
class LoginUserTest : public DataModuleTest
{
protected:
    // Runs once before the suite's first test; the database is deleted once after the last.
    static void SetUpTestSuite() { s_db = new TempDatabase(basaScript()); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    void SetUp() override
    {
        // The base class comes first, then the connection, then the clearing that needs it. If
        // connecting fails, ASSERT_EQ leaves SetUp and the test body is skipped, while TearDown
        // still runs.
        DataModuleTest::SetUp();
        m_data.Connection = {s_db->path(), QStringLiteral("SYSDBA"), QString()};
        ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
        exec(QStringLiteral("delete from SPR_SOTR"));
        // One test stores this setting. Left behind in the shared database, it would take the
        // offer to change the database away from later tests.
        exec(QStringLiteral("delete from SPR_CONST where NAME = 'AUTHORIZED_DB_CHANGE_ONLY'"));
    }
    void TearDown() override
    {
        m_data.CloseBasa(false);
        DataModuleTest::TearDown();
    }

    // Commits at once, so that a later login finds the change whatever transaction it reads in.
    void exec(const QString &sql)
    {
        fb::Query(m_data.IBTransaction1, sql).execute();
        m_data.CommitWork();
    }

    // Passwords go in as given, clear or hashed, and an invalid QVariant stores null in PASS or
    // LAW. The limits 12.5 and 1.5 are the same for each user, and a login test compares against
    // them.
    void addStaff(int id, const QString &name, const QString &fullName, const QVariant &pass,
                  const QVariant &law = QVariant(), int level = 0)
    {
        fb::Query q(m_data.IBTransaction1,
                    QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME, PASS, LAW, USER_LEVEL, MAX_SALE, "
                                   "MIN_SALE_JOB) values (:id, :name, :full_name, :pass, :law, :level, 12.5, 1.5)"));
        q.setParam(QStringLiteral("id"), id);
        q.setParam(QStringLiteral("name"), name);
        q.setParam(QStringLiteral("full_name"), fullName);
        q.setParam(QStringLiteral("pass"), pass);
        q.setParam(QStringLiteral("law"), law);
        q.setParam(QStringLiteral("level"), level);
        q.execute();
        m_data.CommitWork();
    }

    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and does not compile in a
    // function with a result. A failed read marks the test as failed and the function goes on.
    QString storedPass(int id)
    {
        QString fullName;
        QString pass;
        EXPECT_TRUE(ReadStaffPassword(m_data, id, fullName, pass));
        return pass;
    }

    // Reads a session variable of this connection. It is null until something sets it, which is
    // how a test tells what ran before that point and what after.
    QVariant context(const QString &name)
    {
        fb::Query q(m_data.IBTransaction1,
                    QStringLiteral("select rdb$get_context('USER_SESSION', :name) from rdb$database"));
        q.setParam(QStringLiteral("name"), name);
        q.execute();
        q.next();
        return q.value(0);
    }

    // A login window that gives the queued answers and remembers what it was shown.
    struct Window
    {
        std::deque<TEnterPassAnswer> answers;
        QList<QStringList> names;
        QList<int> selected;
        QList<bool> showChangeDatabase;

        // The callback holds a pointer to this Window, which therefore has to outlive the login.
        // With no answer left it throws, so a login that asks once too often ends with an error
        // instead of looping on.
        TEnterPassWindow show()
        {
            return [this](const QStringList &fullNames, int sel, bool change) {
                names << fullNames;
                selected << sel;
                showChangeDatabase << change;
                if (answers.empty())
                    throw std::logic_error("login window shown once too often");
                const TEnterPassAnswer a = answers.front();
                answers.pop_front();
                return a;
            };
        }
    };

    static TEnterPassAnswer ok(int index, const QString &password)
    {
        return {TEnterPassAnswer::Ok, index, password};
    }

    static TempDatabase *s_db;
    TFrmData m_data;
    // The main window's steps a login takes; each test fills what it watches.
    TLoginHooks m_login;
};

TempDatabase *LoginUserTest::s_db = nullptr;

TEST_F(LoginUserTest, EmptyStaffTableLogsInWithoutWindowAndEveryRight)
{
    Window window;
    // With no staff there is no one to choose: the window stays unused, the user id is 0 and the
    // law string is 100 ones.
    EXPECT_EQ(LoginUser(m_data, m_login, true, window.show()), LoginOk);
    EXPECT_TRUE(window.names.isEmpty());
    EXPECT_EQ(m_data.UserId, 0);
    EXPECT_TRUE(m_data.UserName.isEmpty());
    EXPECT_EQ(m_data.UserLaw, QString(100, QLatin1Char('1')));
    EXPECT_TRUE(std::all_of(m_data.Rights.begin() + 1, m_data.Rights.end(), [](bool r) { return r; }));
    EXPECT_EQ(context(QStringLiteral("QX_USER_ID")).toString(), QStringLiteral("0"));
}

// A change of database names the new database in the main window's caption
// only once it is open and a user is logged in to it; a failed or cancelled
// change keeps the database the program had, and lets the new one go.
TEST_F(LoginUserTest, ChangeOfDatabaseNamesTheNewDatabaseOnlyOnceLoggedIn)
{
    QStringList captions;
    m_login.SetMainCaption = [&](const QString &c) { captions << c; };
    const QString title = QStringLiteral("Zelko Bauart 4. [") + ProgramVersion + QStringLiteral("] ");
    // The services act on m_data and the hooks. Just the connection dialog is replaced below, by
    // one that counts its calls and gives up, which ends the loop as cancelled.
    TConnectLoopServices services = ChangeDatabaseServices(m_data, m_login);
    int dialogs = 0;
    services.ShowSetupUser = [&] {
        ++dialogs;
        return false;
    };

    // No database at the path, creation refused, then the dialog cancelled.
    QTemporaryDir dir;
    // The directory is new and empty, so there is no database to open. Answering No refuses to
    // create one and leads to the dialog.
    m_data.Connection.Path = dir.filePath(QStringLiteral("other.gdb"));
    {
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::No);
        EXPECT_EQ(RunConnectLoop(services), TConnectLoopResult::Cancelled);
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(captions.isEmpty());
    // DatabaseName still gives the old database, although Connection.Path already holds the new
    // path.
    EXPECT_EQ(MainCaption(m_data.DatabaseName()), title + s_db->path());

    // A database that opens but whose login is cancelled is let go again.
    TempDatabase other(basaScript());
    m_data.Connection.Path = other.path();
    {
        fb::Transaction tr(other.connection());
        // One staff user is enough to bring up the login window, which is then cancelled.
        fb::Query(tr, QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME, PASS) values (1, 'a', 'A', '')"))
            .execute();
        tr.commit();
    }
    {
        MsgRecorder boxes;
        NextModal<TFrmEnterPass> cancel([](TFrmEnterPass &w) { w.reject(); });
        EXPECT_EQ(RunConnectLoop(services), TConnectLoopResult::Cancelled);
    }
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(m_data.Connected());
    EXPECT_TRUE(captions.isEmpty());
    // The one attachment left is the test's own, so the program has detached.
    EXPECT_EQ(other.connection().attachedUsers().size(), 1);

    // The same database with the staff gone: the login is silent and names it.
    {
        fb::Transaction tr(other.connection());
        fb::Query(tr, QStringLiteral("delete from SPR_SOTR")).execute();
        tr.commit();
    }
    {
        MsgRecorder boxes;
        EXPECT_EQ(RunConnectLoop(services), TConnectLoopResult::LoggedIn) << boxes.texts().join(u'|').toStdString();
    }
    EXPECT_EQ(captions, QStringList{title + other.path()});
    EXPECT_EQ(MainCaption(m_data.DatabaseName()), title + other.path());
    // Closes before other goes out of scope at the end of this test. TearDown would come too late,
    // after that database object is destroyed.
    m_data.CloseBasa(false);
}

TEST_F(LoginUserTest, RightPasswordLoadsTheUserAndPreparesTheMainWindowInOrder)
{
    // Stores 50 zeros: the first 50 rights are denied and the missing rest counts as granted,
    // hence the 50 zeros and 50 ones expected below.
    addStaff(1, QStringLiteral("ivanov"), QStringLiteral("Иванов И. И."), HashPassword(QStringLiteral("one")),
             QString(50, QLatin1Char('0')), 3);
    addStaff(2, QStringLiteral("petrov"), QStringLiteral("Петров П. П."), HashPassword(QStringLiteral("two")));
    // petrov is second by name, so the window must open with index 1 selected. The answer then
    // picks ivanov at index 0, and Last_User must change with it.
    reg::Key::create(QString()).writeString(QStringLiteral("Last_User"), QStringLiteral("petrov"));

    QStringList calls;
    m_login.ApplyUserRights = [&] {
        calls << QStringLiteral("rights");
        LoadUserRights(m_data);
    };
    m_login.ForgetCopiedProduct = [&] { calls << QStringLiteral("forget"); };
    m_login.ReadSettings = [&] {
        calls << QStringLiteral("settings");
        // The context is set after the settings, the journals after it.
        EXPECT_TRUE(context(QStringLiteral("QX_USER_NAME")).isNull());
    };
    // By now the session has the user's name and the registry the new Last_User, so the journals
    // can rely on both.
    m_login.OpenJournals = [&] {
        calls << QStringLiteral("journals");
        EXPECT_EQ(context(QStringLiteral("QX_USER_NAME")).toString(), QStringLiteral("ivanov"));
        EXPECT_EQ(reg::Key::open(QString()).readString(QStringLiteral("Last_User")), QStringLiteral("ivanov"));
    };
    m_login.BuildReportMenus = [&] { calls << QStringLiteral("reports"); };
    QString caption;
    m_login.SetMainCaption = [&](const QString &c) {
        calls << QStringLiteral("caption");
        caption = c;
    };
    m_login.BackupReminder = [&] { calls << QStringLiteral("backup"); };

    Window window;
    window.answers = {ok(0, QStringLiteral("one"))};
    ASSERT_EQ(LoginUser(m_data, m_login, true, window.show()), LoginOk);

    // Listed by NAME, shown by FULL_NAME, the last user preselected.
    EXPECT_EQ(window.names.first(), (QStringList{QStringLiteral("Иванов И. И."), QStringLiteral("Петров П. П.")}));
    EXPECT_EQ(window.selected.first(), 1);
    EXPECT_TRUE(window.showChangeDatabase.first());

    EXPECT_EQ(calls, (QStringList{"rights", "forget", "settings", "journals", "reports", "caption", "backup"}));
    EXPECT_EQ(m_data.UserId, 1);
    EXPECT_EQ(m_data.UserName, QStringLiteral("ivanov"));
    EXPECT_EQ(m_data.UserFullName, QStringLiteral("Иванов И. И."));
    EXPECT_EQ(m_data.UserLevel, 3);
    EXPECT_EQ(m_data.MaxSale, 12.5);
    EXPECT_EQ(m_data.MinSaleJob, 1.5);
    EXPECT_EQ(m_data.UserLaw, QString(50, QLatin1Char('0')) + QString(50, QLatin1Char('1')));
    EXPECT_FALSE(m_data.Rights[Right::CurrenciesEdit]);
    EXPECT_TRUE(m_data.Rights[Right::CurrenciesEditRates]);
    EXPECT_EQ(context(QStringLiteral("QX_USER_ID")).toString(), QStringLiteral("1"));
    EXPECT_EQ(caption, QStringLiteral("Zelko Bauart 4. [") + ProgramVersion + QStringLiteral("] ") + s_db->path());
    // The connection values that worked are kept.
    EXPECT_EQ(reg::Key::open(QString()).readString(QStringLiteral("Path")), s_db->path());
}

TEST_F(LoginUserTest, WrongPasswordIsToldAndTheSameUserOffersAgain)
{
    addStaff(1, QStringLiteral("a"), QStringLiteral("A"), HashPassword(QStringLiteral("pa")));
    addStaff(2, QStringLiteral("b"), QStringLiteral("B"), HashPassword(QStringLiteral("pb")));
    MsgRecorder boxes;
    Window window;
    // A wrong password, then a result that is neither OK nor Cancel, then the right password. The
    // selection stays at 1 after Other, though that answer carries index 0, and Other raises no
    // message.
    window.answers = {ok(1, QStringLiteral("pa")), {TEnterPassAnswer::Other, 0, QString()}, ok(1, QStringLiteral("pb"))};
    ASSERT_EQ(LoginUser(m_data, m_login, false, window.show()), LoginOk);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Неверно указано имя пользователя или пароль!")});
    EXPECT_EQ(window.selected, (QList<int>{0, 1, 1}));
    EXPECT_EQ(window.showChangeDatabase, (QList<bool>{false, false, false}));
    EXPECT_EQ(m_data.UserId, 2);
}

TEST_F(LoginUserTest, CancelAndChangeOfDatabaseKeepThePreviousUser)
{
    addStaff(1, QStringLiteral("a"), QStringLiteral("A"), HashPassword(QStringLiteral("pa")));
    Window window;
    // The Cancel answer carries the right password, so the login must go by the result and not by
    // the password.
    window.answers = {ok(0, QStringLiteral("pa")), {TEnterPassAnswer::Cancel, 0, QStringLiteral("pa")},
                      {TEnterPassAnswer::ChangeDatabase, 0, QString()}};
    ASSERT_EQ(LoginUser(m_data, m_login, true, window.show()), LoginOk);
    // The table holds level 0. A login that loaded the user again before being cancelled would
    // bring the 0 back, so 7 shows that nothing was touched.
    m_data.UserLevel = 7;
    EXPECT_EQ(LoginUser(m_data, m_login, true, window.show()), LoginCancelled);
    EXPECT_EQ(LoginUser(m_data, m_login, true, window.show()), LoginChangeDatabase);
    EXPECT_EQ(m_data.UserId, 1);
    EXPECT_EQ(m_data.UserName, QStringLiteral("a"));
    EXPECT_EQ(m_data.UserLevel, 7);

    // Changing the database from the login window can be forbidden.
    SetSprConst(m_data.IBTransaction1, QStringLiteral("AUTHORIZED_DB_CHANGE_ONLY"), QLatin1Char('I'), QString(), 1,
                0, QDateTime());
    window.answers = {{TEnterPassAnswer::Cancel, 0, QString()}};
    LoginUser(m_data, m_login, true, window.show());
    EXPECT_FALSE(window.showChangeDatabase.last());
}

TEST_F(LoginUserTest, ClearPasswordsAreAcceptedOnceAndStoredProtected)
{
    addStaff(1, QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("old secret"));
    addStaff(2, QStringLiteral("b"), QStringLiteral("B"), QVariant()); // no password at all
    MsgRecorder boxes;
    Window window;
    // One letter short fails and gives the one message; the full text matches and is replaced by
    // its hash.
    window.answers = {ok(0, QStringLiteral("old secre")), ok(0, QStringLiteral("old secret"))};
    ASSERT_EQ(LoginUser(m_data, m_login, false, window.show()), LoginOk);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(storedPass(2), QString());
    const QString pass = storedPass(1);
    EXPECT_TRUE(IsPasswordHash(pass)) << pass.toStdString();
    EXPECT_EQ(CheckPassword(QStringLiteral("old secret"), pass), PasswordCheck::Match);

    window.answers = {ok(1, QString())};
    // The null password lets the user in with nothing typed, and the login then stores a hash in
    // its place.
    ASSERT_EQ(LoginUser(m_data, m_login, false, window.show()), LoginOk);
    EXPECT_EQ(CheckPassword(QString(), storedPass(2)), PasswordCheck::Match);

    // The protected form now stands; the clear text no longer does anything special.
    window.answers = {ok(0, QStringLiteral("old secret"))};
    EXPECT_EQ(LoginUser(m_data, m_login, false, window.show()), LoginOk);
    // The same string as before: a password already hashed is not hashed anew at the next login.
    EXPECT_EQ(storedPass(1), pass);
}

TEST_F(LoginUserTest, LastUserThatNoLongerExistsSelectsTheFirstEntry)
{
    addStaff(1, QStringLiteral("b"), QStringLiteral("B"), QString());
    addStaff(2, QStringLiteral("a"), QStringLiteral("Same"), QString());
    addStaff(3, QStringLiteral("c"), QStringLiteral("Same"), QString());
    reg::Key::create(QString()).writeString(QStringLiteral("Last_User"), QStringLiteral("gone"));
    Window window;
    // By NAME the list is a, b, c, with the full names Same, B, Same. Position 2 is therefore c
    // with id 3, not a with id 2.
    window.answers = {ok(2, QString())};
    ASSERT_EQ(LoginUser(m_data, m_login, false, window.show()), LoginOk);
    EXPECT_EQ(window.selected.first(), 0);
    // Of two equal full names the login takes the row at the chosen position.
    EXPECT_EQ(m_data.UserId, 3);
}

TEST_F(LoginUserTest, RightsOfStoredStringsOfSeveralLengths)
{
    struct Case
    {
        int userId;
        QVariant law;
        // How many rights, counted from number 1, are denied; the rest up to 100 are granted.
        int denied;
    };
    addStaff(1, QStringLiteral("a"), QStringLiteral("A"), QString(), QString(30, QLatin1Char('0')));
    addStaff(2, QStringLiteral("b"), QStringLiteral("B"), QString(), QString(100, QLatin1Char('0')) + QStringLiteral("1111"));
    addStaff(3, QStringLiteral("c"), QStringLiteral("C"), QString(), QVariant());
    const Case cases[] = {
        {1, {}, 30},
        {2, {}, 100},
        {3, {}, 0},   // no string at all
        {0, {}, 0},   // no staff user
        {99, {}, 0},  // no row
    };
    for (const Case &c : cases) {
        m_data.UserId = c.userId;
        LoadUserRights(m_data);
        EXPECT_EQ(m_data.UserLaw.size(), 100);
        // For the 30 zeros of user 1, right 30 is denied and right 31 granted. For user 2 the
        // characters after the hundredth are ignored.
        for (int n = 1; n <= 100; ++n)
            ASSERT_EQ(m_data.Rights[n], n > c.denied) << "user " << c.userId << " right " << n;
    }
}

// Runs AChangePass, giving the window it opens the entries and the button.
void changePassword(TFrmEnterPass &window, const QString &oldPass, const QString &new1, const QString &new2,
                    bool okThenCancel)
{
    // Set up before AChangePassExecute, since the modal window opens inside that call.
    NextModal<TFrmReplacePass> answer([=](TFrmReplacePass &w) {
        w.EPass_Old->setText(oldPass);
        w.EPass_New1->setText(new1);
        w.EPass_New2->setText(new2);
        w.btnOk->click();
        // After a refusal the window is still open and would hold up the caller, so Cancel closes
        // it; after a success it is already hidden.
        if (okThenCancel && w.isVisible())
            w.btnCancel->click();
    });
    window.AChangePassExecute();
}

TEST_F(LoginUserTest, PasswordChangeOfTheChosenUser)
{
    // Two users share a full name: the change must reach the one chosen.
    addStaff(1, QStringLiteral("a"), QStringLiteral("Same"), HashPassword(QStringLiteral("first")));
    addStaff(2, QStringLiteral("b"), QStringLiteral("Same"), QStringLiteral("second"));
    m_data.QSprSotr.Open();
    TFrmEnterPass window(m_data);
    // Both entries read the same, so just the index tells the two users apart.
    window.CmbUser->addItems({QStringLiteral("Same"), QStringLiteral("Same")});
    window.CmbUser->setCurrentIndex(1);

    MsgRecorder boxes;
    // This is the password of user 1, so accepting it would mean that the wrong row was checked.
    changePassword(window, QStringLiteral("first"), QStringLiteral("new"), QStringLiteral("new"), true);
    changePassword(window, QStringLiteral("second"), QStringLiteral("new"), QStringLiteral("neW"), true);
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("Не правильно введен старый пароль"),
                                          QStringLiteral("Новые пароли не совпадают")}));
    // Still the clear text: a refused change does not even hash the old password.
    EXPECT_EQ(storedPass(2), QStringLiteral("second"));
    EXPECT_TRUE(window.EPass->text().isEmpty());

    boxes.clear();
    // With false nothing presses Cancel, so the window has to close on its own after a success.
    changePassword(window, QStringLiteral("second"), QStringLiteral("Новый"), QStringLiteral("Новый"), false);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Пароль успешно изменен")});
    EXPECT_EQ(window.EPass->text(), QStringLiteral("Новый"));
    EXPECT_EQ(CheckPassword(QStringLiteral("Новый"), storedPass(2)), PasswordCheck::Match);
    EXPECT_EQ(CheckPassword(QStringLiteral("first"), storedPass(1)), PasswordCheck::Match);
}

} // namespace
