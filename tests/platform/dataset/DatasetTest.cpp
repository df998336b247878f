#include "platform/dataset/Dataset.h"

#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

class DatasetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TempDatabase(QStringLiteral("tests/platform/dataset/dataset.sql")); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    void SetUp() override { m_tr = std::make_unique<fb::Transaction>(s_db->connection()); }
    // Every test leaves the database as the script made it.
    void TearDown() override { m_tr->rollback(); }

    void details(Dataset &d)
    {
        d.setSelectSql(QStringLiteral("select id, n, v from detail where id = :id order by n"));
        d.setInsertSql(QStringLiteral("insert into detail (id, n, v) values (:id, :n, :v)"));
        d.setModifySql(QStringLiteral("update detail set n = :n, v = :v where id = :old_id and n = :old_n"));
        d.setDeleteSql(QStringLiteral("delete from detail where id = :old_id and n = :old_n"));
        d.setRefreshSql(QStringLiteral("select v from detail where id = :id and n = :n"));
    }

    // What the database holds, as "n=v" texts, read in the same transaction.
    QStringList stored(int id)
    {
        fb::Query q(*m_tr, QStringLiteral("select n, v from detail where id = :id order by n"));
        q.setParam(QStringLiteral("id"), id);
        q.execute();
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1=%2").arg(q.value(0).toInt()).arg(q.value(1).toDouble());
        return rows;
    }

    // Every row of a select as the layer gives it.
    std::vector<QVariantList> layerRows(const QString &sql)
    {
        fb::Query q(*m_tr, sql);
        q.execute();
        std::vector<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row.append(q.value(i));
            rows.push_back(row);
        }
        return rows;
    }

    static TempDatabase *s_db;
    std::unique_ptr<fb::Transaction> m_tr;
};

TempDatabase *DatasetTest::s_db = nullptr;

TEST_F(DatasetTest, ReadsRowsInBlocksAsTheyAreNeeded)
{
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id, name from master where id >= :low order by id"));
    d.setParam(QStringLiteral("LOW"), 1);
    d.setFetchBlock(100);
    QSignalSpy appended(&d, &Dataset::rowsAppended);
    d.open();
    EXPECT_EQ(d.state(), Dataset::Browse);
    EXPECT_EQ(d.rowCount(), 100);
    EXPECT_EQ(d.currentRow(), 0);
    EXPECT_TRUE(d.canFetchMore());
    EXPECT_EQ(d.fieldNames(), (QStringList{"ID", "NAME"}));
    EXPECT_EQ(d.field(QStringLiteral("name")).toString(), QStringLiteral("m1"));
    EXPECT_EQ(d.fieldIndex(QStringLiteral("Name")), 1);
    EXPECT_EQ(d.fieldIndex(QStringLiteral("NAME")), 1);
    EXPECT_EQ(d.fieldIndex(QStringLiteral("nam")), -1);

    // Rows read while a row is being edited are announced too.
    d.edit();
    d.fetchMore();
    d.cancel();
    EXPECT_EQ(d.rowCount(), 200);
    ASSERT_EQ(appended.count(), 1);
    EXPECT_EQ(appended.at(0), (QVariantList{100, 199}));

    // A locate past what was read reads on.
    EXPECT_TRUE(d.locate(QStringLiteral("ID"), 240));
    EXPECT_EQ(d.rowCount(), 250);
    EXPECT_EQ(d.currentRow(), 239);
    EXPECT_FALSE(d.canFetchMore());
    EXPECT_FALSE(d.locate(QStringLiteral("ID"), 999));
    EXPECT_EQ(d.currentRow(), 239);

    d.setParam(QStringLiteral("low"), 1000);
    d.reopen();
    EXPECT_TRUE(d.isEmpty());
    EXPECT_EQ(d.currentRow(), -1);
    EXPECT_FALSE(d.canFetchMore());
}

TEST_F(DatasetTest, ReadingSkipsToARowAndReadsTheRowsOnItsWayOnlyWhenAskedFor)
{
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id, name from master where id > :above order by id desc"));
    d.setParam(QStringLiteral("above"), 0);
    d.setFetchBlock(10);
    d.open();
    QSignalSpy appended(&d, &Dataset::rowsAppended);
    QSignalSpy read(&d, &Dataset::rowsRead);
    // Row 200 (id 50): a block before it held and two from it on.
    ASSERT_TRUE(d.skipTo(200));
    EXPECT_EQ(d.rowCount(), 210);
    EXPECT_TRUE(d.canFetchMore());
    EXPECT_EQ(d.value(200, QStringLiteral("ID")).toInt(), 50);
    EXPECT_EQ(d.value(190, QStringLiteral("NAME")).toString(), QStringLiteral("m60"));
    EXPECT_EQ(d.firstSkipped(), 10);
    for (int row : {10, 100, 189})
        EXPECT_FALSE(d.isRowRead(row)) << row;
    EXPECT_TRUE(d.isRowRead(9));
    EXPECT_TRUE(read.isEmpty());
    ASSERT_EQ(appended.size(), 2) << "the rows skipped over, then those read";

    // A value asked for reads a few blocks around it, by the same select.
    EXPECT_EQ(d.value(100, QStringLiteral("ID")).toInt(), 150);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first(), (QList<QVariant>{50, 150}));
    EXPECT_FALSE(d.isRowRead(49));
    EXPECT_FALSE(d.isRowRead(151));
    EXPECT_EQ(d.value(49, QStringLiteral("NAME")).toString(), QStringLiteral("m201"));
    EXPECT_EQ(d.firstSkipped(), 151);

    // Reading on goes on after the rows read; everything read at last
    // gives the rows the select gives, in its order.
    d.fetchMore();
    EXPECT_EQ(d.rowCount(), 220);
    EXPECT_EQ(d.value(219, QStringLiteral("ID")).toInt(), 31);
    d.fetchAll();
    ASSERT_EQ(d.rowCount(), 250);
    EXPECT_EQ(d.firstSkipped(), -1);
    for (int row = 0; row < 250; ++row)
        ASSERT_EQ(d.value(row, QStringLiteral("ID")).toInt(), 250 - row) << row;

    // Nothing to skip: rows near enough, or read already, are read on.
    d.open();
    EXPECT_FALSE(d.skipTo(15));
    EXPECT_FALSE(d.skipTo(5));
    // locate() finds a row skipped over, reading its stretch at once.
    ASSERT_TRUE(d.skipTo(100));
    read.clear();
    ASSERT_TRUE(d.locate(QStringLiteral("ID"), 200));
    EXPECT_EQ(d.currentRow(), 50);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first(), (QList<QVariant>{10, 89}));
    // Pending changes keep the rows as they are.
    d.edit();
    d.setField(QStringLiteral("NAME"), QStringLiteral("x"));
    d.post();
    EXPECT_FALSE(d.skipTo(200));
}

// Rows read beside the window for a jump are shown instead of reading
// there: a marked name shows they were taken. The database is asked again
// only for rows after them; rows that do not reach the row asked for, and
// an offer made for another jump, are not taken.
TEST_F(DatasetTest, RowsOfferedForAJumpAreShownWithoutReadingThere)
{
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id, name from master where id > :above order by id desc"));
    d.setParam(QStringLiteral("above"), 0);
    d.setFetchBlock(10);
    d.open();
    // Rows 185..214 as the select gives them (ids 65..36), marked.
    const auto offered = [](int first, int count) {
        std::vector<QVariantList> rows;
        for (int row = first; row < first + count; ++row)
            rows.push_back({250 - row, QStringLiteral("beside m%1").arg(250 - row)});
        return rows;
    };
    d.offerRows(185, offered(185, 30));
    QSignalSpy appended(&d, &Dataset::rowsAppended);
    ASSERT_TRUE(d.skipTo(200));
    EXPECT_EQ(d.rowCount(), 215) << "from a block before the row to the offer's end";
    EXPECT_EQ(d.value(190, QStringLiteral("NAME")).toString(), QStringLiteral("beside m60"));
    EXPECT_EQ(d.value(200, QStringLiteral("ID")).toInt(), 50);
    EXPECT_FALSE(d.isRowRead(189));
    ASSERT_EQ(appended.size(), 2) << "the rows skipped over, then those offered";
    // The rows after the offer, and those skipped, from the database.
    d.fetchMore();
    EXPECT_EQ(d.rowCount(), 225);
    EXPECT_EQ(d.value(215, QStringLiteral("NAME")).toString(), QStringLiteral("m35"));
    d.fetchAll();
    ASSERT_EQ(d.rowCount(), 250);
    for (int row = 0; row < 250; ++row)
        ASSERT_EQ(d.value(row, QStringLiteral("ID")).toInt(), 250 - row) << row;

    struct Case
    {
        const char *what;
        int first, count;
    };
    for (const Case &c : {Case{"ends before the row", 185, 15}, Case{"starts after the block before it", 195, 30}}) {
        SCOPED_TRACE(c.what);
        d.open();
        d.offerRows(c.first, offered(c.first, c.count));
        ASSERT_TRUE(d.skipTo(200));
        EXPECT_EQ(d.value(200, QStringLiteral("NAME")).toString(), QStringLiteral("m50"));
    }
    // An offer is for the next jump only.
    d.open();
    d.offerRows(185, offered(185, 30));
    ASSERT_FALSE(d.skipTo(5));
    ASSERT_TRUE(d.skipTo(200));
    EXPECT_EQ(d.value(200, QStringLiteral("NAME")).toString(), QStringLiteral("m50"));
}

// After a jump with rows offered, the cursor that goes on after them must
// first pass over every row before it: requestMore() has that done on
// another thread and returns at once. Whatever the caller does meanwhile,
// the rows end as the select gives them, none twice, none lost.
TEST_F(DatasetTest, AfterAJumpTheNextBlockIsReadBesideTheCallerAndNoRowIsReadTwiceOrLost)
{
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id, name from master where id > :above order by id desc"));
    d.setParam(QStringLiteral("above"), 0);
    d.setFetchBlock(10);
    const auto offered = [](int first, int count) {
        std::vector<QVariantList> rows;
        for (int row = first; row < first + count; ++row)
            rows.push_back({250 - row, QStringLiteral("m%1").arg(250 - row)});
        return rows;
    };
    struct Case
    {
        const char *what;
        std::function<void(Dataset &)> meanwhile;
        int rows; // held once the reading beside ended
    };
    const Case cases[] = {
        {"nothing", [](Dataset &) {}, 225},
        {"the caller reads on, waiting for it", [](Dataset &d) { d.fetchMore(); }, 225},
        {"asked again", [](Dataset &d) { d.requestMore(); }, 225},
        {"a row skipped over is read", [](Dataset &d) { EXPECT_EQ(d.value(100, QStringLiteral("ID")).toInt(), 150); }, 225},
        {"a jump further on", [](Dataset &d) { EXPECT_TRUE(d.skipTo(240)); }, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.open();
        d.offerRows(185, offered(185, 30));
        ASSERT_TRUE(d.skipTo(200));
        ASSERT_EQ(d.rowCount(), 215);
        QSignalSpy ended(&d, &Dataset::readBesideEnded);
        d.requestMore();
        EXPECT_TRUE(d.isReadingBeside());
        EXPECT_EQ(d.rowCount(), 215) << "nothing read on the caller's thread";
        c.meanwhile(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isReadingBeside(); }, 20000));
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(d.rowCount(), c.rows);
        EXPECT_EQ(d.value(215, QStringLiteral("NAME")).toString(), QStringLiteral("m35"));
        d.fetchAll();
        ASSERT_EQ(d.rowCount(), 250);
        for (int row = 0; row < 250; ++row)
            ASSERT_EQ(d.value(row, QStringLiteral("NAME")).toString(), QStringLiteral("m%1").arg(250 - row)) << row;
    }

    // Closed or opened again while it reads: it is waited for and dropped.
    d.open();
    d.offerRows(185, offered(185, 30));
    ASSERT_TRUE(d.skipTo(200));
    d.requestMore();
    d.open();
    EXPECT_FALSE(d.isReadingBeside());
    EXPECT_EQ(d.rowCount(), 10);
    d.offerRows(185, offered(185, 30));
    ASSERT_TRUE(d.skipTo(200));
    d.requestMore();
    d.close();
    EXPECT_FALSE(d.isReadingBeside());
    QCoreApplication::processEvents();
    EXPECT_EQ(d.rowCount(), 0);
}

// Any block can be read beside: the rows come in order, as the select
// gives them, a few whole blocks at a time; a reading that fails on the
// way appends nothing and throws at the next reading, which then finds the
// cursor at its end, as a reading here would.
TEST_F(DatasetTest, AnyBlockCanBeReadBesideAndOneThatFailsThrowsAtTheNextReading)
{
    Dataset d(*m_tr);
    // The row of id 230 (row 229) cannot be computed.
    d.setSelectSql(QStringLiteral("select id, name, 1 / (id - 230) q from master order by id"));
    d.setFetchBlock(10);
    d.open();
    QSignalSpy ended(&d, &Dataset::readBesideEnded);
    int readings = 0;
    for (;;) {
        const int held = d.rowCount();
        d.requestMore(true);
        ASSERT_TRUE(d.isReadingBeside());
        ASSERT_EQ(d.rowCount(), held);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isReadingBeside(); }, 20000));
        ++readings;
        if (d.rowCount() == held)
            break;
        ASSERT_EQ((d.rowCount() - held) % 10, 0) << "whole blocks";
    }
    EXPECT_EQ(ended.size(), readings);
    EXPECT_LE(d.rowCount(), 220);
    for (int row = 0; row < d.rowCount(); ++row)
        ASSERT_EQ(d.value(row, QStringLiteral("ID")).toInt(), row + 1) << row;
    const int held = d.rowCount();
    EXPECT_THROW(d.fetchMore(), fb::Error);
    d.fetchMore();
    EXPECT_EQ(d.rowCount(), held);
    EXPECT_FALSE(d.canFetchMore());
}

// Rows read beside hold every type's values, NULLs among them, as the
// layer gives them.
TEST_F(DatasetTest, RowsReadBesideHoldTheValuesOfEveryTypeAsTheLayerGivesThem)
{
    const QString sql = QStringLiteral("select * from typed order by id");
    const std::vector<QVariantList> expected = layerRows(sql);
    Dataset d(*m_tr);
    d.setSelectSql(sql);
    d.setFetchBlock(7);
    d.open();
    while (d.canFetchMore()) {
        d.requestMore(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isReadingBeside(); }, 20000));
    }
    ASSERT_EQ(size_t(d.rowCount()), expected.size());
    for (int row = 0; row < d.rowCount(); ++row)
        for (int field = 0; field < d.fieldCount(); ++field) {
            const QVariant v = d.value(row, field);
            const QVariant &e = expected[size_t(row)].at(field);
            ASSERT_EQ(v.isNull(), e.isNull()) << row << " " << field;
            ASSERT_EQ(v.typeId(), e.typeId()) << row << " " << field;
            ASSERT_EQ(v, e) << row << " " << field;
        }
}

// Rows skipped over can be read beside the caller too, a few blocks around
// the row, as a value asked for reads them; what happened here meanwhile
// decides whether they are taken.
TEST_F(DatasetTest, RowsSkippedOverAreReadBesideTheCallerUnlessTheRowsChangedMeanwhile)
{
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id, name from master where id > :above order by id desc"));
    d.setParam(QStringLiteral("above"), 0);
    d.setFetchBlock(10);
    struct Case
    {
        const char *what;
        // The rows it has appended.
        std::function<int(Dataset &)> meanwhile;
        bool taken;
    };
    const Case cases[] = {
        {"nothing", [](Dataset &) { return 0; }, true},
        {"read here", [](Dataset &d) { EXPECT_EQ(d.value(120, QStringLiteral("ID")).toInt(), 130); return 0; }, false},
        {"a row removed", [](Dataset &d) { d.setCurrentRow(0); d.remove(); return 0; }, false},
        // While the reading runs a request only takes its answer; once that
        // is taken (it may have ended already), the next one reads a block.
        {"asked again and for more",
         [](Dataset &d) {
             const int before = d.rowCount();
             d.requestRow(30);
             const bool taken = !d.isReadingBeside();
             d.requestMore();
             EXPECT_EQ(d.rowCount(), before + (taken ? 10 : 0));
             return d.rowCount() - before;
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.cancelUpdates();
        d.open();
        ASSERT_TRUE(d.skipTo(200));
        QSignalSpy read(&d, &Dataset::rowsRead);
        d.requestRow(100);
        EXPECT_TRUE(d.isReadingBeside());
        EXPECT_FALSE(d.isRowRead(100)) << "nothing read on the caller's thread";
        const int before = d.rowCount();
        const int rows = before + c.meanwhile(d);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isReadingBeside(); }, 20000));
        EXPECT_EQ(d.rowCount(), rows - (c.taken ? 0 : std::string(c.what) == "a row removed" ? 1 : 0));
        if (c.taken) {
            ASSERT_FALSE(read.isEmpty());
            EXPECT_EQ(read.first(), (QList<QVariant>{50, 150}));
            EXPECT_TRUE(d.isRowRead(50));
            EXPECT_FALSE(d.isRowRead(49));
        } else if (std::string(c.what) == "a row removed") {
            EXPECT_FALSE(d.isRowRead(99)) << "the rows moved: not taken";
        }
        // Every row as the select gives it, none twice.
        d.fetchAll();
        const int removed = std::string(c.what) == "a row removed" ? 1 : 0;
        ASSERT_EQ(d.rowCount(), 250 - removed);
        for (int row = 0; row < 250 - removed; ++row)
            ASSERT_EQ(d.value(row, QStringLiteral("ID")).toInt(), 250 - row - removed) << row;
    }
    // A row read is not read again.
    d.cancelUpdates();
    d.open();
    d.requestRow(3);
    EXPECT_FALSE(d.isReadingBeside());
}

// A reading beside that fails appends nothing; the reading that follows
// runs on the caller's thread, where the error reaches it.
TEST_F(DatasetTest, AReadingBesideThatFailsLeavesItsErrorToTheNextReading)
{
    Dataset d(*m_tr);
    // The row of id 30 (row 220) cannot be computed.
    d.setSelectSql(QStringLiteral("select id, name, 1 / (id - 30) q from master order by id desc"));
    d.setFetchBlock(10);
    d.open();
    d.offerRows(185, [] {
        std::vector<QVariantList> rows;
        for (int row = 185; row < 215; ++row)
            rows.push_back({250 - row, QStringLiteral("m%1").arg(250 - row), 0});
        return rows;
    }());
    ASSERT_TRUE(d.skipTo(200));
    QSignalSpy ended(&d, &Dataset::readBesideEnded);
    d.requestMore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.isReadingBeside(); }, 20000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(d.rowCount(), 215);
    EXPECT_TRUE(d.canFetchMore());
    EXPECT_THROW(d.fetchMore(), fb::Error);
}

TEST_F(DatasetTest, ChangesWaitInTheCacheUntilApplied)
{
    Dataset d(*m_tr);
    details(d);
    d.setParam(QStringLiteral("id"), 1);
    d.open();
    ASSERT_EQ(d.rowCount(), 2);

    d.edit();
    d.setField(QStringLiteral("V"), 7.0);
    EXPECT_EQ(d.value(0, QStringLiteral("V")).toDouble(), 1.5) << "the row changes only when posted";
    d.post();
    d.append();
    EXPECT_EQ(d.state(), Dataset::Insert);
    d.setField(QStringLiteral("ID"), 1);
    d.setField(QStringLiteral("N"), 3);
    d.setField(QStringLiteral("V"), 3.5);
    d.post();
    EXPECT_EQ(d.currentRow(), 2);
    d.setCurrentRow(1);
    d.remove();
    EXPECT_EQ(d.rowCount(), 2);
    EXPECT_TRUE(d.hasPendingUpdates());
    EXPECT_EQ(stored(1), (QStringList{"1=1.5", "2=2.5"}));

    d.applyUpdates();
    EXPECT_FALSE(d.hasPendingUpdates());
    EXPECT_EQ(stored(1), (QStringList{"1=7", "3=3.5"}));

    // An inserted row edited and deleted before applying writes nothing;
    // a key change is written against the key as read.
    d.append();
    d.setField(QStringLiteral("ID"), 1);
    d.setField(QStringLiteral("N"), 4);
    d.post();
    d.edit();
    d.setField(QStringLiteral("V"), 4.0);
    d.post();
    d.remove();
    d.setCurrentRow(0);
    d.edit();
    d.setField(QStringLiteral("N"), 5);
    d.post();
    d.applyUpdates();
    EXPECT_EQ(stored(1), (QStringList{"3=3.5", "5=7"}));

    d.edit();
    d.setField(QStringLiteral("V"), 9.0);
    d.cancel();
    EXPECT_EQ(d.field(QStringLiteral("V")).toDouble(), 7.0);
    EXPECT_FALSE(d.hasPendingUpdates());
    EXPECT_THROW(d.setField(QStringLiteral("V"), 1), fb::Error);
}

TEST_F(DatasetTest, AFailedApplyWritesNothingAndKeepsTheChanges)
{
    Dataset d(*m_tr);
    details(d);
    d.setParam(QStringLiteral("id"), 1);
    d.open();
    d.remove();
    d.append();
    d.setField(QStringLiteral("ID"), 1);
    d.setField(QStringLiteral("N"), 8);
    d.setField(QStringLiteral("V"), -1.0); // refused by the trigger, after the delete ran
    d.post();

    EXPECT_THROW(d.applyUpdates(), fb::Error);
    EXPECT_EQ(stored(1), (QStringList{"1=1.5", "2=2.5"}));
    EXPECT_TRUE(d.hasPendingUpdates());

    d.edit();
    d.setField(QStringLiteral("V"), 8.0);
    d.post();
    d.applyUpdates();
    EXPECT_EQ(stored(1), (QStringList{"2=2.5", "8=8"}));

    d.edit();
    d.setField(QStringLiteral("V"), -2.0);
    d.post();
    d.cancelUpdates();
    EXPECT_FALSE(d.hasPendingUpdates());
    EXPECT_EQ(d.currentRow(), 1);
    EXPECT_EQ(d.field(QStringLiteral("V")).toDouble(), 8.0);
}

TEST_F(DatasetTest, ApplyJoinsTheCallersUnitOfWork)
{
    Dataset d(*m_tr);
    details(d);
    d.setParam(QStringLiteral("id"), 2);
    d.open();
    {
        fb::Savepoint unit(*m_tr);
        d.edit();
        d.setField(QStringLiteral("V"), 11.0);
        d.applyUpdates();
        EXPECT_EQ(stored(2), QStringList{"1=11"});
        unit.rollback();
    }
    EXPECT_EQ(stored(2), QStringList{"1=10"});
    EXPECT_THROW(
        {
            fb::Savepoint unit(*m_tr);
            d.edit();
            d.setField(QStringLiteral("V"), 12.0);
            d.applyUpdates();
            // A commit inside the unit would publish half of the caller's work.
            m_tr->commitRetaining();
        },
        fb::Error);
    EXPECT_EQ(stored(2), QStringList{"1=10"});
}

TEST_F(DatasetTest, HooksRunAroundPostAndDelete)
{
    Dataset d(*m_tr);
    details(d);
    d.setParam(QStringLiteral("id"), 1);
    d.open();
    QStringList calls;
    d.afterInsert = [&](Dataset &ds) { ds.setField(QStringLiteral("ID"), 1); calls << "afterInsert"; };
    d.beforePost = [&](Dataset &ds) {
        calls << "beforePost";
        if (ds.field(QStringLiteral("V")).toDouble() > 100)
            throw fb::Error(QStringLiteral("too large"));
        if (ds.state() == Dataset::Insert)
            ds.setField(QStringLiteral("N"), 9);
    };
    d.afterPost = [&](Dataset &ds) {
        calls << "afterPost";
        ds.applyUpdates();
    };
    d.beforeDelete = [&](Dataset &ds) {
        calls << "beforeDelete";
        if (ds.field(QStringLiteral("N")).toInt() == 2)
            throw fb::Error(QStringLiteral("kept"));
    };
    d.afterDelete = [&](Dataset &ds) {
        calls << "afterDelete";
        ds.applyUpdates();
    };

    d.append();
    d.setField(QStringLiteral("V"), 500.0);
    EXPECT_THROW(d.post(), fb::Error);
    EXPECT_EQ(d.state(), Dataset::Insert) << "a refused post keeps the row in the editor";
    d.setField(QStringLiteral("V"), 5.0);
    d.post();
    EXPECT_EQ(stored(1), (QStringList{"1=1.5", "2=2.5", "9=5"}));

    d.setCurrentRow(1);
    EXPECT_THROW(d.remove(), fb::Error);
    EXPECT_EQ(d.rowCount(), 3);
    d.setCurrentRow(0);
    d.remove();
    EXPECT_EQ(stored(1), (QStringList{"2=2.5", "9=5"}));
    EXPECT_EQ(calls, (QStringList{"afterInsert", "beforePost", "beforePost", "afterPost", "beforeDelete",
                                  "beforeDelete", "afterDelete"}));
}

TEST_F(DatasetTest, ADetailFollowsItsMastersCurrentRowByParameterName)
{
    Dataset master(*m_tr);
    master.setSelectSql(QStringLiteral("select id, name from master where id <= 3 order by id"));
    Dataset detail(*m_tr);
    details(detail);
    detail.setMaster(&master);
    master.open();
    EXPECT_FALSE(detail.isActive()) << "a detail opens when its window opens it";
    detail.open();
    EXPECT_EQ(detail.rowCount(), 2);
    master.setCurrentRow(1);
    EXPECT_EQ(detail.rowCount(), 1);
    EXPECT_EQ(detail.field(QStringLiteral("V")).toDouble(), 10.0);
    master.setCurrentRow(2);
    EXPECT_TRUE(detail.isEmpty());
    master.close();
    EXPECT_TRUE(detail.isActive());
    EXPECT_TRUE(detail.isEmpty());
}

TEST_F(DatasetTest, RefreshReadsOneRowAgainOrDropsIt)
{
    Dataset d(*m_tr);
    details(d);
    d.setParam(QStringLiteral("id"), 1);
    d.open();
    fb::Query(*m_tr, QStringLiteral("update detail set v = 6 where id = 1 and n = 1")).execute();
    EXPECT_TRUE(d.refreshRow());
    EXPECT_EQ(d.field(QStringLiteral("V")).toDouble(), 6.0);

    fb::Query(*m_tr, QStringLiteral("delete from detail where id = 1 and n = 1")).execute();
    QSignalSpy removed(&d, &Dataset::rowRemoved);
    EXPECT_FALSE(d.refreshRow());
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(d.rowCount(), 1);
    EXPECT_EQ(d.field(QStringLiteral("N")).toInt(), 2);
}

// Another workstation's change, published after the row was read, is not
// written over: the write is refused as a conflict, leaves the other value
// and keeps the edit pending; read again, the edit goes through. A change
// that already holds the value being written loses nothing and passes.
TEST_F(DatasetTest, AWriteOverARowChangedSinceItWasReadIsRefused)
{
    auto publish = [](const char *sql) {
        fb::Transaction other(s_db->connection());
        fb::Query(other, QString::fromLatin1(sql)).execute();
        other.commit();
    };
    Dataset d(*m_tr);
    details(d);
    d.setParam(QStringLiteral("id"), 2);
    d.open();
    publish("update detail set v = 11 where id = 2 and n = 1");
    d.edit();
    d.setField(QStringLiteral("V"), 42);
    d.post();
    try {
        d.applyUpdates();
        ADD_FAILURE() << "written over";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.kind(), fb::ErrorKind::LockConflict) << e.what();
    }
    EXPECT_TRUE(d.hasPendingUpdates());
    EXPECT_EQ(stored(2), QStringList{QStringLiteral("1=11")});

    d.cancelUpdates();
    EXPECT_EQ(d.field(QStringLiteral("V")).toDouble(), 11.0);
    d.edit();
    d.setField(QStringLiteral("V"), 42);
    d.post();
    publish("update detail set v = 42 where id = 2 and n = 1");
    d.applyUpdates();
    EXPECT_EQ(stored(2), QStringList{QStringLiteral("1=42")});

    m_tr->rollback();
    publish("update detail set v = 10 where id = 2 and n = 1");
    m_tr->start();
}

// A deferred field: the select gives it empty; each row's own value is read
// when it is asked for, an edit of it is written and compared as any other
// field's, and a row inserted holds its own.
TEST_F(DatasetTest, ADeferredFieldIsReadForTheRowThatAsksForIt)
{
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id, vc, cast(null as blob sub_type text) tb from typed order by id"));
    d.setDeferredField(QStringLiteral("tb"), QStringLiteral("select tb from typed where id = :id"));
    d.setModifySql(QStringLiteral("update typed set tb = :tb where id = :old_id"));
    d.setInsertSql(QStringLiteral("insert into typed (id, tb) values (:id, :tb)"));
    d.open();
    d.fetchAll();
    const std::vector<QVariantList> stored = layerRows(QStringLiteral("select tb from typed order by id"));
    ASSERT_EQ(size_t(d.rowCount()), stored.size());
    int notes = 0;
    for (int row = 0; row < d.rowCount(); ++row) {
        EXPECT_EQ(d.value(row, QStringLiteral("TB")), stored[size_t(row)].at(0)) << row;
        notes += !stored[size_t(row)].at(0).isNull();
    }
    ASSERT_GT(notes, 0);
    ASSERT_LT(notes, d.rowCount());

    // Read at the edit, compared when written: a change made meanwhile by
    // another is not written over.
    ASSERT_TRUE(d.locate(QStringLiteral("ID"), 3));
    const QVariant before = d.field(QStringLiteral("TB"));
    d.edit();
    EXPECT_EQ(d.field(QStringLiteral("TB")), before);
    d.setField(QStringLiteral("TB"), QStringLiteral("Позвонить за день"));
    d.post();
    d.applyUpdates();
    EXPECT_EQ(layerRows(QStringLiteral("select tb from typed where id = 3")).at(0).at(0).toString(),
              QStringLiteral("Позвонить за день"));

    d.append();
    d.setField(QStringLiteral("ID"), 1000);
    d.setField(QStringLiteral("TB"), QStringLiteral("своя"));
    d.post();
    EXPECT_EQ(d.field(QStringLiteral("TB")).toString(), QStringLiteral("своя")) << "not read from where it is not yet";
    d.applyUpdates();

    // A reopened row is read again.
    d.open();
    ASSERT_TRUE(d.locate(QStringLiteral("ID"), 3));
    EXPECT_EQ(d.field(QStringLiteral("TB")).toString(), QStringLiteral("Позвонить за день"));
    m_tr->rollback();
    m_tr->start();
}

// Without a refresh statement the update's own table and condition read the
// row: a change of a column it writes, or the row gone, refuses the write
// and keeps the edit; a change of another column is kept beside it. Written
// rows take what the database stored, so a later write compares like with
// like.
TEST_F(DatasetTest, WithoutARefreshStatementTheUpdatedRowIsReadAgain)
{
    auto publish = [](const QString &sql) {
        fb::Transaction other(s_db->connection());
        fb::Query(other, sql).execute();
        other.commit();
    };
    auto refused = [](Dataset &d) {
        try {
            d.applyUpdates();
        } catch (const fb::Error &e) {
            EXPECT_EQ(e.kind(), fb::ErrorKind::LockConflict) << e.what();
            EXPECT_TRUE(d.hasPendingUpdates());
            return true;
        }
        return false;
    };
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id, n, v, s, note from detail where id = :id order by n"));
    d.setInsertSql(QStringLiteral("insert into detail (id, n, v, s) values (:id, :n, :v, :s)"));
    d.setModifySql(QStringLiteral("update detail d set v = :v, s = :s where d.id = :old_id and d.n = :old_n"));
    d.setParam(QStringLiteral("id"), 1);
    d.open();
    const auto edit = [&d](int row, const char *field, const QVariant &value) {
        d.setCurrentRow(row);
        d.edit();
        d.setField(QString::fromLatin1(field), value);
        d.post();
    };

    publish(QStringLiteral("update detail set v = 11 where id = 1 and n = 1"));
    edit(0, "V", 42.0);
    EXPECT_TRUE(refused(d));
    EXPECT_EQ(stored(1), (QStringList{"1=11", "2=2.5"}));
    d.cancelUpdates();

    publish(QStringLiteral("delete from detail where id = 1 and n = 2"));
    edit(1, "S", 3);
    EXPECT_TRUE(refused(d));
    d.cancelUpdates();
    ASSERT_EQ(d.rowCount(), 1);

    publish(QStringLiteral("update detail set note = 'other' where id = 1 and n = 1"));
    edit(0, "V", 42.0);
    d.applyUpdates();
    EXPECT_EQ(stored(1), QStringList{"1=42"});
    fb::Query note(*m_tr, QStringLiteral("select note from detail where id = 1 and n = 1"));
    note.execute();
    ASSERT_TRUE(note.next());
    EXPECT_EQ(note.value(0).toString(), QStringLiteral("other"));

    d.append();
    d.setField(QStringLiteral("ID"), 1);
    d.setField(QStringLiteral("N"), 3);
    d.setField(QStringLiteral("S"), QStringLiteral("2.555"));
    d.post();
    d.applyUpdates();
    EXPECT_EQ(d.field(QStringLiteral("S")).toString(), QStringLiteral("2.56"));
    edit(1, "V", 5.0);
    d.applyUpdates();
    EXPECT_EQ(stored(1), (QStringList{"1=42", "3=5"}));

    // A modification that is no plain update needs a refresh statement.
    d.setModifySql(QStringLiteral("update or insert into detail (id, n, v) values (:id, :n, :v) matching (id, n)"));
    edit(1, "V", 6.0);
    EXPECT_THROW(d.applyUpdates(), fb::Error);

    m_tr->rollback();
    publish(QStringLiteral("update or insert into detail (id, n, v, s, note) values (1, 1, 1.5, null, null) "
                           "matching (id, n)"));
    publish(QStringLiteral("insert into detail (id, n, v) values (1, 2, 2.5)"));
    m_tr->start();
}

TEST_F(DatasetTest, ForEachSelectedVisitsTheSelectedRowsInOrder)
{
    Dataset d(*m_tr);
    d.setSelectSql(QStringLiteral("select id from master where id <= 5 order by id"));
    d.open();
    d.setCurrentRow(1);
    d.setSelectedRows({3, 0, 4});
    QList<int> seen;
    d.forEachSelected([&] { seen << d.field(QStringLiteral("ID")).toInt(); });
    EXPECT_EQ(seen, (QList<int>{4, 1, 5}));
    EXPECT_EQ(d.currentRow(), 1);

    d.setCurrentRow(3);
    d.remove(); // no delete statement needed until applied
    EXPECT_EQ(d.selectedRows(), (QList<int>{0, 3}));
}

// The same value and the same type, NULL as an invalid variant.
void expectSame(const QVariant &actual, const QVariant &expected, const std::string &where)
{
    EXPECT_EQ(actual.isValid(), expected.isValid()) << where;
    EXPECT_EQ(actual.typeId(), expected.typeId()) << where;
    EXPECT_EQ(actual, expected) << where;
}

const QString kTypedSelect = QStringLiteral("select t.*, null as nothing from typed t order by id");

TEST_F(DatasetTest, RowsGiveTheLayersValuesOfEveryTypeAndNull)
{
    const std::vector<QVariantList> layer = layerRows(kTypedSelect);
    ASSERT_EQ(layer.size(), 150u);
    Dataset d(*m_tr);
    d.setSelectSql(kTypedSelect);
    d.setFetchBlock(40);
    d.open();
    d.fetchAll();
    ASSERT_EQ(d.rowCount(), 150);
    ASSERT_EQ(d.fieldCount(), 16);
    for (int r = 0; r < d.rowCount(); ++r)
        for (int f = 0; f < d.fieldCount(); ++f)
            expectSame(d.value(r, f), layer[size_t(r)].at(f),
                       "row " + std::to_string(r) + " " + d.fieldName(f).toStdString());
    // Spot checks that the comparison above saw what the table holds.
    EXPECT_EQ(d.value(0, QStringLiteral("VC")).toString(), QStringLiteral("Заказчик 1"));
    EXPECT_EQ(d.value(9, QStringLiteral("VC")), QVariant(QString(QLatin1String(""))));
    EXPECT_FALSE(d.value(8, QStringLiteral("VC")).isValid());
    EXPECT_EQ(d.value(0, QStringLiteral("CH")).toString(), QStringLiteral("ab  "));
    EXPECT_EQ(d.value(2, QStringLiteral("BO")), QVariant(true));
    EXPECT_EQ(d.value(0, QStringLiteral("BI")), QVariant(qlonglong(9000000000)));
    EXPECT_EQ(d.value(0, QStringLiteral("OC")), QVariant(QByteArray("\x00\xFF\x10", 3)));
    EXPECT_EQ(d.value(0, QStringLiteral("TS")).toDateTime(), QDateTime(QDate(2026, 3, 28), QTime(22, 11, 59)));
}

// Texts that repeat, beyond the number of distinct texts a column keeps once:
// each row still gives the layer's text, CHAR padding and case kept apart.
TEST_F(DatasetTest, ManyDistinctRepeatedTextsReadAsTheLayerGivesThem)
{
    const QString sql = QStringLiteral(
        "select cast('текст ' || mod(a.id * 250 + b.id, 6000) as varchar(20)) vc, "
        "cast(iif(mod(b.id, 3) = 0, 'Аб', iif(mod(b.id, 3) = 1, 'аб', 'Аб ')) as char(5)) ch, "
        "iif(mod(b.id, 2) = 0, cast('Аб' as varchar(5)), cast('Аб ' as varchar(5))) vtrail "
        "from master a cross join master b where a.id <= 40 order by a.id, b.id");
    const std::vector<QVariantList> layer = layerRows(sql);
    ASSERT_EQ(layer.size(), 10000u);
    Dataset d(*m_tr);
    d.setSelectSql(sql);
    d.setFetchBlock(1000);
    d.open();
    d.fetchAll();
    ASSERT_EQ(d.rowCount(), 10000);
    for (int r = 0; r < d.rowCount(); ++r)
        for (int f = 0; f < d.fieldCount(); ++f)
            if (d.value(r, f) != layer[size_t(r)].at(f))
                FAIL() << "row " << r << " " << d.fieldName(f).toStdString() << ": "
                       << d.value(r, f).toString().toStdString() << " for "
                       << layer[size_t(r)].at(f).toString().toStdString();
    EXPECT_EQ(d.value(0, 0).toString(), QStringLiteral("текст 251"));
    EXPECT_EQ(d.value(9999, 0).toString(), QStringLiteral("текст 4250"));
    EXPECT_EQ(d.value(0, 1).toString(), QStringLiteral("аб   "));
    EXPECT_EQ(d.value(0, 2).toString(), QStringLiteral("Аб "));
    EXPECT_EQ(d.value(1, 2).toString(), QStringLiteral("Аб"));
}

// A value set is read back as it was set, also when its type is not the
// column's; setting the column's own type again replaces it.
TEST_F(DatasetTest, ValuesSetAreReadBackAsTheyWereSet)
{
    const struct
    {
        const char *field;
        QVariant value;
    } cases[] = {
        {"DB", QVariant(3)},
        {"DB", QVariant(2.75)},
        {"SM", QVariant(QStringLiteral("12"))},
        {"SM", QVariant(-4)},
        {"BI", QVariant(qlonglong(-1))},
        {"NU", QVariant(QStringLiteral("2.555"))},
        {"FL", QVariant(1.5f)},
        {"DT", QVariant(QDate())},
        {"DT", QVariant(QDate(2026, 2, 28))},
        {"TM", QVariant(QTime())},
        {"TM", QVariant(QTime(23, 59, 59, 999))},
        {"TS", QVariant(QDate(2026, 1, 2))},
        {"TS", QVariant(QDateTime(QDate(2026, 10, 25), QTime(2, 30)))},
        {"BO", QVariant(false)},
        {"BO", QVariant(1)},
        {"VC", QVariant(QString())},
        {"VC", QVariant()},
        {"VC", QVariant(QStringLiteral("Окно"))},
        {"OC", QVariant(QByteArray("\0x", 2))},
        {"TB", QVariant(QStringLiteral("длинный текст"))},
        {"NOTHING", QVariant(5)},
    };
    const std::vector<QVariantList> layer = layerRows(kTypedSelect);
    Dataset d(*m_tr);
    d.setSelectSql(kTypedSelect);
    d.open();
    d.fetchAll();
    d.setCurrentRow(70);
    for (const auto &c : cases) {
        const QString field = QLatin1String(c.field);
        const std::string where = std::string(c.field) + " = " + c.value.toString().toStdString();
        d.edit();
        d.setField(field, c.value);
        d.post();
        expectSame(d.value(70, field), c.value, "edited " + where);
        expectSame(d.field(field), c.value, "current " + where);
        d.edit();
        expectSame(d.field(field), c.value, "editing " + where);
        d.cancel();

        d.append();
        d.setField(field, c.value);
        d.post();
        const int inserted = d.rowCount() - 1;
        expectSame(d.value(inserted, field), c.value, "inserted " + where);
        EXPECT_FALSE(d.value(inserted, QStringLiteral("ID")).isValid()) << where;
        d.remove();
        d.setCurrentRow(70);
    }
    // The neighbours kept theirs, and dropping the changes brings back
    // what was read.
    for (int f = 0; f < d.fieldCount(); ++f)
        expectSame(d.value(69, f), layer[69].at(f), "neighbour " + d.fieldName(f).toStdString());
    d.cancelUpdates();
    for (int f = 0; f < d.fieldCount(); ++f)
        expectSame(d.value(70, f), layer[70].at(f), "cancelled " + d.fieldName(f).toStdString());
}

TEST_F(DatasetTest, RowsRemovedAndAddedKeepEveryOtherRowsValues)
{
    const std::vector<QVariantList> layer = layerRows(kTypedSelect);
    Dataset d(*m_tr);
    d.setSelectSql(kTypedSelect);
    d.setFetchBlock(64);
    d.open();
    // Rows 0 and 4 read the same text; changing one leaves the other.
    ASSERT_EQ(d.value(4, QStringLiteral("VC")), d.value(0, QStringLiteral("VC")));
    d.edit();
    d.setField(QStringLiteral("VC"), QStringLiteral("Другой"));
    d.post();
    EXPECT_EQ(d.value(4, QStringLiteral("VC")).toString(), QStringLiteral("Заказчик 1"));

    const int vc = d.fieldIndex(QStringLiteral("VC"));
    std::vector<QVariantList> expected = layer;
    expected[0][vc] = QStringLiteral("Другой");
    // Removed: the first, one inside the first block, the last of it.
    for (int row : {0, 30, 61}) {
        d.setCurrentRow(row);
        d.remove();
        expected.erase(expected.begin() + row);
    }
    d.append();
    d.setField(QStringLiteral("ID"), 1000);
    d.setField(QStringLiteral("VC"), QStringLiteral("новый"));
    d.post();
    // Rows read after the changes follow them.
    d.fetchAll();
    ASSERT_EQ(d.rowCount(), 148);
    QVariantList added(d.fieldCount());
    added[0] = 1000;
    added[vc] = QStringLiteral("новый");
    expected.insert(expected.begin() + 61, added);
    ASSERT_EQ(size_t(d.rowCount()), expected.size());
    for (int r = 0; r < d.rowCount(); ++r)
        for (int f = 0; f < d.fieldCount(); ++f)
            expectSame(d.value(r, f), expected[size_t(r)].at(f),
                       "row " + std::to_string(r) + " " + d.fieldName(f).toStdString());
    EXPECT_TRUE(d.locate(QStringLiteral("ID"), 1000));
    EXPECT_EQ(d.currentRow(), 61);
    EXPECT_TRUE(d.locate(QStringLiteral("VC"), QStringLiteral("Заказчик 3")));
    EXPECT_EQ(d.value(d.currentRow(), QStringLiteral("ID")), QVariant(3));
}

// Another transaction adds or deletes rows after a jump skipped over a
// stretch: reading the stretch later by position would show a row twice (a
// deletion before it moves the rows up) or leave one out (an insertion moves
// them down). The rows read are placed between the rows held on either
// side; a row gone since is an empty row, as a row read is until reopened,
// and one added since before the stretch is not shown, as in the rows read
// before. The stretch has room for as many rows as it had: one added inside
// it shows, and the last row before the rows held waits for the reopening.
TEST_F(DatasetTest, RowsChangedElsewhereAfterAJumpAreNeitherRepeatedNorLeftOut)
{
    // A row leaves the select or joins it when its name starts with "x" or no longer does.
    struct Case
    {
        const char *name;
        int hidden;  // the id not in the select when the rows are read, 0 for none
        int changed; // the id that leaves or joins the select after the jump
        int empty;   // empty rows: rows gone that were not held
        int waiting; // the id with no room in the stretch, 0 for none
    };
    const Case cases[] = {
        {"gone from the stretch", 0, 230, 1, 0},
        {"gone before the stretch, a row held", 0, 245, 0, 0},
        {"gone after the stretch, a row held", 0, 60, 0, 0},
        {"added before the stretch", 248, 248, 0, 0},
        {"added in the stretch", 150, 150, 0, 60},
    };
    const auto name = [](int id, bool hidden) {
        fb::Connection other(s_db->params());
        fb::Transaction tr(other);
        fb::Query q(tr, QStringLiteral("update master set name = :n where id = :id"));
        q.setParam(QStringLiteral("n"), QStringLiteral("%1%2").arg(hidden ? QStringLiteral("x") : QStringLiteral("m")).arg(id));
        q.setParam(QStringLiteral("id"), id);
        q.execute();
        tr.commit();
    };
    for (const Case &c : cases) {
        if (c.hidden != 0)
            name(c.hidden, true);
        Dataset d(*m_tr);
        d.setSelectSql(QStringLiteral("select id, name from master where name not starting with 'x' order by id desc"));
        d.setFetchBlock(10);
        d.open();
        ASSERT_TRUE(d.skipTo(200)) << c.name;
        QList<int> held;
        for (int row = 0; row < d.rowCount(); ++row)
            if (d.isRowRead(row))
                held << d.value(row, QStringLiteral("ID")).toInt();
        name(c.changed, c.hidden == 0);
        d.fetchAll();
        QList<int> shown;
        int empty = 0;
        for (int row = 0; row < d.rowCount(); ++row) {
            if (d.value(row, QStringLiteral("ID")).isNull())
                ++empty;
            else
                shown << d.value(row, QStringLiteral("ID")).toInt();
        }
        name(c.changed, false);
        QList<int> expected;
        for (int id = 250; id >= 1; --id)
            if (id == c.changed ? c.hidden == 0 && held.contains(id) : id != c.waiting)
                expected << id;
        if (c.waiting != 0)
            expected.insert(expected.indexOf(c.changed + 1) + 1, c.changed);
        EXPECT_EQ(shown, expected) << c.name;
        EXPECT_EQ(empty, c.empty) << c.name;
    }
}

} // namespace
