/*
 * Exercises the Firebird query layer, from text handling up to calls made across threads. The
 * first three tests need no database: they pass SQL strings to parseNamedParams, splitUpdate and
 * persistentChange and compare the answers. The others share one temporary database, built once
 * for the suite, and work through a Transaction on it and Query objects prepared in that
 * transaction. Tests that add or change rows of ITEMS roll back, because later ones count on the
 * three rows it starts with. The last tests end transactions, cancel statements or stop calls
 * while a cursor is open or another thread is fetching.
 */
#include "platform/fb/Error.h"
#include "platform/fb/OperationTimer.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

// A :name outside quotes and comments becomes a ? and is listed in upper case once per occurrence,
// so the list lines up with the question marks: :a, :B_2 and :A give A, B_2, A. Where a statement
// has a PSQL body the rewriting ends before it, since a colon there marks a variable: EXECUTE
// BLOCK gives up the :p of its header but keeps V = :P, and CREATE PROCEDURE yields no parameter.
TEST(NamedParams, AreFoundOutsideLiteralsCommentsAndPsqlBodies)
{
    const struct
    {
        const char *sql;
        const char *expected;
        QStringList params;
    } cases[] = {
        {"SELECT * FROM T WHERE A = :a AND B=:B_2 OR C = :A", "SELECT * FROM T WHERE A = ? AND B=? OR C = ?",
         {"A", "B_2", "A"}},
        {"SELECT ':x', 'it''s :y', \":z\" FROM T WHERE A = :x", "SELECT ':x', 'it''s :y', \":z\" FROM T WHERE A = ?",
         {"X"}},
        {"-- :c\nSELECT 1 /* :d ' */ FROM T WHERE A = :a", "-- :c\nSELECT 1 /* :d ' */ FROM T WHERE A = ?", {"A"}},
        {"SELECT q'{:x'}' FROM T WHERE A=:x", "SELECT q'{:x'}' FROM T WHERE A=?", {"X"}},
        {"EXECUTE BLOCK (P INTEGER = :p) RETURNS (R INTEGER) AS DECLARE V INTEGER; BEGIN V = :P; R = :V; END",
         "EXECUTE BLOCK (P INTEGER = ?) RETURNS (R INTEGER) AS DECLARE V INTEGER; BEGIN V = :P; R = :V; END",
         {"P"}},
        {"CREATE PROCEDURE P (X INTEGER) AS DECLARE Y INTEGER; BEGIN Y = :X; END",
         "CREATE PROCEDURE P (X INTEGER) AS DECLARE Y INTEGER; BEGIN Y = :X; END",
         {}},
        {"SELECT CAST('12:30' AS TIME) FROM RDB$DATABASE", "SELECT CAST('12:30' AS TIME) FROM RDB$DATABASE", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const fb::ParsedSql parsed = fb::parseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expected));
        EXPECT_EQ(parsed.params, c.params);
    }
    // A bare ? carries no name to set a value by, so it is refused with an error; let through, it
    // would put the question marks out of step with the list of names.
    EXPECT_THROW(fb::parseNamedParams(QStringLiteral("SELECT * FROM T WHERE A = ?")), fb::Error);
}

// A plain update splits into its table, the columns set straight from their
// own parameter and its condition; anything else does not split.
TEST(UpdateParts, OfAPlainUpdateOnly)
{
    // A column is listed, in upper case, when its whole value is the parameter of the same name.
    // In the second case w and c wrap theirs in functions, so D alone remains, and the comma and
    // the word where inside the literal split nothing. In the third, x takes :y and "Q" is quoted,
    // so neither counts; where_ does, and neither the commented where nor the one in the subquery
    // is taken for the statement's own.
    const struct
    {
        const char *sql;
        const char *target;
        QStringList columns;
        const char *condition;
    } plain[] = {
        {"update doc_acc_cnt set name = :name, kol = :KOL where id_doc = :old_id_doc and id_str = :old_id_str",
         "doc_acc_cnt", {"NAME", "KOL"}, "id_doc = :old_id_doc and id_str = :old_id_str"},
        {"/* x */ UPDATE t a SET w = nullif(cast(:w as integer), 0), c = coalesce(:c, 'set, where'), d = :d "
         "WHERE a.k = :old_k",
         "t a", {"D"}, "a.k = :old_k"},
        {"update t set x = :y, \"Q\" = :q, where_ = :where_ -- where\n where k = (select k from u where u.v = :v)",
         "t", {"WHERE_"}, "k = (select k from u where u.v = :v)"},
    };
    for (const auto &c : plain) {
        SCOPED_TRACE(c.sql);
        const std::optional<fb::UpdateParts> parts = fb::splitUpdate(QString::fromUtf8(c.sql));
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->target, QString::fromUtf8(c.target));
        EXPECT_EQ(parts->columns, c.columns);
        EXPECT_EQ(parts->condition, QString::fromUtf8(c.condition));
    }
    // Each of these departs from the plain form in one way: another kind of statement, no
    // condition at all, or a clause after the condition (RETURNING, ROWS, ORDER BY) that would
    // otherwise end up inside the condition text.
    for (const char *other : {"update or insert into t (k, v) values (:k, :v) matching (k)",
                              "update t set v = :v", "update t set v = :v where k = :k returning v",
                              "update t set v = :v where k = :k rows 1", "select v from t where k = :k",
                              "execute procedure p(:k)", "update t set v = :v where k = :k order by k"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(fb::splitUpdate(QString::fromUtf8(other)));
    }
}

// A script takes a generator's next value (or reads its current one) only as
// the single value of a query on the one-row RDB$DATABASE, however the query
// is cased, quoted and commented; any other statement that names a generator
// is refused by the name, wherever the name stands.
TEST(GeneratorUse, OnlyASingleValueOnTheDatabaseRowTakesAnId)
{
    // The accepted form is one select item, a step of 0 or 1 or NEXT VALUE FOR, and RDB$DATABASE
    // as the single source, with an optional alias on either. Case, comments and line breaks do
    // not matter. The last entry passes for another reason: GEN_IDS and NEXT_VALUE are ordinary
    // column names that merely resemble the generator calls.
    for (const char *sql : {
             "select gen_id(G, 1) from rdb$database",
             "SELECT NEXT VALUE FOR G FROM RDB$DATABASE",
             "select Gen_Id ( \"G\" , 1 ) as \"N\" from \"RDB$DATABASE\"",
             "select gen_id(\"a \"\"b\"\"\", 1) from rdb$database",
             "/* id */ select next /* c */ value -- c\r\n for g n from rdb$database d",
             "select gen_id(G, 0) N from rdb$database as d",
             "\r\n  select gen_id(G,1)id from rdb$database\r\n",
             "select gen_id(G, 1) from rdb$database -- the row's one",
             "select GEN_IDS, NEXT_VALUE from T",
         }) {
        // An empty answer means that nothing in the statement was objected to; otherwise the
        // answer is the name to show in the refusal.
        EXPECT_EQ(fb::persistentChange(QString::fromUtf8(sql), fb::GeneratorUse::SingleId), QString()) << sql;
    }
    // The check leans towards refusing. A second source, a condition, ROWS, a closing semicolon or
    // an unfinished alias is enough, and so is a step written other than as plain 0 or 1, such as
    // 2, 01, 1e0 or :step. Outside the accepted form a mention inside a literal or a comment
    // counts too. GEN_VER is refused under its own name even with step 0.
    const struct
    {
        const char *sql;
        const char *named;
    } refused[] = {
        {"select count(gen_id(G,1)) from rdb$fields a, rdb$fields b, rdb$fields c", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$fields", "GEN_ID"},
        {"select next value for G from rdb$fields", "NEXT VALUE FOR"},
        {"select gen_id(G, 1) from rdb$database, rdb$fields", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database, rdb$database", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database r join rdb$fields f on 1 = 1", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database union all select gen_id(G, 1) from rdb$fields", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database where 1 = 1", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database rows 1", "GEN_ID"},
        {"select (select gen_id(G, 1) from rdb$database) from rdb$fields", "GEN_ID"},
        {"with x as (select 1 n from rdb$fields) select gen_id(G, 1) from rdb$database", "GEN_ID"},
        {"select first 1 gen_id(G, 1) from rdb$fields", "GEN_ID"},
        {"select gen_id(G, 1), 1 from rdb$database", "GEN_ID"},
        {"select gen_id(G, 1) + 0 from rdb$database", "GEN_ID"},
        {"select gen_id(G, 2) from rdb$database", "GEN_ID"},
        {"select gen_id(G, 01) from rdb$database", "GEN_ID"},
        {"select gen_id(G, 1e0) from rdb$database", "GEN_ID"},
        {"select gen_id(G, :step) from rdb$database", "GEN_ID"},
        {"select gen_id(G, 1) from \"rdb$database\"", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database;", "GEN_ID"},
        {"select gen_id(G, 1) N from rdb$database as", "GEN_ID"},
        // The engine may end a line comment at a lone CR and read the rest.
        {"select gen_id(G, 1) from rdb$database --\r, rdb$fields a, rdb$fields b", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database /* open", "GEN_ID"},
        {"select gen_id(\"G, 1) from rdb$database", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database where 'x' = 'x'", "GEN_ID"},
        {"insert into T (ID) values (gen_id(G, 1))", "GEN_ID"},
        {"insert into T (ID) select gen_id(G, 1) from rdb$database", "GEN_ID"},
        {"update T set ID = next value for G where ID = 1", "NEXT VALUE FOR"},
        {"select 'gen_id(G, 1)' from rdb$fields", "GEN_ID"},
        {"select 1 from rdb$fields -- next value", "NEXT VALUE FOR"},
        {"select gen_id(GEN_VER, 1) from rdb$database", "GEN_VER"},
        {"select gen_id(\"GEN_VER\", 0) from rdb$database", "GEN_VER"},
        {"select rdb$set_context('USER_SESSION', 'X', 'y') from rdb$database", "RDB$SET_CONTEXT"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(fb::persistentChange(QString::fromUtf8(c.sql), fb::GeneratorUse::SingleId),
                  QString::fromUtf8(c.named))
            << c.sql;
    }
    // A report reads and never takes an id.
    EXPECT_EQ(fb::persistentChange(QStringLiteral("select gen_id(G, 1) from rdb$database"), fb::GeneratorUse::None),
              QStringLiteral("GEN_ID"));
    // Step 0 passes under SingleId, but with None the same statement is named, so reading the
    // current value is refused as well.
    EXPECT_EQ(fb::persistentChange(QStringLiteral("select gen_id(G, 0) from rdb$database"), fb::GeneratorUse::None),
              QStringLiteral("GEN_ID"));
}

class QueryTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so what a test commits stays visible to those
    // after it. A new test that writes to ITEMS has to roll back, or the later checks for exactly
    // three rows fail.
    static void SetUpTestSuite()
    {
        db = std::make_unique<TempDatabase>();
        // SET TERM makes ^ the terminator while the procedures are created; otherwise the first
        // semicolon inside a body would cut the CREATE PROCEDURE short. ADD_ONE has no SUSPEND and
        // is run with EXECUTE PROCEDURE, while COUNT_TO suspends once per number and is selected
        // from. The third item has no price, which gives the tests a NULL to read.
        fb::ScriptRunner(db->connection()).run(QStringLiteral(R"(
            CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE NUMERIC(18,4));
            CREATE SEQUENCE GEN_ITEMS;
            SET TERM ^ ;
            CREATE PROCEDURE ADD_ONE (X INTEGER) RETURNS (Y INTEGER, S VARCHAR(20)) AS
            BEGIN
              Y = X + 1;
              S = 'шаг ' || Y;
            END^
            CREATE PROCEDURE COUNT_TO (N INTEGER) RETURNS (I INTEGER) AS
            BEGIN
              I = 0;
              WHILE (I < N) DO BEGIN I = I + 1; SUSPEND; END
            END^
            SET TERM ; ^
            INSERT INTO ITEMS VALUES (1, 'Рама', 10.5);
            INSERT INTO ITEMS VALUES (2, 'Створка', 20.25);
            INSERT INTO ITEMS VALUES (3, 'Импост', NULL);
        )"));
    }
    // The pointer is static, so without this reset the database would live on until the program's
    // static objects are destroyed.
    static void TearDownTestSuite() { db.reset(); }

    static std::unique_ptr<TempDatabase> db;
};

std::unique_ptr<TempDatabase> QueryTest::db;

// One setParam call fills both places the name stands in: with 1 the condition reads ID = 1 OR ID
// = 1 + 1, hence rows 1 and 2. The quoted ':id' comes back as text.
TEST_F(QueryTest, RepeatedNamesTakeOneValueAndLiteralsStayText)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("SELECT ':id' AS LIT, ID FROM ITEMS WHERE ID = :id OR ID = :ID + 1 ORDER BY ID"));
    // The query lists a repeated name once, unlike ParsedSql::params, which has an entry per
    // occurrence.
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("ID")});
    q.setParam(QStringLiteral("Id"), 1);
    q.execute();
    QList<int> ids;
    while (q.next()) {
        EXPECT_EQ(q.value(QStringLiteral("LIT")), QStringLiteral(":id"));
        ids << q.value(1).toInt();
    }
    EXPECT_EQ(ids, (QList<int>{1, 2}));
    // A misspelt parameter name is an error, not a value silently dropped.
    EXPECT_THROW(q.setParam(QStringLiteral("NOPE"), 1), fb::Error);
}

TEST_F(QueryTest, FieldsByNameIgnoreCaseAndByIndex)
{
    fb::Transaction tr(db->connection());
    // The quoted alias keeps its mixed case in fieldName, yet a lookup finds it in either
    // spelling.
    fb::Query q(tr, QStringLiteral("SELECT ID, NAME AS \"Caption\", PRICE FROM ITEMS WHERE ID = 3"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.fieldCount(), 3);
    EXPECT_EQ(q.fieldName(1), QStringLiteral("Caption"));
    EXPECT_EQ(q.value(QStringLiteral("id")), 3);
    EXPECT_EQ(q.value(QStringLiteral("Caption")), QStringLiteral("Импост"));
    EXPECT_EQ(q.value(QStringLiteral("CAPTION")), QStringLiteral("Импост"));
    EXPECT_TRUE(q.isNull(QStringLiteral("Price")));
    // fieldIndex is the way to ask whether a field exists: it answers -1 for an unknown name,
    // where value throws.
    EXPECT_EQ(q.fieldIndex(QStringLiteral("missing")), -1);
    EXPECT_THROW(q.value(QStringLiteral("missing")), fb::Error);
    // With three fields the valid indexes are 0 to 2; 3 and -1 are the nearest ones outside.
    EXPECT_THROW(q.value(3), fb::Error);
    EXPECT_THROW(q.value(-1), fb::Error);
    EXPECT_FALSE(q.next());
    EXPECT_THROW(q.value(0), fb::Error); // no current row past the end
}

// A text's bytes as they came: the value's own for VARCHAR, the padded
// buffer for CHAR, nothing for NULL and for what is not text.
TEST_F(QueryTest, TextBytesAreTheUndecodedTextsOnly)
{
    fb::Transaction tr(db->connection());
    // The six fields cover the cases in turn: VARCHAR, padded CHAR, an empty text, a NULL, an
    // integer and a text in the OCTETS character set, which counts as raw bytes and not as text.
    fb::Query q(tr, QStringLiteral("SELECT NAME, CAST(NAME AS CHAR(8)) FIXED, CAST('' AS VARCHAR(5)) EMPTY, "
                                   "CAST(NULL AS VARCHAR(5)) NOTHING, ID, CAST('ab' AS VARCHAR(5) CHARACTER SET "
                                   "OCTETS) RAW FROM ITEMS WHERE ID = 1"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(QString::fromUtf8(q.textBytes(0)), QStringLiteral("Рама"));
    const QByteArrayView fixed = q.textBytes(1);
    EXPECT_TRUE(QString::fromUtf8(fixed).startsWith(QStringLiteral("Рама    "))) << "padded to the buffer";
    // toString gives the declared eight characters, the four letters and four spaces, while the
    // byte view is checked by its beginning alone, since the buffer may be padded further.
    EXPECT_EQ(q.toString(1), QStringLiteral("Рама    "));
    // An empty text gives a view that is empty but not null, which keeps it apart from NULL. A
    // null view does not prove a NULL, though: the integer and the OCTETS field give one as well,
    // so isNull() is the call to ask.
    EXPECT_FALSE(q.textBytes(2).isNull());
    EXPECT_TRUE(q.textBytes(2).isEmpty());
    EXPECT_TRUE(q.textBytes(3).isNull());
    EXPECT_TRUE(q.textBytes(4).isNull());
    EXPECT_TRUE(q.textBytes(5).isNull());
}

// Texts of earlier rows that the caller keeps stay as they were while the
// following rows are read, whichever way they were read.
TEST_F(QueryTest, KeptTextsOfEarlierRowsStayAsTheyWere)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("SELECT NAME, CAST(NAME AS CHAR(8)) FIXED FROM ITEMS ORDER BY ID"));
    q.execute();
    QStringList names, fixed;
    QVariantList values;
    // The texts are read both as QString and as QVariant and kept in lists, while other reads of
    // the same fields are dropped at once. The lists are compared after the last fetch, so storage
    // reused from row to row would show up as an earlier text overwritten by a later one.
    while (q.next()) {
        names << q.toString(0);
        fixed << q.toString(1);
        values << q.value(0);
        // Read and let go, as a loop over many rows does.
        EXPECT_EQ(q.value(1).toString(), fixed.last());
        EXPECT_EQ(q.toString(0), names.last());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Рама"), QStringLiteral("Створка"), QStringLiteral("Импост")}));
    EXPECT_EQ(fixed, (QStringList{QStringLiteral("Рама    "), QStringLiteral("Створка "), QStringLiteral("Импост  ")}));
    EXPECT_EQ(values, (QVariantList{QStringLiteral("Рама"), QStringLiteral("Створка"), QStringLiteral("Импост")}));
}

// The result row can be read straight after execute(), before any next(). The first next() still
// answers true for that row and the second answers false, so a caller's usual while (q.next())
// loop sees it exactly once. The second pass, with 41, shows that the same holds when the
// statement is run again.
TEST_F(QueryTest, ExecutableProcedureGivesOneRowAtOnce)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("EXECUTE PROCEDURE ADD_ONE(:X)"));
    EXPECT_FALSE(q.isSelect());
    for (int x : {1, 41}) {
        q.setParam(QStringLiteral("X"), x);
        q.execute();
        EXPECT_EQ(q.value(QStringLiteral("Y")), x + 1);
        EXPECT_EQ(q.value(QStringLiteral("S")), QStringLiteral("шаг %1").arg(x + 1));
        EXPECT_TRUE(q.next());
        EXPECT_FALSE(q.next());
    }
}

TEST_F(QueryTest, SelectableProcedureGivesItsRows)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("SELECT I FROM COUNT_TO(:N)"));
    EXPECT_TRUE(q.isSelect());
    q.setParam(QStringLiteral("N"), 4);
    q.execute();
    int sum = 0;
    while (q.next())
        sum += q.value(0).toInt();
    // The rows are 1, 2, 3 and 4, which add up to 10; a lost or repeated row would change the sum.
    EXPECT_EQ(sum, 10);
}

TEST_F(QueryTest, ReturningGivesItsRow)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("UPDATE ITEMS SET PRICE = PRICE * 2 WHERE ID = :ID RETURNING PRICE"));
    q.setParam(QStringLiteral("ID"), 1);
    q.execute();
    // The row of RETURNING is there without next(), as with an executable procedure: 10.5 doubled
    // is 21.
    EXPECT_EQ(q.value(0), 21.0);
    // Puts the price back to 10.5 for the tests that follow.
    tr.rollback();
}

TEST_F(QueryTest, PreparedStatementRunsAgainWithNewValues)
{
    fb::Transaction tr(db->connection());
    fb::Query insert(tr, QStringLiteral("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (:ID, :NAME, :PRICE)"));
    for (int id = 100; id < 600; ++id) {
        insert.setParam(QStringLiteral("ID"), id);
        insert.setParam(QStringLiteral("NAME"), QStringLiteral("Профиль %1").arg(id));
        // An invalid QVariant is sent as NULL, here for ids divisible by 7, so the statement
        // switches between a number and NULL from run to run.
        insert.setParam(QStringLiteral("PRICE"), id % 7 ? QVariant(id / 4.0) : QVariant());
        insert.execute();
        ASSERT_EQ(insert.rowsAffected(), 1);
    }
    fb::Query update(tr, QStringLiteral("UPDATE ITEMS SET PRICE = 0 WHERE ID >= :FROM"));
    update.setParam(QStringLiteral("FROM"), 500);
    update.execute();
    // Ids 500 to 599 are hit, including those whose price was NULL; these now hold 0 and count as
    // priced below.
    EXPECT_EQ(update.rowsAffected(), 100);

    // Stops at 499 because the update has filled in the later NULLs. Between 100 and 499 the
    // multiples of 7 run from 105 to 497, which is 57, so COUNT(PRICE) has to be 443.
    int nulls = 0;
    for (int id = 100; id < 500; ++id)
        nulls += id % 7 == 0;
    fb::Query check(tr, QStringLiteral("SELECT COUNT(*), COUNT(PRICE), SUM(ID) FROM ITEMS "
                                       "WHERE ID BETWEEN 100 AND 599"));
    check.execute();
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toInt(), 500);
    EXPECT_EQ(check.value(1).toInt(), 500 - nulls);
    // The sum of 100 to 599 is 699 * 500 / 2 = 174750; together with the count of 500 it shows
    // that the ids arrived unchanged.
    EXPECT_EQ(check.value(2).toLongLong(), (100 + 599) * 500 / 2);
    tr.rollback();
}

// One prepared statement sent values whose form changes from run to run:
// texts longer and shorter than before, NULLs between them, and a number
// given as an integer, a text, a Decimal and a double.
TEST_F(QueryTest, ValuesOfChangingFormReachTheirRowsIntact)
{
    fb::Transaction tr(db->connection());
    fb::Query insert(tr, QStringLiteral("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (:ID, :NAME, :PRICE)"));
    // The order matters: a long text follows a short one, NULLs come in between, and a text of 40
    // letters fills VARCHAR(40) to its limit, so remains of an earlier value or length would reach
    // a later row. Decimal{123456, 4} stands for 12.3456, the digits with four places after the
    // point.
    const std::vector<std::pair<QVariant, QVariant>> rows{
        {QStringLiteral("а"), 5},
        {QStringLiteral("Створка поворотно-откидная"), QStringLiteral("12.5")},
        {QVariant(), QVariant()},
        {QStringLiteral("Рама"), QVariant::fromValue(fb::Decimal{123456, 4})},
        {QString(40, QChar(u'ж')), 0.25},
        {QStringLiteral(""), QVariant()},
        {QStringLiteral("Импост"), -7},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        insert.setParam(QStringLiteral("ID"), int(1000 + i));
        insert.setParam(QStringLiteral("NAME"), rows[i].first);
        insert.setParam(QStringLiteral("PRICE"), rows[i].second);
        insert.execute();
    }
    const std::vector<QVariant> prices{5.0, 12.5, QVariant(), 12.3456, 0.25, QVariant(), -7.0};
    fb::Query read(tr, QStringLiteral("SELECT NAME, PRICE FROM ITEMS WHERE ID >= 1000 ORDER BY ID"));
    read.execute();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(read.next());
        // Tells the empty text from NULL: toString gives an empty string for both, so the
        // comparison after this one could not.
        EXPECT_EQ(read.isNull(0), rows[i].first.isNull());
        EXPECT_EQ(read.toString(0), rows[i].first.toString());
        EXPECT_EQ(read.value(1), prices[i]);
    }
    EXPECT_FALSE(read.next());
    tr.rollback();
}

// The transaction closes the cursors it ends; the statements stay prepared
// and run again in the transaction's next round. Ending a transaction is the
// transaction's own call, never a statement's.
TEST_F(QueryTest, EndingTheTransactionClosesItsCursorsAndNoStatementEndsIt)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("SELECT ID FROM ITEMS WHERE ID <= 3 ORDER BY ID"));
    q.execute();
    ASSERT_TRUE(q.next());
    tr.commit();
    // A cursor closed by the commit reads as finished: next() answers false and does not throw.
    EXPECT_FALSE(q.next());
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), 1);
    tr.rollback();
    EXPECT_FALSE(q.next());

    for (const char *control : {"COMMIT", "ROLLBACK", "SET TRANSACTION"}) {
        SCOPED_TRACE(control);
        // Preparing such a statement succeeds; the refusal comes from execute(), which is why the
        // constructor stands outside the expectation.
        fb::Query end(tr, QString::fromLatin1(control));
        EXPECT_THROW(end.execute(), fb::Error);
    }
    // The refused statements left the transaction usable: the query opens a cursor in it again.
    q.execute();
    EXPECT_TRUE(q.next());
    EXPECT_TRUE(tr.isActive());
}

TEST_F(QueryTest, ClosingAndReExecutingRestartsTheCursor)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("SELECT ID FROM ITEMS WHERE ID <= 3 ORDER BY ID"));
    q.execute();
    ASSERT_TRUE(q.next());
    q.execute(); // the open cursor is closed first
    // The cursor starts over, so this is ID 1 again; reading on in the old one would give 2.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0), 1);
    q.close();
    EXPECT_FALSE(q.next());
}

TEST_F(QueryTest, GeneratorGivesNextValues)
{
    fb::Transaction tr(db->connection());
    // Later values are compared with this one and not with fixed numbers, because a generator does
    // not go back on rollback and its position depends on what ran before. The lower-case name
    // reaches the same generator as GEN_ITEMS.
    const qint64 first = fb::nextValue(tr, QStringLiteral("gen_items"));
    EXPECT_EQ(fb::nextValue(tr, QStringLiteral("GEN_ITEMS")), first + 1);
    // A step of 10 moves on from first + 1 to first + 11.
    EXPECT_EQ(fb::nextValue(tr, QStringLiteral("GEN_ITEMS"), 10), first + 11);
    // The generator's name becomes part of the SQL text, as it cannot be sent as a parameter, so
    // anything but a plain identifier has to be turned away: an empty name, quotes, a leading
    // digit, a space, or text that continues the statement.
    for (const char *bad : {"", "GEN_ITEMS; DELETE FROM ITEMS", "\"GEN_ITEMS\"", "1GEN", "GEN ITEMS",
                            "GEN_ITEMS, 100) FROM RDB$DATABASE --"}) {
        SCOPED_TRACE(bad);
        try {
            fb::nextValue(tr, QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted";
        } catch (const fb::Error &e) {
            EXPECT_EQ(e.gdsCode(), 0); // refused before any SQL ran
        }
    }
    // One past first + 11: the refused names used up no value.
    EXPECT_EQ(fb::nextValue(tr, QStringLiteral("GEN_ITEMS")), first + 12);
}

TEST_F(QueryTest, ErrorsCarryCodesAndTheStatement)
{
    fb::Transaction tr(db->connection());
    const QString duplicate = QStringLiteral("INSERT INTO ITEMS (ID, NAME) VALUES (:ID, 'x')");
    fb::Query insert(tr, duplicate);
    insert.setParam(QStringLiteral("ID"), 1);
    try {
        insert.execute();
        FAIL() << "duplicate key accepted";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.gdsCode(), isc_unique_key_violation);
        EXPECT_EQ(e.sqlCode(), -803);
        EXPECT_TRUE(e.message().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.what();
        // The error carries the statement as the caller wrote it, with :ID, not the rewritten form
        // with a question mark.
        EXPECT_EQ(e.sql(), duplicate);
    }

    const QString typo = QStringLiteral("SELEKT ID FROM ITEMS");
    try {
        // A syntax error surfaces in the constructor, where the statement is prepared, so no
        // execute() is needed to see it.
        fb::Query q(tr, typo);
        FAIL() << "syntax error accepted";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.gdsCode(), isc_dsql_error);
        EXPECT_EQ(e.sqlCode(), -104);
        EXPECT_TRUE(e.message().contains(QStringLiteral("SELEKT"))) << e.what();
        EXPECT_EQ(e.sql(), typo);
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(typo));
    }
    // The transaction survives a failed statement.
    fb::Query ok(tr, QStringLiteral("SELECT COUNT(*) FROM ITEMS"));
    ok.execute();
    EXPECT_TRUE(ok.next());
}


// A transaction ended on one thread while another fetches from one of its
// statements waits for the fetch: the row comes whole and the commit keeps
// what the fetch did. The fetch updates a row another attachment holds, so
// it is still running when the commit is asked for; the holder lets go only
// then.
TEST_F(QueryTest, EndingTheTransactionWaitsForAFetchRunningOnAnotherThread)
{
    fb::ScriptRunner(db->connection())
        .run(QStringLiteral("CREATE TABLE HELD (ID INTEGER NOT NULL PRIMARY KEY, N INTEGER); "
                            "CREATE SEQUENCE HELD_REACHED; INSERT INTO HELD VALUES (1, 0);"));
    fb::Connection other(db->params());
    fb::Transaction holder(other);
    // Takes the lock on row 1 and keeps it until holder ends; the Query itself can go at once,
    // since the lock belongs to the transaction.
    fb::Query(holder, QStringLiteral("UPDATE HELD SET N = 1 WHERE ID = 1")).execute();

    fb::TransactionOptions waiting;
    // A transaction that does not wait would get a lock conflict from the held row at once, and
    // the fetch would be over instead of blocked.
    waiting.wait = true;
    fb::Transaction tr(db->connection(), waiting);
    // The first fetch ends at the first SUSPEND with STEP 1. The second raises HELD_REACHED to 1,
    // then blocks in the UPDATE until the holder lets go, and returns STEP 2. The generator serves
    // as the signal because its change is visible to other transactions at once, without a commit.
    fb::Query fetch(tr, QStringLiteral("EXECUTE BLOCK RETURNS (STEP INTEGER) AS BEGIN STEP = 1; SUSPEND; "
                                       "STEP = GEN_ID(HELD_REACHED, 1); UPDATE HELD SET N = 2 WHERE ID = 1; "
                                       "STEP = 2; SUSPEND; END"));
    fetch.execute();
    ASSERT_TRUE(fetch.next());

    bool fetched = false;
    int step = 0;
    std::exception_ptr fetchError;
    std::thread reader([&] {
        try {
            fetched = fetch.next();
            step = fetch.value(0).toInt();
        } catch (...) {
            fetchError = std::current_exception();
        }
    });
    // The fetch is inside the engine once it has counted.
    const auto counted = [&] {
        fb::Transaction look(other);
        // A step of 0 reads the generator without moving it. The question goes through the other
        // attachment, since the first one is in the middle of the fetch.
        fb::Query q(look, QStringLiteral("SELECT GEN_ID(HELD_REACHED, 0) FROM RDB$DATABASE"));
        q.execute();
        q.next();
        return q.value(0).toLongLong() == 1;
    };
    // The limit keeps a fetch that never reaches the generator from hanging the test; the result
    // is kept in inside and checked after the threads have ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool inside = counted();
    while (!inside && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        inside = counted();
    }

    std::atomic<bool> committed = false;
    std::exception_ptr commitError;
    std::thread ender([&] {
        try {
            tr.commit();
            committed = true;
        } catch (...) {
            commitError = std::current_exception();
        }
    });
    // Rolling back, not committing, leaves no newer version of the row for the waiting UPDATE to
    // conflict with, so it goes through and sets 2.
    holder.rollback();
    reader.join();
    ender.join();

    // The checks wait until both threads are joined. An ASSERT leaves the function, and destroying
    // a std::thread that is still joinable ends the program; the joins also make the plain
    // variables written by the reader readable here.
    ASSERT_TRUE(inside);
    EXPECT_FALSE(fetchError);
    EXPECT_TRUE(fetched);
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(commitError);
    EXPECT_TRUE(committed);
    EXPECT_FALSE(fetch.next());
    fb::Transaction after(other);
    fb::Query n(after, QStringLiteral("SELECT N FROM HELD WHERE ID = 1"));
    n.execute();
    ASSERT_TRUE(n.next());
    // 2 is the fetch's own update, kept by the commit; 0 would mean it was lost, and 1 is the
    // holder's change that was rolled back.
    EXPECT_EQ(n.value(0).toInt(), 2);
}

// A transaction ended while another thread fetches row after row from one
// of its statements: each fetch either comes whole, its values readable, or
// finds the cursor the commit closed, and nothing fails. The commit falls
// between other instants of the reader's loop in each run.
TEST_F(QueryTest, EndingTheTransactionBetweenFetchesOfAnotherThreadStopsThemCleanly)
{
    for (int run = 0; run < 20; ++run) {
        fb::Transaction tr(db->connection());
        // The count is far beyond what the test reads, so the cursor ends through the commit and
        // not by running out of rows.
        fb::Query fetch(tr, QStringLiteral("SELECT I FROM COUNT_TO(100000000)"));
        fetch.execute();
        ASSERT_TRUE(fetch.next());
        std::atomic<int> rows = 0;
        bool ordered = true;
        std::exception_ptr fetchError;
        std::thread reader([&] {
            try {
                // Starts at 2 because the first row was read before the thread began. A row
                // skipped, repeated or half read breaks the sequence and clears ordered.
                for (int expected = 2; fetch.next(); ++expected) {
                    ordered = ordered && fetch.value(0).toInt() == expected;
                    ++rows;
                }
            } catch (...) {
                fetchError = std::current_exception();
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Lets the reader get well into its loop before the commit; the deadline gives up on a
        // reader that is stuck, which the check for 100 rows then reports.
        while (rows < 100 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        tr.commit();
        reader.join();
        EXPECT_GE(rows, 100);
        EXPECT_TRUE(ordered);
        // The exception was caught on the reader's thread and is thrown again here to get at its
        // message.
        if (fetchError) {
            try {
                std::rethrow_exception(fetchError);
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        }
        EXPECT_FALSE(fetch.next());
    }
}

// Rows fetched ahead come one by one in the cursor's order, and a failure of
// the engine comes at the row it stopped at, after every row before it,
// whatever the run's length against the rows'.
TEST_F(QueryTest, RowsFetchedAheadComeInOrderAndAFailureAtTheRowItStoppedAt)
{
    const struct
    {
        const char *sql;
        int rows;     // before the end or the failure
        bool fails;
    } statements[] = {
        {"SELECT I FROM COUNT_TO(10)", 10, false},
        {"SELECT I FROM COUNT_TO(0)", 0, false},
        {"EXECUTE BLOCK RETURNS (I INTEGER) AS BEGIN I = 0; WHILE (I < 4) DO BEGIN I = I + 1; SUSPEND; END "
         "I = 1 / 0; END",
         4, true},
        {"EXECUTE BLOCK RETURNS (I INTEGER) AS BEGIN I = 1 / 0; SUSPEND; END", 0, true},
    };
    fb::Transaction tr(db->connection());
    for (const auto &statement : statements) {
        // Against the four rows before the failure, runs of 1 and 2 divide them evenly, 3 does
        // not, 4 equals them, and 5 and 32 reach past them. A failure met while reading ahead must
        // be held back until the good rows have been handed out.
        for (const int ahead : {1, 2, 3, 4, 5, 32}) {
            SCOPED_TRACE(std::string(statement.sql) + ", " + std::to_string(ahead) + " ahead");
            fb::Query q(tr, QString::fromLatin1(statement.sql));
            q.setReadAhead(ahead);
            q.execute();
            int rows = 0;
            bool failed = false;
            try {
                while (q.next()) {
                    EXPECT_EQ(q.value(0).toInt(), rows + 1);
                    ++rows;
                }
            } catch (const fb::Error &e) {
                failed = true;
                EXPECT_EQ(e.sql(), QString::fromLatin1(statement.sql));
            }
            EXPECT_EQ(rows, statement.rows);
            EXPECT_EQ(failed, statement.fails);
            // After the end, and equally after a failure, a further next() answers false and does
            // not throw again.
            EXPECT_FALSE(q.next());
        }
    }
}

// Rows fetched ahead and not yet given go with the cursor: when the
// transaction ends, the query is closed or run again.
TEST_F(QueryTest, RowsFetchedAheadGoWithTheCursor)
{
    fb::Transaction tr(db->connection());
    fb::Query q(tr, QStringLiteral("SELECT I FROM COUNT_TO(100)"));
    // Rows beyond the second can then already be waiting when the cursor goes, and the checks
    // below look for any that leak out.
    q.setReadAhead(8);
    const auto readTwo = [&q] {
        q.execute();
        EXPECT_TRUE(q.next());
        EXPECT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
    };
    readTwo();
    q.execute();
    ASSERT_TRUE(q.next());
    // Row 1 of the new run; a leftover of the old one would show as 3.
    EXPECT_EQ(q.value(0).toInt(), 1);

    readTwo();
    q.close();
    EXPECT_FALSE(q.next());

    readTwo();
    tr.commit();
    // The row last given stays readable after the commit; what ends is the reading on, as the next
    // line shows.
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_FALSE(q.next());
}

// A statement that would run for ever ends at the timer's limit; a cancel
// that found nothing running is forgotten and stops no later call.
TEST_F(QueryTest, AnOperationTimerStopsTheRunningStatementAndNothingAfterIt)
{
    fb::Transaction tr(db->connection());
    {
        fb::OperationTimer timer(db->connection(), std::chrono::milliseconds(200));
        fb::Query endless(tr, QStringLiteral("execute block returns (N integer) as begin N = 0; "
                                             "while (1 = 1) do N = N + 1; suspend; end"));
        try {
            // The cancel may arrive in execute() or in next(), so both stand in the try block and
            // either may throw.
            endless.execute();
            endless.next();
            ADD_FAILURE() << "the endless block ended";
        } catch (const fb::Error &e) {
            EXPECT_EQ(e.kind(), fb::ErrorKind::Cancelled) << e.message().toStdString();
        }
        EXPECT_TRUE(timer.stop());
    }
    {
        // With a limit of zero the timer fires while no statement runs, which makes its cancel one
        // that finds nothing to stop.
        fb::OperationTimer idle(db->connection(), std::chrono::milliseconds(0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits for the firing itself, so that the cancel has been sent before the timer is
        // stopped and the next statement starts.
        while (!idle.fired() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_TRUE(idle.stop());
    }
    fb::Query after(tr, QStringLiteral("select count(*) from ITEMS"));
    after.execute();
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.value(0).toInt(), 3);
}

// Calls stopped on a connection: a statement about to run and the fetch of
// one open fail, and so does one that runs endlessly when the stop comes,
// however soon after it set out; allowed again, the next runs, with no
// cancel left over for it.
TEST_F(QueryTest, StoppedCallsFailUntilAllowedAndTheRunningOneIsCancelled)
{
    fb::Connection &connection = db->connection();
    fb::Transaction tr(connection);
    // True just for an fb::Error of kind Cancelled. A call that succeeds or fails with another
    // kind gives false, so the expectations below cannot pass on an unrelated error.
    const auto cancelled = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const fb::Error &e) {
            return e.kind() == fb::ErrorKind::Cancelled;
        }
        return false;
    };
    fb::Query open(tr, QStringLiteral("select id from ITEMS"));
    open.execute();
    ASSERT_TRUE(open.next());
    fb::Query prepared(tr, QStringLiteral("select count(*) from ITEMS"));
    connection.stopCalls();
    // Preparing counts as a call too: the constructor alone is refused.
    EXPECT_TRUE(cancelled([&] { fb::Query(tr, QStringLiteral("select count(*) from ITEMS")); }));
    EXPECT_TRUE(cancelled([&] { prepared.execute(); }));
    EXPECT_TRUE(cancelled([&] { open.next(); }));
    connection.allowCalls();
    // The refused fetch did not close the cursor, and with one of three rows read there is still a
    // row to give.
    EXPECT_TRUE(open.next()) << "the open cursor reads on";

    // The endless statement: stopped right as it sets out, once for each
    // way the stop meets it.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::promise<void> setOut;
        std::future<bool> stopped = std::async(std::launch::async, [&] {
            return cancelled([&] {
                fb::Query endless(tr, QStringLiteral("execute block returns (N integer) as begin N = 0; "
                                                     "while (1 = 1) do N = N + 1; suspend; end"));
                // Signalled between preparing and executing, so the stop can land before
                // execute(), inside it or during the fetch, and the rounds vary which.
                setOut.set_value();
                endless.execute();
                endless.next();
            });
        });
        setOut.get_future().wait();
        connection.stopCalls();
        ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the statement runs on";
        EXPECT_TRUE(stopped.get());
        // Comes after the result has been collected: allowed earlier, a statement that had not yet
        // started would run endlessly, and without this line the next round could not even prepare
        // its own.
        connection.allowCalls();
    }
    fb::Query after(tr, QStringLiteral("select count(*) from ITEMS"));
    after.execute();
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.value(0).toInt(), 3);
}

} // namespace
