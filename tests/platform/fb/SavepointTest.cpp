/*
 * Exercises fb::Savepoint as a scoped unit of work inside an fb::Transaction, against a temporary
 * database. The tests write rows through the transaction and judge the result from two sides:
 * ids() reads inside a given transaction and so sees its uncommitted rows, while published() reads
 * over a second connection and sees what was committed. SetUp leaves table T with the single row
 * 1, so further ids in an expected list come from the test itself. Units have to end innermost
 * first, and before the transaction commits.
 */
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class SavepointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TempDatabase>();
        // The script has no COMMIT, yet row 1 must be visible to the second connection: a
        // successful run commits its last inserts itself.
        fb::ScriptRunner(db->connection())
            .run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY);"
                                "INSERT INTO T VALUES (1);"));
        other = std::make_unique<fb::Connection>(db->params());
    }

    static void insert(fb::Transaction &tr, int id)
    {
        fb::Query q(tr, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
    }

    static QList<int> ids(fb::Transaction &tr)
    {
        fb::Query q(tr, QStringLiteral("SELECT ID FROM T ORDER BY ID"));
        q.execute();
        QList<int> result;
        while (q.next())
            result << q.value(0).toInt();
        return result;
    }

    // What another workstation sees.
    QList<int> published()
    {
        // A new transaction for each call, so that no earlier snapshot hides rows committed since.
        fb::Transaction tr(*other);
        return ids(tr);
    }

    // Declared before the second connection and therefore destroyed after it, so that connection
    // is closed before the database goes away.
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Connection> other;
};

TEST_F(SavepointTest, AUnitLeftByAnExceptionLeavesNothingForTheNextCommit)
{
    fb::Transaction tr(db->connection());
    EXPECT_THROW(
        {
            fb::Savepoint unit(tr);
            insert(tr, 2);
            insert(tr, 1); // duplicate key: the unit fails half way
        },
        fb::Error);
    // Unwinding has already destroyed the unit here. Row 2 went in without error and is still
    // undone, because the unit ends as a whole.
    EXPECT_TRUE(tr.savepoints().empty());
    EXPECT_EQ(ids(tr), QList<int>{1});
    tr.commitRetaining();
    EXPECT_EQ(published(), QList<int>{1});

    // The same with an error of the program's own between two statements.
    EXPECT_THROW(
        {
            fb::Savepoint unit(tr);
            insert(tr, 3);
            throw std::runtime_error("failed half way");
        },
        std::runtime_error);
    // Nothing failed in the database this time, so row 3 would be committed here if the unit
    // reacted to database errors alone.
    tr.commitRetaining();
    EXPECT_EQ(published(), QList<int>{1});
}

TEST_F(SavepointTest, AReleasedUnitIsKeptForTheCommitAndAnExplicitRollbackUndoesIt)
{
    fb::Transaction tr(db->connection());
    {
        fb::Savepoint unit(tr); // starts the transaction
        EXPECT_TRUE(tr.isActive());
        insert(tr, 2);
        unit.release();
        EXPECT_FALSE(unit.isSet());
        EXPECT_THROW(unit.release(), fb::Error);
    }
    {
        fb::Savepoint unit(tr);
        insert(tr, 3);
        unit.rollback();
        EXPECT_THROW(unit.rollback(), fb::Error);
    }
    // Leaving the scope normally releases.
    {
        fb::Savepoint unit(tr);
        insert(tr, 4);
    }
    // Releasing only hands rows 2 and 4 to the transaction; they stay invisible elsewhere until
    // the commit below.
    EXPECT_EQ(published(), QList<int>{1});
    tr.commitRetaining();
    EXPECT_EQ(published(), (QList<int>{1, 2, 4}));
}

TEST_F(SavepointTest, UnitsNestUnderNamesOfTheirOwn)
{
    fb::Transaction tr(db->connection());
    {
        fb::Savepoint outer(tr);
        insert(tr, 2);
        try {
            fb::Savepoint inner(tr);
            EXPECT_NE(inner.name(), outer.name());
            EXPECT_EQ(tr.savepoints().size(), 2u);
            insert(tr, 3);
            // Collides with the outer unit's uncommitted row 2, so row 3 is undone while the
            // exception leaves the inner scope.
            insert(tr, 2);
        } catch (const fb::Error &) {
        }
        // Only the inner unit's work is gone; the outer goes on.
        EXPECT_EQ(ids(tr), (QList<int>{1, 2}));
        {
            fb::Savepoint inner(tr);
            insert(tr, 4);
        }
        outer.rollback();
    }
    // Work released into a unit that is then rolled back goes with it.
    EXPECT_EQ(ids(tr), QList<int>{1});

    fb::Savepoint outer(tr);
    fb::Savepoint inner(tr);
    // The outer unit cannot end while the inner one is open. The refused calls change nothing, as
    // both releases below still succeed in the right order.
    EXPECT_THROW(outer.release(), fb::Error);
    EXPECT_THROW(outer.rollback(), fb::Error);
    inner.release();
    outer.release();
}

TEST_F(SavepointTest, TwoTransactionsOnOneConnectionKeepTheirUnitsApart)
{
    fb::Transaction first(db->connection());
    fb::Transaction second(db->connection());
    fb::Savepoint a(first);
    insert(first, 2);
    fb::Savepoint b(second);
    // Equal names are the premise of this test: with different ones, a rollback reaching the wrong
    // transaction would go unnoticed.
    ASSERT_EQ(a.name(), b.name()) << "each transaction names its own units";
    insert(second, 3);
    {
        fb::Savepoint inner(second);
        EXPECT_NE(inner.name(), b.name());
        insert(second, 4);
        inner.rollback();
    }
    // Row 4 went with the inner unit, and row 2 is still uncommitted in the first transaction.
    EXPECT_EQ(ids(second), (QList<int>{1, 3}));
    b.rollback();
    EXPECT_EQ(ids(second), QList<int>{1});
    EXPECT_EQ(ids(first), (QList<int>{1, 2})) << "the other transaction's unit is untouched";
    {
        fb::Savepoint inner(first);
        insert(first, 5);
    }
    a.release();
    first.commit();
    EXPECT_EQ(published(), (QList<int>{1, 2, 5}));
}

TEST_F(SavepointTest, NothingIsPublishedOrDroppedFromInsideAUnit)
{
    fb::Transaction tr(db->connection());
    insert(tr, 2);
    {
        fb::Savepoint unit(tr);
        insert(tr, 3);
        // An open unit blocks these three calls; the checks after them show that the refusals
        // neither published nor lost a row.
        EXPECT_THROW(tr.commitRetaining(), fb::Error);
        EXPECT_THROW(tr.commit(), fb::Error);
        EXPECT_THROW(tr.rollbackRetaining(), fb::Error);
        EXPECT_EQ(published(), QList<int>{1});
        EXPECT_EQ(ids(tr), (QList<int>{1, 2, 3}));
    }
    tr.commitRetaining();
    EXPECT_EQ(published(), (QList<int>{1, 2, 3}));

    // A full rollback ends the savepoint with the transaction.
    {
        fb::Savepoint unit(tr);
        insert(tr, 4);
        tr.rollback();
        EXPECT_FALSE(unit.isSet());
        EXPECT_TRUE(tr.savepoints().empty());
    }
    EXPECT_FALSE(tr.isActive());
    // Reading through the ended transaction starts it again; row 4 is gone with the rollback.
    EXPECT_EQ(ids(tr), (QList<int>{1, 2, 3}));

    // So does the connection going away.
    auto connection = std::make_unique<fb::Connection>(db->params());
    fb::Transaction lost(*connection);
    fb::Savepoint unit(lost);
    insert(lost, 5);
    connection->detach();
    EXPECT_FALSE(unit.isSet());
    EXPECT_EQ(published(), (QList<int>{1, 2, 3}));
}

} // namespace
