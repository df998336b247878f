/*
 * Runs the reports' database source against a Firebird database built from a script. One test
 * drives the source through the report engine; the others call its select directly and then query
 * the same connection to see that nothing was written and that it still works. The database is
 * shared by the whole suite, so what one test commits stays for the next, and the row counts hold
 * only while no test adds or removes rows of LINES.
 */
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/platform/report/ReportFixture.h"

using namespace report;
using namespace reporttest;

namespace {

class FbDataSourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_db = new TempDatabase(QStringLiteral("tests/platform/report/reportdb.sql")); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }

    // Counts in a transaction of its own, so it sees what is committed at the time of the call. A
    // count gives one row even for an empty table, which is why the result of next() is not looked
    // at.
    static int lineCount()
    {
        fb::Transaction tr(s_db->connection());
        fb::Query q(tr, QStringLiteral("select count(*) from LINES"));
        q.execute();
        q.next();
        return q.value(0).toInt();
    }

    static TempDatabase *s_db;
};

TempDatabase *FbDataSourceTest::s_db = nullptr;

TEST_F(FbDataSourceTest, FixtureOrderFromTheDatabase)
{
    fb::Transaction tr(s_db->connection());
    fb::Query logo(tr, QStringLiteral("update DOCS set LOGO = :logo, PHOTO = :photo where ID_DOC = 17"));
    logo.setParam(QStringLiteral("logo"), redMetafile());
    logo.setParam(QStringLiteral("photo"), bluePng());
    logo.execute();
    // The source below is given the connection and not this transaction, so the pictures must be
    // committed before the report can read them.
    tr.commit();

    report::Template t = Template::parse(fixtureTemplate());
    SimpleEvaluator evaluator;
    Engine engine(t, evaluator);
    FbDataSource source(s_db->connection());
    const PreparedReport r = engine.prepare(source, orderVariables());
    ASSERT_EQ(r.pages.size(), 2);
    QStringList lines;
    // Each data line and total becomes "first text|last text". The summary starts at object 1,
    // since its total is not in its first object. A group footer's first and last object give the
    // same text, so it stands there twice.
    for (const PreparedBand &b : r.pages[0].bands)
        if (b.type == Band::DetailData || b.type == Band::GroupFooter || b.type == Band::Summary)
            lines << b.objects[b.type == Band::Summary ? 1 : 0].text + QLatin1Char('|') +
                         b.objects.last().text;
    // The sums follow from the lines above them: 20.50 + 61.50 = 82.00 for group A, and with the
    // 30.75 of group B 112.75 in all.
    EXPECT_EQ(lines, (QStringList{"Окно 1|20.50", "Окно 2|61.50", "Итого по группе A: 82.00|Итого по группе A: 82.00",
                                  "Дверь «Ёлка»|30.75", "Итого по группе B: 30.75|Итого по группе B: 30.75",
                                  "Итого: 112.75|Позиций: 3, средняя цена 20.50"}));
    EXPECT_EQ(r.pages[0].bands[0].objects[0].text, QStringLiteral("Счет № 2026-17"));
    EXPECT_EQ(r.pages[0].bands[0].objects[1].picture, redMetafile());
}

TEST_F(FbDataSourceTest, ReportsOnlyRead)
{
    // Every parameter gets a value, so the update with :id is refused for being an update and not
    // for a parameter left open.
    const auto resolver = [](const QString &) { return QVariant(17); };
    const int before = lineCount();
    {
        FbDataSource source(s_db->connection());
        // The messages are parts to look for, not whole texts. Sequences and session variables
        // have cases of their own because a SELECT can change them and a rollback does not bring
        // them back. Comments before or inside a statement must not hide what it does.
        const struct
        {
            const char *sql;
            const char *message;
        } refused[] = {
            {"delete from LINES", "Dataset D: a report only reads data, and its SQL is not a SELECT"},
            {"update LINES set QTY = 0 where ID_DOC = :id", "not a SELECT"},
            {"insert into LINES (ID_DOC, N) values (99, 1)", "not a SELECT"},
            {"execute block as begin delete from LINES; end", "not a SELECT"},
            {"execute block returns (n integer) as begin in autonomous transaction do delete from LINES; "
             "n = 1; suspend; end",
             "not a SELECT"},
            {"-- x\rexecute block returns (n integer) as begin delete from LINES; n = 1; suspend; end",
             "not a SELECT"},
            {"select NOPE from LINES", "Dataset D: "},
            {"select gen_id(GEN_VER, 1) from rdb$database", "GEN_ID changes what a rollback does not undo"},
            {"select next value for GEN_VER from rdb$database", "NEXT VALUE FOR"},
            {"select rdb$set_context('USER_SESSION', 'USER', 'boss') from rdb$database", "RDB$SET_CONTEXT"},
            {"select /* \n */ Gen_Id(GEN_VER, 1) from rdb$database", "GEN_ID"},
            // Selectable procedures run in a transaction that cannot write.
            {" /* wipe */ -- all\n select N from WIPE_LINES", "read-only"},
        };
        for (const auto &c : refused) {
            try {
                source.select(QStringLiteral("D"), QString::fromUtf8(c.sql), resolver);
                ADD_FAILURE() << c.sql << " was run";
            } catch (const Error &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
            }
        }
        // The same source must still read after all the refusals: a refused statement may not
        // leave it unusable.
        EXPECT_EQ(source.select(QStringLiteral("L"), QStringLiteral("select N from LINES"), resolver).rows.size(),
                  before);
    }
    EXPECT_EQ(lineCount(), before);
    fb::Transaction tr(s_db->connection());
    // A step of 0 reads the sequence without moving it. It must still be 0, and the session
    // variable still null, though the refused statements tried to change both on this connection.
    fb::Query state(tr, QStringLiteral("select gen_id(GEN_VER, 0), rdb$get_context('USER_SESSION', 'USER') "
                                       "from rdb$database"));
    state.execute();
    ASSERT_TRUE(state.next());
    EXPECT_EQ(state.value(0).toLongLong(), 0);
    EXPECT_TRUE(state.isNull(1));
}

// A dataset cannot take the program's memory or time: rows, bytes and time
// are bounded, and the connection works on after a statement was stopped.
TEST_F(FbDataSourceTest, ADatasetStopsAtItsLimits)
{
    const auto resolver = [](const QString &) { return QVariant(); };
    // The system table joined with itself gives far more rows than a dataset may have, without a
    // large table in the script.
    const QString product = QStringLiteral("select 1 from rdb$types a, rdb$types b, rdb$types c");
    const struct
    {
        QString sql;
        std::chrono::milliseconds limit;
        QString message;
    } cases[] = {
        {product, FbDataSource::kDefaultTimeLimit,
         QStringLiteral("more than %1 rows").arg(FbDataSource::kMaxDatasetRows)},
        {QStringLiteral("select cast(rpad('x', 8000, 'x') as varchar(8000)) from rdb$types a, rdb$types b"),
         FbDataSource::kDefaultTimeLimit, QStringLiteral("more than 256 MiB")},
        {QStringLiteral("select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d"),
         std::chrono::milliseconds(300), QStringLiteral("stopped after 0.3 s")},
    };
    // Each case meets another limit. At 8000 characters a row, about 33,555 rows fill 256 MiB even
    // at one byte each. The count returns a single row, so only its 300 ms can stop it.
    for (const auto &c : cases) {
        FbDataSource source(s_db->connection(), c.limit);
        try {
            source.select(QStringLiteral("D"), c.sql, resolver);
            ADD_FAILURE() << c.sql.toStdString() << " was read whole";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        // Read through the source that was just stopped, under the same time limit, so neither the
        // stop nor the time already spent may carry over to the next statement.
        EXPECT_EQ(source.select(QStringLiteral("L"), QStringLiteral("select N from LINES"), resolver).rows.size(), 4);
    }
    EXPECT_EQ(lineCount(), 4);
}

} // namespace
