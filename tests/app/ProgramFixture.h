#pragma once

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

// The program started on a database of its own in a home of its own, up to
// its main window, on an X display: the one the tests run on unless a test
// names another. The machine's lock lies in a folder of its own, so that
// other copies that run on the machine meanwhile (the user's, other tests')
// do not keep the program out.
class ProgramTest : public ::testing::Test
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
        writeSettings({});
    }
    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    // The settings file: the database, its user, no splash wait, and the
    // values given ("<key>/<name>": {"<type>": value}, comma-separated).
    void writeSettings(const QString &more)
    {
        QFile settings(settingsPath());
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(QStringLiteral("{\"Path\": {\"text\": \"%1\"}, \"user\": {\"text\": \"SYSDBA\"}, "
                                      "\"Consts/SPLASH_WAIT\": {\"integer\": 0}%2}")
                           .arg(databasePath(), more.isEmpty() ? QString() : QStringLiteral(", ") + more)
                           .toUtf8());
    }

    // Starts the program on `display` (the tests' own when empty).
    void start(const QString &display = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.insert(QStringLiteral("ZB_MACHINE_LOCK"), runtimeFolder());
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        m_display = env.value(QStringLiteral("DISPLAY"));
        m_program.setProcessEnvironment(env);
        m_program.start(m_programPath, {});
    }

    QString runtimeFolder() const { return m_home.filePath(QStringLiteral("run")); }
    QString databasePath() const { return m_home.filePath(QStringLiteral("workshop.gdb")); }
    QString settingsPath() const { return m_home.filePath(QStringLiteral(".config/Zelko_Bauart4_start.json")); }

    QString settingsText() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // What xwininfo tells of the program's display.
    QString xwininfo(const QStringList &args) const
    {
        QProcess tool;
        tool.start(QStringLiteral("xwininfo"), QStringList{QStringLiteral("-display"), m_display} + args);
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }

    struct MainWindow
    {
        QString id;    // empty when it did not come within the deadline
        QString title;
    };
    // The program's main window once it is on the screen. Other tests run
    // the program on the same display: its window is the one that names
    // this test's database.
    MainWindow waitForMainWindow()
    {
        const QRegularExpression line(QStringLiteral("^\\s*(0x[0-9a-f]+) \"(Zelko Bauart 4\\.[^\"]*") +
                                          QRegularExpression::escape(databasePath()) + QStringLiteral(")\""),
                                      QRegularExpression::MultilineOption);
        const QDeadlineTimer deadline(60000);
        // start() returns before the process runs.
        m_program.waitForStarted(int(deadline.remainingTime()));
        while (!deadline.hasExpired() && m_program.state() == QProcess::Running) {
            const QRegularExpressionMatch match = line.match(xwininfo({QStringLiteral("-root"), QStringLiteral("-tree")}));
            if (match.hasMatch() && xwininfo({QStringLiteral("-id"), match.captured(1)}).contains(QStringLiteral("IsViewable")))
                return {match.captured(1), match.captured(2)};
            m_program.waitForFinished(100);
        }
        return {};
    }

    QTemporaryDir m_home;
    QProcess m_program;
    QString m_display;
    // The program start() runs: the one built unless a test names another.
    QString m_programPath = QStringLiteral(ZB_PROGRAM);
};
