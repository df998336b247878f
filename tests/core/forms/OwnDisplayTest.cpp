#include "tests/support/FramedDisplay.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/SignalProcess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

// Every display test program runs on an X server it has to itself (tests/support/
// PrivateDisplay.h). These tests start this very program twice more as peers:
// the test's own case, with ZB_DISPLAY_PEER set, shows a window, reports its
// display once the window is active, and waits for a line on its input.

namespace {

const char *const peerVariable = "ZB_DISPLAY_PEER";
const QByteArray activeLine = "peer window active on ";

bool inputFocusIs(xcb_window_t window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return false;
    xcb_connection_t *c = x11->connection();
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return focus && focus->focus == window;
}

// The peer's part: after the line on its input the window must still hold the
// server's input focus, which on a shared server the other peer's window took.
void runPeer()
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    std::printf("%s%s\n", activeLine.constData(), qgetenv("DISPLAY").constData());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    EXPECT_TRUE(inputFocusIs(xcb_window_t(window.winId())));
}

std::string peerFilter()
{
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
}

void startPeer(QProcess &peer, QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    env.insert(QString::fromLatin1(peerVariable), QStringLiteral("1"));
    peer.setProcessEnvironment(env);
    peer.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(peerFilter())});
}

// The display the peer's window became active on, empty when it did not.
QByteArray waitUntilActive(QProcess &peer, const QDeadlineTimer &deadline)
{
    for (;;) {
        while (peer.canReadLine()) {
            const QByteArray line = peer.readLine().trimmed();
            if (line.startsWith(activeLine))
                return line.mid(activeLine.size());
        }
        if (!peer.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
}

std::string outputOf(QProcess &peer)
{
    return (peer.readAllStandardOutput() + peer.readAllStandardError()).toStdString();
}

TEST(OwnDisplay, TwoProgramsAtOnceEachKeepTheirWindowActive)
{
    if (qEnvironmentVariableIsSet(peerVariable))
        return runPeer();
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb (scripts/setup.sh installs it)";
    QProcess peers[2];
    for (QProcess &peer : peers)
        startPeer(peer);
    const QDeadlineTimer deadline(120000);
    QByteArray displays[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE((displays[i] = waitUntilActive(peers[i], deadline)).isEmpty()) << outputOf(peers[i]);
    EXPECT_NE(displays[0], displays[1]);
    EXPECT_NE(displays[0], qgetenv("DISPLAY"));
    for (QProcess &peer : peers)
        peer.write("\n");
    for (QProcess &peer : peers) {
        ASSERT_TRUE(peer.waitForFinished(int(deadline.remainingTime())));
        EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer.exitCode(), 0) << outputOf(peer);
    }
}

// The fields of /proc/<pid>/stat after the command's name, empty if none.
QList<QByteArray> statOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype name = text.lastIndexOf(')');
    if (name < 0 || !text.left(name).endsWith("(Xvfb"))
        return {};
    return text.mid(name + 2).split(' ');
}

// The Xvfb that a program started (its child until it ends), 0 if none.
qint64 serverOf(qint64 program)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        const QList<QByteArray> fields = statOf(pid);
        if (fields.size() > 1 && fields[1].toLongLong() == program)
            return pid.toLongLong();
    }
    return 0;
}

// Gone, or ended and waiting to be reaped.
bool ended(qint64 server)
{
    const QList<QByteArray> fields = statOf(QString::number(server));
    return fields.isEmpty() || fields[0] == "Z";
}

using XConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// A client of the place's server, let in by the cookie the place keeps.
XConnection connectToPlace(const QTemporaryDir &places, const QByteArray &display)
{
    QFile record(places.filePath(QStringLiteral("zb-test-displays-%1/0.server").arg(::getuid())));
    if (!record.open(QIODevice::ReadOnly))
        return XConnection(nullptr, &xcb_disconnect);
    const QList<QByteArray> fields = record.readAll().split('\n');
    if (fields.size() < 3 || ":" + fields[1] != display)
        return XConnection(nullptr, &xcb_disconnect);
    QByteArray cookie = QByteArray::fromHex(fields[2]);
    QByteArray method = "MIT-MAGIC-COOKIE-1";
    xcb_auth_info_t auth{int(method.size()), method.data(), int(cookie.size()), cookie.data()};
    XConnection c(xcb_connect_to_display_with_auth_info(display.constData(), &auth, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return XConnection(nullptr, &xcb_disconnect);
    return c;
}

// Servers are kept for the programs after: the next program takes over the
// idle server of the one before, and a server whose program was killed ends
// by itself once it has served no one for the linger time.
TEST(OwnDisplay, TheNextProgramTakesTheServerOverAndItEndsAfterAKill)
{
    if (qEnvironmentVariableIsSet(peerVariable))
        return runPeer();
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb (scripts/setup.sh installs it)";
    QTemporaryDir places;
    ASSERT_TRUE(places.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), places.path());
    env.insert(QStringLiteral("ZB_TEST_DISPLAY_LINGER"), QStringLiteral("1"));
    const QDeadlineTimer deadline(120000);

    QProcess first;
    startPeer(first, env);
    const QByteArray display = waitUntilActive(first, deadline);
    ASSERT_FALSE(display.isEmpty()) << outputOf(first);
    const qint64 server = serverOf(first.processId());
    ASSERT_GT(server, 0);
    // The test holds the server through the change of programs: the next
    // program may take longer than the linger time to start on a busy machine.
    XConnection hold = connectToPlace(places, display);
    ASSERT_TRUE(hold);
    first.write("\n");
    ASSERT_TRUE(first.waitForFinished(int(deadline.remainingTime())));
    EXPECT_EQ(first.exitCode(), 0) << outputOf(first);

    QProcess second;
    startPeer(second, env);
    EXPECT_EQ(waitUntilActive(second, deadline), display) << outputOf(second);
    EXPECT_FALSE(ended(server));
    hold.reset();
    ASSERT_TRUE(SignalProcess(second, SIGKILL));
    ASSERT_TRUE(second.waitForFinished(int(deadline.remainingTime())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended(server); }, int(deadline.remainingTime())));
}

// A program's process group is signalled as a whole: a terminal's interrupt,
// a time limit that ends a run, a job stopped with its children. The server a
// program started serves the programs after it, so a signal to the group of
// the program that started it, long gone, must not end it under them.
TEST(OwnDisplay, ASignalToTheGroupOfTheProgramThatStartedTheServerLeavesItServing)
{
    if (qEnvironmentVariableIsSet(peerVariable))
        return runPeer();
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb (scripts/setup.sh installs it)";
    QTemporaryDir places;
    ASSERT_TRUE(places.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), places.path());
    // Long enough that the server waits for the second program however
    // loaded the machine; the test ends it itself.
    env.insert(QStringLiteral("ZB_TEST_DISPLAY_LINGER"), QStringLiteral("60"));
    const QDeadlineTimer deadline(120000);

    // The first program leads a group of its own, as a run started from a
    // shell does.
    QProcess first;
    first.setChildProcessModifier([] { ::setpgid(0, 0); });
    startPeer(first, env);
    const QByteArray display = waitUntilActive(first, deadline);
    ASSERT_FALSE(display.isEmpty()) << outputOf(first);
    const pid_t group = pid_t(first.processId());
    const qint64 server = serverOf(group);
    ASSERT_GT(server, 0);
    const auto endServer = qScopeGuard([server] {
        if (!ended(server))
            ::kill(pid_t(server), SIGKILL);
    });
    first.write("\n");
    ASSERT_TRUE(first.waitForFinished(int(deadline.remainingTime())));
    EXPECT_EQ(first.exitCode(), 0) << outputOf(first);

    QProcess second;
    startPeer(second, env);
    ASSERT_EQ(waitUntilActive(second, deadline), display) << outputOf(second);
    // Whatever is left of the first program's group has the signal and has
    // ended once the group is empty.
    if (::kill(-group, SIGTERM) == 0) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(-group, 0) != 0 || ended(server); },
                                    int(deadline.remainingTime())));
    }
    EXPECT_FALSE(ended(server));
    second.write("\n");
    ASSERT_TRUE(second.waitForFinished(int(deadline.remainingTime())));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << outputOf(second);
    EXPECT_EQ(second.exitCode(), 0) << outputOf(second);
}

// A program that a test program started can outlive it (the test program
// killed by a time limit, say) and keep its windows on the server. The next
// program does not take that server over, where those windows would lie over
// its own, but starts one of its own; the other ends once its last client
// has left.
TEST(OwnDisplay, AServerThatAProgramLeftWindowsOnIsNotTakenOver)
{
    if (qEnvironmentVariableIsSet(peerVariable))
        return runPeer();
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb (scripts/setup.sh installs it)";
    QTemporaryDir places;
    ASSERT_TRUE(places.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), places.path());
    env.insert(QStringLiteral("ZB_TEST_DISPLAY_LINGER"), QStringLiteral("1"));
    const QDeadlineTimer deadline(120000);

    QProcess first;
    startPeer(first, env);
    const QByteArray display = waitUntilActive(first, deadline);
    ASSERT_FALSE(display.isEmpty()) << outputOf(first);
    const qint64 server = serverOf(first.processId());
    ASSERT_GT(server, 0);

    // What the first program started, and left behind: a window on its
    // display, shown with the place's cookie.
    const XConnection left = connectToPlace(places, display);
    ASSERT_TRUE(left);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(left.get())).data;
    const xcb_window_t window = xcb_generate_id(left.get());
    xcb_create_window(left.get(), XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 800, 600, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(left.get(), window);
    std::free(xcb_get_input_focus_reply(left.get(), xcb_get_input_focus(left.get()), nullptr));

    first.write("\n");
    ASSERT_TRUE(first.waitForFinished(int(deadline.remainingTime())));
    EXPECT_EQ(first.exitCode(), 0) << outputOf(first);

    QProcess second;
    startPeer(second, env);
    const QByteArray secondDisplay = waitUntilActive(second, deadline);
    EXPECT_FALSE(secondDisplay.isEmpty()) << outputOf(second);
    EXPECT_NE(secondDisplay, display);
    // Not ended under the window left on it.
    EXPECT_FALSE(ended(server));
    second.write("\n");
    ASSERT_TRUE(second.waitForFinished(int(deadline.remainingTime())));
    EXPECT_EQ(second.exitCode(), 0) << outputOf(second);
}

// The programs a process started, named `name` (the kernel's name of them),
// by /proc.
QList<qint64> childrenNamed(qint64 parent, const QByteArray &name)
{
    QList<qint64> found;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(end + 2).split(' ');
        if (end > 0 && text.left(end).endsWith("(" + name) && fields.size() > 1 && fields[1].toLongLong() == parent)
            found << pid.toLongLong();
    }
    return found;
}

bool gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

// A display with a window manager (FramedDisplay) is the test's alone: its
// server and window manager end with the test program however it ends,
// killed by a time limit too, rather than run on with no one to end them.
TEST(OwnDisplay, AFramedDisplayEndsWithTheProgramThatMadeIt)
{
    if (qEnvironmentVariableIsSet(peerVariable)) {
        FramedDisplay framed;
        ASSERT_FALSE(framed.display.isEmpty()) << framed.missing.toStdString();
        std::printf("%s%s\n", activeLine.constData(), framed.display.toLatin1().constData());
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("twm")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and twm (scripts/setup.sh installs them)";
    QTemporaryDir places;
    ASSERT_TRUE(places.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), places.path());
    env.insert(QStringLiteral("ZB_TEST_DISPLAY_LINGER"), QStringLiteral("1"));
    const QDeadlineTimer deadline(60000);
    QProcess program;
    startPeer(program, env);
    ASSERT_FALSE(waitUntilActive(program, deadline).isEmpty()) << outputOf(program);
    // Its own display's server, the framed display's server and its window
    // manager.
    const QList<qint64> started = childrenNamed(program.processId(), "Xvfb") + childrenNamed(program.processId(), "twm");
    const auto endLeft = qScopeGuard([&] {
        for (const qint64 pid : started)
            if (!gone(pid))
                ::kill(pid_t(pid), SIGKILL);
    });
    EXPECT_EQ(started.size(), 3);
    ASSERT_TRUE(SignalProcess(program, SIGKILL));
    ASSERT_TRUE(program.waitForFinished(int(deadline.remainingTime())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::all_of(started.begin(), started.end(), gone); },
                                int(deadline.remainingTime())));
}

// Test programs start servers of their own beside those of the places (a
// window manager's display, for one), which admit anyone. When a place's
// server has ended and such a server took its number, the place starts a
// server anew instead of taking over the other one, whose owner ends it
// whenever it likes.
TEST(OwnDisplay, AServerThatTookARecordedNumberIsNotTakenOver)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "needs Xvfb (scripts/setup.sh installs it)";
    QTemporaryDir places;
    ASSERT_TRUE(places.isValid());
    QProcess other;
    other.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    const QDeadlineTimer deadline(60000);
    while (!number.contains('\n') && other.waitForReadyRead(int(deadline.remainingTime())))
        number += other.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << other.readAllStandardError().toStdString();
    number = number.trimmed();

    // The place's record names a server that has ended, by the number the
    // other server now has.
    const QString folder = places.filePath(QStringLiteral("zb-test-displays-%1").arg(::getuid()));
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    QFile record(folder + QStringLiteral("/0.server"));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write(QByteArray::number(ended.processId()) + "\n" + number + "\n" + QByteArray(32, 'a') + "\n");
    record.close();

    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const QByteArray lingerBefore = qgetenv("ZB_TEST_DISPLAY_LINGER");
    qputenv("TMPDIR", QFile::encodeName(places.path()));
    qputenv("ZB_TEST_DISPLAY_LINGER", "1");
    {
        PrivateDisplay display;
        EXPECT_TRUE(display.running()) << display.error();
        EXPECT_NE(display.name(), ":" + number.toStdString());
    }
    qputenv("TMPDIR", tmpBefore);
    if (lingerBefore.isEmpty())
        qunsetenv("ZB_TEST_DISPLAY_LINGER");
    else
        qputenv("ZB_TEST_DISPLAY_LINGER", lingerBefore);
    other.kill();
    other.waitForFinished();
}

} // namespace
