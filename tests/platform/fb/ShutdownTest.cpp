#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Shutdown.h"
#include "platform/fb/Transaction.h"
#include "tests/support/SignalProcess.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ibase.h>

#include <csignal>
#include <ostream>
#include <string>

namespace {

// How the helper's event loop is asked to end: a signal, or (0) standard
// input closing, its ordinary way out.
struct Ending
{
    const char *name;
    int signal;
};

void PrintTo(const Ending &ending, std::ostream *os)
{
    *os << ending.name;
}

class ShutdownTest : public ::testing::TestWithParam<Ending>
{
};

fb::ConnectionParams local(const QString &path)
{
    fb::ConnectionParams params;
    params.database = path;
    params.user = QStringLiteral("SYSDBA");
    return params;
}

// The helper holds an uncommitted row when it is told to end, and writes and
// commits a second one after its event loop returns: both rows are there only
// if its attachment outlived the signal and it closed the attachment itself.
TEST_P(ShutdownTest, HelperEndsItsOwnWayAndKeepsItsWork)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shutdown.fdb"));
    {
        fb::Connection connection;
        connection.create(local(path));
        fb::ScriptRunner(connection).run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);"));
    }

    QProcess helper;
    helper.start(QStringLiteral(ZB_SHUTDOWN_HELPER), {path});
    ASSERT_TRUE(helper.waitForStarted()) << helper.errorString().toStdString();
    QByteArray output;
    while (!output.contains("ready\n")) {
        ASSERT_TRUE(helper.waitForReadyRead(30000)) << helper.readAllStandardError().toStdString();
        output += helper.readAllStandardOutput();
    }

    if (GetParam().signal)
        ASSERT_TRUE(SignalProcess(helper, GetParam().signal));
    else
        helper.closeWriteChannel();
    if (!helper.waitForFinished(30000)) {
        helper.kill();
        helper.waitForFinished();
        FAIL() << "the helper did not end";
    }
    output += helper.readAllStandardOutput();

    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(output.contains("termination requested\n"), GetParam().signal != 0) << output.toStdString();
    EXPECT_TRUE(output.endsWith("closed\n")) << output.toStdString();

    fb::Connection connection(local(path));
    fb::Transaction tr(connection);
    fb::Query rows(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
    rows.execute();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Endings, ShutdownTest,
                         ::testing::Values(Ending{"Sigterm", SIGTERM}, Ending{"Sigint", SIGINT},
                                           Ending{"InputClosed", 0}),
                         [](const ::testing::TestParamInfo<Ending> &info) { return std::string(info.param.name); });

int refuseSignalShutdown(int reason, int, void *)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

// The library's own signal thread may be running in this process or may
// have ended at its start; either way the guard's thread gets the signal.
// The library's shutdown stays refused here beyond the guards' lives, since
// its thread may ask after a guard is gone.
TEST(ShutdownGuard, SignalReachesTheGuardsThread)
{
    TempDatabase db;
    ISC_STATUS_ARRAY status;
    ASSERT_EQ(fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr), 0);
    int requests = 0;
    {
        fb::ShutdownGuard guard([&requests] { ++requests; });
        EXPECT_THROW(fb::ShutdownGuard([] {}), fb::Error);
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor([&requests] { return requests > 0; }, 30000));
    }
    EXPECT_EQ(requests, 1);

    fb::ShutdownGuard next([&requests] { ++requests; });
    ASSERT_EQ(::raise(SIGINT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&requests] { return requests > 1; }, 30000));
}

} // namespace
