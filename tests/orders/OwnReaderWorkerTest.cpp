#include "orders/OwnReaderWorker.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/HeldRelay.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <exception>

namespace {

constexpr int kWaitMs = 20000;

using OwnReaderOnServer = ServerDataModuleTest;

// A job dropped after the worker took it, while its attachment is being made
// (a server slow to take the connection), does not run once attached; the
// next job runs.
TEST_F(OwnReaderOnServer, AJobDroppedWhileItAttachesDoesNotRun)
{
    HeldRelay relay(m_server->port());
    ASSERT_TRUE(relay.isListening());
    const fb::ConnectionParams direct = m_data.OpenConnectionParams();
    fb::ConnectionParams held = direct;
    held.database =
        QStringLiteral("127.0.0.1/%1:%2").arg(relay.port()).arg(m_server->serverPath(QStringLiteral("furns.fdb")));
    TOwnReaderWorker worker(m_data);
    std::atomic<int> ran = 0, failed = 0;
    const auto job = [&](fb::Transaction &, const std::atomic<bool> &) -> TOwnReaderWorker::Answer {
        ++ran;
        return {};
    };
    const auto failure = [&](const std::exception_ptr &) { ++failed; };
    worker.Post(held, job, failure);
    // The worker has taken the job and waits in its connect.
    ASSERT_TRUE(relay.waitForConnection(kWaitMs));
    worker.Drop();
    ASSERT_TRUE(relay.letThrough());
    worker.DropAndWait();
    EXPECT_EQ(ran, 0) << "the dropped job ran";
    EXPECT_EQ(failed, 0);

    worker.Post(direct, job, failure);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, kWaitMs));
    worker.DropAndWait();
    EXPECT_EQ(failed, 0);
}

} // namespace
