/*
 * Runs the basa.sql script once into a temporary Firebird database and checks, through real SQL,
 * both the objects it creates and how its triggers, computed columns, cascades and procedures
 * behave. Every test shares that one database through the fixture's static pointer and works in a
 * transaction of its own. Tests that never commit rely on their rows disappearing with the
 * transaction object, so they can reuse the same small ids. The lock and event tests must commit
 * to be seen by another session, and therefore delete their rows at the end. Small helpers above
 * the fixture bind named parameters and turn results into Qt values for comparison.
 */
#include "core/Version.h"
#include "platform/fb/Error.h"
#include "platform/fb/EventListener.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace {

// What the program and its exchange partners name; the database must hold
// exactly these.
const QStringList kTables = {
    "AKS_NABOR_CNT", "AKS_NABOR_GROUP", "AKS_NABOR_ZAG", "DOCNUM_LOCK", "DOC_ACC_CNT", "DOC_ACC_CNT_AKS",
    "DOC_ACC_CNT_CONS", "DOC_ACC_CNT_DETALS", "DOC_ACC_CNT_ELEM", "DOC_ACC_FILES", "DOC_ACC_JOB", "DOC_ACC_MEASURES", "DOC_ACC_PLAT",
    "DOC_ACC_TOTALS", "DOC_ACC_ZAG", "DOC_MOVES_BRIG", "DOC_PACK_CNT", "DOC_PACK_ZAG", "LOCK_RECORDS", "MAIL_INBOX",
    "NET_TIP_BAUART", "PROCESS_ITEMS", "RSH_PARAM_NAME", "RSH_PARAM_VALUE", "RSH_SPR_TIP_FURN",
    "RSH_SPR_TIP_FURN_ELEM", "RSH_SPR_TIP_FURN_VAR", "RSH_STR_FURNS", "RSH_STR_FURNS_ELEMS", "RSH_STR_FURNS_KOMPL",
    "RSH_STR_FURNS_PARAMS", "RSH_STR_FURNS_PRIM", "RSH_SYS_SPEC_PRIM", "SPR_BLANK", "SPR_BRIG", "SPR_BRIG_MOVES",
    "SPR_COLOR", "SPR_COLOR_GROUP1", "SPR_COLOR_GROUP2", "SPR_COLOR_GROUP3", "SPR_CONST", "SPR_DEPS", "SPR_DIFF",
    "SPR_EVENTS", "SPR_JAL_CNT", "SPR_JAL_CNT_PRIM", "SPR_JAL_RSH", "SPR_JAL_ZAG", "SPR_MAT", "SPR_MAT_GROUP",
    "SPR_MAT_TIP", "SPR_MAT_ZENA", "SPR_MOSK_CNT", "SPR_MOSK_ZAG", "SPR_PLUGINS", "SPR_PRED", "SPR_PRED_GROUP",
    "SPR_PRED_LOCKS", "SPR_PRED_REKV_NAME", "SPR_PRED_REKV_VALUE", "SPR_PR_SYS", "SPR_PR_SYS_GROUP", "SPR_PR_SYS_PARAMS",
    "SPR_PR_SYS_PROFILS", "SPR_PR_SYS_VST_PARAMS", "SPR_PR_SYS_VST_SPEC", "SPR_PR_SYS_VST_ZAG", "SPR_REP_FORMS",
    "SPR_REP_FORMS_VAL", "SPR_RSH_KOMPL_CNT", "SPR_RSH_KOMPL_CNT_PARAMS", "SPR_RSH_KOMPL_ZAG", "SPR_RSH_PARAM_PRIM",
    "SPR_RSH_PRIL_CNT", "SPR_RSH_PRIL_MAT", "SPR_RSH_PRIL_ZAG", "SPR_RSH_SOED_CNT", "SPR_RSH_SOED_SPEC",
    "SPR_RSH_SOED_ZAG", "SPR_RSH_SYS_MONT", "SPR_RSH_SYS_MONT_SPEC", "SPR_RSH_ZAPOLN_ELEM", "SPR_RSH_ZAPOLN_SPEC",
    "SPR_RSH_ZAPOLN_ZAG", "SPR_RSKL_CNT", "SPR_RSKL_ZAG", "SPR_RSKL_ZAPOLN", "SPR_SOTR", "SPR_STATUS",
    "SPR_SYSPROFILS_SPEC", "SPR_SYS_FURNS", "SPR_TIP_BAUART", "SPR_TIP_DOMS", "SPR_TIP_GROUP_MAT", "SPR_TIP_PLAT",
    "SPR_VAL", "SPR_VAL_KURS", "SPR_VERSIONS", "SPR_ZAPOLN_CNT", "SPR_ZAPOLN_ELEM", "SPR_ZAPOLN_ELEM_SPEC",
    "SPR_ZAPOLN_ZAG",
};
const QStringList kViews = {"VIEW_COLORS_RSH"};
const QStringList kProcedures = {
    "GET_KOL_ART",        "GET_RSH_COLOR_MAT",  "RSH_GET_SP_PARAM_NAME", "SP_CONST_GET",
    "SP_CONST_SET",       "SP_DOC_ACC_CNT_PROP", "SP_DOC_ACC_ZAG",       "SP_DOC_ACC_ZAG_ONE",
    "SP_DOC_PACK_ZAG",    "SP_LOCK_SET",        "SP_LOCK_UNSET",         "SP_SPR_PRED",
};
const QStringList kGenerators = {"GEN_ID_COLOR", "GEN_ID_DOC",     "GEN_ID_MAT", "GEN_ID_MONT", "GEN_ID_MOSK", "GEN_ID_NABOR", "GEN_ID_TIP_FURN", "GEN_ID_PLAT",
                                 "GEN_ID_STR",   "GEN_ID_SYS",     "GEN_ID_SYS_STR", "GEN_ID_VST", "GEN_ID_ZAPOLN", "GEN_VER"};
// Names of triggers that must exist and be active. The check filters on system flag 0, so triggers
// that Firebird generates itself for constraints do not belong here.
const QStringList kTriggers = {"AKS_NABOR_ZAG_AD", "DOC_ACC_CNT_BI",  "DOC_ACC_CNT_TOTALS", "DOC_ACC_PLAT_BI",  "DOC_ACC_ZAG_BI",   "DOC_ACC_ZAG_BU",
                               "DOC_PACK_CNT_AD", "DOC_PACK_CNT_AI",  "DOC_PACK_CNT_AU",  "PROCESS_ITEMS_AI", "RSH_SPR_TIP_FURN_AD",
                               "SPR_COLOR_AD", "SPR_MAT_AD", "SPR_MOSK_ZAG_AD", "SPR_PR_SYS_BI", "SPR_ZAPOLN_ZAG_AD"};

using Params = QVariantMap;

// Keys are parameter names without the colon. Only the parameters in the map are set, so a caller
// that reuses a prepared query passes the full set each time.
void bind(fb::Query &q, const Params &params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
}

// Runs one statement in the caller's transaction and drops the result. It does not commit, so the
// caller decides whether the change outlives the transaction. A failing statement comes out as an
// fb::Error exception, which some tests expect.
void exec(fb::Transaction &tr, const QString &sql, const Params &params = {})
{
    fb::Query q(tr, sql);
    bind(q, params);
    q.execute();
}

// The first row of a SELECT or the row of an EXECUTE PROCEDURE, by column
// name; empty when there is none.
QVariantMap firstRow(fb::Transaction &tr, const QString &sql, const Params &params = {})
{
    fb::Query q(tr, sql);
    bind(q, params);
    q.execute();
    // Only a SELECT has a cursor to step. EXECUTE PROCEDURE hands over its single row with
    // execute(), so calling next() for it is skipped by the short circuit.
    if (q.isSelect() && !q.next())
        return {};
    // The map is ordered by column name and holds one value per name. Two result columns with the
    // same name would collapse into one, so such queries need aliases.
    QVariantMap row;
    for (int i = 0; i < q.fieldCount(); ++i)
        row.insert(q.fieldName(i), q.value(i));
    return row;
}

// Meant for queries with one column: first() takes the value whose name sorts first, not the
// leftmost column. No row gives an invalid QVariant, which reads as 0 through toInt() and as null
// through isNull(), just as a NULL value does. A test that must tell the two apart has to look at
// firstRow instead.
QVariant scalar(fb::Transaction &tr, const QString &sql, const Params &params = {})
{
    const QVariantMap row = firstRow(tr, sql, params);
    return row.isEmpty() ? QVariant() : row.first();
}

// Collects the leftmost column of each row, by position, in the order the server returns them.
// Queries whose result is compared with a list need an ORDER BY unless the order itself comes from
// the procedure under test.
QVariantList column(fb::Transaction &tr, const QString &sql, const Params &params = {})
{
    fb::Query q(tr, sql);
    bind(q, params);
    q.execute();
    QVariantList values;
    while (q.next())
        values << q.value(0);
    return values;
}

QStringList sortedNames(fb::Transaction &tr, const QString &sql)
{
    QStringList names;
    // System tables keep object names in blank-padded columns, so without trimming no name would
    // equal its entry in the lists.
    for (const QVariant &v : column(tr, sql))
        names << v.toString().trimmed();
    // Sorting here, and not in SQL, gives both sides of the comparison the same QString order
    // whatever collation the server uses.
    names.sort();
    return names;
}

// Takes a copy, so the constant lists keep the order in which they are written.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// An order header, one line with its contour, element and specification row.
void insertOrder(fb::Transaction &tr, int idDoc, int idStr)
{
    exec(tr, "insert into doc_acc_zag (id_doc, depno, docnum, docdate) values (:d, 0, :d, '2024-03-05')",
         {{"d", idDoc}});
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str, ordno, kol) values (:d, :s, 1, 1)", {{"d", idDoc}, {"s", idStr}});
    exec(tr, "insert into doc_acc_cnt_cons (id_doc, id_str, id_cons) values (:d, :s, 1)", {{"d", idDoc}, {"s", idStr}});
    exec(tr, "insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid) values (:d, :s, 1, 1)",
         {{"d", idDoc}, {"s", idStr}});
    exec(tr,
         "insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal) values (:d, :s, 1, 1, 1, 1)",
         {{"d", idDoc}, {"s", idStr}});
}

// Fixture holding the shared database. Building it means running the whole script, so it is done
// once for the suite and not once per test. The price is that anything committed, and any
// generator step, is visible to the tests that run later.
class BasaTest : public ::testing::Test
{
protected:
    // Only database errors are caught. The message is kept so that SetUp can report it, since the
    // reason would otherwise be lost by the time a test runs.
    static void SetUpTestSuite()
    {
        try {
            db = std::make_unique<TempDatabase>(TempDatabase::basaScript());
        } catch (const fb::Error &error) {
            setupError = error.message();
        }
    }
    // Releases the database when the suite ends instead of leaving it to the destruction of static
    // objects at program exit.
    static void TearDownTestSuite() { db.reset(); }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
    // dereference an empty db.
    void SetUp() override { ASSERT_TRUE(db) << "basa.sql failed: " << setupError.toStdString(); }

    static inline std::unique_ptr<TempDatabase> db;
    static inline QString setupError;
};

// The comparison works in both directions: an object missing from the script and an extra one not
// named in the lists both fail. Adding a table, view, procedure, generator or trigger to the
// script therefore means adding it to its list as well. Views live in rdb$relations next to tables
// and are told apart by rdb$view_blr, and coalesce counts a NULL system flag as a user object.
TEST_F(BasaTest, HoldsExactlyTheNamedObjects)
{
    const struct
    {
        const char *kind;
        const char *sql;
        const QStringList &expected;
    } kinds[] = {
        {"tables",
         "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null",
         kTables},
        {"views",
         "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null",
         kViews},
        {"procedures", "select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0",
         kProcedures},
        {"generators", "select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0",
         kGenerators},
        {"active triggers",
         "select rdb$trigger_name from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 and rdb$trigger_inactive = 0",
         kTriggers},
    };
    fb::Transaction tr(db->connection());
    for (const auto &k : kinds) {
        // Names the kind of object in the failure message, as all five checks share one assertion.
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(sortedNames(tr, QString::fromLatin1(k.sql)), sorted(k.expected));
    }
}

// Also guards the other tests: a row that one of them committed and left behind shows up here if
// this test runs later, whatever the execution order.
TEST_F(BasaTest, NewDatabaseHoldsNoRows)
{
    fb::Transaction tr(db->connection());
    // Names are gathered first and compared once, so a failure lists every filled table and not
    // just the first.
    QStringList filled;
    for (const QString &table : kTables) {
        if (scalar(tr, "select count(*) from " + table).toLongLong() != 0)
            filled << table;
    }
    EXPECT_EQ(filled, QStringList());
    // A step of 0 reads a generator without moving it. Generators are not rolled back with a
    // transaction, so a test that advanced one of these three before this one would make it fail
    // even without a commit.
    for (const char *generator : {"GEN_ID_DOC", "GEN_ID_STR", "GEN_ID_PLAT"})
        EXPECT_EQ(scalar(tr, QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator)).toLongLong(), 0)
            << generator;
}

// Ties the script to the program: the number stored in GEN_VER and zb::kProgramVersionNumber have
// to be changed together.
TEST_F(BasaTest, VersionGeneratorHoldsTheProgramVersion)
{
    fb::Transaction tr(db->connection());
    EXPECT_EQ(scalar(tr, "select gen_id(gen_ver, 0) x_ver from rdb$database").toLongLong(), zb::kProgramVersionNumber);
}

TEST_F(BasaTest, ConstantsAreReadAndWrittenThroughTheProcedures)
{
    fb::Transaction tr(db->connection());
    const QString get = "execute procedure sp_const_get(:name)";
    const QString set = "execute procedure sp_const_set(:name, :vid, :s, :i, :f, :d)";

    // A missing constant reads as 0, empty text and no date, in both call forms.
    const QVariantMap missing = firstRow(tr, get, {{"name", "RAZMER_WMF"}});
    EXPECT_EQ(missing.value("S_VALUE").toString(), "");
    EXPECT_EQ(missing.value("I_VALUE").toInt(), 0);
    EXPECT_EQ(missing.value("F_VALUE").toDouble(), 0.0);
    EXPECT_TRUE(missing.value("D_VALUE").isNull());
    // Compares whole maps, so the two call forms must agree on the column names as well as on the
    // values.
    EXPECT_EQ(firstRow(tr, "select * from sp_const_get(:name)", {{"name", "RAZMER_WMF"}}), missing);

    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    // Written under a lower-case name and read under the upper-case one; the second write and read
    // below swap the cases. Together they show that both procedures ignore the case of the name.
    // The value 0.5 is exact in binary, so it can be compared with plain equality.
    exec(tr, set, {{"name", "razmer_wmf"}, {"vid", "F"}, {"s", "T"}, {"i", 7}, {"f", 0.5}, {"d", when}});
    QVariantMap stored = firstRow(tr, get, {{"name", "RAZMER_WMF"}});
    EXPECT_EQ(stored.value("S_VALUE").toString(), "T");
    EXPECT_EQ(stored.value("I_VALUE").toInt(), 7);
    EXPECT_EQ(stored.value("F_VALUE").toDouble(), 0.5);
    EXPECT_EQ(stored.value("D_VALUE").toDateTime(), when);

    // Writing again updates the one row, stored under the upper-case name.
    exec(tr, set, {{"name", "RAZMER_WMF"}, {"vid", "F"}, {"s", QVariant()}, {"i", 9}, {"f", 0}, {"d", QVariant()}});
    stored = firstRow(tr, get, {{"name", "razmer_wmf"}});
    EXPECT_EQ(stored.value("I_VALUE").toInt(), 9);
    EXPECT_EQ(stored.value("S_VALUE").toString(), "");
    EXPECT_TRUE(stored.value("D_VALUE").isNull());
    EXPECT_EQ(column(tr, "select name from spr_const"), QVariantList{"RAZMER_WMF"});
}

// Locks belong to sessions (attachments), not to user names: two sessions
// of one user exclude each other, only the holder releases its lock, and a
// lock whose session is gone is free.
TEST_F(BasaTest, RecordLockBelongsToItsSessionUntilUnlockedOrGone)
{
    // A second attachment opened with the same parameters, hence the same database user. Only the
    // attachment differs, and that is the property the lock has to go by.
    fb::Connection other(db->params());
    // Each call is committed at once, as the program does.
    auto lock = [](fb::Connection &c, int id, const QString &user, const QString &time) {
        fb::Transaction tr(c);
        const QVariantMap row = firstRow(tr, "execute procedure sp_lock_set(1, :id, :user_name, :time_lock)",
                                         {{"id", id}, {"user_name", user}, {"time_lock", time}});
        tr.commit();
        return row;
    };
    // Reports nothing back. Whether the lock was really released is seen only by trying to take it
    // again.
    auto unlock = [](fb::Connection &c, int id) {
        fb::Transaction tr(c);
        exec(tr, "execute procedure sp_lock_unset(1, :id)", {{"id", id}});
        tr.commit();
    };

    EXPECT_NE(lock(db->connection(), 1, "", "10:00:00").value("ID_STATUS").toInt(), -1);

    // The same (empty) user name in another session is refused, and shown
    // who holds the lock since when.
    const QVariantMap refused = lock(other, 1, "", "10:05:00");
    EXPECT_EQ(refused.value("ID_STATUS").toInt(), -1);
    EXPECT_EQ(refused.value("USER_NAME_").toString(), "");
    EXPECT_EQ(refused.value("TIME_LOCK_").toString(), "10:00:00");
    // A different user name does not help either: the session decides, and the first one still
    // holds record 1.
    EXPECT_EQ(lock(other, 1, "Иванов", "10:05:00").value("ID_STATUS").toInt(), -1);

    // Another record is free; the holder may lock again.
    EXPECT_NE(lock(other, 2, "", "10:06:00").value("ID_STATUS").toInt(), -1);
    EXPECT_NE(lock(db->connection(), 1, "", "10:07:00").value("ID_STATUS").toInt(), -1);

    // Unlocking another session's lock leaves it held.
    unlock(other, 1);
    EXPECT_EQ(lock(other, 1, "", "10:08:00").value("ID_STATUS").toInt(), -1);
    unlock(db->connection(), 1);
    // Once the holder itself has unlocked, the other session gets record 1. The next line turns
    // the roles round: the first session is now refused and must be shown the new holder's name.
    EXPECT_NE(lock(other, 1, "Петров", "10:08:00").value("ID_STATUS").toInt(), -1);
    EXPECT_EQ(lock(db->connection(), 1, "Иванов", "10:09:00").value("USER_NAME_").toString(), "Петров");

    // A lock being taken by another attachment, not yet committed, is refused
    // rather than failing.
    {
        // The row written here is invisible to the other attachment until it is committed, so the
        // procedure has to detect the conflict without seeing it. Leaving the block without a
        // commit discards lock 3, which is why it needs no unlock at the end.
        fb::Transaction pending(db->connection());
        exec(pending, "execute procedure sp_lock_set(1, 3, 'Иванов', '11:00:00')");
        EXPECT_EQ(lock(other, 3, "Петров", "11:00:01").value("ID_STATUS").toInt(), -1);
    }

    // The lock of a session that is gone is free.
    {
        // The lock on record 4 is committed, so its row outlives the connection. While the
        // connection is open the lock must hold against the other session; after the block closes
        // it, the row alone must no longer block anyone.
        fb::Connection gone(db->params());
        EXPECT_NE(lock(gone, 4, "Сидоров", "12:00:00").value("ID_STATUS").toInt(), -1);
        EXPECT_EQ(lock(other, 4, "Петров", "12:00:01").value("ID_STATUS").toInt(), -1);
    }
    EXPECT_NE(lock(other, 4, "Петров", "12:00:02").value("ID_STATUS").toInt(), -1);

    // These locks were committed to the shared database and have to be removed by the session that
    // holds them. At this point the other session holds records 1, 2 and 4.
    unlock(other, 1);
    unlock(other, 2);
    unlock(other, 4);
    unlock(db->connection(), 1); // harmless when there is none
    fb::Transaction tr(db->connection());
    EXPECT_EQ(scalar(tr, "select count(*) from lock_records").toInt(), 0);
}

TEST_F(BasaTest, OrderRowCarriesItsTotals)
{
    fb::Transaction tr(db->connection());
    // The package's send date, which must come back as DATE_EXP of the order packed in it.
    const QDateTime sent(QDate(2024, 3, 10), QTime(12, 0));
    exec(tr, "insert into doc_acc_zag (id_doc, depno, docnum, docdate, syma, date_full_plat) "
             "values (1, 2, 57, '2024-03-05', 1234.5, '2024-03-09')");
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (1, 10, 2, 1.5, 5)");
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (1, 11, 1, 0.5, 3)");
    exec(tr, "insert into doc_pack_zag (id_doc, docdate, date_send) values (7, '2024-03-06', :sent)", {{"sent", sent}});
    exec(tr, "insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (7, 1, 1)");
    exec(tr, "insert into doc_acc_zag (id_doc, depno, docnum, docdate) values (2, 2, 58, '2024-03-06')");

    // Order 1 has lines of 2 and 1 pieces: 2 + 1 = 3 products, area 2 * 1.5 + 1 * 0.5 = 3.5 and
    // perimeter 2 * 5 + 1 * 3 = 13. It lies in package 7 and has a full-payment date, so IS_PLAT
    // is 1. Order 2 has no lines, package or payment and must still return a row, with zeros for
    // the sums and NULL for the package and date.
    const struct
    {
        int idDoc;
        int kolIzd;
        double square;
        double perim;
        QVariant idPack;
        int isPlat;
        QVariant dateExp;
    } cases[] = {
        {1, 3, 3.5, 13.0, 7, 1, sent},
        {2, 0, 0.0, 0.0, QVariant(), 0, QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.idDoc);
        const QVariantMap row = firstRow(tr, "select * from sp_doc_acc_zag_one(:id_doc)", {{"id_doc", c.idDoc}});
        // Reading from an empty map yields zeros, which would match most of what is expected for
        // order 2, so a missing row has to stop the test here.
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row.value("ID_DOC").toInt(), c.idDoc);
        EXPECT_EQ(row.value("KOL_IZD").toInt(), c.kolIzd);
        EXPECT_DOUBLE_EQ(row.value("SQUARE").toDouble(), c.square);
        EXPECT_DOUBLE_EQ(row.value("PERIM").toDouble(), c.perim);
        EXPECT_EQ(row.value("IDPACK"), c.idPack);
        EXPECT_EQ(row.value("IS_PLAT").toInt(), c.isPlat);
        EXPECT_EQ(row.value("DATE_EXP").toDateTime(), c.dateExp.toDateTime());
    }
    const QVariantMap header = firstRow(tr, "select * from sp_doc_acc_zag_one(1)");
    EXPECT_EQ(header.value("DOCNUM").toInt(), 57);
    EXPECT_EQ(header.value("SYMA").toDouble(), 1234.5);
    EXPECT_EQ(header.value("IS_PACK").toInt(), 1);
    // An unknown order gives no row at all, as opposed to the row of zeros an order without lines
    // gets.
    EXPECT_TRUE(firstRow(tr, "select * from sp_doc_acc_zag_one(99)").isEmpty());
}

TEST_F(BasaTest, JournalListsTheOrdersOfThePeriod)
{
    fb::Transaction tr(db->connection());
    // The dates sit on each side of both ends of March: 29 February and 1 April must fall outside,
    // 1 and 31 March inside. The period therefore includes its first and its last day.
    const struct
    {
        int id;
        const char *date;
    } orders[] = {{1, "2024-02-29"}, {2, "2024-03-01"}, {3, "2024-03-31"}, {4, "2024-04-01"}};
    for (const auto &o : orders)
        exec(tr, "insert into doc_acc_zag (id_doc, docdate) values (:id, :d)", {{"id", o.id}, {"d", o.date}});
    QVariantList ids = column(tr, "select id_doc from sp_doc_acc_zag(:b, :e) order by id_doc",
                              {{"b", QDate(2024, 3, 1)}, {"e", QDate(2024, 3, 31)}});
    EXPECT_EQ(ids, (QVariantList{2, 3}));
}

TEST_F(BasaTest, DocYearFollowsTheOrderDate)
{
    fb::Transaction tr(db->connection());
    // The 1999 passed by the writer must be overridden by the year of the date. The dates are the
    // last day of one year and the first of the next, so the update moves the year by a single
    // day, and clearing the date clears the year.
    exec(tr, "insert into doc_acc_zag (id_doc, docdate, docyear) values (1, '2023-12-31', 1999)");
    EXPECT_EQ(scalar(tr, "select docyear from doc_acc_zag where id_doc = 1").toInt(), 2023);
    exec(tr, "update doc_acc_zag set docdate = '2024-01-01' where id_doc = 1");
    EXPECT_EQ(scalar(tr, "select docyear from doc_acc_zag where id_doc = 1").toInt(), 2024);
    exec(tr, "update doc_acc_zag set docdate = null where id_doc = 1");
    EXPECT_TRUE(scalar(tr, "select docyear from doc_acc_zag where id_doc = 1").isNull());
}

TEST_F(BasaTest, IsPackHoldsWhileTheOrderIsInAPackage)
{
    fb::Transaction tr(db->connection());
    // Reads the flag of order 1 afresh on each call, in the same transaction, so it sees the
    // effect of the step just executed.
    auto isPack = [&] { return scalar(tr, "select is_pack from doc_acc_zag where id_doc = 1").toInt(); };
    // The steps build on each other and cannot be reordered. The flag follows the package rows,
    // not what a writer puts in it: the 1 given at insert reads 0, and a later update to 0 reads 1
    // while the order is packed. An order in packages 7 and 8 keeps its flag when it leaves the
    // first and loses it with the second. Deleting a package header counts as leaving it.
    const struct
    {
        const char *step;
        int expected;
    } steps[] = {
        {"insert into doc_acc_zag (id_doc, docdate, is_pack) values (1, '2024-03-05', 1)", 0},
        {"insert into doc_pack_zag (id_doc) values (7)", 0},
        {"insert into doc_pack_zag (id_doc) values (8)", 0},
        {"insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (7, 1, 1)", 1},
        {"update doc_acc_zag set is_pack = 0, komment = 'stale journal row' where id_doc = 1", 1},
        {"insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (8, 1, 1)", 1},
        {"delete from doc_pack_cnt where id_doc = 7", 1},
        {"delete from doc_pack_cnt where id_doc = 8", 0},
        {"insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (8, 1, 1)", 1},
        {"delete from doc_pack_zag where id_doc = 8", 0},
        {"insert into doc_acc_zag (id_doc) values (2)", 0},
        {"insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (7, 1, 2)", 0},
        {"update doc_pack_cnt set id_doc_acc = 1 where id_doc = 7", 1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        exec(tr, QString::fromUtf8(s.step));
        EXPECT_EQ(isPack(), s.expected);
    }
    // The last step pointed the row of package 7 from order 2 to order 1, so the order it left
    // must be cleared as well as the new one set.
    EXPECT_EQ(scalar(tr, "select is_pack from doc_acc_zag where id_doc = 2").toInt(), 0);
}

// The totals kept for each order are those its lines give, after every
// kind of change of a line; an order without lines has none.
TEST_F(BasaTest, LineTotalsFollowTheLines)
{
    fb::Transaction tr(db->connection());
    exec(tr, "insert into doc_acc_zag (id_doc, docdate) values (1, '2024-03-05')");
    exec(tr, "insert into doc_acc_zag (id_doc, docdate) values (2, '2024-03-05')");
    struct Totals
    {
        qint64 kolIzd;
        double square, perim;
        // Exact comparison works because the areas and perimeters in the steps are multiples of a
        // quarter, which a double holds without rounding. New steps should keep to such values.
        bool operator==(const Totals &) const = default;
    };
    using Kept = std::optional<Totals>;
    // Distinguishes an order with no totals row (nullopt) from one whose totals are all zero. The
    // second case arises when the only remaining line has no count.
    const auto kept = [&](int idDoc) -> Kept {
        const QVariantMap row =
            firstRow(tr, "select kol_izd, square, perim from doc_acc_totals where id_doc = :d", {{"d", idDoc}});
        if (row.isEmpty())
            return std::nullopt;
        return Totals{row.value("KOL_IZD").toLongLong(), row.value("SQUARE").toDouble(), row.value("PERIM").toDouble()};
    };
    const struct
    {
        const char *step;
        // Expected totals of order 1 and order 2 after the step. Both are checked each time, so a
        // change to one order that disturbs the other is noticed.
        Kept first, second;
    } steps[] = {
        {"insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (1, 10, 2, 1.5, 5)",
         Totals{2, 3.0, 10.0}, std::nullopt},
        {"insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) values (1, 11, 1, 0.25, 2.5)",
         Totals{3, 3.25, 12.5}, std::nullopt},
        // A line without its sizes counts as a product with none.
        {"insert into doc_acc_cnt (id_doc, id_str, kol) values (1, 12, 4)", Totals{7, 3.25, 12.5}, std::nullopt},
        {"update doc_acc_cnt set f_sqrt = 0.5 where id_doc = 1 and id_str = 12", Totals{7, 5.25, 12.5},
         std::nullopt},
        {"update doc_acc_cnt set kol = 1 where id_doc = 1 and id_str = 12", Totals{4, 3.75, 12.5}, std::nullopt},
        {"update doc_acc_cnt set perimetr = 1 where id_doc = 1 and id_str = 12", Totals{4, 3.75, 13.5},
         std::nullopt},
        {"update doc_acc_cnt set name = 'Окно', zena_exp = 100 where id_doc = 1", Totals{4, 3.75, 13.5},
         std::nullopt},
        // Moved to another order: both are summed anew.
        {"update doc_acc_cnt set id_doc = 2 where id_doc = 1 and id_str = 10", Totals{2, 0.75, 3.5},
         Totals{2, 3.0, 10.0}},
        // A line without a count counts nothing.
        {"update doc_acc_cnt set kol = null where id_doc = 1 and id_str = 11", Totals{1, 0.5, 1.0},
         Totals{2, 3.0, 10.0}},
        {"delete from doc_acc_cnt where id_doc = 1 and id_str = 12", Totals{0, 0.0, 0.0}, Totals{2, 3.0, 10.0}},
        {"delete from doc_acc_cnt where id_doc = 1", std::nullopt, Totals{2, 3.0, 10.0}},
        {"update doc_acc_cnt set id_doc = 1 where id_doc = 2", Totals{2, 3.0, 10.0}, std::nullopt},
        {"delete from doc_acc_zag where id_doc = 1", std::nullopt, std::nullopt},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        exec(tr, QString::fromUtf8(s.step));
        EXPECT_EQ(kept(1), s.first);
        EXPECT_EQ(kept(2), s.second);
    }
}

TEST_F(BasaTest, DeletingAHeaderOrALineLeavesNoRowsBehind)
{
    // Every order table with the column that ties its rows to the order.
    const struct
    {
        const char *table;
        // Null where insertOrder already creates the row. DOC_ACC_TOTALS is among these because
        // inserting a line produces the totals row by itself.
        const char *insert;
    } children[] = {
        {"DOC_ACC_CNT", nullptr},
        {"DOC_ACC_TOTALS", nullptr},
        {"DOC_ACC_CNT_CONS", nullptr},
        {"DOC_ACC_CNT_ELEM", nullptr},
        {"DOC_ACC_CNT_DETALS", nullptr},
        {"DOC_ACC_CNT_AKS", "insert into doc_acc_cnt_aks (id_doc, id_oper, id_str) values (:d, 1, 0)"},
        {"DOC_ACC_JOB", "insert into doc_acc_job (id_doc, id_oper) values (:d, 1)"},
        {"DOC_ACC_PLAT", "insert into doc_acc_plat (id_doc, id_plat) values (:d, :d)"},
        {"DOC_MOVES_BRIG", "insert into doc_moves_brig (id_doc, id_move) values (:d, 1)"},
        {"DOC_ACC_FILES", "insert into doc_acc_files (id_doc, id_file) values (:d, 1)"},
        {"DOC_ACC_MEASURES", "insert into doc_acc_measures (cloud_id_doc, id_doc) values (700 + :d, :d)"},
        {"DOC_PACK_CNT", "insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (7, :d, :d)"},
    };
    fb::Transaction tr(db->connection());
    // The package must exist before the orders are put in it, and it stays when order 1 is
    // deleted: only its DOC_PACK_CNT row for that order should go.
    exec(tr, "insert into doc_pack_zag (id_doc) values (7)");
    // Two orders with the same set of rows: order 1 is deleted and order 2 shows that nothing else
    // was taken. Lines get ids 10 and 20, so they differ between the orders too.
    for (int idDoc : {1, 2}) {
        insertOrder(tr, idDoc, idDoc * 10);
        for (const auto &c : children) {
            if (c.insert)
                exec(tr, QString::fromUtf8(c.insert), {{"d", idDoc}});
        }
    }
    auto rowsOf = [&](const char *table, int idDoc) {
        // In DOC_PACK_CNT id_doc is the package, and the order it contains is in id_doc_acc.
        const QString key = QString::fromUtf8(table) == "DOC_PACK_CNT" ? "id_doc_acc" : "id_doc";
        return scalar(tr, QStringLiteral("select count(*) from %1 where %2 = :d").arg(table, key), {{"d", idDoc}})
            .toInt();
    };

    exec(tr, "delete from doc_acc_zag where id_doc = 1");
    for (const auto &c : children) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(rowsOf(c.table, 1), 0);
        // Exactly one row per table must remain for order 2. This also proves that the setup
        // filled every table, without which the zeros for order 1 would mean nothing.
        EXPECT_EQ(rowsOf(c.table, 2), 1);
    }
    // A header that reuses the id starts empty.
    exec(tr, "insert into doc_acc_zag (id_doc) values (1)");
    for (const auto &c : children)
        EXPECT_EQ(rowsOf(c.table, 1), 0) << c.table;

    // A deleted line takes its construction rows, not the order's other lines'.
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str) values (2, 21)");
    exec(tr, "insert into doc_acc_cnt_cons (id_doc, id_str, id_cons) values (2, 21, 1)");
    exec(tr, "delete from doc_acc_cnt where id_doc = 2 and id_str = 20");
    for (const char *table : {"DOC_ACC_CNT_CONS", "DOC_ACC_CNT_ELEM", "DOC_ACC_CNT_DETALS"})
        EXPECT_EQ(scalar(tr, QStringLiteral("select count(*) from %1 where id_str = 20").arg(table)).toInt(), 0)
            << table;
    EXPECT_EQ(scalar(tr, "select count(*) from doc_acc_cnt_cons where id_str = 21").toInt(), 1);
}

TEST_F(BasaTest, QueueInsertPostsEvProcess)
{
    // The queue is written from a separate connection, while the listener sits on the fixture's
    // own, so the event has to travel between two sessions.
    fb::Connection web(db->params());
    fb::EventListener listener(db->connection(), {"EV_PROCESS", "READY"});
    QSignalSpy spy(&listener, &fb::EventListener::eventPosted);
    // The first delivery only sets the listener's baseline: post READY until
    // one is reported, so that the queue's post is certain to count.
    bool listening = false;
    // Firebird delivers a posted event only when its transaction commits, hence the commit inside
    // the loop. Each attempt waits up to 100 ms, so the loop gives up after about five seconds.
    for (int attempt = 0; attempt < 50 && !listening; ++attempt) {
        fb::Transaction tr(web);
        exec(tr, "execute block as begin post_event 'READY'; end");
        tr.commit();
        listening = spy.wait(100);
    }
    ASSERT_TRUE(listening);
    // Drops the READY reports collected so far. One more may still arrive late, so the loop below
    // looks for EV_PROCESS by name instead of accepting any signal.
    spy.clear();

    {
        fb::Transaction tr(web);
        exec(tr, "insert into process_items (id_process, vid, id_doc, id_str) values (1, 2, 5, 0)");
        tr.commit();
    }
    bool posted = false;
    for (int wait = 0; wait < 50 && !posted; ++wait) {
        // The collected signals are searched before waiting, because wait() reacts only to signals
        // emitted after it is called and would miss one that is already in the list.
        for (const QList<QVariant> &signal : spy)
            posted = posted || signal[0] == "EV_PROCESS";
        if (!posted)
            spy.wait(100);
    }
    EXPECT_TRUE(posted);

    // The queue row was committed to the shared database, so its removal has to be committed too.
    fb::Transaction tr(web);
    exec(tr, "delete from process_items");
    tr.commit();
}

TEST_F(BasaTest, TablesAcceptTheRowsTheProgramWrites)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 30, 15));
    // The length is given because the data contains zero bytes; without it the array would end at
    // the first of them and hold four bytes.
    const QByteArray picture("\xd7\xcd\xc6\x9a\x00\x00", 6);
    // UTF-8 bytes with Cyrillic text. The column must return them byte for byte, so any character
    // set conversion on the way would show up in the comparison below.
    const QByteArray document = QString("<?xml version=\"1.0\"?><Orvanex_4><izd name=\"Окно\"/></Orvanex_4>").toUtf8();
    // Eighty Cyrillic letters take 160 bytes in UTF-8, so the column has to provide room for 80
    // characters and not just 80 bytes.
    const QString formula = QString(80, QChar(u'Ф'));
    // Has the layout of an encoded Argon2id hash with filler for salt and hash: 31 + 22 + 1 + 75 =
    // 129 characters, all of which the password column must keep.
    const QString argon2 = "$argon2id$v=19$m=65536,t=2,p=1$" + QString(22, 'a') + "$" + QString(75, 'b');
    const struct
    {
        const char *what;
        const char *sql;
        Params params;
    } rows[] = {
        {"new order header with date and time",
         "insert into doc_acc_zag (id_doc, cloud_id_doc, cloud_status, status, id_blank, id_pred, docnum, depno, "
         "docdate, komment, prim, id_val, kurs, date_create, vid_create, s_not_mont, is_pack, is_fact, s_acc_prc, "
         "s_acc_syma, s_izd_prc, s_izd_syma, s_aks_prc, s_aks_syma, s_job_prc, s_job_syma, s_only_bauart) values "
         "(:id_doc, null, null, null, null, null, 58, 0, :now, 'Замер', null, 1, 1, :now, 3, 0, 0, 0, 0, 0, 0, 0, "
         "0, 0, 0, 0, 0)",
         {{"id_doc", 1}, {"now", now}}},
        {"product line",
         "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, id_sys, id_color, id_mont, id_diff, "
         "scheme, scheme2, params, spec_is_manual, w, h, f_sqrt, perimetr, komment, zena_seb, zena_exp, zena_mont, "
         "massa, kurs) values (1, 10, 1, 0, 'Окно', 2, 3, 4, 0, 0, :pic, :doc, :params, 'F', 1200, 1400, 1.68, 5.2, "
         "null, 0, 0, 0, 0, 1)",
         {{"pic", picture}, {"doc", document}, {"params", "Ручка=Белая\r\nЦвет=Дуб"}}},
        {"contour row",
         "insert into doc_acc_cnt_cons (id_doc, id_str, id_cons, id_parent_kontur, id_furn, id_furn_var, "
         "id_furn_tip, stv_params, f_sqrt, perimetr, w, h, n_pl) values (1, 10, 2, 1, 5, 6, 1, 'Сторона=Левая', "
         "1680000, 5200, 1200, 1400, 0)",
         {}},
        {"filling element row",
         "insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, spr_id, w, h, perimetr, f_sqrt, scheme, "
         "id_cons, name, alp_gor, n_stor, alp1, alp2, r, x1, y1, x2, y2, corn1, corn2, is_quad) values (1, 10, 7, 2, "
         "0, 1100, 1300, 4.8, 1.43, :pic, 2, :name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)",
         {{"pic", picture}, {"name", formula}}},
        {"specification row",
         "insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, id_elem2, spr_vid, id_mat, id_color, "
         "kol, qty, koeff, zena_seb, zena_exp, w, h, alp1, alp2, alp1d, alp2d, r, more180, massa, id_detal) values "
         "(1, 10, 2, 7, 0, 1, 100, -11, 2.4, 2, 1, 3.5, 5.25, 1200, 0, 45, 45, 44.6, 45.4, 0, 'F', 1.2, 1)",
         {}},
        {"accessory row",
         "insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, id_mat, id_color, kol, is_cad, zena_seb, zena_exp, "
         "w, h, cnt, koeff, id_nabor, kurs, id_aks_nabor, massa) values (1, 1, 10, 101, 0, 2.4, 'T', 3, 4, null, "
         "null, null, 1, 0, 1, 0, 0.5)",
         {}},
        {"material from a price list",
         "insert into spr_mat (id_mat,art,name,unit,id_pred,id_group,id_val,koeff,ID_GROUP_COLOR, zena) values "
         "(:id_mat,:art,:name,:unit,0,0,0,1,1,12.5)",
         {{"id_mat", 1}, {"art", QString(80, 'A')}, {"name", QString(80, QChar(u'Я'))}, {"unit", "м.п."}}},
        {"its price row",
         "insert into spr_mat_zena (zena, id_mat, id_group_color, id_group_zena) values (12.5, 1, 1, 1)",
         {}},
        {"price row added by the database check",
         "insert into SPR_MAT_ZENA (id_mat, id_group_color, id_group_zena) values (1, 1, 2)",
         {}},
        {"staff user",
         "insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME, DOLJ, LAW, PASS, USER_LEVEL, MAX_SALE, MAX_SALE_IZD, "
         "MAX_SALE_AKS, MAX_SALE_JOB, MIN_SALE, MIN_SALE_IZD, MIN_SALE_AKS, MIN_SALE_JOB) values (1, 'Иванов', "
         "'Иванов Иван Иванович', 'Технолог', :law, :pass, 0, 10, 10, 5, 5, 0, 0, 0, 0)",
         {{"law", QString(120, '1')}, {"pass", argon2}}},
    };
    fb::Transaction tr(db->connection());
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // A rejected row is reported under its description and the loop carries on, so one run
        // shows every statement the schema does not accept.
        EXPECT_NO_THROW(exec(tr, QString::fromUtf8(r.sql), r.params));
    }

    // What was written reads back unchanged.
    EXPECT_EQ(scalar(tr, "select docdate from doc_acc_zag where id_doc = 1").toDate(), now.date());
    EXPECT_EQ(scalar(tr, "select scheme2 from doc_acc_cnt where id_doc = 1").toByteArray(), document);
    EXPECT_EQ(scalar(tr, "select name from doc_acc_cnt_elem where id_doc = 1").toString(), formula);
    EXPECT_EQ(scalar(tr, "select pass from spr_sotr where id_sotr = 1").toString(), argon2);
    // A line inserted without IS_MANUAL is priced by the line-price update.
    fb::Query price(tr, "update doc_acc_cnt set zena_seb = (:zena_seb * kurs), zena_exp = (:zena_exp * :koeff * kurs),"
                        "zena_mont = (:zena_mont * :koeff * kurs) , massa = :massa where (id_doc = :id_doc) and "
                        "(id_str = :id_str) and (IS_MANUAL <> 'T')");
    bind(price, {{"zena_seb", 10}, {"zena_exp", 20}, {"zena_mont", 2}, {"koeff", 1}, {"massa", 3}, {"id_doc", 1},
                 {"id_str", 10}});
    price.execute();
    // In SQL NULL <> 'T' is unknown, not true. Had the omitted IS_MANUAL been left NULL, the
    // update would match no row and raise no error, so the affected count is the only sign.
    EXPECT_EQ(price.rowsAffected(), 1);
}

// The 'T'/'F' flags that statements test with <> never read NULL, whether a
// writer leaves the column out or passes NULL (the datasets pass every
// column): the row is then priced, or listed, as with 'F'.
TEST_F(BasaTest, FlagsTestedWithNotEqualAreNeverNull)
{
    fb::Transaction tr(db->connection());
    // Lines and systems come in the same three variants: flag left out, flag passed as NULL, flag
    // set to 'T'. The first two must both be stored as 'F'.
    exec(tr, "insert into doc_acc_zag (id_doc) values (1)");
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str, kurs) values (1, 1, 1)");
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str, kurs, is_manual) values (1, 2, 1, null)");
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str, kurs, is_manual) values (1, 3, 1, 'T')");
    exec(tr, "insert into spr_pr_sys (id_sys, id_group, name) values (1, 5, 'A')");
    exec(tr, "insert into spr_pr_sys (id_sys, id_group, name, is_hide) values (2, 5, 'B', null)");
    exec(tr, "insert into spr_pr_sys (id_sys, id_group, name, is_hide) values (3, 5, 'C', 'T')");
    EXPECT_EQ(column(tr, "select is_manual from doc_acc_cnt order by id_str"), (QVariantList{"F", "F", "T"}));
    EXPECT_EQ(column(tr, "select is_hide from spr_pr_sys order by id_sys"), (QVariantList{"F", "F", "T"}));

    fb::Query price(tr, "update doc_acc_cnt set zena_seb = (:zena_seb * kurs), zena_exp = (:zena_exp * :koeff * kurs),"
                        "zena_mont = (:zena_mont * :koeff * kurs) , massa = :massa where (id_doc = :id_doc) and "
                        "(id_str = :id_str) and (IS_MANUAL <> 'T')");
    for (int idStr : {1, 2, 3}) {
        bind(price, {{"zena_seb", 10}, {"zena_exp", 20}, {"zena_mont", 2}, {"koeff", 1}, {"massa", 3}, {"id_doc", 1},
                     {"id_str", idStr}});
        price.execute();
        EXPECT_EQ(price.rowsAffected(), idStr == 3 ? 0 : 1) << idStr;
    }
    EXPECT_EQ(column(tr, "select id_sys from SPR_PR_SYS where id_group = :id_group and ((is_hide <> 'T') or "
                         "(is_hide is null)) order by name",
                     {{"id_group", 5}}),
              (QVariantList{1, 2}));
    // An update cannot clear them either.
    EXPECT_THROW(exec(tr, "update doc_acc_cnt set is_manual = null where id_str = 1"), fb::Error);
    EXPECT_THROW(exec(tr, "update spr_pr_sys set is_hide = null where id_sys = 1"), fb::Error);
}

// The usage checks and lookups find their rows through an index whose first
// column is the one they search.
TEST_F(BasaTest, SearchedColumnsLeadAnIndex)
{
    // Table and column pairs, written in upper case because that is how Firebird stores unquoted
    // names. A column that a new query searches by can be added here to require an index for it.
    const char *const searched[][2] = {
        {"DOC_ACC_CNT_DETALS", "ID_MAT"},  {"DOC_ACC_CNT_AKS", "ID_MAT"},      {"DOC_ACC_JOB", "ID_MAT"},
        {"RSH_STR_FURNS", "ID_MAT"},       {"RSH_STR_FURNS_ELEMS", "ID_MAT"},  {"SPR_RSH_KOMPL_CNT", "ID_MAT"},
        {"SPR_JAL_CNT", "ID_MAT"},         {"SPR_MOSK_CNT", "ID_MAT"},         {"SPR_PR_SYS_PROFILS", "ID_MAT"},
        {"SPR_SYSPROFILS_SPEC", "ID_MAT"}, {"SPR_PR_SYS_VST_SPEC", "ID_MAT"},  {"SPR_RSH_PRIL_MAT", "ID_MAT"},
        {"SPR_RSH_PRIL_CNT", "ID_MAT"},    {"SPR_RSH_SOED_CNT", "ID_MAT"},     {"SPR_RSH_SOED_SPEC", "ID_MAT"},
        {"SPR_RSH_ZAPOLN_ELEM", "ID_MAT"}, {"SPR_RSH_ZAPOLN_SPEC", "ID_MAT"},  {"SPR_RSKL_CNT", "ID_MAT"},
        {"SPR_ZAPOLN_CNT", "ID_MAT"},      {"SPR_ZAPOLN_ELEM", "ID_MAT"},      {"SPR_ZAPOLN_ELEM_SPEC", "ID_MAT"},
        {"AKS_NABOR_ZAG", "ID_MAT"},       {"AKS_NABOR_CNT", "ID_MAT"},        {"SPR_RSH_SYS_MONT_SPEC", "ID_MAT"},
        {"SPR_RSH_ZAPOLN_SPEC", "ID_MAT_PROF"}, {"SPR_MAT_ZENA", "ID_MAT"},    {"DOC_ACC_ZAG", "ID_PRED"},
        {"DOC_MOVES_BRIG", "CLOUD_ID_DOC"},
    };
    fb::Transaction tr(db->connection());
    for (const auto &[table, field] : searched) {
        // Position 0 is the first column of an index. One that holds the column further back does
        // not help a search on that column alone, so it is not counted. Indexes that belong to
        // keys are listed in the same system table and count as well.
        EXPECT_GT(scalar(tr,
                         "select count(*) from rdb$indices i join rdb$index_segments s on s.rdb$index_name = "
                         "i.rdb$index_name where i.rdb$relation_name = :t and s.rdb$field_name = :f and "
                         "s.rdb$field_position = 0",
                         {{"t", table}, {"f", field}})
                      .toInt(),
                  0)
            << table << "." << field;
    }
}

TEST_F(BasaTest, RowAmountsAreDerivedInTheOrdersCurrency)
{
    fb::Transaction tr(db->connection());
    // Only counts, prices, coefficients and rates are written; the amount columns read below are
    // filled by the database.
    exec(tr, "insert into doc_acc_zag (id_doc) values (1)");
    exec(tr, "insert into doc_acc_cnt (id_doc, id_str, kol, zena_seb, zena_exp, zena_mont) values (1, 10, 3, 10, 20, 5)");
    exec(tr, "insert into doc_acc_cnt_aks (id_doc, id_oper, kol, koeff, zena_seb, zena_exp, kurs) "
             "values (1, 1, 2, 1.5, 10, 20, 2)");
    exec(tr, "insert into doc_acc_cnt_aks (id_doc, id_oper, kol, koeff, zena_seb, zena_exp, kurs) "
             "values (1, 2, 2, null, 10, 20, null)");
    exec(tr, "insert into doc_acc_job (id_doc, id_oper, kol, zena_seb, zena_exp, kurs) values (1, 1, 4, 10, 20, 0.5)");

    // Cost and sale amounts. The line gives 3 * 10 = 30 and 3 * 20 = 60. The first accessory
    // multiplies in coefficient and rate: 2 * 1.5 * 10 * 2 = 60 and twice that for the sale price.
    // The second has both NULL, which must count as 1 and not turn the result into NULL: 2 * 10 =
    // 20. The job gives 4 * 10 * 0.5 = 20.
    const struct
    {
        const char *sql;
        double seb;
        double exp;
    } cases[] = {
        {"select syma_seb, syma_exp from doc_acc_cnt where id_str = 10", 30, 60},
        {"select syma_seb_val, syma_exp_val from doc_acc_cnt_aks where id_oper = 1", 60, 120},
        {"select syma_seb_val, syma_exp_val from doc_acc_cnt_aks where id_oper = 2", 20, 40},
        {"select syma_seb_val, syma_exp_val from doc_acc_job where id_oper = 1", 20, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        fb::Query q(tr, QString::fromUtf8(c.sql));
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), c.seb);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.exp);
    }
    EXPECT_DOUBLE_EQ(scalar(tr, "select syma_mont from doc_acc_cnt where id_str = 10").toDouble(), 15);
}

// Context values are set by the program in whatever character set it
// attached with; both sets it may use must read back alike.
const char *const kClientCharsets[] = {"UTF8", "WIN1251"};

// Changes its own copy of the parameters, so the shared database's settings stay as they are.
fb::ConnectionParams withCharset(fb::ConnectionParams params, const char *charset)
{
    params.charset = QString::fromLatin1(charset);
    return params;
}

TEST_F(BasaTest, PaymentRecordsWhoEnteredIt)
{
    for (const char *charset : kClientCharsets) {
        SCOPED_TRACE(charset);
        // A new connection for each character set also starts with an empty USER_SESSION context,
        // so the value set in one pass cannot leak into the next. The transaction is declared
        // after the connection and is therefore destroyed before it.
        fb::Connection connection(withCharset(db->params(), charset));
        fb::Transaction tr(connection);
        exec(tr, "insert into doc_acc_zag (id_doc) values (1)");
        // With no name set in the session, the payment is recorded under the database user, and
        // the name supplied by the statement is ignored.
        exec(tr, "insert into doc_acc_plat (id_doc, id_plat, syma, user_name) values (1, 1, 100, 'typed')");
        EXPECT_EQ(scalar(tr, "select user_name from doc_acc_plat where id_plat = 1").toString(),
                  scalar(tr, "select current_user from rdb$database").toString().trimmed());
        // Run through scalar because it fetches the row: the server calls the function while
        // producing it, and exec would not fetch anything. From here on payments in this session
        // carry the name set in the context.
        scalar(tr, "select rdb$set_context('USER_SESSION', 'QX_USER_NAME', :name) from rdb$database",
               {{"name", "Иванов"}});
        exec(tr, "insert into doc_acc_plat (id_doc, id_plat, syma) values (1, 2, 50)");
        EXPECT_EQ(scalar(tr, "select user_name from doc_acc_plat where id_plat = 2").toString(), "Иванов");
    }
}

TEST_F(BasaTest, ColourViewNamesTheSpecialCodesForTheSession)
{
    for (const char *charset : kClientCharsets) {
        SCOPED_TRACE(charset);
        fb::Connection connection(withCharset(db->params(), charset));
        fb::Transaction tr(connection);
        // The context variable is called QX_COLOR followed by the code itself, minus sign
        // included. It supplies the name the view shows for colour -11, while positive ids take
        // theirs from SPR_COLOR.
        scalar(tr, "select rdb$set_context('USER_SESSION', 'QX_COLOR-11', :name) from rdb$database",
               {{"name", "Как артикул 1 снаружи"}});
        exec(tr, "insert into spr_color (id_color, name) values (2, 'Дуб')");
        exec(tr, "insert into spr_color (id_color, name) values (3, 'Орех')");
        EXPECT_EQ(column(tr, "select name from view_colors_rsh where id_color in (-11, 2) order by id_color"),
                  (QVariantList{"Как артикул 1 снаружи", "Дуб"}));
        EXPECT_EQ(column(tr, "select id_color from view_colors_rsh where id_color <= 0 order by id_color desc"),
                  (QVariantList{0, -1, -2, -11, -12, -21, -22, -30, -31, -32, -41, -42, -43}));
        // The 13 codes from zero down listed above, which the view supplies although SPR_COLOR
        // holds no such rows, plus the two colours inserted here.
        EXPECT_EQ(scalar(tr, "select count(*) from view_colors_rsh").toInt(), 13 + 2);
    }
}

TEST_F(BasaTest, ColoursOfAMaterialInASystem)
{
    fb::Transaction tr(db->connection());
    for (int id : {1, 2, 3})
        exec(tr, "insert into spr_color (id_color, name) values (:id, 'c' || :id)", {{"id", id}});
    // Material 1 is priced in colours 2 and 3, material 2 nowhere.
    exec(tr, "insert into spr_mat (id_mat, id_group_color) values (1, 1)");
    exec(tr, "insert into spr_mat (id_mat, id_group_color) values (2, 0)");
    // The price row joins material 1 to colour group 1 and price group 1, and the two
    // SPR_COLOR_GROUP3 rows put colours 2 and 3 under that same pair.
    exec(tr, "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena) values (1, 1, 1)");
    exec(tr, "insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 1, 2)");
    exec(tr, "insert into spr_color_group3 (id_group, id_group_zena, id_color) values (1, 1, 3)");
    // System 5 offers material 1 in colour 1 only, system 6 in any colour.
    exec(tr, "insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (5, 1, 1, 1)");
    exec(tr, "insert into spr_pr_sys_profils (id_sys, id_sys_str, id_mat, id_color) values (6, 2, 1, 0)");

    // System 0 means no system. Material 1 then gets its priced colours 2 and 3, and material 2,
    // having no price, gets all three. In system 5 the profile's own colour 1 wins although it is
    // not priced. In system 6 the profile has colour 0, which sets no limit, so the priced colours
    // apply again.
    const struct
    {
        int sys;
        int mat;
        QVariantList colours;
    } cases[] = {
        {0, 1, {2, 3}},
        {0, 2, {1, 2, 3}},
        {5, 1, {1}},
        {6, 1, {2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("system %1, material %2").arg(c.sys).arg(c.mat).toStdString());
        EXPECT_EQ(column(tr, "select id_color from get_rsh_color_mat(:s, :m) order by id_color",
                         {{"s", c.sys}, {"m", c.mat}}),
                  c.colours);
    }
}

TEST_F(BasaTest, ReferenceLookups)
{
    fb::Transaction tr(db->connection());
    // Two parameter names that differ only in the case of the first letter. The lookup must tell
    // them apart, so the value belonging to the second one may not appear in the result.
    exec(tr, "insert into rsh_param_name (id_param_name, name) values (1, 'Ручка')");
    exec(tr, "insert into rsh_param_name (id_param_name, name) values (2, 'ручка')");
    exec(tr, "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (1, 1, 'Белая')");
    exec(tr, "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (2, 1, 'Бронза')");
    exec(tr, "insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (3, 2, 'Другая')");
    EXPECT_EQ(column(tr, "select * from RSH_GET_SP_PARAM_NAME(:param_name) order by fvalue",
                     {{"param_name", "Ручка"}}),
              (QVariantList{"Белая", "Бронза"}));

    exec(tr, "insert into spr_mat (id_mat, art) values (1, 'A-1')");
    exec(tr, "insert into spr_mat (id_mat, art) values (2, 'A-1')");
    exec(tr, "insert into spr_mat (id_mat, art) values (3, 'B-2')");
    // Counts materials with the given article other than the one given by id. A-1 is used by
    // materials 1 and 2: with id 0 both count, with id 1 only the other does. B-2 belongs to
    // material 3 alone, which leaves 0.
    const struct
    {
        const char *art;
        int idMat;
        int others;
    } articles[] = {{"A-1", 0, 2}, {"A-1", 1, 1}, {"B-2", 3, 0}, {"C-3", 0, 0}};
    for (const auto &a : articles)
        EXPECT_EQ(scalar(tr, "select x from get_kol_art(:art, :id_mat)", {{"art", a.art}, {"id_mat", a.idMat}}).toInt(),
                  a.others)
            << a.art << " " << a.idMat;

    exec(tr, "insert into spr_pred (id_pred, id_group, name) values (1, 0, 'Б')");
    exec(tr, "insert into spr_pred (id_pred, id_group, name) values (2, 4, 'А')");
    exec(tr, "insert into spr_pred (id_pred, id_group, name) values (3, 5, 'В')");
    // Group 0 selects every group, another number only its own. The query has no ORDER BY, so the
    // sequence 2, 1, 3 checks that the procedure itself sorts by name.
    EXPECT_EQ(column(tr, "select id_pred from sp_spr_pred(0)"), (QVariantList{2, 1, 3}));
    EXPECT_EQ(column(tr, "select id_pred from sp_spr_pred(4)"), (QVariantList{2}));
}

TEST_F(BasaTest, LineAndPackageSummaries)
{
    fb::Transaction tr(db->connection());
    insertOrder(tr, 1, 10);
    // Elements of spr_vid 2 feed ZAPOLN_NAME and the one of spr_vid 3 feeds MOSK_NAME. One name is
    // entered twice and out of order, so the result must be free of duplicates and sorted. The
    // nameless element from insertOrder must not leave a stray comma.
    exec(tr, "insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, name) values (1, 10, 2, 2, '4-16-4')");
    exec(tr, "insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, name) values (1, 10, 3, 2, '4-10-4')");
    exec(tr, "insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, name) values (1, 10, 4, 2, '4-16-4')");
    exec(tr, "insert into doc_acc_cnt_elem (id_doc, id_str, id_elem, spr_vid, name) values (1, 10, 2, 3, 'Сетка')");
    exec(tr, "insert into rsh_spr_tip_furn (id_tip_furn, name) values (5, 'Фурнитура')");
    exec(tr, "insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name) values (5, 6, 'Поворотная')");
    exec(tr, "update doc_acc_cnt_cons set id_furn = 5, id_furn_var = 6 where id_doc = 1");
    const QVariantMap prop = firstRow(tr, "select * from sp_doc_acc_cnt_prop(1, 10)");
    EXPECT_EQ(prop.value("ZAPOLN_NAME").toString(), "4-10-4, 4-16-4");
    EXPECT_EQ(prop.value("MOSK_NAME").toString(), "Сетка");
    EXPECT_EQ(prop.value("FURN_NAME").toString(), "Фурнитура - Поворотная");

    exec(tr, "update doc_acc_zag set syma = 100 where id_doc = 1");
    // Gives order 1 two pieces of 1.5 each. Order 2 keeps one piece without an area, so the
    // package has 2 + 1 = 3 products, an area of 2 * 1.5 = 3 and a sum of 100 + 50 = 150.
    exec(tr, "update doc_acc_cnt set kol = 2, f_sqrt = 1.5 where id_doc = 1");
    insertOrder(tr, 2, 20);
    exec(tr, "update doc_acc_zag set syma = 50 where id_doc = 2");
    exec(tr, "insert into doc_pack_zag (id_doc, docdate) values (7, '2024-03-06')");
    exec(tr, "insert into doc_pack_zag (id_doc, docdate) values (8, '2024-04-01')");
    exec(tr, "insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (7, 1, 1)");
    exec(tr, "insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) values (7, 2, 2)");
    // Stepped by hand instead of through firstRow, because the final next() has to show that
    // package 8, dated one day after the period, is not listed.
    fb::Query q(tr, "select * from sp_doc_pack_zag(:b, :e)");
    bind(q, {{"b", QDate(2024, 3, 1)}, {"e", QDate(2024, 3, 31)}});
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("ID_DOC").toInt(), 7);
    EXPECT_EQ(q.value("COUNT_ACC").toInt(), 2);
    EXPECT_EQ(q.value("COUNT_IZD").toInt(), 3);
    EXPECT_DOUBLE_EQ(q.value("SYMA_ACC").toDouble(), 150);
    EXPECT_DOUBLE_EQ(q.value("SQRT_IZD").toDouble(), 3);
    EXPECT_FALSE(q.next());
}

} // namespace
