#include "tests/app/ProgramFixture.h"
#include "tests/support/SignalProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The machine's lock in its usual place, held as another copy of the program
// on this machine holds it (shared, so that tests doing the same at once do
// not keep each other out). When a copy holds it already, so much the better.
class OtherCopyOnTheMachine
{
public:
    OtherCopyOnTheMachine()
    {
        const QByteArray path = QFile::encodeName(QStringLiteral("/tmp/Zelko Bauart 4Global.lock"));
        const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        m_fd = ::open(path.constData(), flags);
        if (m_fd < 0 && errno == ENOENT)
            m_fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0644);
        if (m_fd < 0 && errno == EEXIST)
            m_fd = ::open(path.constData(), flags);
        held = m_fd >= 0 && (::flock(m_fd, LOCK_SH | LOCK_NB) == 0 || errno == EWOULDBLOCK);
    }
    ~OtherCopyOnTheMachine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OtherCopyOnTheMachine(const OtherCopyOnTheMachine &) = delete;
    OtherCopyOnTheMachine &operator=(const OtherCopyOnTheMachine &) = delete;

    bool held = false;

private:
    int m_fd = -1;
};

// The program while another copy holds the machine's lock in its usual place.
class SessionEnd : public ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_otherCopy.held) << "the machine's lock in /tmp can be neither held nor found held";
        ProgramTest::SetUp();
    }

    OtherCopyOnTheMachine m_otherCopy;
};

// A logout or shutdown sends the program SIGTERM: it ends its session as the
// exit does, without asking whether to exit, and the process ends within
// seconds. The main window's title names the program, its version and the
// database it has open.
TEST_F(SessionEnd, TerminationSignalEndsTheSessionWithoutTheExitQuestion)
{
    start();
    ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
    const QString title = waitForMainWindow().title;
    ASSERT_FALSE(title.isEmpty()) << m_program.readAllStandardError().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Zelko Bauart 4\\. \\[[0-9.]+\\] ") +
                                   QRegularExpression::escape(databasePath()) + u'$')
                    .match(title)
                    .hasMatch())
        << title.toStdString();
    EXPECT_FALSE(settingsText().contains(QStringLiteral("Forms/tfrmmainbauart")));

    ASSERT_TRUE(SignalProcess(m_program, SIGTERM));
    ASSERT_TRUE(m_program.waitForFinished(10000)) << "the program still runs";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.readAllStandardError().toStdString();
    // The main window closed as it does on exit: it kept its layout.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("Forms/tfrmmainbauart"))) << settingsText().toStdString();
}

} // namespace
