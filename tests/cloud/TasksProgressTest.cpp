/*
 * Checks that the byte counts of a transfer drive a progress bar and a percentage label. The first
 * test calls the progress object directly with chosen counts, the second hands one to a service
 * call answered by the test server.
 */
#include "cloud/TasksProgress.h"
#include "tests/cloud/CloudServerTest.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include <memory>

namespace {

TEST(TasksProgress, TheBarFollowsTheBytesAndTheLabelTheShare)
{
    QProgressBar bar;
    QLabel label;
    bar.setValue(50);
    const TTransferProgress progress(&bar, &label);
    EXPECT_EQ(bar.value(), 0);

    // The steps share one bar and label, so the last two rows find the label that 300 of 300 left.
    // A fraction keeps up to two decimals: 67 of 300 is 22.333, shown as 22.33%.
    const struct
    {
        qint64 done, total;
        int maximum, value;
        const char *label;
    } steps[] = {
        {1, 200, 200, 1, "00.5%"},
        {11, 200, 200, 11, "05.5%"},
        {67, 300, 300, 67, "22.33%"},
        {300, 300, 300, 300, "100%"},
        {400, 0, 400, 400, "100%"},   // no total: the bar goes on, the label stays
        {500, -1, 500, 500, "100%"},  // unknown total
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.done);
        progress(s.done, s.total);
        EXPECT_EQ(bar.maximum(), s.maximum);
        EXPECT_EQ(bar.value(), s.value);
        EXPECT_EQ(label.text(), QString::fromLatin1(s.label));
    }
    TTransferProgress(nullptr, nullptr)(1, 2); // nothing to show it on
    {
        auto gone = std::make_unique<QProgressBar>();
        const TTransferProgress late(gone.get(), nullptr);
        gone.reset();
        late(1, 2); // the window closed meanwhile
    }
}

class TasksTransfer : public CloudServerTest
{
};

TEST_F(TasksTransfer, ACallOfTheTasksServiceReportsItsProgress)
{
    QProgressBar bar;
    QLabel label;
    server->setHandler([](const CloudTestServer::Call &) -> std::optional<SoapValue> {
        return SoapValue::string({}, QString(20000, QLatin1Char('x')));
    });
    CloudCall(CloudService::Tasks, QStringLiteral("GetData"), {}, TTransferProgress(&bar, &label));
    EXPECT_GT(bar.value(), 0);
    // Equality alone would also hold at 0 of 0, hence the check above.
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(label.text(), u"100%");
}

} // namespace
