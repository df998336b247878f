/*
 * Exercises the rounding, GUID, file, temporary folder, key and commit helpers against real files
 * and a real Firebird database. Tests on Files run in a TempHome; those on DbHelpers first create
 * and commit the tables or sequences they need, then open the transaction they work in. A second
 * connection made from db.params() separates what has been published from what only the first
 * transaction sees. FakeDataset records the calls PostCommitRefresh makes, so both their order and
 * their effect in the database can be checked.
 */
#include "core/DbUtils.h"

#include "core/Folders.h"
#include "core/Log.h"
#include "TempHome.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Does not commit, so the caller decides which statements become visible to others together.
void exec(fb::Transaction &tr, const QString &sql)
{
    fb::Query q(tr, sql);
    q.execute();
}

TEST(RoundDec, HalvesGoToEvenOnTheBinaryValue)
{
    struct Case
    {
        int count;
        double x;
        double expected;
    };
    // Only values that are exact ties in binary go to the even digit: 0.25 gives 0.2 and 2.5 gives
    // 2. 0.35 is stored slightly below its decimal text and gives 0.3, 0.45 slightly above and
    // gives 0.5; 1.005 and 2.675 fall short in the same way. A count of -1 rounds to whole numbers
    // like 0, not to tens, which would turn 2.5 into 0.
    const Case cases[] = {
        {1, 0.25, 0.2},  {1, 0.35, 0.3},   {1, 0.45, 0.5},   {0, 2.5, 2},      {0, 3.5, 4},
        {0, -2.5, -2},   {1, -0.35, -0.3}, {2, 1.005, 1.0},  {1, 1234.56, 1234.6}, {-1, 2.5, 2},
        {3, 2.0005, 2.001}, {2, 2.675, 2.67}, {2, 0.125, 0.12}, {9, 0.1234567895, 0.123456789},
        {9, 1.0000000005, 1.000000001}, {1, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundDec(c.count, c.x), c.expected) << c.count << " " << c.x;
    // Minus zero compares equal to zero, so only the sign bit shows that a small negative value
    // lost its sign.
    EXPECT_FALSE(std::signbit(RoundDec(1, -0.04)));
    // Doubles of this size have no decimals left, so the value must come back unchanged.
    EXPECT_EQ(RoundDec(2, 1e300), 1e300);
    EXPECT_TRUE(std::isnan(RoundDec(1, std::numeric_limits<double>::quiet_NaN())));
}

TEST(DbUtils, NewGuidStrIsBracedUpperCase)
{
    const QString a = NewGuidStr(), b = NewGuidStr();
    const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    // 32 digits, 4 hyphens and 2 braces make 38. The size also rules out a trailing line break,
    // which $ in the pattern would let pass.
    EXPECT_EQ(a.size(), 38);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

using Files = TempHome;

TEST_F(Files, LoadFileToStrReadsEveryByte)
{
    // The length is given because the leading zero byte would otherwise end the literal. The line
    // ends, the 0x1A and the bytes that are not valid UTF-8 would show up any reading as text.
    QByteArray bytes("\0\r\n\x1a\xff\xc0", 6);
    bytes += QByteArray(100000, 'x');
    const QString name = home() + QStringLiteral("/data.bin");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the buffered bytes; the file is read back by name next.
    f.close();
    EXPECT_EQ(LoadFileToStr(name), bytes);
    EXPECT_THROW(LoadFileToStr(home() + QStringLiteral("/missing.bin")), FileError);
    // A folder exists but has no contents to read as a file, so it must fail like a missing name.
    EXPECT_THROW(LoadFileToStr(home()), FileError);
}

TEST_F(Files, TempWorkFoldersAreNewAndPrivate)
{
    const QString a = CreateTempWorkFolder(), b = CreateTempWorkFolder();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    for (const QString &folder : {a, b}) {
        const QFileInfo info(folder);
        EXPECT_TRUE(info.isDir());
        // absolutePath() has no slash at its end while GetDataFolder() has one.
        EXPECT_EQ(info.absolutePath() + QLatin1Char('/'), GetDataFolder());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("ZB4")));
        EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup), QFile::Permissions());
    }
}

TEST_F(Files, TempWorkFolderFailureIsLogged)
{
    StartLog();
    ASSERT_TRUE(LogOpen());
    // Taken before HOME changes: the open log stays in the first home, while folders looked up
    // later belong to the other one.
    const QString logFolder = GetDataFolder() + QStringLiteral("LOG");

    // Another user whose data folder is in the way as a file.
    QTemporaryDir otherHome;
    qputenv("HOME", QFile::encodeName(otherHome.path()));
    // Makes only the parent, so that the file below can take the name the data folder needs.
    ASSERT_TRUE(QDir().mkpath(appData()));
    QFile blocker(appData() + QStringLiteral("/Orvanex"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(CreateTempWorkFolder(), QString());

    const QStringList logs = QDir(logFolder).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(logFolder + QLatin1Char('/') + logs[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(" Ошибка создания временной папки Cannot create %1/Orvanex/\r\n")
                                  .arg(appData())))
        << text.toStdString();
}

class DbHelpers : public ::testing::Test
{
protected:
    // A member of the fixture, so each test gets its own and no keys carry over between tests.
    TempDatabase db;
};

TEST_F(DbHelpers, NextGenIdTakesTheNamedGenerator)
{
    {
        fb::Transaction ddl(db.connection());
        exec(ddl, QStringLiteral("create sequence GEN_ID_DOC"));
        exec(ddl, QStringLiteral("create sequence GEN_ID_STR"));
        exec(ddl, QStringLiteral("create sequence GEN_ID_PLAT"));
        // The sequences are committed before the restart refers to one of them.
        ddl.commit();
        exec(ddl, QStringLiteral("alter sequence GEN_ID_STR restart with 100"));
        ddl.commit();
    }
    fb::Transaction tr(db.connection());
    EXPECT_EQ(NextGenId(tr, Generator::GEN_ID_DOC), 1);
    EXPECT_EQ(NextGenId(tr, Generator::GEN_ID_DOC), 2);
    EXPECT_EQ(NextGenId(tr, Generator::GEN_ID_STR), 101);
    EXPECT_EQ(NextGenId(tr, Generator::GEN_ID_PLAT), 1);
    // Firebird changes sequences outside transaction control: the rollback leaves GEN_ID_DOC at 2,
    // so the next caller gets 3.
    tr.rollback();

    // Another workstation gets the next value; nothing is given back.
    fb::Connection other(db.params());
    fb::Transaction otherTr(other);
    EXPECT_EQ(NextGenId(otherTr, Generator::GEN_ID_DOC), 3);
}

TEST_F(DbHelpers, NextMaxIdCountsFromTheLargestMatchingRow)
{
    {
        fb::Transaction ddl(db.connection());
        exec(ddl, QStringLiteral("create table SPR_SOTR (ID_SOTR integer not null primary key)"));
        exec(ddl, QStringLiteral("create table DOC_ACC_FILES (ID_DOC integer, ID_FILE integer)"));
        exec(ddl, QStringLiteral("create table SPR_RSH_PARAM_PRIM (ID_SYS integer, VID integer, "
                                 "ID_OBJ_ZAG integer, ID_OBJ_CNT integer, ID_STR integer)"));
        ddl.commit();
    }
    fb::Transaction tr(db.connection());
    // An empty table has no largest key, and counting starts at 1.
    EXPECT_EQ(NextMaxId(tr, IdTable::SPR_SOTR, IdColumn::ID_SOTR), 1);
    exec(tr, QStringLiteral("insert into SPR_SOTR values (7)"));
    // Inserted after 7 but smaller: the result must follow the largest key, not the latest row.
    exec(tr, QStringLiteral("insert into SPR_SOTR values (5)"));
    EXPECT_EQ(NextMaxId(tr, IdTable::SPR_SOTR, IdColumn::ID_SOTR), 8);

    exec(tr, QStringLiteral("insert into DOC_ACC_FILES values (1, 1)"));
    exec(tr, QStringLiteral("insert into DOC_ACC_FILES values (1, 2)"));
    exec(tr, QStringLiteral("insert into DOC_ACC_FILES values (2, 9)"));
    // Document 1 has files 1 and 2, so 3 follows; document 3 has none and starts at 1; without a
    // condition the 9 of document 2 counts and gives 10.
    EXPECT_EQ(NextMaxId(tr, IdTable::DOC_ACC_FILES, IdColumn::ID_FILE, {{IdColumn::ID_DOC, 1}}), 3);
    EXPECT_EQ(NextMaxId(tr, IdTable::DOC_ACC_FILES, IdColumn::ID_FILE, {{IdColumn::ID_DOC, 3}}), 1);
    EXPECT_EQ(NextMaxId(tr, IdTable::DOC_ACC_FILES, IdColumn::ID_FILE), 10);

    exec(tr, QStringLiteral("insert into SPR_RSH_PARAM_PRIM values (0, 7, 4, 2, 6)"));
    exec(tr, QStringLiteral("insert into SPR_RSH_PARAM_PRIM values (0, 7, 4, 3, 8)"));
    exec(tr, QStringLiteral("insert into SPR_RSH_PARAM_PRIM values (0, 6, 4, 2, 9)"));
    // Only the first row meets all four conditions, giving 6 + 1. Ignoring ID_OBJ_CNT would give
    // 9, ignoring VID 10.
    EXPECT_EQ(NextMaxId(tr, IdTable::SPR_RSH_PARAM_PRIM, IdColumn::ID_STR,
                        {{IdColumn::ID_SYS, 0}, {IdColumn::VID, 7}, {IdColumn::ID_OBJ_ZAG, 4}, {IdColumn::ID_OBJ_CNT, 2}}),
              7);
}

// A dataset that records what is done to it; its cached changes are inserts
// of the given keys, run by applyUpdates.
class FakeDataset : public CachedDataset
{
public:
    FakeDataset(fb::Transaction &tr, bool cached, QList<int> keys = {1}) : m_tr(tr), m_cached(cached), m_keys(keys) {}
    bool cachedUpdates() const override { return m_cached; }
    void post() override { steps += QStringLiteral("post "); }
    void applyUpdates() override
    {
        // Recorded before the inserts, so the trace shows the attempt even when one of them
        // throws.
        steps += QStringLiteral("apply ");
        for (int key : m_keys)
            exec(m_tr, QStringLiteral("insert into SPR_SOTR values (%1)").arg(key));
    }
    fb::Transaction &transaction() override { return m_tr; }
    void refresh() override { steps += QStringLiteral("refresh"); }

    QString steps;

private:
    // Borrowed: the transaction must outlive the dataset.
    fb::Transaction &m_tr;
    bool m_cached;
    QList<int> m_keys;
};

TEST_F(DbHelpers, PostCommitRefreshPublishesTheCachedChanges)
{
    {
        fb::Transaction ddl(db.connection());
        exec(ddl, QStringLiteral("create table SPR_SOTR (ID_SOTR integer not null primary key)"));
        ddl.commit();
    }
    fb::Transaction tr(db.connection());
    FakeDataset refused(tr, false);
    EXPECT_THROW(PostCommitRefresh(refused), fb::Error);
    // The refusal has to come before post(), leaving the dataset untouched.
    EXPECT_EQ(refused.steps, QString());

    FakeDataset dataset(tr, true);
    PostCommitRefresh(dataset);
    EXPECT_EQ(dataset.steps, QStringLiteral("post apply refresh"));
    EXPECT_TRUE(tr.isActive());

    fb::Connection other(db.params());
    // Begins a new transaction at each call to see the latest commits, and turns the next key back
    // into the largest one, 0 for an empty table.
    const auto published = [&] {
        fb::Transaction otherTr(other);
        return NextMaxId(otherTr, IdTable::SPR_SOTR, IdColumn::ID_SOTR) - 1;
    };
    EXPECT_EQ(published(), 1);

    // Changes that fail half way are all undone, also for the next commit.
    FakeDataset failing(tr, true, {5, 1});
    // Key 5 goes in, then key 1 violates the primary key because it is already published.
    EXPECT_THROW(PostCommitRefresh(failing), fb::Error);
    EXPECT_EQ(failing.steps, QStringLiteral("post apply "));
    // Would publish a leftover key 5, making published() 5 and the next key 6.
    tr.commitRetaining();
    EXPECT_EQ(published(), 1);
    EXPECT_EQ(NextMaxId(tr, IdTable::SPR_SOTR, IdColumn::ID_SOTR), 2);
}

} // namespace
