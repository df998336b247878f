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
    tr.commit();

    report::Template t = Template::parse(fixtureTemplate());
    SimpleEvaluator evaluator;
    Engine engine(t, evaluator);
    FbDataSource source(s_db->connection());
    const PreparedReport r = engine.prepare(source, orderVariables());
    ASSERT_EQ(r.pages.size(), 2);
    QStringList lines;
    for (const PreparedBand &b : r.pages[0].bands)
        if (b.type == Band::DetailData || b.type == Band::GroupFooter || b.type == Band::Summary)
            lines << b.objects[b.type == Band::Summary ? 1 : 0].text + QLatin1Char('|') +
                         b.objects.last().text;
    EXPECT_EQ(lines, (QStringList{"Окно 1|20.50", "Окно 2|61.50", "Итого по группе A: 82.00|Итого по группе A: 82.00",
                                  "Дверь «Ёлка»|30.75", "Итого по группе B: 30.75|Итого по группе B: 30.75",
                                  "Итого: 112.75|Позиций: 3, средняя цена 20.50"}));
    EXPECT_EQ(r.pages[0].bands[0].objects[0].text, QStringLiteral("Счет № 2026-17"));
    EXPECT_EQ(r.pages[0].bands[0].objects[1].picture, redMetafile());
}

TEST_F(FbDataSourceTest, ReportsOnlyRead)
{
    const auto resolver = [](const QString &) { return QVariant(17); };
    const int before = lineCount();
    {
        FbDataSource source(s_db->connection());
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
            {"select NOPE from LINES", "Dataset D: "},
        };
        for (const auto &c : refused) {
            try {
                source.select(QStringLiteral("D"), QString::fromUtf8(c.sql), resolver);
                ADD_FAILURE() << c.sql << " was run";
            } catch (const Error &e) {
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
            }
        }
        // A SELECT that writes on the way (through a selectable procedure)
        // runs, but what it wrote is never committed.
        const Table t = source.select(QStringLiteral("D"),
                                      QStringLiteral(" /* wipe */ -- all\n select N from WIPE_LINES"), resolver);
        EXPECT_EQ(t.rows.size(), 1);
        const Table lines = source.select(QStringLiteral("L"), QStringLiteral("select N from LINES"), resolver);
        EXPECT_TRUE(lines.rows.isEmpty()); // its own transaction sees the delete
    }
    EXPECT_EQ(lineCount(), before);
}

} // namespace
