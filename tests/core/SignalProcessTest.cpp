#include "tests/support/SignalProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <unistd.h>

namespace {

const char *const copyVariable = "ZB_SIGNAL_PROCESS_COPY";

// A program Qt has seen end is not signalled, nor, in its place, the group:
// the case runs in a copy of this program that leads a group of its own, so
// that a signal to the group ends only that copy.
TEST(SignalProcess, ReachesARunningProgramAndNothingOnceItHasEnded)
{
    if (qEnvironmentVariableIsSet(copyVariable)) {
        QProcess running;
        running.start(QStringLiteral("cat"), {});
        ASSERT_TRUE(running.waitForStarted());
        EXPECT_TRUE(SignalProcess(running, SIGTERM));
        ASSERT_TRUE(running.waitForFinished(60000));
        EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);

        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        ASSERT_TRUE(ended.waitForFinished(60000));
        EXPECT_FALSE(SignalProcess(ended, SIGTERM));
        return;
    }
    QProcess copy;
    copy.setChildProcessModifier([] { ::setpgid(0, 0); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(copyVariable), QStringLiteral("1"));
    copy.setProcessEnvironment(env);
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=SignalProcess.ReachesARunningProgramAndNothingOnceItHasEnded")});
    ASSERT_TRUE(copy.waitForFinished(60000));
    const std::string output = (copy.readAllStandardOutput() + copy.readAllStandardError()).toStdString();
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(copy.exitCode(), 0) << output;
}

} // namespace
