#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// What Qt stores in the user's settings for itself (a file dialog's last
// folder, under "QtProject") goes to the folder it found on its first store
// in the process. Tests point the home at temporary folders: a first store
// under one of them, and a store after that folder has gone, made it anew in
// the temporary folder, where it stayed after the run. The test program
// stores in a child of its own, whose temporary folder is this test's.
TEST(TestProgramSettings, QtsOwnSettingsLeaveNothingInTheTemporaryFolder)
{
    if (qEnvironmentVariableIsSet("ZB_SETTINGS_PROBE")) {
        const QByteArray oldHome = qgetenv("HOME");
        {
            QTemporaryDir home;
            ASSERT_TRUE(home.isValid());
            qputenv("HOME", QFile::encodeName(home.path()));
            QSettings(QSettings::UserScope, QStringLiteral("QtProject")).setValue(QStringLiteral("probe"), 1);
        }
        qputenv("HOME", oldHome);
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).setValue(QStringLiteral("probe"), 2);
        return;
    }

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZB_SETTINGS_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TestProgramSettings.QtsOwnSettingsLeaveNothingInTheTemporaryFolder")});
    ASSERT_TRUE(child.waitForFinished(60000)) << child.errorString().toStdString();
    const QByteArray said = child.readAllStandardOutput();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0) << said.constData();
    const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.join(QStringLiteral(", ")).toStdString(), "") << said.constData();
}

} // namespace
