/*
 * Checks the steps of the start-up: the command line switch, the locks against a second copy, the
 * splash wait, the creation of the data module, the connect-and-login loop and the end by a
 * termination signal. The loop runs on scripted services, so its branches are reached without a
 * database. Locks, the connection window and signals are tried on real files, processes and a
 * server that never answers. Message boxes are caught by a MsgRecorder, which has to exist before
 * the call that shows one. Tests that change the environment or leave a thread behind tidy up
 * before they end, since later tests may run in the same process.
 */
#include "core/BasaConnect.h"
#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/forms/StartUp.h"
#include "platform/fb/Connection.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/SignalProcess.h"
#include "tests/support/SilentServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <deque>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(StartUp, TransParameterTurnsCaptureOn)
{
    struct Case
    {
        const char *param;
        bool capture;
    };
    // The parameter must begin with /TRANS in upper or lower case, and what follows does not
    // matter, so /TRANSFER counts. "/TRAN S" fails at its sixth character, a blank where the S
    // should be.
    const Case cases[] = {
        {"/TRANS", true}, {"/trans", true},   {"/TRANSFER", true}, {"/Trans:x", true},
        {"/TRAN", false}, {"TRANS", false},   {"-TRANS", false},   {"", false},
        {"/TRAN S", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsTransParam(QString::fromUtf8(c.param)), c.capture) << c.param;

    // The program's own name never counts.
    EXPECT_FALSE(HasTransParam({QStringLiteral("/trans")}));
    // The switch is found at any place after the program name, here behind an unrelated parameter.
    EXPECT_TRUE(HasTransParam({QStringLiteral("prog"), QStringLiteral("x"), QStringLiteral("/trans")}));
}

// Gives each test a lock file in a temporary folder of its own, so that a copy of the program
// running on the same machine neither disturbs the tests nor is disturbed. The parameter is the
// scope of the lock.
class CopyLockTest : public ::testing::TestWithParam<TCopyLock::Scope>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString lockPath() const { return m_dir.filePath(QStringLiteral("copy.lock")); }

    QTemporaryDir m_dir;
};

TEST_P(CopyLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    // Held by pointer so that it can be destroyed while the second holder lives on; the destructor
    // is what lets the lock go. Both holders are in one process, so the lock must belong to the
    // holder. A lock owned by the whole process, as POSIX fcntl record locks are, would let the
    // second one in.
    auto first = std::make_unique<TCopyLock>(GetParam(), lockPath());
    ASSERT_TRUE(first->TryLock());
    TCopyLock second(GetParam(), lockPath());
    EXPECT_FALSE(second.TryLock());
    first.reset();
    // The same object that was refused may try again; a refusal must not leave it unusable.
    EXPECT_TRUE(second.TryLock());
}

// Another process holds the lock; killed without a chance to clean up, it
// frees the lock all the same.
TEST_P(CopyLockTest, HeldByAnotherProcessUntilItDies)
{
    // The pipe makes the parent wait until the child has tried the lock. Without it the parent
    // could come first and take the lock itself.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves by _exit alone. A normal return would run the rest of the test program
        // a second time, and the fixture's destructor would delete the folder the parent still
        // uses.
        TCopyLock lock(GetParam(), lockPath());
        const char result = lock.TryLock() ? '1' : '0';
        if (::write(ready[1], &result, 1) != 1)
            ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent has closed its own writing end above. If the child dies before it writes, read
    // therefore meets the end of the pipe and returns 0, and the test fails instead of hanging.
    char result = 0;
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    ::close(ready[0]);
    // An expectation and not an assertion: the test must go on to the kill below, or the child
    // would stay in pause() for good.
    EXPECT_EQ(result, '1');

    {
        TCopyLock second(GetParam(), lockPath());
        EXPECT_FALSE(second.TryLock());
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // waitpid has returned, so the child is gone and its files are closed. After kill alone the
    // lock might still be held for a moment.
    TCopyLock third(GetParam(), lockPath());
    EXPECT_TRUE(third.TryLock());
}

INSTANTIATE_TEST_SUITE_P(Scopes, CopyLockTest,
                         ::testing::Values(TCopyLock::Scope::User, TCopyLock::Scope::Machine));

// The machine-wide lock file lies in a folder that every user may write to:
// what another user leaves there must neither block the program nor be
// written through.
TEST_F(CopyLockTest, MachineLockIgnoresWhatIsNotItsLockFile)
{
    // This test runs once and without a parameter, so it names the scope itself and must not call
    // GetParam(). A file that is merely present, whatever it contains, does not mean that a copy
    // is running; only a held lock does.
    QFile stale(lockPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("12345\n");
    stale.close();
    {
        TCopyLock lock(TCopyLock::Scope::Machine, lockPath());
        EXPECT_TRUE(lock.TryLock()) << "a file nobody holds";
    }

    // The target does not exist. Opening the link with permission to create would make the target,
    // and that is how the check below notices that the link was followed.
    const QString target = m_dir.filePath(QStringLiteral("target"));
    QFile::remove(lockPath());
    ASSERT_TRUE(QFile::link(target, lockPath()));
    {
        TCopyLock lock(TCopyLock::Scope::Machine, lockPath());
        EXPECT_TRUE(lock.TryLock());
    }
    EXPECT_FALSE(QFile::exists(target)) << "the link was followed";

    // The name must be free again, because mkfifo fails on an existing one.
    QFile::remove(lockPath());
    // Opening a pipe for writing alone waits until somebody reads from it. A lock that opened the
    // file that way would hang here instead of returning.
    ASSERT_EQ(::mkfifo(QFile::encodeName(lockPath()).constData(), 0600), 0);
    TCopyLock lock(TCopyLock::Scope::Machine, lockPath());
    EXPECT_TRUE(lock.TryLock()) << "and it did not wait on a pipe";
}

// The machine's lock lies in /tmp unless ZB_MACHINE_LOCK names a folder for
// it, as FIREBIRD_LOCK does for the database engine's; a folder named but
// missing is made by the first copy that locks.
TEST(StartUp, LockFilesLieInTheUsersAndTheMachinesFolders)
{
    // Only the end of the path is compared, since the folder depends on the user who runs the
    // test.
    EXPECT_TRUE(TCopyLock::UserLockPath().endsWith(QStringLiteral("/Zelko Bauart 4.lock")));

    // Value and presence are kept apart because qgetenv returns an empty array both for an unset
    // and for an empty variable. The end of the test needs the difference to restore the old
    // state.
    const QByteArray before = qgetenv("ZB_MACHINE_LOCK");
    const bool wasSet = qEnvironmentVariableIsSet("ZB_MACHINE_LOCK");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the name is formed here. The folder is left missing on purpose, as its creation is
    // checked below.
    const QString folder = dir.filePath(QStringLiteral("locks"));
    const struct
    {
        // The word "folder" is a mark for the temporary folder, whose path is known only at run
        // time. An empty text sets the variable to nothing, which counts the same as not setting
        // it.
        const char *variable; // null: not set
        QString path;
    } cases[] = {
        {nullptr, QStringLiteral("/tmp/Zelko Bauart 4Global.lock")},
        {"", QStringLiteral("/tmp/Zelko Bauart 4Global.lock")},
        {"folder", folder + QStringLiteral("/Zelko Bauart 4Global.lock")},
    };
    for (const auto &c : cases) {
        if (!c.variable)
            qunsetenv("ZB_MACHINE_LOCK");
        else
            qputenv("ZB_MACHINE_LOCK", qstrcmp(c.variable, "folder") == 0 ? QFile::encodeName(folder) : QByteArray());
        // The path has to be worked out anew at each call; one remembered from the first case
        // would fail the third.
        EXPECT_EQ(TCopyLock::MachineLockPath(), c.path) << (c.variable ? c.variable : "unset");
    }

    // The last case leaves the variable pointing to the temporary folder, so the locks below are
    // taken there and not in /tmp. Keep that case last.
    TCopyLock first(TCopyLock::Scope::Machine, TCopyLock::MachineLockPath());
    EXPECT_TRUE(first.TryLock());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Zelko Bauart 4Global.lock")));
    TCopyLock second(TCopyLock::Scope::Machine, TCopyLock::MachineLockPath());
    EXPECT_FALSE(second.TryLock());
    if (wasSet)
        qputenv("ZB_MACHINE_LOCK", before);
    else
        qunsetenv("ZB_MACHINE_LOCK");
}

// Another user's copy holds the machine's lock: the refusal says so below
// the message of a second copy.
TEST(StartUp, MachineLockRefusalNamesAnotherUser)
{
    MsgRecorder boxes;
    ShowMachineLockRefusal();
    // One box with two lines is expected, not two boxes.
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Программа уже запущена\n"
                                                        "На этом компьютере с ней работает другой пользователь")});
}

using SplashTest = DataModuleTest;

TEST_F(SplashTest, WaitIsASettingAndKeepsHandlingEvents)
{
    EXPECT_EQ(SplashWaitTime(), 20000);
    // A short wait is set so that the test need not sit through the default of 20000.
    SetRegConstInt(QStringLiteral("SPLASH_WAIT"), 50);
    EXPECT_EQ(SplashWaitTime(), 50);

    // An event that is waiting when the wait begins is handled within it.
    bool handled = false;
    // A queued call runs only when the event loop turns, so the flag can become true only if the
    // wait handles events. A plain sleep would leave it false.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
    SplashWait(SplashWaitTime());
    EXPECT_TRUE(handled);
}

// The message quotes the type name of the exception, namespace included. Renaming this class or
// moving it out of the unnamed namespace changes the expected text below.
class DriverError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

TEST_F(SplashTest, DataModuleThatCannotBeCreatedIsReported)
{
    MsgRecorder boxes;
    // The creating function is passed in, which lets the test fail the creation at will. The
    // exception must end inside CreateDataModule, which reports it and returns null.
    const std::unique_ptr<TFrmData> data = CreateDataModule(
        []() -> std::unique_ptr<TFrmData> { throw DriverError("libfbclient.so.2: cannot open"); });
    EXPECT_EQ(data, nullptr);
    // Asserted, because first() below needs a list that is not empty.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().first(),
              QStringLiteral("Не установлен драйвер базы данных Firebird\n\r"
                             "(anonymous namespace)::DriverError ошибка с сообщением : libfbclient.so.2: cannot open"));
}

// The connect-and-login loop against scripted answers. Each service takes
// the next answer of its list and writes a token: C<r> connect, V version,
// U<0|1> upgrade, O<choice> old-version dialog, E<0|1> installer, L<r>
// login, S<0|1> connection dialog, X close.
struct LoopCase
{
    const char *name;
    // As the cases use them: 0 is opened, 2 not opened, 3 an empty or older database, 4 a newer
    // one and 5 one of another generation.
    std::deque<int> connect;
    // Asked for after the answers 3 and 4. Version 0 marks an empty database, which is upgraded
    // without a question; the others lead to the old-version dialog.
    std::deque<qint64> version;
    std::deque<bool> update;
    // 0 closes the program, 1 goes to another database, 2 writes the installer and 3 upgrades.
    std::deque<int> choice;
    std::deque<bool> extract;
    // 0 is logged in, 1 cancelled, 2 a wish for another database.
    std::deque<int> login;
    std::deque<bool> dialog;
    TConnectLoopResult result;
    const char *trace;
};

// Hands out the next answer and removes it, so that what remains shows what was not asked for. An
// empty list throws: a made-up answer could keep a faulty loop running forever, while the
// exception fails the test at once.
template <typename T>
T take(std::deque<T> &list)
{
    if (list.empty())
        throw std::logic_error("the loop asked for more than the case gives");
    const T value = list.front();
    list.pop_front();
    return value;
}

TEST(StartUp, ConnectLoopReactsToEveryAnswer)
{
    using R = TConnectLoopResult;
    // Take "older, upgrade chosen": connecting gives 3, the version leads to the dialog, choice 3
    // starts the upgrade, and its success goes straight to a new connect and the login, "C3 V O3
    // U1 C0 L0". Where the upgrade fails, the database is closed before the connection dialog, "U0
    // X S0". A wish for another database at login opens that dialog without closing first, "L2
    // S1".
    const LoopCase cases[] = {
        {"connected and logged in", {0}, {}, {}, {}, {}, {0}, {}, R::LoggedIn, "C0 L0"},
        {"not opened, other values", {2, 0}, {}, {}, {}, {}, {0}, {true}, R::LoggedIn, "C2 X S1 C0 L0"},
        {"not opened, dialog cancelled", {2}, {}, {}, {}, {}, {}, {false}, R::Cancelled, "C2 X S0"},
        {"empty database upgraded at once", {3, 0}, {0}, {true}, {}, {}, {0}, {}, R::LoggedIn, "C3 V U1 C0 L0"},
        {"empty database, upgrade failed, other database", {3, 0}, {0}, {false}, {1}, {}, {0}, {true},
         R::LoggedIn, "C3 V U0 O1 X S1 C0 L0"},
        {"older, close program", {3}, {4000000}, {}, {0}, {}, {}, {}, R::EndProgram, "C3 V O0 X"},
        {"older, upgrade chosen", {3, 0}, {4000000}, {true}, {3}, {}, {0}, {}, R::LoggedIn, "C3 V O3 U1 C0 L0"},
        {"older, upgrade chosen and failed", {3}, {4000000}, {false}, {3}, {}, {}, {false}, R::Cancelled,
         "C3 V O3 U0 X S0"},
        {"newer, installer written", {4}, {4010000}, {}, {2}, {true}, {}, {}, R::EndProgram, "C4 V O2 E1 X"},
        {"newer, no installer", {4}, {4010000}, {}, {2}, {false}, {}, {false}, R::Cancelled, "C4 V O2 E0 X S0"},
        {"other generation", {5, 0}, {}, {}, {}, {}, {0}, {true}, R::LoggedIn, "C5 X S1 C0 L0"},
        {"login cancelled", {0}, {}, {}, {}, {}, {1}, {}, R::Cancelled, "C0 L1"},
        {"another database asked at login", {0, 0}, {}, {}, {}, {}, {2, 0}, {true}, R::LoggedIn,
         "C0 L2 S1 C0 L0"},
        {"another database asked, then cancelled", {0}, {}, {}, {}, {}, {2}, {false}, R::Cancelled, "C0 L2 S0"},
    };
    for (const LoopCase &original : cases) {
        // A copy, because the services use up the lists, while the checks at the end still need
        // the original answers.
        LoopCase c = original;
        QStringList trace;
        // The services hold references to the copy and the trace, so both are declared before them
        // and live as long as the loop runs.
        TConnectLoopServices s;
        s.ConnectBasa = [&] {
            const int r = take(c.connect);
            trace << QStringLiteral("C%1").arg(r);
            return r;
        };
        s.BasaVersion = [&] {
            trace << QStringLiteral("V");
            return take(c.version);
        };
        s.UpdateBasaStructure = [&] {
            const bool ok = take(c.update);
            trace << QStringLiteral("U%1").arg(ok);
            return ok;
        };
        s.ShowOldVerDlg = [&] {
            const int choice = take(c.choice);
            trace << QStringLiteral("O%1").arg(choice);
            return choice;
        };
        s.ExtractDistr = [&] {
            const bool ok = take(c.extract);
            trace << QStringLiteral("E%1").arg(ok);
            return ok;
        };
        s.LoginUser = [&](bool allowChangeDatabase) {
            // Every login in this loop must offer the change of database, otherwise the answer 2
            // could not occur.
            EXPECT_TRUE(allowChangeDatabase);
            const int r = take(c.login);
            trace << QStringLiteral("L%1").arg(r);
            return r;
        };
        s.ShowSetupUser = [&] {
            const bool ok = take(c.dialog);
            trace << QStringLiteral("S%1").arg(ok);
            return ok;
        };
        s.CloseBasa = [&] { trace << QStringLiteral("X"); };

        MsgRecorder boxes;
        EXPECT_EQ(RunConnectLoop(s), original.result) << original.name;
        EXPECT_EQ(trace.join(QLatin1Char(' ')), QString::fromUtf8(original.trace)) << original.name;
        // Answers left over mean that the loop stopped earlier than the case expects.
        EXPECT_TRUE(c.connect.empty() && c.login.empty() && c.dialog.empty()) << original.name;
        // Read from the original, since the copy's list is empty by now and front() on an empty
        // list is undefined.
        const bool otherGeneration = original.connect.front() == 5;
        // The other dialogs are scripted services, so the message for another generation is the
        // only box the loop shows by itself.
        ASSERT_EQ(boxes.shown().size(), otherGeneration ? 1 : 0) << original.name;
        if (otherGeneration) {
            const MsgRequest &box = boxes.shown().first();
            EXPECT_EQ(box.caption, QStringLiteral("Отмена операции"));
            EXPECT_EQ(box.icon, MsgIcon::Error);
            // Only the beginning is compared, because an address may follow the name.
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("База создана в другой версии программы.\n"
                                                           "Для обновления обратитесь в компанию Orvanex")));
        }
    }
}

// The maker's address stands in brackets after the maker's name; without
// one there are no empty brackets.
TEST_F(SplashTest, OtherGenerationMessageNamesTheMakersAddressWhenThereIsOne)
{
    const QString intro = QStringLiteral("База создана в другой версии программы.\n"
                                         "Для обновления обратитесь в компанию Orvanex");
    MsgRecorder boxes;
    // Shown once before the address is stored and once after, so the setting has to be read at the
    // time of each message.
    ShowOtherGenerationMessage();
    RegWriteSubkeyStr(QStringLiteral("Install"), QStringLiteral("maker_address"), QStringLiteral("www.orvanex.example"));
    ShowOtherGenerationMessage();
    EXPECT_EQ(boxes.texts(), (QStringList{intro, intro + QStringLiteral(" (www.orvanex.example)")}));
}

// While the server keeps silent the program shows where it connects to and
// a Cancel button; Cancel ends the attempt with no error and no offer.
TEST_F(SplashTest, ConnectionWindowCancelsTheAttempt)
{
    // Held by pointer so that it can hang up before the test ends, while the data module still
    // exists.
    auto server = std::make_unique<SilentServer>();
    ASSERT_TRUE(server->isListening());
    QString shownText;
    QTimer watcher;
    // ConnectBasa does not return while the server is silent, so the window has to be looked for
    // from a timer. The timer must be started before the call, and it fires only because the wait
    // handles events.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<QProgressDialog *>(widget);
            // A progress dialog can exist for a while before it is shown, so being found is not
            // enough.
            if (window && window->objectName() == QStringLiteral("ConnectionWait") && window->isVisible()) {
                // The text is copied and the timer stopped before the click, which ends the wait
                // and may take the window with it.
                shownText = window->labelText();
                watcher.stop();
                for (QPushButton *button : window->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("&Отмена"))
                        button->click();
            }
        }
    });
    watcher.start(10);
    MsgRecorder boxes;
    auto data = std::make_unique<TFrmData>();
    // Bounds the test should the window never show.
    data->Connection = {server->databaseUrl(), QStringLiteral("SYSDBA"), QStringLiteral("x"), 60};
    InstallConnectionWait(*data);
    QElapsedTimer clock;
    clock.start();
    // A cancelled attempt returns the same result as a failed one; what sets it apart is that no
    // message box follows.
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    // The connection's own timeout is 60 s, that is 60000 ms. Only a shorter time shows that
    // Cancel, and not the timeout, ended the attempt.
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(shownText, QStringLiteral("Попытка подключения к базе ") + data->Connection.Path);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(data->Connected());

    // The attempt given up goes on in a thread of its own, inside the client
    // library, until the server hangs up; the test program must not exit
    // under it.
    server.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return fb::AttachAttempt::running() == 0; }, 30000));
}

// A termination signal while the start-up waits for a server that never
// answers ends the program at once, not when the connection gives up.
class ConnectSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(ConnectSignalTest, EndsTheWaitForASilentServerAtOnce)
{
    SilentServer server;
    ASSERT_TRUE(server.isListening());
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the helper run on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(ZB_CONNECT_HELPER), {server.databaseUrl()});
    ASSERT_TRUE(helper.waitForStarted()) << helper.errorString().toStdString();
    // The helper waits for the server once the server holds its connection.
    ASSERT_TRUE(server.waitForConnection(30000)) << helper.readAllStandardError().toStdString();

    // Sent any earlier, the signal could end the helper before it began to wait, and the test
    // would prove nothing about the wait.
    ASSERT_TRUE(SignalProcess(helper, GetParam()));
    // The connection itself would wait 600 s.
    if (!helper.waitForFinished(30000)) {
        // FAIL leaves the test at once, so the helper has to be ended and collected first.
        helper.kill();
        helper.waitForFinished();
        FAIL() << "the helper did not end";
    }
    // A process that dies of the signal itself is reported as CrashExit. NormalExit with code 0
    // shows that the helper caught the signal and left on its own.
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    // The whole output is compared, so a line written after the signal would fail the test too.
    EXPECT_EQ(helper.readAllStandardOutput(), QByteArray("connecting\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ConnectSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Gives the tests readable names in place of index numbers. Whatever
                             // is not SIGTERM is called Sigint, so a third signal needs a name of
                             // its own here: gtest does not accept duplicates.
                             return std::string(info.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

// A termination signal (a logout, a shutdown) while a modal book is open over
// the main window ends the session as the exit without its question does:
// the book is given up, the main window closes without asking, and the
// process ends.
class SessionSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(SessionSignalTest, GivesUpTheBookAndEndsWithoutTheExitQuestion)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The helper gets an empty home folder, so the settings of whoever runs the test do not affect
    // it. XDG_CONFIG_HOME is removed because it would take precedence over HOME for the
    // configuration files.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(ZB_SESSION_HELPER), {});
    ASSERT_TRUE(helper.waitForStarted()) << helper.errorString().toStdString();
    QByteArray output;
    const QDeadlineTimer ready(30000);
    // Output may arrive in pieces, so it is collected until the whole line is there. The loop also
    // ends when 30 s have passed or the helper has stopped; the short waits of 100 ms let it check
    // both.
    while (!output.contains("ready\n") && !ready.hasExpired() && helper.state() == QProcess::Running) {
        helper.waitForReadyRead(100);
        output += helper.readAllStandardOutput();
    }
    ASSERT_TRUE(output.contains("ready\n")) << output.toStdString() << helper.readAllStandardError().toStdString();

    // The helper has reported that it is ready, so the signal cannot come before the state under
    // test is reached.
    ASSERT_TRUE(SignalProcess(helper, GetParam()));
    if (!helper.waitForFinished(10000)) {
        helper.kill();
        helper.waitForFinished();
        FAIL() << "the helper did not end: " << (output + helper.readAllStandardOutput()).toStdString();
    }
    // Adds what was written after the last read. Reading takes the data out of the process object,
    // so the earlier part is kept in the same array.
    output += helper.readAllStandardOutput();
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    // The order matters: the book is given up first, then the main window closes, and only then
    // does the book's call return, with 0, before the program ends.
    EXPECT_EQ(output, QByteArray("ready\nbook given up\nmain closed\nbook returned 0\nended\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionSignalTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == SIGTERM ? "Sigterm" : "Sigint");
                         });

} // namespace
