/*
 * Checks the price arithmetic of orders on real database rows: parts give a line its prices and
 * mass; lines, accessories, jobs and payments give the order its totals; shapes and dates pick
 * difficulty rules and rates. The fixture's helpers write small orders, the functions under test
 * run on them, and the results are read back. All three steps use the same transaction, so the
 * rows are seen without a commit. The failure test also creates a trigger outside that transaction
 * and has to drop it itself.
 */
#include "orders/AccSums.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"

namespace {

// Fixture orders written without a commit: each test's rows go with the
// rollback at its end.
class AccSums : public MainWindowTest
{
protected:
    void run(const QString &sql, const QVariantMap &params = {})
    {
        fb::Query q(tr(), sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.execute();
    }
    QVariant read(const QString &sql, const QVariantMap &params = {})
    {
        fb::Query q(tr(), sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }
    fb::Transaction &tr() { return m_data.IBTransaction1; }
    // Switches the failure test's trigger on or off through a session variable; a null value
    // removes it. The variable belongs to the connection and outlives a rollback, so it must be
    // switched off by hand. It goes through read, which also fetches the row that set_context is
    // evaluated for.
    void failUpdates(bool fail)
    {
        read(QStringLiteral("select rdb$set_context('USER_SESSION', 'TEST_FAIL', :v) from rdb$database"),
             {{"v", fail ? QVariant(QStringLiteral("1")) : QVariant()}});
    }

    // extra and values are put into the statement as text: each must start with a comma, and both
    // must hold the same number of items.
    void header(int idDoc, const QString &extra = {}, const QString &values = {})
    {
        run(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs%1) values (:id, 0, :id, "
                           "'2026-03-01', 1%2)")
                .arg(extra, values),
            {{QStringLiteral("id"), idDoc}});
    }
    // Writes a line with ready prices per piece. is_manual 'T' keeps a repricing from replacing
    // them, so the tests of the totals can set the amounts directly.
    void line(int idDoc, int idStr, int typ, int kol, double seb, double exp, double mont, double massa)
    {
        run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, zena_seb, zena_exp, zena_mont, "
                           "massa, kurs, is_manual) values (:d, :s, :s, :t, :k, :seb, :exp, :mont, :m, 1, 'T')"),
            {{"d", idDoc}, {"s", idStr}, {"t", typ}, {"k", kol}, {"seb", seb}, {"exp", exp}, {"mont", mont}, {"m", massa}});
    }
    // Writes one part of a line, whose amounts are price x kol x koeff. A part with spr_vid 11
    // counts as mounting and is in the sale price as well. A null massa adds nothing.
    void detal(int idDoc, int idStr, int n, int sprVid, double seb, double exp, double kol, double koeff, const QVariant &massa)
    {
        run(QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, "
                           "zena_seb, zena_exp, kol, koeff, massa) values (:d, :s, 1, 1, :v, :n, :seb, :exp, :k, :f, :m)"),
            {{"d", idDoc}, {"s", idStr}, {"v", sprVid}, {"n", n}, {"seb", seb}, {"exp", exp}, {"k", kol}, {"f", koeff}, {"m", massa}});
    }
    // notAct is a QVariant so that a test can store null, which counts as 0 does.
    void payment(int idDoc, int idPlat, double syma, const QVariant &notAct, const QString &date)
    {
        run(QStringLiteral("insert into doc_acc_plat (id_doc, id_plat, syma, not_act, docdate) values (:d, :p, :s, :n, :t)"),
            {{"d", idDoc}, {"p", idPlat}, {"s", syma}, {"n", notAct}, {"t", QDate::fromString(date, Qt::ISODate)}});
    }
    QVariant zag(int idDoc, const QString &column)
    {
        // The column name comes from the tests themselves.
        return read(QStringLiteral("select %1 from doc_acc_zag where id_doc = :d").arg(column), {{"d", idDoc}});
    }
    QVariant cnt(int idDoc, int idStr, const QString &column)
    {
        return read(QStringLiteral("select %1 from doc_acc_cnt where id_doc = :d and id_str = :s").arg(column),
                    {{"d", idDoc}, {"s", idStr}});
    }
};

// Three lines with the same parts differ in rate, difficulty and is_manual. The parts add up to a
// cost of 30, a sale price of 56, of which 16 is mounting, and a mass of 6.
TEST_F(AccSums, LinePricesComeFromTheRowsWithDifficultyAndRate)
{
    run(QStringLiteral("insert into spr_diff (id_diff, name, koeff, idx) values (7, 'd', 1.5, 1)"));
    header(1);
    run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, id_diff) "
                       "values (1, 10, 1, 0, 2, 2, 7)"));
    run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (1, 11, 2, 0, 1, 3)"));
    run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, is_manual, zena_exp) "
                       "values (1, 12, 3, 0, 1, 2, 'T', 99)"));
    for (int s : {10, 11, 12}) {
        detal(1, s, 1, 1, 10, 20, 2, 1, 3.0);    // cost 20, sale 40, mass 6
        detal(1, s, 2, 11, 5, 8, 1, 2, QVariant()); // cost 10, sale 16 (mounting), no mass
    }
    for (int s : {10, 11, 12})
        RecalcAccCntZena(tr(), TEventScriptHooks{}, 1, s);

    // The difficulty raises the sale and mounting prices but not the cost, while the rate applies
    // to all three. The mass takes neither and stays 3.0 x 2 = 6.
    EXPECT_DOUBLE_EQ(cnt(1, 10, "zena_seb").toDouble(), 60);   // 30 x rate 2, no difficulty
    EXPECT_DOUBLE_EQ(cnt(1, 10, "zena_exp").toDouble(), 168);  // 56 x 1.5 x 2
    EXPECT_DOUBLE_EQ(cnt(1, 10, "zena_mont").toDouble(), 48);  // 16 x 1.5 x 2
    EXPECT_DOUBLE_EQ(cnt(1, 10, "massa").toDouble(), 6);
    EXPECT_DOUBLE_EQ(cnt(1, 10, "syma_exp").toDouble(), 336);  // two products
    EXPECT_DOUBLE_EQ(cnt(1, 11, "zena_exp").toDouble(), 168);  // 56 x rate 3, coefficient 1
    EXPECT_DOUBLE_EQ(cnt(1, 12, "zena_exp").toDouble(), 99) << "a line priced by hand keeps its price";
    // The cost stays empty too, although the line has parts: the repricing leaves both prices of
    // such a line alone.
    EXPECT_TRUE(cnt(1, 12, "zena_seb").isNull());
}

TEST_F(AccSums, OrderTotalsApplyDiscountsMountingJobsAndPayments)
{
    // In column order: 5 % mounting; 10 % off products, for the typ_izd 0 line only ('T') and
    // without its mounting (1); 20 % off accessories; then jobs and the whole order with a percent
    // of 0 and typed amounts of 3 and 7.
    header(2, QStringLiteral(", prc_mont, s_izd_prc, s_only_bauart, s_not_mont, s_aks_prc, s_job_prc, s_job_syma, "
                             "s_acc_prc, s_acc_syma"),
           QStringLiteral(", 5, 10, 'T', 1, 20, 0, 3, 0, 7"));
    line(2, 20, 0, 2, 50, 100, 10, 4); // 100, 200, mounting 20, mass 8
    line(2, 21, 2, 1, 5, 30, 0, 1);    // a net: 5, 30, mass 1
    run(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, zena_seb, zena_exp, kol, koeff, kurs, massa) "
                       "values (2, 1, 2, 5, 4, 1, 1, 0.5)"));
    // s_not keeps this accessory out of the discount but not out of the sums: it still adds a cost
    // of 1 x 1 x 2 = 2 and a sale of 10 x 1 x 2 = 20.
    run(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, zena_seb, zena_exp, kol, koeff, kurs, s_not) "
                       "values (2, 2, 1, 10, 1, 2, 1, 1)"));
    run(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, zena_seb, zena_exp, kol, kurs, massa) "
                       "values (2, 1, 10, 40, 1, 1, 2)"));
    payment(2, 1, 100, 0, "2026-03-01");
    payment(2, 2, 50, 1, "2026-03-05");
    // A null not_act counts as paid, while the 1 above does not: 100 + 191.5 = 291.5.
    payment(2, 3, 191.5, QVariant(), "2026-03-03");

    const TAccZagSums s = SumAccZag(tr(), 2);
    EXPECT_DOUBLE_EQ(s.s_izd_syma, 18);  // 10 % of (200 - 20): the constructed line without its mounting
    EXPECT_DOUBLE_EQ(s.s_aks_syma, 4);   // 20 % of the discountable accessory only
    EXPECT_DOUBLE_EQ(s.syma_mont, 13.5); // 5 % of lines and accessories (270)
    EXPECT_DOUBLE_EQ(s.s_job_syma, 3) << "a 0 percent keeps the typed amount";
    EXPECT_DOUBLE_EQ(s.s_acc_syma, 7);
    EXPECT_DOUBLE_EQ(s.syma_exp, 291.5); // 283.5 + 40 - 18 - 4 - 3 - 7
    EXPECT_DOUBLE_EQ(s.syma_seb, 125);
    EXPECT_DOUBLE_EQ(s.massa, 13);
    EXPECT_DOUBLE_EQ(s.syma_plat, 291.5);

    RecalcAccZagSyma(tr(), TEventScriptHooks{}, 2);
    EXPECT_DOUBLE_EQ(zag(2, "syma").toDouble(), 291.5);
    EXPECT_DOUBLE_EQ(zag(2, "syma_dolg").toDouble(), 0);
    EXPECT_DOUBLE_EQ(zag(2, "seb_syma").toDouble(), 125);
    EXPECT_DOUBLE_EQ(zag(2, "syma_mont").toDouble(), 13.5);
    EXPECT_DOUBLE_EQ(zag(2, "s_izd_syma").toDouble(), 18);
    // Paid in full: the latest date of every payment, the uncounted one too.
    EXPECT_EQ(zag(2, "date_full_plat").toDate(), QDate(2026, 3, 5));

    // The order's percent is no longer 0, so it replaces the typed 7. It is taken last, from what
    // the other discounts leave: 323.5 - 30 = 293.5 gives 29.35.
    run(QStringLiteral("update doc_acc_zag set s_acc_prc = 10, s_only_bauart = 'F', s_not_mont = 0 where id_doc = 2"));
    RecalcAccZagSyma(tr(), TEventScriptHooks{}, 2);
    // Products: 10 % of every line (230); order: 10 % of (323.5 - 23 - 4 - 3).
    EXPECT_DOUBLE_EQ(zag(2, "s_izd_syma").toDouble(), 23);
    EXPECT_NEAR(zag(2, "s_acc_syma").toDouble(), 29.35, 1e-9);
    EXPECT_NEAR(zag(2, "syma").toDouble(), 264.15, 1e-9);
    // An overpaid order keeps a negative debt, here -27.35; it is not cut off at zero.
    EXPECT_NEAR(zag(2, "syma_dolg").toDouble(), 264.15 - 291.5, 1e-9);

    // Only 100 of 264.15 is still paid, so the recalculation has to clear the date it set earlier.
    run(QStringLiteral("delete from doc_acc_plat where id_doc = 2 and id_plat = 3"));
    RecalcAccZagSyma(tr(), TEventScriptHooks{}, 2);
    EXPECT_TRUE(zag(2, "date_full_plat").isNull());
}

// Fractions of a cent are cut off before the comparison, not rounded: 99.999 counts as 99.99 and
// falls short of 100, while a total of 100.009 counts as 100.00 and is met by 100. With a total of
// 0 no date is set, even though 5 was paid.
TEST_F(AccSums, PaidInFullComparesWholeCents)
{
    struct Case
    {
        double total;
        double paid;
        bool full;
    };
    const Case cases[] = {{100, 99.999, false}, {100, 100.004, true}, {100, 100, true}, {0, 5, false}, {100.009, 100, true}};
    int id = 30;
    // Each case gets an order of its own, 30 to 34. The header has no percents, so the price of
    // its single line is the order's total.
    for (const Case &c : cases) {
        header(id);
        line(id, id * 10, 0, 1, 0, c.total, 0, 0);
        payment(id, id, c.paid, 0, "2026-03-02");
        RecalcAccZagSyma(tr(), TEventScriptHooks{}, id);
        EXPECT_EQ(!zag(id, "date_full_plat").isNull(), c.full) << c.total << " " << c.paid;
        ++id;
    }
}

// RecalcAccLine has to be all or nothing: when its second step, the order's totals, fails, the
// line's new prices are undone too, while rows written earlier in the same transaction stay.
TEST_F(AccSums, AFailureInTheTotalsLeavesTheLineAndOrderAsTheyWere)
{
    // The script runs on the database and not through tr(), so the test drops the trigger itself
    // at the end. The trigger fires on updates only, so the header's insert passes, and it raises
    // only while TEST_FAIL is '1'.
    fb::ScriptRunner(m_data.BASA)
        .run(QStringLiteral("CREATE OR ALTER EXCEPTION E_TEST_FAIL 'forced failure';\n"
                            "SET TERM ^ ;\n"
                            "CREATE OR ALTER TRIGGER T_TEST_FAIL FOR DOC_ACC_ZAG BEFORE UPDATE AS\n"
                            "begin\n"
                            "  if (rdb$get_context('USER_SESSION', 'TEST_FAIL') = '1') then exception e_test_fail;\n"
                            "end ^\n"
                            "SET TERM ; ^\n"));
    header(4);
    run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (4, 40, 1, 0, 1, 1)"));
    detal(4, 40, 1, 1, 1, 50, 1, 1, QVariant());
    payment(4, 4, 50, 0, "2026-03-02");
    failUpdates(true);
    // The line's prices go in; the order's totals after them fail.
    EXPECT_THROW(RecalcAccLine(tr(), TEventScriptHooks{}, 4, 40), fb::Error);
    failUpdates(false);
    // A null here would also fit a lost row; the 50 read after the second call shows that the line
    // was still there.
    EXPECT_TRUE(cnt(4, 40, "zena_exp").isNull());
    EXPECT_TRUE(zag(4, "syma").isNull());
    RecalcAccLine(tr(), TEventScriptHooks{}, 4, 40);
    EXPECT_DOUBLE_EQ(cnt(4, 40, "zena_exp").toDouble(), 50);
    EXPECT_DOUBLE_EQ(zag(4, "syma").toDouble(), 50);
    EXPECT_EQ(zag(4, "date_full_plat").toDate(), QDate(2026, 3, 2));
    fb::ScriptRunner(m_data.BASA).run(QStringLiteral("DROP TRIGGER T_TEST_FAIL;\n"));
}

// Orders 5 and 6 get the same rows; 5 is repriced in one call and 6 line by line. The lines cover
// a difficulty, none, a price set by hand and no parts at all, and their ordno does not follow
// id_str.
TEST_F(AccSums, AWholeOrderRepricedAtOnceMatchesLineByLine)
{
    run(QStringLiteral("insert into spr_diff (id_diff, name, koeff, idx) values (8, 'd', 1.25, 1)"));
    for (int idDoc : {5, 6}) {
        header(idDoc, QStringLiteral(", prc_mont, s_izd_prc"), QStringLiteral(", 5, 3"));
        run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, id_diff) "
                           "values (:d, 3, 1, 0, 2, 2, 8)"),
            {{"d", idDoc}});
        run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (:d, 1, 2, 0, 1, 3)"),
            {{"d", idDoc}});
        run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs, is_manual, zena_exp) "
                           "values (:d, 2, 3, 2, 1, 2, 'T', 99)"),
            {{"d", idDoc}});
        run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (:d, 4, 4, 0, 1, 2)"),
            {{"d", idDoc}}); // no rows at all
        for (int s : {1, 2, 3}) {
            detal(idDoc, s, 1, 1, 10, 20, 2, 1, 3.0);
            detal(idDoc, s, 2, 11, 5, 8, 1, 2, QVariant());
        }
    }
    RecalcAcc(tr(), TEventScriptHooks{}, 5);
    for (int s : {1, 2, 3, 4})
        RecalcAccLine(tr(), TEventScriptHooks{}, 6, s);
    // Packs the line values of one order into a text, in id_str order, for a single comparison. A
    // null becomes -1, so it cannot pass for a 0.
    const QString lines = QStringLiteral("select list(id_str || ':' || coalesce(zena_seb, -1) || ':' || coalesce(zena_exp, -1) "
                                         "|| ':' || coalesce(zena_mont, -1) || ':' || coalesce(massa, -1), ' ') "
                                         "from (select * from doc_acc_cnt where id_doc = :d order by id_str)");
    EXPECT_EQ(read(lines, {{"d", 5}}), read(lines, {{"d", 6}}));
    EXPECT_DOUBLE_EQ(cnt(5, 1, "zena_exp").toDouble(), 168);
    EXPECT_DOUBLE_EQ(cnt(5, 3, "zena_exp").toDouble(), 140); // 56 x 1.25 x 2
    EXPECT_DOUBLE_EQ(cnt(5, 2, "zena_exp").toDouble(), 99);
    EXPECT_DOUBLE_EQ(cnt(5, 4, "zena_exp").toDouble(), 0);
    EXPECT_DOUBLE_EQ(zag(5, "syma").toDouble(), zag(6, "syma").toDouble());
    // Two missing totals would also compare as equal zeros, so this makes sure that there was
    // something to compare.
    EXPECT_GT(zag(5, "syma").toDouble(), 0);
}

TEST_F(AccSums, RecordsReadBackAsTheDatabaseSumsThem)
{
    // The sums the database computes for its rows and those of the records
    // read from them agree, nulls included.
    header(7);
    line(7, 70, 0, 3, 1.5, 2.25, 0.5, 0.1);
    run(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol) values (7, 71, 2, 0, 1)"));
    run(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, zena_seb, zena_exp, kol, kurs, massa) "
                       "values (7, 1, 2, 5, 3, 1.5, 0.2)"));
    run(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, zena_exp, kol, koeff) values (7, 2, 7, 2, 0.5)"));
    run(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, zena_seb, zena_exp, kol, massa) values (7, 1, 3, 4, 2.5, 1)"));
    // The header has no percents or typed discounts, so the order's totals are the plain sums that
    // the queries below get from the database's own columns.
    const TAccZagSums s = SumAccZag(tr(), 7);
    const double sale = read(QStringLiteral("select (select sum(syma_exp) from doc_acc_cnt where id_doc = 7) + "
                                            "(select sum(syma_exp_val) from doc_acc_cnt_aks where id_doc = 7) + "
                                            "(select sum(syma_exp_val) from doc_acc_job where id_doc = 7) from rdb$database"))
                            .toDouble();
    const double cost = read(QStringLiteral("select (select sum(syma_seb) from doc_acc_cnt where id_doc = 7) + "
                                            "(select sum(syma_seb_val) from doc_acc_cnt_aks where id_doc = 7) + "
                                            "(select sum(syma_seb_val) from doc_acc_job where id_doc = 7) from rdb$database"))
                            .toDouble();
    EXPECT_DOUBLE_EQ(s.syma_exp, sale);
    EXPECT_DOUBLE_EQ(s.syma_seb, cost);
    // An accessory without a coefficient weighs as it costs: once.
    EXPECT_DOUBLE_EQ(s.massa, 0.3 + 0.2 * 3 + 2.5);
}

// The rule with the lowest idx that fits wins, whatever its id: rule 2 (idx 1), then 3 (idx 2),
// then 1 (idx 5). A flag of -1 fits both values, the ends of a range belong to it, and 0 is
// returned when no rule fits.
TEST_F(AccSums, DifficultyRulesMatchInIdxOrder)
{
    // id, idx, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, imp, stv, rama, typ_izd
    run(QStringLiteral("insert into spr_diff (id_diff, idx, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, cnt_imp_min, "
                       "cnt_imp_max, cnt_stv_min, cnt_stv_max, cnt_rama_min, cnt_rama_max, typ_izd) values "
                       "(1, 5, -1, -1, -1, 0, 100, 0, 9, 0, 9, 0, 9, null)"));
    run(QStringLiteral("insert into spr_diff (id_diff, idx, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, cnt_imp_min, "
                       "cnt_imp_max, cnt_stv_min, cnt_stv_max, cnt_rama_min, cnt_rama_max, typ_izd) values "
                       "(2, 1, 1, -1, -1, 0, 0.99, 0, 9, 0, 9, 0, 9, -1)"));
    // An is_90 of 1 is met when not90 is true, that is by a product with a corner that is not
    // square. The impost range from 1 to 1 asks for exactly one.
    run(QStringLiteral("insert into spr_diff (id_diff, idx, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, cnt_imp_min, "
                       "cnt_imp_max, cnt_stv_min, cnt_stv_max, cnt_rama_min, cnt_rama_max, typ_izd) values "
                       "(3, 2, -1, 1, -1, 0, 100, 1, 1, 0, 9, 0, 9, 3)"));
    struct Case
    {
        bool arc, not90;
        int imp;
        double area;
        int typ;
        int expected;
    };
    const Case cases[] = {
        {true, false, 0, 0.994, 0, 2},  // rounded to 0.99: inside the range's end
        {true, false, 0, 0.996, 0, 1},  // 1.00: past it, the next rule by idx
        {false, true, 1, 2, 3, 3},      // type 3 only by its own rule
        {false, true, 2, 2, 3, 0},      // no rule: too many imposts, and a null type is type 0 only
        {false, false, 0, 2, 0, 1},
    };
    // The fixed arguments fit all three rules, whose is_shtulp is -1 and whose stv and rama ranges
    // run from 0 to 9, so only the values of the case decide.
    for (const Case &c : cases)
        EXPECT_EQ(FindSprDiff(tr(), c.arc, c.not90, false, c.imp, 0, 1, c.area, c.typ), c.expected)
            << c.arc << c.not90 << c.imp << " " << c.area << " " << c.typ;
}

TEST_F(AccSums, ProductDifficultyFromItsCornersAndBars)
{
    // Comes first by idx and fits an area of exactly 1.2 with square corners only. The product's
    // 1000 x 1200 = 1200000 square millimetres are compared as 1.2 square metres.
    run(QStringLiteral("insert into spr_diff (id_diff, idx, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, cnt_imp_min, "
                       "cnt_imp_max, cnt_stv_min, cnt_stv_max, cnt_rama_min, cnt_rama_max) values "
                       "(11, 1, 0, 0, -1, 1.2, 1.2, 0, 0, 0, 0, 1, 1)"));
    run(QStringLiteral("insert into spr_diff (id_diff, idx, is_arc, is_90, is_shtulp, sqrt_min, sqrt_max, cnt_imp_min, "
                       "cnt_imp_max, cnt_stv_min, cnt_stv_max, cnt_rama_min, cnt_rama_max) values "
                       "(12, 2, 0, 1, -1, 0, 9, 0, 0, 0, 0, 1, 1)"));
    TQXIzd izd{nullptr};
    izd.MakeRectangle(1000, 1200);
    izd.area = 1000.0 * 1200.0;
    EXPECT_EQ(GetIzdIdDiff(tr(), 5, izd), 11);

    // The top right corner moved: two corners are no longer right angles.
    TQXSoed *corner = izd.konturs[0]->soeds[3].get();
    // izd.area keeps its old value although the shape changes, so rule 11 still fits by area and
    // drops out by its is_90 of 0 alone; rule 12 is next.
    corner->x = 1100;
    EXPECT_EQ(GetIzdIdDiff(tr(), 0, izd), 12);
}

// The day itself counts: 1 February already gets 95, while 15 January still gets 90. Before the
// first rate, or for an id_val without rows, the result is 0 and not an error.
TEST_F(AccSums, RatesAreTheLatestOnOrBeforeTheDate)
{
    run(QStringLiteral("insert into spr_val_kurs (id_val, fdate, kurs) values (2, '2026-01-01', 90)"));
    run(QStringLiteral("insert into spr_val_kurs (id_val, fdate, kurs) values (2, '2026-02-01', 95)"));
    EXPECT_EQ(GetValKurs(tr(), 2, QDate(2026, 1, 15)), 90);
    EXPECT_EQ(GetValKurs(tr(), 2, QDate(2026, 2, 1)), 95);
    EXPECT_EQ(GetValKurs(tr(), 2, QDate(2025, 12, 31)), 0);
    EXPECT_EQ(GetValKurs(tr(), 3, QDate(2026, 2, 1)), 0);
}

} // namespace
