#include "core/DBComparer.h"
#include "core/DbError.h"
#include "core/DbUpgrade.h"
#include "core/Messages.h"
#include "core/IBExtract.h"

#include "TableDigest.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/OwnTransaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

using owntransaction::exec;
using owntransaction::scalar;

QString extract(fb::Connection &connection)
{
    fb::Transaction tr(connection);
    TIBExtract extractor(tr);
    extractor.ExtractSchemaScript();
    return extractor.SchemaLines.join(QStringLiteral("\r\n"));
}

QString readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

TEST(DbStructure, BothFormsOfTheScriptReadAlike)
{
    TDbStructure master;
    master.ReadScript(readFile(TempDatabase::basaScript()));
    EXPECT_GT(master.tables.size(), 90u);
    EXPECT_EQ(master.procedures.size(), 12u);
    EXPECT_EQ(master.triggers.size(), 16u);
    // The totals of the lines are made with their trigger.
    EXPECT_EQ(master.triggers.at(QStringLiteral("DOC_ACC_CNT_TOTALS")).fill.size(), 2);
    const TDbColumn *manual = master.tables.at(QStringLiteral("DOC_ACC_CNT")).column(QStringLiteral("IS_MANUAL"));
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->notNull);
    EXPECT_EQ(manual->defaultValue, QStringLiteral("'F'"));
    EXPECT_EQ(manual->type, QStringLiteral("CHAR(1)"));

    // A database just made from the script compares equal to it.
    TempDatabase db(TempDatabase::basaScript());
    TDbStructure live;
    live.ReadScript(extract(db.connection()));
    const TUpdatePlan plan = CompareStructures(master, live);
    QStringList texts;
    for (const TUpdateStep &s : plan.steps)
        texts << s.statements;
    EXPECT_TRUE(texts.isEmpty()) << texts.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(plan.kept.isEmpty()) << plan.kept.join(QLatin1Char(',')).toStdString();
}

TEST(DbStructure, UnknownStatementStopsTheReading)
{
    TDbStructure s;
    EXPECT_THROW(s.ReadScript(QStringLiteral("CREATE TABLE \"A\" (\"X\" INTEGER);\nDROP TABLE \"A\";\n")),
                 std::runtime_error);
}

// Rows a trigger keeps, written after it in the script, are made in the
// step that creates or changes it, and in no other.
TEST(DbStructure, RowsWrittenAfterATriggerAreMadeWithIt)
{
    const QString table = QStringLiteral("CREATE TABLE \"A\" (\"X\" INTEGER);\nCREATE TABLE \"S\" (\"N\" INTEGER);\n");
    const auto script = [&](const QString &body) {
        return table + QStringLiteral("SET TERM ^ ;\nCREATE TRIGGER \"A_AI\" FOR \"A\" \nACTIVE AFTER INSERT POSITION 0\nAS\n"
                                      "begin\n  %1\nend ^\n\n/* made anew */\nDELETE FROM \"S\" ^\n"
                                      "INSERT INTO \"S\" SELECT count(*) FROM \"A\" ^\nSET TERM ; ^\n")
                           .arg(body);
    };
    TDbStructure master;
    master.ReadScript(script(QStringLiteral("update s set n = n + 1;")));
    const QStringList fill{QStringLiteral("DELETE FROM \"S\""), QStringLiteral("INSERT INTO \"S\" SELECT count(*) FROM \"A\"")};
    EXPECT_EQ(master.triggers.at(QStringLiteral("A_AI")).fill, fill);
    EXPECT_TRUE(master.tables.count(QStringLiteral("S")));

    TDbStructure without, same, changed;
    without.ReadScript(table);
    same.ReadScript(script(QStringLiteral("update s set n = n + 1;")));
    changed.ReadScript(script(QStringLiteral("update s set n = n + 2;")));
    const struct
    {
        const char *target;
        const TDbStructure &structure;
        QStringList step;
    } cases[] = {
        {"without the trigger", without, QStringList{master.triggers.at(QStringLiteral("A_AI")).text} + fill},
        {"with the same trigger", same, {}},
        {"with another body", changed,
         QStringList{QStringLiteral("CREATE OR ALTER") + master.triggers.at(QStringLiteral("A_AI")).text.mid(6)} + fill},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        const TUpdatePlan plan = CompareStructures(master, c.structure);
        if (c.step.isEmpty()) {
            EXPECT_TRUE(plan.steps.empty());
        } else {
            ASSERT_EQ(plan.steps.size(), 1u);
            EXPECT_EQ(plan.steps.front().statements, c.step);
        }
    }
    // Rows written before any trigger belong to none: the reading stops.
    TDbStructure early;
    EXPECT_THROW(early.ReadScript(table + QStringLiteral("DELETE FROM \"S\";\n")), std::runtime_error);
}

// Rows written right before an index make the rows fit it: they run in the
// step that creates it (or makes it anew), before it, and in no other.
TEST(DbStructure, RowsWrittenBeforeAnIndexAreMadeToFitItInItsStep)
{
    const QString table = QStringLiteral("CREATE TABLE \"A\" (\"ID\" INTEGER NOT NULL, \"G\" VARCHAR(10));\n");
    const QString prepare = QStringLiteral("DELETE FROM \"A\" a WHERE EXISTS (SELECT 1 FROM \"A\" b WHERE b.\"G\" = "
                                           "a.\"G\" AND b.\"ID\" < a.\"ID\")");
    const auto script = [&](const char *index) {
        return table + prepare + QStringLiteral(";\n") + QString::fromUtf8(index) +
               QStringLiteral(";\nCREATE INDEX \"IX_A_ID\" ON \"A\"(\"ID\");\n");
    };
    const char *unique = "CREATE UNIQUE INDEX \"IX_A_G\" ON \"A\"(\"G\")";
    TDbStructure master;
    master.ReadScript(script(unique));
    EXPECT_EQ(master.indices.at(QStringLiteral("IX_A_G")).prepare, QStringList{prepare});
    EXPECT_TRUE(master.indices.at(QStringLiteral("IX_A_ID")).prepare.isEmpty());

    TDbStructure without, same, plain;
    without.ReadScript(table + QStringLiteral("CREATE INDEX \"IX_A_ID\" ON \"A\"(\"ID\");\n"));
    same.ReadScript(script(unique));
    plain.ReadScript(script("CREATE INDEX \"IX_A_G\" ON \"A\"(\"G\")"));
    const QString create = QString::fromUtf8(unique);
    const struct
    {
        const char *target;
        const TDbStructure &structure;
        std::vector<QStringList> steps;
    } cases[] = {
        {"without the index", without, {{prepare, create}}},
        {"with the same index", same, {}},
        {"with the index not unique", plain, {{QStringLiteral("DROP INDEX \"IX_A_G\"")}, {prepare, create}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<QStringList> steps;
        for (const TUpdateStep &step : CompareStructures(master, c.structure).steps)
            steps.push_back(step.statements);
        EXPECT_EQ(steps, c.steps);
    }
    // Rows written before something that is no index belong to nothing: the
    // reading stops.
    TDbStructure early;
    EXPECT_THROW(early.ReadScript(table + prepare + QStringLiteral(";\nCREATE GENERATOR \"G\";\n")), std::runtime_error);
}

TEST(DbUpgrade, ReconnectInCapitalsAtTheStartIsLeftOut)
{
    EXPECT_FALSE(AcceptUpdateStatement(QStringLiteral("RECONNECT")));
    EXPECT_TRUE(AcceptUpdateStatement(QStringLiteral("reconnect")));
    EXPECT_TRUE(AcceptUpdateStatement(QStringLiteral(" RECONNECT")));
    EXPECT_TRUE(AcceptUpdateStatement(QStringLiteral("CREATE GENERATOR \"RECONNECT\"")));
}

// The rows of a workshop on the previous structure, with a table and a column
// of its own.
void seedPrevious(fb::Connection &c)
{
    exec(c, QStringLiteral("insert into doc_acc_zag (id_doc, docnum, komment) values (1, 10, 'Первый')"));
    // Orders of cloud requests that two workstations accepted at once, and
    // orders of none written with a code of 0.
    const struct
    {
        int id;
        QVariant cloud;
    } cloudOrders[] = {{31, 501}, {32, 502}, {33, 501}, {34, 0}, {35, 0}, {36, 501}, {37, 503}, {38, {}}};
    for (const auto &row : cloudOrders)
        exec(c, QStringLiteral("insert into doc_acc_zag (id_doc, docnum, komment, cloud_id_doc, cloud_status) "
                               "values (:id, 10 + :id, 'Из облака', :c, 1)"),
             {{QStringLiteral("id"), row.id}, {QStringLiteral("c"), row.cloud}});
    exec(c, QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, is_manual) values (1, 1, null)"));
    exec(c, QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, is_manual) values (1, 2, 'T')"));
    exec(c, QStringLiteral("insert into spr_pr_sys (id_sys, name, is_hide) values (3, 'Система', null)"));
    exec(c, QStringLiteral("insert into spr_events (id_event, name, body) values (1, 'e', :b)"),
         {{QStringLiteral("b"), QStringLiteral("// скрипт события")}});
    exec(c, QStringLiteral("create table \"MY_NOTES\" (\"ID\" integer not null primary key, \"TXT\" varchar(40))"));
    exec(c, QStringLiteral("insert into my_notes values (1, 'своя таблица')"));
    exec(c, QStringLiteral("alter table doc_acc_zag add \"MY_FLAG\" integer"));
    exec(c, QStringLiteral("update doc_acc_zag set my_flag = 7"));
    // Packages that two fetches at once stored twice or more, one a user has
    // analysed ({A}) or imported ({B}) since, and letters without a code.
    const struct
    {
        int id;
        QVariant guid, ok, load;
    } inbox[] = {
        {1, QStringLiteral("{A}"), {}, {}},    {2, QStringLiteral("{A}"), QStringLiteral("T"), {}},
        {3, QStringLiteral("{A}"), {}, {}},    {4, QStringLiteral("{B}"), QStringLiteral("T"), {}},
        {5, QStringLiteral("{B}"), QStringLiteral("F"), QStringLiteral("T")},
        {6, QStringLiteral("{C}"), QStringLiteral("F"), {}}, {7, QStringLiteral("{C}"), QStringLiteral("F"), {}},
        {8, QStringLiteral("{D}"), {}, {}},    {9, {}, {}, {}},
        {10, {}, {}, {}},                      {11, QString(""), {}, {}},
        {12, QString(""), {}, {}},
    };
    for (const auto &row : inbox)
        exec(c, QStringLiteral("insert into mail_inbox (id_mail, pack_guid, is_ok, is_load) values (:id, :g, :ok, :l)"),
             {{QStringLiteral("id"), row.id}, {QStringLiteral("g"), row.guid}, {QStringLiteral("ok"), row.ok},
              {QStringLiteral("l"), row.load}});
}

// Forced writes make a commit survive a power cut; a stop that a test injects
// needs none, and upgrades run several times faster without them.
void writeAsync(TempDatabase &db)
{
    db.connection().detach();
    ASSERT_EQ(QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), db.path(),
                                                         QStringLiteral("-user"), db.params().user}),
              0);
    db.connection().attach(db.params());
}

class PreviousSchema : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seedPrevious(db.connection());
        before = DigestTables(db.connection());
    }

    // The statements and the resulting rows of an upgrade of the seeded
    // previous structure that nothing interrupts.
    struct Uninterrupted
    {
        QStringList statements;
        int steps = 0;
        std::map<QString, TableDigest> rows;
    };
    static const Uninterrupted &uninterrupted()
    {
        static const Uninterrupted result = [] {
            Uninterrupted u;
            TempDatabase whole(TempDatabase::fixturePath(QStringLiteral("basa_previous.sql")));
            seedPrevious(whole.connection());
            writeAsync(whole);
            QTemporaryDir dir;
            TUpgradeCallbacks record;
            record.acceptStatement = [&](const QString &s) { return u.statements << s, AcceptUpdateStatement(s); };
            const TUpgradeResult done =
                UpgradeStructure(whole.connection(), TempDatabase::basaScript(), dir.path(), record);
            EXPECT_TRUE(done.ok) << done.error.toStdString();
            u.steps = done.executed;
            u.rows = DigestTables(whole.connection());
            return u;
        }();
        return result;
    }

    TempDatabase db{TempDatabase::fixturePath(QStringLiteral("basa_previous.sql"))};
    QTemporaryDir dir;
    std::map<QString, TableDigest> before;
};

TEST_F(PreviousSchema, UpgradeBringsTheStructureUpAndLosesNothing)
{
    const auto ordersButTheirCloudCodes = [this] {
        fb::Transaction tr(db.connection());
        return DigestTable(tr, QStringLiteral("DOC_ACC_ZAG"), {QStringLiteral("CLOUD_ID_DOC")});
    };
    const TableDigest orders = ordersButTheirCloudCodes();
    QStringList stages;
    const TUpgradeResult result = UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path(),
                                                   {[&](const QString &s) { stages << s; }, {}, {}, {}});
    ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.failedStatement.toStdString();
    EXPECT_GT(result.executed, 30);
    EXPECT_TRUE(result.kept.contains(QStringLiteral("table MY_NOTES")));
    EXPECT_TRUE(result.kept.contains(QStringLiteral("column DOC_ACC_ZAG.MY_FLAG")));
    EXPECT_EQ(stages.size(), 5);
    // The live schema as it was is kept beside: whole, and nothing else.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(result.targetScript).fileName()});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^upd[0-9A-F]{8}\\.tmp$")).match(QFileInfo(result.targetScript).fileName()).hasMatch())
        << result.targetScript.toStdString();
    EXPECT_TRUE(readFile(result.targetScript).contains(QStringLiteral("CREATE TABLE \"DOC_ACC_ZAG\"")));

    // The structure now equals the master's, the user's own objects beside it.
    TDbStructure master, live;
    master.ReadScript(readFile(TempDatabase::basaScript()));
    live.ReadScript(extract(db.connection()));
    const TUpdatePlan again = CompareStructures(master, live);
    EXPECT_TRUE(again.steps.empty()) << again.steps.front().statements.join(QLatin1Char('\n')).toStdString();

    // Every row is there; the rebuilt columns hold their values (NULL flags
    // read 'F', the script text its UTF-8 bytes).
    const std::map<QString, TableDigest> after = DigestTables(db.connection());
    // Beside them the totals of the order's lines, made from them, and the
    // measurements' and customers' keys, empty.
    ASSERT_EQ(after.size(), before.size() + 3);
    EXPECT_EQ(after.at(QStringLiteral("DOC_ACC_TOTALS")).rows, 1);
    EXPECT_EQ(after.at(QStringLiteral("DOC_ACC_MEASURES")).rows, 0);
    EXPECT_EQ(after.at(QStringLiteral("SPR_PRED_LOCKS")).rows, 0);
    // Of each package's rows in the inbox, the one imported, else analysed,
    // else stored first is kept; letters without a code all stay.
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select list(id_mail || ':' || coalesce(pack_guid, '-'), ' ') from "
                                                     "(select id_mail, pack_guid from mail_inbox order by id_mail)"))
                  .toString()
                  .toStdString(),
              "2:{A} 5:{B} 6:{C} 8:{D} 9:- 10:- 11:- 12:-");
    // Now a package cannot be stored twice; letters without a code can.
    EXPECT_THROW(exec(db.connection(), QStringLiteral("insert into mail_inbox (id_mail, pack_guid) values (20, '{A}')")),
                 fb::Error);
    EXPECT_NO_THROW(exec(db.connection(), QStringLiteral("insert into mail_inbox (id_mail) values (21)")));
    // Nor can a letter's attachment.
    EXPECT_NO_THROW(exec(db.connection(), QStringLiteral("insert into mail_inbox (id_mail, mail_uid) values (22, 'k:0')")));
    EXPECT_THROW(exec(db.connection(), QStringLiteral("insert into mail_inbox (id_mail, mail_uid) values (23, 'k:0')")),
                 fb::Error);
    // Colour, net-kind, filling, material, accessory-set and fittings-type
    // numbers come from their generators, which start below every row and
    // are moved above them at their first use.
    for (const char *generator :
         {"gen_id_color", "gen_id_mosk", "gen_id_zapoln", "gen_id_mat", "gen_id_nabor", "gen_id_tip_furn"})
        EXPECT_EQ(scalar(db.connection(), QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(QLatin1String(generator)))
                      .toLongLong(),
                  0)
            << generator;
    // Every order stays; of the orders of one cloud request the first keeps
    // its code, and a code of 0 is none.
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select list(id_doc || ':' || coalesce(cloud_id_doc, '-'), ' ') from "
                                                     "(select id_doc, cloud_id_doc from doc_acc_zag order by id_doc)"))
                  .toString()
                  .toStdString(),
              "1:- 31:501 32:502 33:- 34:- 35:- 36:- 37:503 38:-");
    EXPECT_EQ(ordersButTheirCloudCodes(), orders);
    // Now a request cannot become two orders; orders of none can be many.
    EXPECT_THROW(exec(db.connection(), QStringLiteral("insert into doc_acc_zag (id_doc, docnum, cloud_id_doc) values (20, 20, 502)")),
                 fb::Error);
    EXPECT_NO_THROW(exec(db.connection(), QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (21, 21)")));
    for (const auto &[table, digest] : before) {
        SCOPED_TRACE(table.toStdString());
        if (table == QLatin1String("MAIL_INBOX") || table == QLatin1String("DOC_ACC_ZAG"))
            continue;
        EXPECT_EQ(after.at(table).rows, digest.rows);
        if (table != QLatin1String("DOC_ACC_CNT") && table != QLatin1String("SPR_PR_SYS") &&
            table != QLatin1String("SPR_EVENTS")) {
            EXPECT_EQ(after.at(table).hash, digest.hash);
        }
    }
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select count(*) from doc_acc_cnt where is_manual = 'F'")).toInt(), 1);
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select count(*) from doc_acc_cnt where is_manual = 'T'")).toInt(), 1);
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select is_hide from spr_pr_sys")).toString(), QStringLiteral("F"));
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select body from spr_events")).toByteArray(),
              QStringLiteral("// скрипт события").toUtf8());
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select count(*) from doc_acc_zag where my_flag = 7")).toInt(), 9);
    // A cloud measurement goes into one order, and goes with it; a
    // customer's adding is held by its name and address.
    exec(db.connection(), QStringLiteral("insert into doc_acc_measures (cloud_id_doc, id_doc) values (701, 1)"));
    EXPECT_THROW(exec(db.connection(), QStringLiteral("insert into doc_acc_measures (cloud_id_doc, id_doc) values (701, 31)")),
                 fb::Error);
    EXPECT_THROW(exec(db.connection(), QStringLiteral("insert into doc_acc_measures (cloud_id_doc, id_doc) values (702, 999)")),
                 fb::Error);
    exec(db.connection(), QStringLiteral("insert into doc_acc_measures (cloud_id_doc, id_doc) values (703, 38)"));
    exec(db.connection(), QStringLiteral("delete from doc_acc_zag where id_doc = 38"));
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select list(cloud_id_doc) from doc_acc_measures")).toString(),
              QStringLiteral("701"));
    EXPECT_NO_THROW(exec(db.connection(), QStringLiteral("insert into spr_pred_locks (name, adres) values ('П', 'ул.')")));
    EXPECT_THROW(exec(db.connection(), QStringLiteral("insert into spr_pred_locks (name, adres) values ('П', 'ул.')")),
                 fb::Error);
}

// The journal's search indices, on expressions too, reach a database of the
// previous structure, and serve the searches; the next upgrade has nothing
// left to do.
TEST_F(PreviousSchema, UpgradeBuildsTheSearchIndicesOnceAndTheSearchesUseThem)
{
    // One of them there already, on another expression: it is made anew.
    exec(db.connection(), QStringLiteral("create index ix_doc_acc_zag_up_komment on doc_acc_zag computed by (lower(komment))"));
    const TUpgradeResult first = UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path());
    ASSERT_TRUE(first.ok) << first.error.toStdString() << "\n" << first.failedStatement.toStdString();
    // Each search names its index in its plan: the engine refuses to
    // prepare it when the index cannot serve it.
    const struct
    {
        const char *index, *search;
    } searches[] = {
        {"IX_DOC_ACC_ZAG_UP_KOMMENT", "select id_doc from doc_acc_zag where upper(komment) starting with 'ПЕР'"},
        {"IX_DOC_ACC_ZAG_SYMA", "select id_doc from doc_acc_zag where syma between 9 and 10"},
        {"IX_SPR_PRED_UP_ADRES", "select id_pred from spr_pred where upper(adres) starting with 'Г'"},
        {"IX_SPR_PRED_UP_PHONE", "select id_pred from spr_pred where upper(phone) starting with '8'"},
    };
    fb::Transaction tr(db.connection());
    for (const auto &[index, search] : searches) {
        SCOPED_TRACE(index);
        const QString table = QString::fromUtf8(search).section(QLatin1Char(' '), 3, 3);
        EXPECT_NO_THROW(fb::Query(tr, QStringLiteral("%1 plan (%2 index (%3))").arg(QString::fromUtf8(search), table,
                                                                                   QLatin1String(index))));
    }
    // As a search the index cannot serve is refused.
    EXPECT_THROW(fb::Query(tr, QStringLiteral("select id_doc from doc_acc_zag where komment starting with 'П' "
                                              "plan (doc_acc_zag index (ix_doc_acc_zag_up_komment))")),
                 fb::Error);
    fb::Query firstKomment(tr, QStringLiteral("select id_doc from doc_acc_zag where upper(komment) starting with 'ПЕР'"));
    firstKomment.execute();
    ASSERT_TRUE(firstKomment.next());
    EXPECT_EQ(firstKomment.toInt(0), 1);
    tr.commit();

    int steps = -1;
    TUpgradeCallbacks count;
    count.beforeExecute = [&](int n) { return steps = n, true; };
    const TUpgradeResult again = UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path(), count);
    ASSERT_TRUE(again.ok) << again.error.toStdString() << "\n" << again.failedStatement.toStdString();
    EXPECT_EQ(again.executed, 0);
    EXPECT_EQ(steps, -1);
}

// A database of the last version, before the totals of the orders' lines
// were kept: the upgrade makes them from the lines it holds, once; the
// searches by each total go through its index, and the lines' trigger keeps
// them from then on.
TEST(LastVersionSchema, UpgradeMakesTheLineTotalsOnceAndTheirSearchesUseTheIndices)
{
    TempDatabase db(TempDatabase::basaScript());
    exec(db.connection(), QStringLiteral("drop trigger doc_acc_cnt_totals"));
    exec(db.connection(), QStringLiteral("drop table doc_acc_totals"));
    exec(db.connection(), QStringLiteral("set generator gen_ver to 4000002"));
    for (int id : {1, 2, 3})
        exec(db.connection(), QStringLiteral("insert into doc_acc_zag (id_doc, docnum, docdate) values (:id, :id, '2026-03-05')"),
             {{QStringLiteral("id"), id}});
    const struct
    {
        int idDoc, idStr, kol;
        double square, perim;
    } lines[] = {{1, 1, 2, 1.5, 5}, {1, 2, 1, 0.25, 2.5}, {3, 3, 3, 0.1, 0.3}};
    for (const auto &l : lines)
        exec(db.connection(),
             QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (:d, :s, :k, :f, :p)"),
             {{QStringLiteral("d"), l.idDoc}, {QStringLiteral("s"), l.idStr}, {QStringLiteral("k"), l.kol},
              {QStringLiteral("f"), l.square}, {QStringLiteral("p"), l.perim}});

    QTemporaryDir dir;
    const TUpgradeResult first = UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path());
    ASSERT_TRUE(first.ok) << first.error.toStdString() << "\n" << first.failedStatement.toStdString();
    {
        fb::Transaction tr(db.connection());
        fb::Query totals(tr, QStringLiteral("select id_doc, kol_izd, square, perim from doc_acc_totals order by id_doc"));
        totals.execute();
        ASSERT_TRUE(totals.next());
        EXPECT_EQ(totals.toInt(0), 1);
        EXPECT_EQ(totals.value(1).toLongLong(), 3);
        EXPECT_EQ(totals.value(2).toDouble(), 3.25);
        EXPECT_EQ(totals.value(3).toDouble(), 12.5);
        ASSERT_TRUE(totals.next());
        EXPECT_EQ(totals.toInt(0), 3);
        EXPECT_EQ(totals.value(1).toLongLong(), 3);
        EXPECT_EQ(totals.value(2).toDouble(), 0.1 * 3);
        EXPECT_EQ(totals.value(3).toDouble(), 0.3 * 3);
        EXPECT_FALSE(totals.next());
        // Each search names its index in its plan: the engine refuses to
        // prepare it when the index cannot serve it.
        for (const char *total : {"KOL_IZD", "SQUARE", "PERIM"}) {
            SCOPED_TRACE(total);
            EXPECT_NO_THROW(fb::Query(tr, QStringLiteral("select id_doc from doc_acc_totals where %1 between 1 and 2 "
                                                         "plan (doc_acc_totals index (ix_doc_acc_totals_%1))")
                                              .arg(QLatin1String(total))));
        }
        tr.commit();
    }
    exec(db.connection(), QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt) values (2, 4, 5, 2)"));
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select square from doc_acc_totals where id_doc = 2")).toDouble(), 10.0);

    int steps = -1;
    TUpgradeCallbacks count;
    count.beforeExecute = [&](int n) { return steps = n, true; };
    const TUpgradeResult again = UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path(), count);
    ASSERT_TRUE(again.ok) << again.error.toStdString() << "\n" << again.failedStatement.toStdString();
    EXPECT_EQ(again.executed, 0);
    EXPECT_EQ(steps, -1);
    EXPECT_TRUE(again.kept.isEmpty()) << again.kept.join(QLatin1Char(',')).toStdString();
}

// What a kill between two commits leaves: the upgrade stops before one of
// its steps. It is stopped before each step in turn, and every next run does
// exactly the steps left, so that every row ends as an upgrade that nothing
// interrupted leaves it.
TEST_F(PreviousSchema, UpgradeStoppedBeforeEachStepIsFinishedByTheNextRun)
{
    const Uninterrupted &whole = uninterrupted();
    ASSERT_GT(whole.steps, 30);
    writeAsync(db);
    struct Stop
    {
    };
    int runs = 0;
    qsizetype left = whole.statements.size() + 1;
    for (bool finished = false; !finished && runs <= whole.steps;) {
        ++runs;
        QStringList planned;
        TUpgradeCallbacks once;
        once.acceptStatement = [&](const QString &s) { return planned << s, AcceptUpdateStatement(s); };
        // Thrown before the second step: the run ends as a kill would end it.
        once.onProgress = [](int done, int) {
            if (done == 1)
                throw Stop();
        };
        try {
            const TUpgradeResult result =
                UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path(), once);
            ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.failedStatement.toStdString();
            finished = result.executed == 0;
        } catch (const Stop &) {
        }
        SCOPED_TRACE(runs);
        ASSERT_LT(planned.size(), left) << planned.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(planned, whole.statements.mid(whole.statements.size() - planned.size()));
        left = planned.size();
    }
    EXPECT_EQ(runs, whole.steps + 1);
    EXPECT_EQ(DigestTables(db.connection()), whole.rows);
}

// An earlier build rebuilt a column in five statements committed one by one;
// a kill between them left the new column "…$NEW" beside the old one, or
// alone. The next upgrade takes such a rebuild up and keeps every value.
TEST_F(PreviousSchema, RebuildsLeftHalfDoneAreTakenUp)
{
    const QStringList earlier[] = {
        {QStringLiteral("ALTER TABLE \"DOC_ACC_CNT\" ADD \"IS_MANUAL$NEW\" CHAR(1) DEFAULT 'F' NOT NULL"),
         QStringLiteral("UPDATE \"DOC_ACC_CNT\" SET \"IS_MANUAL$NEW\" = coalesce(\"IS_MANUAL\", 'F')"),
         QStringLiteral("ALTER TABLE \"DOC_ACC_CNT\" DROP \"IS_MANUAL\"")},
        {QStringLiteral("ALTER TABLE \"SPR_EVENTS\" ADD \"BODY$NEW\" BLOB SUB_TYPE 0 SEGMENT SIZE 80"),
         QStringLiteral("UPDATE \"SPR_EVENTS\" SET \"BODY$NEW\" = cast(cast(\"BODY\" as blob sub_type text character set "
                        "utf8) as blob sub_type binary)"),
         QStringLiteral("ALTER TABLE \"SPR_EVENTS\" DROP \"BODY\"")},
    };
    const Uninterrupted &whole = uninterrupted();
    for (int done = 1; done <= 3; ++done) {
        SCOPED_TRACE(done);
        TempDatabase stopped(TempDatabase::fixturePath(QStringLiteral("basa_previous.sql")));
        seedPrevious(stopped.connection());
        writeAsync(stopped);
        for (const QStringList &rebuild : earlier) {
            for (int i = 0; i < done; ++i)
                exec(stopped.connection(), rebuild[i]);
        }
        const TUpgradeResult result = UpgradeStructure(stopped.connection(), TempDatabase::basaScript(),
                                                       dir.path());
        ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.failedStatement.toStdString();
        EXPECT_FALSE(result.kept.join(QLatin1Char(',')).contains(QLatin1String("$NEW")));
        EXPECT_EQ(DigestTables(stopped.connection()), whole.rows);
    }
}

// What a kill during the commit of a step that creates a table leaves: the
// commit's deferred work has already written the new relation's pages into
// the engine's page list, outside the transaction, and the transaction that
// took the relation's id never commits, so no relation has that id and the
// next table created takes it again. The first phase of a two-phase commit
// does that work; a rollback then ends the transaction as a kill does. The
// engine still knows the relation until the database is closed: a kill
// closes it, and so does the last detach.
void leaveCreatedPages(TempDatabase &db, const QStringList &creates)
{
    {
        fb::Transaction tr(db.connection());
        for (const QString &create : creates)
            fb::Query(tr, create).execute();
        ISC_STATUS_ARRAY status;
        ASSERT_EQ(isc_prepare_transaction(status, tr.handle()), 0);
        tr.rollback();
    }
    db.connection().detach();
    db.connection().attach(db.params());
}

// Relation ids at or above the id the next table created takes that hold
// pages, or a record format, though no relation has them: "pages" or
// "format" by each id.
QStringList leftWithoutRelation(fb::Connection &c)
{
    fb::Transaction tr(c);
    fb::Query q(tr, QStringLiteral("select l.id || ' ' || l.kind from (select distinct p.rdb$relation_id id, "
                                   "'pages' kind from rdb$pages p union select f.rdb$relation_id, 'format' from "
                                   "rdb$formats f) l, rdb$database d where l.id >= d.rdb$relation_id and not exists "
                                   "(select 1 from rdb$relations r where r.rdb$relation_id = l.id) order by 1"));
    q.execute();
    QStringList left;
    while (q.next())
        left << q.value(0).toString();
    return left;
}

// The pages and the record format a killed commit left under the id of the
// table it created: the table's primary key cannot be made on them ("cannot
// create index"), and every later upgrade stopped there. The upgrade clears
// them first and ends with the rows of an upgrade that nothing interrupted.
TEST_F(PreviousSchema, PagesLeftByAKillDuringATablesCreationAreCleared)
{
    const Uninterrupted &whole = uninterrupted();
    QString createTotals;
    for (const QString &s : whole.statements) {
        if (s.startsWith(QLatin1String("CREATE TABLE \"DOC_ACC_TOTALS\"")))
            createTotals = s;
    }
    ASSERT_FALSE(createTotals.isEmpty());
    const QString other = QStringLiteral("CREATE TABLE \"KILLED_TOO\" (\"ID\" INTEGER NOT NULL PRIMARY KEY)");
    const struct
    {
        const char *left;
        std::function<void(TempDatabase &)> make;
        int ids;
    } cases[] = {
        {"by a kill", [&](TempDatabase &db) { leaveCreatedPages(db, {createTotals}); }, 1},
        {"by a kill and a rerun that failed on them",
         [&](TempDatabase &db) {
             leaveCreatedPages(db, {createTotals});
             // Its commit leaves pages under the same id once more.
             EXPECT_THROW(exec(db.connection(), createTotals), fb::Error);
             db.connection().detach();
             db.connection().attach(db.params());
         },
         1},
        {"for two tables of one commit", [&](TempDatabase &db) { leaveCreatedPages(db, {other, createTotals}); }, 2},
        {"by a kill between the commits that clear them",
         [&](TempDatabase &db) {
             leaveCreatedPages(db, {createTotals});
             exec(db.connection(), QStringLiteral("CREATE TABLE \"UPD$SPARE\" (\"X\" INTEGER)"));
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.left);
        TempDatabase killed(TempDatabase::fixturePath(QStringLiteral("basa_previous.sql")));
        seedPrevious(killed.connection());
        writeAsync(killed);
        c.make(killed);
        ASSERT_EQ(leftWithoutRelation(killed.connection()).size(), 2 * c.ids)
            << leftWithoutRelation(killed.connection()).join(QLatin1Char(',')).toStdString();

        const TUpgradeResult result = UpgradeStructure(killed.connection(), TempDatabase::basaScript(), dir.path());
        ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.failedStatement.toStdString();
        EXPECT_EQ(result.executed, whole.steps);
        EXPECT_EQ(DigestTables(killed.connection()), whole.rows);
        EXPECT_TRUE(leftWithoutRelation(killed.connection()).isEmpty())
            << leftWithoutRelation(killed.connection()).join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(result.kept.join(QLatin1Char(',')).contains(QLatin1String("UPD$")))
            << result.kept.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(scalar(killed.connection(),
                         QStringLiteral("select count(*) from rdb$relations where rdb$relation_name starting 'UPD$'"))
                      .toInt(),
                  0);
        // The engine's own check finds nothing wrong: at most the pages
        // left, which no relation owns any more, as orphans it frees.
        killed.connection().detach();
        QProcess check;
        check.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), killed.path(),
                                             QStringLiteral("-user"), killed.params().user});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0);
        const QString report = QString::fromLocal8Bit(check.readAll());
        const QRegularExpression counts(QStringLiteral("Number of (.*[^\\s])\\s*:"));
        for (auto it = counts.globalMatch(report); it.hasNext();)
            EXPECT_EQ(it.next().captured(1), QStringLiteral("database page warnings")) << report.toStdString();
    }
}

// A table without a primary key is made on such pages without a word, and
// then cannot be used: no index can be made on it, and the engine gives it
// no record format ("Column unknown"). So the pages are cleared before any
// table is made, not once a creation fails.
TEST_F(PreviousSchema, TableWithoutAPrimaryKeyIsNotMadeOnLeftPages)
{
    const QString master = dir.filePath(QStringLiteral("master.sql"));
    QFile file(master);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString withoutKey =
        readFile(TempDatabase::basaScript())
            .remove(QRegularExpression(QStringLiteral(",\\s*CONSTRAINT \"PK_DOC_ACC_TOTALS\" PRIMARY KEY \\(\"ID_DOC\"\\)")));
    ASSERT_FALSE(withoutKey.contains(QLatin1String("PK_DOC_ACC_TOTALS")));
    file.write(withoutKey.toUtf8());
    file.close();
    writeAsync(db);
    leaveCreatedPages(db, {QStringLiteral("CREATE TABLE \"DOC_ACC_TOTALS\" (\"ID_DOC\" INTEGER NOT NULL)")});

    const TUpgradeResult result = UpgradeStructure(db.connection(), master, dir.path());
    ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.failedStatement.toStdString();
    EXPECT_TRUE(leftWithoutRelation(db.connection()).isEmpty());
    // The totals of the one order with lines.
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select count(*) from doc_acc_totals")).toInt(), 1);
    const QString kolIzd = QStringLiteral("select kol_izd from doc_acc_totals where id_doc = 1");
    const int before = scalar(db.connection(), kolIzd).toInt();
    exec(db.connection(), QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol) values (1, 3, 4)"));
    EXPECT_EQ(scalar(db.connection(), kolIzd).toInt(), before + 4);
}

TEST_F(PreviousSchema, FailingStatementStopsTheUpgradeThere)
{
    // A master whose one new index cannot be built on these rows.
    const QString master = dir.filePath(QStringLiteral("master.sql"));
    QFile file(master);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(readFile(TempDatabase::basaScript())
                   .replace(QStringLiteral("CREATE INDEX \"IX_DOC_ACC_ZAG_PRED\""),
                            QStringLiteral("CREATE UNIQUE INDEX \"IX_DOC_ACC_ZAG_PRED\""))
                   .toUtf8());
    file.close();
    exec(db.connection(), QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (2, 11)"));
    exec(db.connection(), QStringLiteral("update doc_acc_zag set id_pred = 5"));
    int runs = 0;
    TUpgradeCallbacks callbacks;
    callbacks.beforeExecute = [&](int) { return ++runs, true; };
    const TUpgradeResult result =
        UpgradeStructure(db.connection(), master, dir.path(), callbacks);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(result.failedStatement.contains(QStringLiteral("IX_DOC_ACC_ZAG_PRED")));
    EXPECT_FALSE(result.error.isEmpty());
    // Nothing after it ran: the foreign keys come later and the triggers too.
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("select count(*) from rdb$triggers where rdb$trigger_name = 'SPR_PR_SYS_BI'"))
                  .toInt(),
              0);
}

// Two programs upgrading one database at once: the second compared the
// structure before the first changed it, or runs a statement that the first
// runs at the same moment and has not committed yet. Its statement then
// fails, and it says why in words; nothing of the second upgrade stays.
TEST_F(PreviousSchema, SecondUpgradeAtTheSameTimeSaysSo)
{
    fb::Connection other(db.params());
    const auto failure = [](const TUpgradeResult &result) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.executed, 0);
        if (!result.failure)
            return QStringLiteral("no failure");
        try {
            std::rethrow_exception(result.failure);
        } catch (const std::exception &e) {
            return ErrorTextForUser(e);
        }
        return QString();
    };

    // The first runs its statement meanwhile and holds it uncommitted.
    {
        fb::Connection first(db.params());
        fb::Transaction running(first);
        QStringList planned;
        TUpgradeCallbacks meanwhile;
        meanwhile.acceptStatement = [&](const QString &s) { return planned << s, AcceptUpdateStatement(s); };
        meanwhile.beforeExecute = [&](int) {
            fb::Query(running, planned.constFirst()).execute();
            return true;
        };
        EXPECT_EQ(failure(UpgradeStructure(other, TempDatabase::basaScript(), dir.path(), meanwhile)),
                  msg(MsgId::UpgradeConcurrent));
        running.rollback();
    }

    // The first upgrades the whole database in between.
    TUpgradeResult first;
    TUpgradeCallbacks meanwhile;
    meanwhile.beforeExecute = [&](int) {
        first = UpgradeStructure(db.connection(), TempDatabase::basaScript(), dir.path());
        return true;
    };
    EXPECT_EQ(failure(UpgradeStructure(other, TempDatabase::basaScript(), dir.path(), meanwhile)),
              msg(MsgId::UpgradeConcurrent));
    EXPECT_TRUE(first.ok) << first.error.toStdString();
}

// The master script that cannot be read and a folder the schema cannot be
// written to stop the upgrade before anything changes, in words.
TEST_F(PreviousSchema, ScriptsThatCannotBeReadOrWrittenAreSaidInWords)
{
    const QString missing = dir.filePath(QStringLiteral("basa.sql"));
    TUpgradeResult result = UpgradeStructure(db.connection(), missing, dir.path());
    EXPECT_FALSE(result.ok);
    ASSERT_TRUE(result.failure);
    try {
        std::rethrow_exception(result.failure);
    } catch (const std::exception &e) {
        EXPECT_EQ(ErrorTextForUser(e), msgFormat(MsgId::UpgradeCannotReadScript, missing));
    }
    const QString noFolder = dir.filePath(QStringLiteral("none"));
    result = UpgradeStructure(db.connection(), TempDatabase::basaScript(), noFolder);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.executed, 0);
    ASSERT_TRUE(result.failure);
    try {
        std::rethrow_exception(result.failure);
    } catch (const std::exception &e) {
        // A folder that cannot be written to is no matter of disk space.
        EXPECT_EQ(ErrorTextForUser(e), msgFormat(MsgId::UpgradeCannotWriteScript, noFolder));
        EXPECT_TRUE(ErrorTextForUser(e).endsWith(QStringLiteral("Проверьте права на запись в нее.")));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

} // namespace
