#include "tests/support/SignalProcess.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The program started in a home of its own, as a new user would.
class ProgramStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
        ASSERT_TRUE(QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.insert(QStringLiteral("ZB_MACHINE_LOCK"), runtimeFolder());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_program.setProcessEnvironment(env);
    }
    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    QString runtimeFolder() const { return m_home.filePath(QStringLiteral("run")); }
    QString logFolder() const { return m_home.filePath(QStringLiteral(".local/share/Orvanex/LOG")); }

    // The files under the home, the runtime folder left out.
    QStringList filesLeft() const
    {
        QStringList files;
        QDirIterator it(m_home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(runtimeFolder() + u'/'))
                files.append(path);
        }
        return files;
    }

    // Waits until the program has started its log and its main thread sleeps
    // (in the message box's loop, or the splash's).
    bool waitUntilIdle()
    {
        const QDeadlineTimer deadline(30000);
        const QString stat = QStringLiteral("/proc/%1/stat").arg(m_program.processId());
        while (!deadline.hasExpired()) {
            QFile f(stat);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const QByteArray fields = f.readAll();
            const qsizetype close = fields.lastIndexOf(')');
            if (QFileInfo(logFolder()).isDir() && close > 0 && fields.mid(close + 2, 1) == "S")
                return true;
            if (m_program.waitForFinished(20))
                return false;
        }
        return false;
    }

    QTemporaryDir m_home;
    QProcess m_program;
};

// A second copy is turned away with a message; ended there by a termination
// signal, it leaves nothing in the data folder, least of all an empty log.
TEST_F(ProgramStart, RefusedSecondCopyLeavesNoFileBehind)
{
    QLockFile firstCopy(runtimeFolder() + QStringLiteral("/Zelko Bauart 4.lock"));
    ASSERT_TRUE(firstCopy.tryLock(0));

    m_program.start(QStringLiteral(ZB_PROGRAM), {});
    ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
    ASSERT_TRUE(waitUntilIdle()) << m_program.readAllStandardError().toStdString();
    SignalProcess(m_program, SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(30000));

    EXPECT_TRUE(QFileInfo(logFolder()).isDir());
    EXPECT_EQ(filesLeft(), QStringList()) << m_program.readAllStandardError().toStdString();
}

} // namespace
