#include "platform/fb/Error.h"
#include "platform/fb/EventListener.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <memory>

namespace {

void post(fb::Connection &connection, const QStringList &names, bool commit = true)
{
    fb::Transaction tr(connection);
    for (const QString &name : names) {
        fb::Query q(tr, QStringLiteral("EXECUTE BLOCK (NAME VARCHAR(63) = :NAME) AS BEGIN POST_EVENT NAME; END"));
        q.setParam(QStringLiteral("NAME"), name);
        q.execute();
    }
    if (commit)
        tr.commit();
}

// The first delivery after registering only sets the baseline, and it comes
// on its own time: post READY until one is reported, so that later posts are
// certain to count.
void waitUntilListening(fb::EventListener &listener, fb::Connection &poster)
{
    QSignalSpy spy(&listener, &fb::EventListener::eventPosted);
    for (int attempt = 0; attempt < 50; ++attempt) {
        post(poster, {QStringLiteral("READY")});
        if (spy.wait(100))
            return;
    }
    FAIL() << "the listener never reported READY";
}

// The count reported for `name`, waiting for it if need be; -1 when it never comes.
int waitFor(QSignalSpy &spy, const QString &name)
{
    for (;;) {
        for (const QList<QVariant> &signal : spy) {
            if (signal[0] == name)
                return signal[1].toInt();
        }
        if (!spy.wait(5000))
            return -1;
    }
}

int reports(const QSignalSpy &spy, const QString &name)
{
    return static_cast<int>(
        std::count_if(spy.begin(), spy.end(), [&](const QList<QVariant> &signal) { return signal[0] == name; }));
}

class EventListenerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TempDatabase>();
        poster = std::make_unique<fb::Connection>(db->params());
    }

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Connection> poster;
};

TEST_F(EventListenerTest, CommittedPostsArriveAsSignals)
{
    post(*poster, {QStringLiteral("PRICES_CHANGED")}); // before listening: part of the baseline

    fb::EventListener listener(db->connection(), {QStringLiteral("ORDER_SAVED"), QStringLiteral("PRICES_CHANGED"),
                                                  QStringLiteral("READY")});
    waitUntilListening(listener, *poster);
    QSignalSpy spy(&listener, &fb::EventListener::eventPosted);
    post(*poster, {QStringLiteral("ORDER_SAVED")}, false); // rolled back: never posted
    post(*poster, {QStringLiteral("ORDER_SAVED"), QStringLiteral("ORDER_SAVED"), QStringLiteral("OTHER")});

    EXPECT_EQ(waitFor(spy, QStringLiteral("ORDER_SAVED")), 2);
    EXPECT_EQ(reports(spy, QStringLiteral("PRICES_CHANGED")), 0);

    // Registered again after each delivery.
    post(*poster, {QStringLiteral("PRICES_CHANGED")});
    EXPECT_EQ(waitFor(spy, QStringLiteral("PRICES_CHANGED")), 1);
    EXPECT_EQ(reports(spy, QStringLiteral("ORDER_SAVED")), 1);
}

TEST_F(EventListenerTest, UnregistersOnDestructionAndDetach)
{
    auto listener = std::make_unique<fb::EventListener>(db->connection(),
                                                        QStringList{QStringLiteral("E"), QStringLiteral("READY")});
    waitUntilListening(*listener, *poster);
    QSignalSpy spy(listener.get(), &fb::EventListener::eventPosted);
    post(*poster, {QStringLiteral("E")});
    ASSERT_EQ(waitFor(spy, QStringLiteral("E")), 1);

    db->connection().detach();
    EXPECT_FALSE(listener->isRegistered());
    spy.clear();
    // A listener on another attachment hears the next post; by the time it
    // has, the post has reached every listener it could reach.
    fb::Connection other(db->params());
    fb::EventListener witness(other, {QStringLiteral("E"), QStringLiteral("READY")});
    waitUntilListening(witness, *poster);
    QSignalSpy witnessSpy(&witness, &fb::EventListener::eventPosted);
    post(*poster, {QStringLiteral("E")});
    ASSERT_EQ(waitFor(witnessSpy, QStringLiteral("E")), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(reports(spy, QStringLiteral("E")), 0);
    listener.reset();

    // Listeners destroyed while registered, some while their first report is
    // on its way, leave the attachment usable and can be detached at once.
    db->connection().attach(db->params());
    for (int i = 0; i < 20; ++i) {
        fb::EventListener shortLived(db->connection(), {QStringLiteral("E")});
        if (i % 2)
            post(*poster, {QStringLiteral("E")});
    }
    post(db->connection(), {QStringLiteral("E")});
    QCoreApplication::processEvents();
    fb::EventListener lastOne(db->connection(), {QStringLiteral("E")});
    db->connection().detach();
    EXPECT_FALSE(lastOne.isRegistered());
}

TEST_F(EventListenerTest, RefusesBadNames)
{
    EXPECT_THROW(fb::EventListener(db->connection(), {}), fb::Error);
    EXPECT_THROW(fb::EventListener(db->connection(), {QString()}), fb::Error);
    EXPECT_THROW(fb::EventListener(db->connection(), {QString(256, QLatin1Char('E'))}), fb::Error);
}

} // namespace
