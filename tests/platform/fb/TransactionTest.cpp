/*
 * Exercises how a transaction starts, ends and isolates its work, using two attachments to one
 * scratch database. Each test begins with a table T holding one row, written through the first
 * attachment; the second shows what has been committed or competes for a row. Rows are counted
 * either inside the transaction that wrote them or from outside it.
 */
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <memory>

namespace {

class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TempDatabase>();
        fb::ScriptRunner(db->connection())
            .run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER);"
                                "INSERT INTO T VALUES (1, 0);"));
        other = std::make_unique<fb::Connection>(db->params());
    }

    static void insert(fb::Transaction &tr, int id)
    {
        fb::Query q(tr, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
    }

    // Rows as a fresh transaction on the second attachment sees them.
    int visibleRows()
    {
        fb::Transaction tr(*other);
        return rows(tr);
    }

    static int rows(fb::Transaction &tr)
    {
        fb::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
        q.execute();
        q.next();
        return q.value(0).toInt();
    }

    // Declared before the second attachment and so destroyed after it: the database is dropped
    // when that one is gone.
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Connection> other;
};

TEST_F(TransactionTest, CommitRetainingPublishesAndCarriesOn)
{
    fb::Transaction tr(db->connection());
    insert(tr, 2);
    EXPECT_EQ(visibleRows(), 1);
    tr.commitRetaining();
    EXPECT_TRUE(tr.isActive());
    EXPECT_EQ(visibleRows(), 2);

    insert(tr, 3);
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.isActive());
    EXPECT_EQ(rows(tr), 2);
    insert(tr, 4);
    tr.commit();
    EXPECT_FALSE(tr.isActive());
    // Rows 1, 2 and 4: row 3 went with the retaining rollback.
    EXPECT_EQ(visibleRows(), 3);
}

TEST_F(TransactionTest, RollbackAndDestructionUndoTheWork)
{
    {
        fb::Transaction tr(db->connection());
        insert(tr, 2);
        tr.rollback();
        EXPECT_FALSE(tr.isActive());
        EXPECT_THROW(tr.commit(), fb::Error);
        insert(tr, 3); // starts it again
        EXPECT_TRUE(tr.isActive());
    }
    // Row 2 was rolled back and row 3 undone when the transaction left its scope uncommitted.
    EXPECT_EQ(visibleRows(), 1);
}

TEST_F(TransactionTest, SnapshotKeepsItsViewWhileReadCommittedSeesCommits)
{
    fb::Transaction snapshot(*other, {fb::TransactionOptions::Snapshot, false});
    fb::Transaction readCommitted(*other);
    // Both read before the writer commits, so the later counts differ by isolation, not by
    // starting time.
    EXPECT_EQ(rows(snapshot), 1);
    EXPECT_EQ(rows(readCommitted), 1);

    fb::Transaction writer(db->connection());
    insert(writer, 2);
    writer.commit();
    EXPECT_EQ(rows(snapshot), 1);
    EXPECT_EQ(rows(readCommitted), 2);
}

TEST_F(TransactionTest, NoWaitFailsAtOnceOnALockedRow)
{
    fb::Transaction first(db->connection());
    fb::Query update(first, QStringLiteral("UPDATE T SET V = 1 WHERE ID = 1"));
    update.execute();

    // The first transaction still holds its uncommitted update, and the default options do not
    // wait, so the conflict surfaces in execute().
    fb::Transaction second(*other);
    EXPECT_FALSE(second.options().wait);
    fb::Query conflicting(second, QStringLiteral("UPDATE T SET V = 2 WHERE ID = 1"));
    try {
        conflicting.execute();
        FAIL() << "the locked row was updated";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.gdsCode(), isc_deadlock);
        EXPECT_TRUE(e.message().contains(QStringLiteral("concurrent update"))) << e.what();
    }
}

} // namespace
