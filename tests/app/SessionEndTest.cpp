#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The program started on a database of its own in a home of its own, up to
// its main window, on the X display the tests run on.
class SessionEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            GTEST_SKIP() << "needs an X display and xwininfo";
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir().mkpath(runtimeFolder()));
        ASSERT_TRUE(QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(m_home.filePath(QStringLiteral(".config"))));

        // The database of a workshop that has its settings (one material),
        // and no staff: the login is silent.
        {
            fb::ConnectionParams params;
            params.database = databasePath();
            params.user = QStringLiteral("SYSDBA");
            fb::Connection connection;
            connection.create(params);
            fb::ScriptRunner(connection).runFile(TempDatabase::basaScript());
            fb::Transaction tr(connection);
            fb::Query(tr, QStringLiteral("insert into spr_mat (id_mat, id_group_color) values (1, 0)")).execute();
            tr.commit();
            connection.detach();
        }
        QFile settings(settingsPath());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("{\"Path\": {\"text\": \"%1\"}, \"user\": {\"text\": \"SYSDBA\"}, "
                                      "\"Consts/SPLASH_WAIT\": {\"integer\": 0}}")
                           .arg(databasePath())
                           .toUtf8());
        settings.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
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
    QString databasePath() const { return m_home.filePath(QStringLiteral("workshop.gdb")); }
    QString settingsPath() const { return m_home.filePath(QStringLiteral(".config/Zelko_Bauart4_start.json")); }

    QString settingsText() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static QString run(const QStringList &args)
    {
        QProcess tool;
        tool.start(QStringLiteral("xwininfo"), args);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    // The title of the program's main window once it is on the screen, or an
    // empty text when it did not come within the deadline. Other tests run
    // the program on the same display: its window is the one that names this
    // test's database.
    QString waitForMainWindow()
    {
        const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(Zelko Bauart 4\\.[^\"]*") +
                                          QRegularExpression::escape(databasePath()) + QStringLiteral(")\""),
                                      QRegularExpression::MultilineOption);
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_program.state() == QProcess::Running) {
            const QRegularExpressionMatch match = line.match(run({QStringLiteral("-root"), QStringLiteral("-tree")}));
            if (match.hasMatch() && run({QStringLiteral("-id"), match.captured(1)}).contains(QStringLiteral("IsViewable")))
                return match.captured(2);
            m_program.waitForFinished(100);
        }
        return QString();
    }

    QTemporaryDir m_home;
    QProcess m_program;
};

// A logout or shutdown sends the program SIGTERM: it ends its session as the
// exit does, without asking whether to exit, and the process ends within
// seconds. The main window's title names the program, its version and the
// database it has open.
TEST_F(SessionEnd, TerminationSignalEndsTheSessionWithoutTheExitQuestion)
{
    m_program.start(QStringLiteral(ZB_PROGRAM), {});
    ASSERT_TRUE(m_program.waitForStarted()) << m_program.errorString().toStdString();
    const QString title = waitForMainWindow();
    ASSERT_FALSE(title.isEmpty()) << m_program.readAllStandardError().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Zelko Bauart 4\\. \\[[0-9.]+\\] ") +
                                   QRegularExpression::escape(databasePath()) + u'$')
                    .match(title)
                    .hasMatch())
        << title.toStdString();
    EXPECT_FALSE(settingsText().contains(QStringLiteral("Forms/tfrmmainbauart")));

    ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGTERM), 0);
    ASSERT_TRUE(m_program.waitForFinished(10000)) << "the program still runs";
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0) << m_program.readAllStandardError().toStdString();
    // The main window closed as it does on exit: it kept its layout.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("Forms/tfrmmainbauart"))) << settingsText().toStdString();
}

} // namespace
