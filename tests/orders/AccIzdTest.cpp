/*
 * Saves window products as lines of an order in a live Firebird database and compares the stored
 * rows with values worked out by hand. A product built in memory goes through AddIzdToAcc for a
 * new line or StoreIzdInAcc for an existing one, and SQL then reads the line back. rows() reads
 * inside the transaction the saves are given, while published() reads on a separate connection and
 * so sees committed data alone. The line id returned by AddIzdToAcc ties later saves, deletions
 * and queries to that line. Line deletion, rescaling and saves broken by a trigger are tested the
 * same way, on the one order that SetUp inserts.
 */
#include "orders/AccIzd.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "orders/SaveIzdSpec.h"
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"
#include "tests/orders/MainWindowFixture.h"
#include "orders/EventScripts.h"

#include <functional>

namespace {

// Builds one specification row. The cost price is half the sale price, so mixing the two up shows
// in the sums, and the angles end in .5 so that rounding shows: 44.5 is expected back as 44 in
// alp1 and as 44.5 in alp1d.
TQXCadSpecDetals row(int sprVid, int idMat, double kol, double zenaExp, int tipRazmer = 1, double w = 0, int idObj = 0)
{
    TQXCadSpecDetals d;
    d.spr_vid = sprVid;
    d.id_obj = idObj;
    d.mat.edit().id_mat = idMat;
    d.mat.edit().tip_razmer = tipRazmer;
    d.mat.edit().massa = 2;
    d.kol = kol;
    d.koeff = 1;
    d.zena_seb = zenaExp / 2;
    d.zena_exp = zenaExp;
    d.w = w;
    d.h = 5;
    d.alp1 = 44.5;
    d.alp2 = 45.5;
    d.qty = 1;
    return d;
}

// A 1000 x 1400 frame with a net, one filling and rows on every kind of
// object, laid out as a recalculation leaves it.
std::unique_ptr<TQXIzd> fixtureProduct()
{
    auto izd = std::make_unique<TQXIzd>(nullptr);
    izd->MakeRectangle(1000, 1400);
    izd->sys.id_sys = 3;
    izd->color.id_color = 4;
    izd->vst.id_vst = 1;
    izd->mont.id_mont = 2;
    izd->maxX = 1000;
    izd->maxY = 1400;
    // In millimetres: 2 * (1000 + 1400) = 4800, with the area in square millimetres. The order
    // line is expected to hold 4.8 and 1.4, the contour's row the unconverted numbers.
    izd->perimeter = 4800;
    izd->area = 1.4e6;
    izd->params = {QStringLiteral("A=1"), QStringLiteral("B=2")};
    TQXKontur &k = *izd->konturs.front();
    k.x_max = 1000;
    k.y_max = 1400;
    k.area = 1.4e6;
    k.perimeter = 4800;
    k.id_mosk = 77; // a net the cache does not hold: no name, no allowances
    k.stv_w = 900;
    k.stv_h = 1300;
    // Every bar gets length 1000, the 1400 sides too, so the stored bar width comes from this
    // field and not from the corner points. elem_chain takes plain pointers; the bars stay owned
    // by k.elems.
    for (const auto &e : k.elems) {
        e->length = 1000;
        e->alp1 = 45;
        e->alp2 = 45;
        k.elem_chain.push_back(e.get());
    }
    k.elems[0]->spec_detals = {row(1, 101, 1.0, 10, 1, 1000)};
    k.elems[2]->spec_detals = {row(1, 102, 1.0, 10, 0, 1000)}; // no size kind: w stored 0
    TQXZapoln &z = *k.zapolns.front();
    z.w = 900;
    z.h = 1300;
    z.area = 900.0 * 1300.0;
    z.perimeter = 4400;
    z.is_rect = -1;
    // Longer than the 80 characters expected in the stored name, so the save has to cut it.
    z.zapoln_zag.name = QString(120, QLatin1Char('z'));
    z.spec_detals = {row(2, 201, 1.17, 100, 2)};
    k.soeds[0]->spec_detals = {row(5, 301, 1, 3, 0)};
    // The last row names the second bar through id_obj; it is expected back with that bar's id, 7,
    // as id_elem and with zero angles.
    k.spec_detals = {row(3, 401, 1.2, 7), row(4, 501, 1, 20, 0, 0, k.elems[1]->id)};
    // The row for material 999 has kind 1 but sits on the product itself. It is expected neither
    // among the stored details nor in the price, where its 1000 would stand out at once.
    izd->spec_detals = {row(9, 601, 4.8, 1), row(11, 701, 1, 50, 0), row(1, 999, 1, 1000, 0)};
    // A joint owned by the product instead of a contour, with just its first bar set. Its row
    // should still land under contour 1 and bar 6, with 0 for the second bar.
    auto anchor = std::make_unique<TQXSoed>(TQXSoed::TipAks, 500, 0, 0, izd.get(), nullptr, 0);
    anchor->elem1 = k.elems[0].get();
    anchor->spec_detals = {row(8, 801, 2, 1, 0)};
    izd->AddSoed(std::move(anchor));
    return izd;
}

// Puts order 1 in place before each test and offers two ways to read results, from inside the
// saving transaction and from outside it.
class AccIzd : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The rate of 2 differs from 1 on purpose of the price checks: a sum that skips the
        // conversion comes out at half the expected value.
        exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs) values (1, 0, 1, '2026-03-01', 2)"));
    }
    void TearDown() override
    {
        exec(QStringLiteral("delete from doc_acc_zag"));
        MainWindowTest::TearDown();
    }
    fb::Transaction &tr() { return m_data.IBTransaction1; }

    // Runs the query with :s bound to the line id and returns one string per record, columns
    // joined by spaces and SQL nulls written as "null". It shares the saves' transaction, so it
    // also sees uncommitted work; use published() to prove a commit.
    QStringList rows(const QString &sql, int idStr)
    {
        fb::Query q(tr(), sql);
        q.setParam(QStringLiteral("s"), idStr);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.fieldCount(); ++i)
                values << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
            out << values.join(QLatin1Char(' '));
        }
        return out;
    }
    // Opens a new connection and transaction on every call, so it sees what is committed at that
    // moment and nothing pending in tr(). Just the first column is returned, which is why callers
    // concatenate several values in SQL.
    QStringList published(const QString &sql)
    {
        fb::Connection other(s_db->params());
        fb::Transaction otherTr(other);
        fb::Query q(otherTr, sql);
        q.execute();
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

TEST_F(AccIzd, AProductLineStoresItsRowsWithIdsOverTheWholeLine)
{
    auto izd = fixtureProduct();
    const int idStr = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, *izd, "<Orvanex_4/>", "WMF", {QStringLiteral("  Окно  "), 2, QStringLiteral("к")});

    // The name loses its outer spaces, the sizes turn into metres (1.4e6 / 1e6 = 1.4 and 4800 /
    // 1000 = 4.8), the rate comes from the order header, and the parameters are joined by line
    // breaks.
    EXPECT_EQ(rows(QStringLiteral("select ordno, typ_izd, name, kol, w, h, f_sqrt, perimetr, id_sys, id_color, id_mont, "
                                  "spec_is_manual, kurs, params from doc_acc_cnt where id_str = :s"),
                   idStr),
              QStringList{QStringLiteral("1 0 Окно 2 1000 1400 1.4 4.8 3 4 2 F 2 A=1\nB=2")});
    EXPECT_EQ(rows(QStringLiteral("select id_cons, id_parent_kontur, w, h, f_sqrt, perimetr from doc_acc_cnt_cons "
                                  "where id_str = :s"),
                   idStr),
              QStringList{QStringLiteral("1 0 1000 1400 1400000 4800")});
    const int product = izd->id;
    // Sorting by kind and then element id fixes the indexes used below: 0 to 3 are the bars, 4 the
    // filling, 5 the net, 6 and 7 the product's own kinds 9 and 11.
    const QString bars = QStringLiteral("select id_elem, spr_vid, w, x1, y1, x2, y2, alp1, is_quad, coalesce(name, '') "
                                        "from doc_acc_cnt_elem where id_str = :s order by spr_vid, id_elem");
    const QStringList elems = rows(bars, idStr);
    ASSERT_EQ(elems.size(), 8);
    EXPECT_EQ(elems[0], QStringLiteral("6 1 1000 10000 0 0 0 45 1 ")); // (1000,0) -> (0,0) in tenths
    EXPECT_EQ(elems[4], QStringLiteral("10 2 900 0 0 0 0 0 1 ") + QString(80, QLatin1Char('z')));
    // The net of the frame: the opening with no allowances, corners from the
    // outline's next-to-last and first bars in whole millimetres.
    EXPECT_EQ(elems[5], QStringLiteral("1 3 900 0 0 1000 1400 0 1 "));
    EXPECT_EQ(elems[6], QStringLiteral("%1 9 1000 0 0 0 0 0 1 ").arg(product));
    EXPECT_EQ(elems[7], QStringLiteral("%1 11 1000 0 0 0 0 0 1 ").arg(product));

    // id_detal runs from 1 to 9 across the whole line without restarting per object: bars,
    // filling, corner joint, net, contour, product, then the product-level joint.
    EXPECT_EQ(rows(QStringLiteral("select id_detal, id_cons, id_elem, id_elem2, spr_vid, id_mat, w, alp1, alp1d from "
                                  "doc_acc_cnt_detals where id_str = :s order by id_detal"),
                   idStr),
              (QStringList{"1 1 6 0 1 101 1000 44 44.5", // bar rows, halves to even
                           "2 1 8 0 1 102 0 44 44.5",    // size kind 0: no length
                           "3 1 10 0 2 201 0 44 44.5",
                           "4 1 9 6 5 301 0 44 44.5",    // the corner joint: its two bars
                           "5 1 1 0 3 401 0 44 44.5",    // the net's rows
                           "6 1 7 0 4 501 0 0 0",        // the contour's rows name their object, no sizes
                           QStringLiteral("7 0 %1 0 9 601 0 44 44.5").arg(product),
                           QStringLiteral("8 0 %1 0 11 701 0 44 44.5").arg(product),
                           "9 1 6 0 8 801 0 44 44.5"})); // a product-level joint under the first contour

    // Prices: sale sums of the rows at the order's rate; all of it published.
    const double sale = 10 + 10 + 117 + 3 + 8.4 + 20 + 4.8 + 50 + 2;
    // Each term is quantity times sale price, such as 1.17 * 100 = 117 and 1.2 * 7 = 8.4, 225.2 in
    // total. At rate 2 one piece costs 450.4, and the header holds 900.8 for the two pieces. The
    // test commits nothing itself, so seeing these values proves that the save did.
    const QStringList price = published(QStringLiteral("select zena_exp from doc_acc_cnt"));
    ASSERT_EQ(price.size(), 1);
    EXPECT_NEAR(price[0].toDouble(), sale * 2, 1e-9);
    EXPECT_NEAR(published(QStringLiteral("select syma from doc_acc_zag")).value(0).toDouble(), sale * 4, 1e-9);
}

TEST_F(AccIzd, ASecondSaveReplacesTheRowsAndKeepsHandEnteredAccessories)
{
    auto izd = fixtureProduct();
    const int idStr = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, *izd, "doc", "pic", {QStringLiteral("a"), 1, {}});
    // Two accessories that differ in is_cad: the second save must drop the 'T' row and keep the
    // 'F' row, so id_oper 2 alone remains.
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, is_cad, kol) values (1, 1, :s, 'T', 1)"),
         {{"s", idStr}});
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, is_cad, kol) values (1, 2, :s, 'F', 1)"),
         {{"s", idStr}});
    // One more row makes ten. A count and a highest id_detal that are both 10 show that the old
    // nine rows are gone and that numbering started again from 1.
    izd->konturs.front()->elems[0]->spec_detals.append(row(1, 103, 1, 1));
    // The empty picture must clear the stored one, hence the null scheme below, while the line
    // name, which this call does not take, stays "a".
    StoreIzdInAcc(tr(), TEventScriptHooks{}, 1, idStr, *izd, "doc2", {});

    EXPECT_EQ(rows(QStringLiteral("select count(*), max(id_detal) from doc_acc_cnt_detals where id_str = :s"), idStr),
              QStringList{QStringLiteral("10 10")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_cnt_elem where id_str = :s"), idStr), QStringList{"8"});
    EXPECT_EQ(rows(QStringLiteral("select id_oper from doc_acc_cnt_aks where id_str = :s"), idStr), QStringList{"2"});
    EXPECT_EQ(rows(QStringLiteral("select name, cast(scheme2 as varchar(10)), scheme from doc_acc_cnt where id_str = :s"),
                   idStr),
              QStringList{QStringLiteral("a doc2 null")});
}

TEST_F(AccIzd, ASaveFailingPartWayLeavesTheOrderAsItWas)
{
    // The product has nine details, so refusing number 7 breaks a save in the middle of them. SET
    // TERM is needed because the trigger body contains semicolons. The exception is never dropped;
    // CREATE OR ALTER lets another test define it again.
    fb::ScriptRunner(m_data.BASA)
        .run(QStringLiteral("CREATE OR ALTER EXCEPTION E_TEST_FAIL 'forced failure';\n"
                            "SET TERM ^ ;\n"
                            "CREATE OR ALTER TRIGGER T_TEST_FAIL FOR DOC_ACC_CNT_DETALS BEFORE INSERT AS\n"
                            "begin\n"
                            "  if (new.id_detal = 7) then exception e_test_fail;\n"
                            "end ^\n"
                            "SET TERM ; ^\n"));
    auto izd = fixtureProduct();
    // An empty product has no details, so this save gets past the trigger and leaves a line for
    // the failing StoreIzdInAcc to attempt to overwrite.
    const int first = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, TQXIzd(nullptr), "empty", {}, {QStringLiteral("first"), 1, {}});
    EXPECT_THROW(AddIzdToAcc(tr(), TEventScriptHooks{}, 1, *izd, "doc", "pic", {QStringLiteral("second"), 1, {}}), fb::Error);
    EXPECT_THROW(StoreIzdInAcc(tr(), TEventScriptHooks{}, 1, first, *izd, "doc", "pic"), fb::Error);
    // Without this commit, leftovers of the failed saves would stay invisible to published() and
    // the checks below would pass for the wrong reason.
    tr().commitRetaining(); // what a later action publishes
    fb::ScriptRunner(m_data.BASA).run(QStringLiteral("DROP TRIGGER T_TEST_FAIL;\n"));

    // The text "empty" shows that the failed overwrite did not leave its own "doc" in the line,
    // and the single result that the second line is gone.
    EXPECT_EQ(published(QStringLiteral("select name || ' ' || cast(scheme2 as varchar(10)) from doc_acc_cnt")),
              QStringList{QStringLiteral("first empty")});
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_cnt_detals")), QStringList{"0"});
    EXPECT_EQ(published(QStringLiteral("select count(*) from doc_acc_cnt_elem")), QStringList{"0"});
}

// Every window saved is published by its own commit, so another workstation
// reads the order's kept totals (count, area, perimeter) as its lines give
// them after each save, and a save that fails part way leaves both as they
// were.
TEST_F(AccIzd, EachSaveOfAWindowIsPublishedWithTheTotalsOfItsLines)
{
    auto izd = fixtureProduct(); // 1.4 m2, 4.8 m
    const TQXIzd empty(nullptr);
    // Set by the first two steps and read by later ones through reference captures, so the steps
    // depend on running in the listed order.
    int first = 0, second = 0;
    // Called inside the failing step and not up front, because the steps before it save the same
    // nine details and would be refused too.
    const auto failingDetail = [this] {
        fb::ScriptRunner(m_data.BASA)
            .run(QStringLiteral("CREATE OR ALTER EXCEPTION E_TEST_FAIL 'forced failure';\n"
                                "SET TERM ^ ;\n"
                                "CREATE OR ALTER TRIGGER T_TEST_FAIL FOR DOC_ACC_CNT_DETALS BEFORE INSERT AS\n"
                                "begin\n"
                                "  if (new.id_detal = 7) then exception e_test_fail;\n"
                                "end ^\n"
                                "SET TERM ; ^\n"));
    };
    const struct
    {
        const char *step;
        std::function<void()> save;
        // Pieces, area and perimeter expected after the step. Adding 3 pieces gives 3 * 1.4 = 4.2
        // and 3 * 4.8 = 14.4; turning the first line's 2 pieces into the product adds 2.8 and 9.6,
        // giving 7.000 and 24.000. An empty list means the totals have no row once the order has
        // no lines.
        QStringList totals;
    } steps[] = {
        {"an empty product, 2 pieces",
         [&] { first = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, empty, "e", {}, {QStringLiteral("a"), 2, {}}); },
         {QStringLiteral("2 0.000 0.000")}},
        {"the product, 3 pieces",
         [&] { second = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, *izd, "d", "p", {QStringLiteral("b"), 3, {}}); },
         {QStringLiteral("5 4.200 14.400")}},
        {"the first line made the product",
         [&] { StoreIzdInAcc(tr(), TEventScriptHooks{}, 1, first, *izd, "d", "p"); },
         {QStringLiteral("5 7.000 24.000")}},
        {"a save failing after its line was written",
         [&] {
             failingDetail();
             // Had this line counted, its 4 pieces would raise the total from 5 to 9.
             EXPECT_THROW(AddIzdToAcc(tr(), TEventScriptHooks{}, 1, *izd, "d", "p", {QStringLiteral("c"), 4, {}}),
                          fb::Error);
             tr().commitRetaining(); // what a later action publishes
             fb::ScriptRunner(m_data.BASA).run(QStringLiteral("DROP TRIGGER T_TEST_FAIL;\n"));
         },
         {QStringLiteral("5 7.000 24.000")}},
        {"the second line deleted", [&] { DeleteAccCnt(tr(), TEventScriptHooks{}, 1, second); },
         {QStringLiteral("2 2.800 9.600")}},
        {"the last line deleted", [&] { DeleteAccCnt(tr(), TEventScriptHooks{}, 1, first); }, {}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.save();
        // The casts fix three decimals, so the sums compare as exact text whatever digits a
        // floating-point value would print.
        EXPECT_EQ(published(QStringLiteral("select t.kol_izd || ' ' || cast(t.square as numeric(18, 3)) || ' ' || "
                                           "cast(t.perim as numeric(18, 3)) from doc_acc_totals t")),
                  s.totals);
    }
}

TEST_F(AccIzd, DeletingALineRenumbersAndRescalingKeepsWholePieces)
{
    TQXIzd empty{nullptr};
    const int a = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, empty, "a", {}, {QStringLiteral("a"), 3, {}});
    const int b = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, empty, "b", {}, {QStringLiteral("b"), 1, {}});
    const int c = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, empty, "c", {}, {QStringLiteral("c"), 1, {}});
    // cnt differs from kol so that the two can be told apart: both have to grow when the line is
    // rescaled.
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, cnt, zena_exp, kurs) "
                        "values (1, 1, :s, 3, 2, 10, 1)"),
         {{"s", a}});
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, kol, cnt, zena_exp, kurs) "
                        "values (1, 2, :s, 1, 1, 10, 1)"),
         {{"s", b}});

    DeleteAccCnt(tr(), TEventScriptHooks{}, 1, b);
    // The third line moves up to ordno 2 but keeps its id_str, so references to a line by id
    // outlive the renumbering.
    EXPECT_EQ(published(QStringLiteral("select id_str || ':' || ordno from doc_acc_cnt order by id_str")),
              (QStringList{QStringLiteral("%1:1").arg(a), QStringLiteral("%1:2").arg(c)}));
    EXPECT_EQ(published(QStringLiteral("select id_oper from doc_acc_cnt_aks")), QStringList{"1"});
    // The products are empty, so the sum comes from accessories: 3 * 10 = 30 for the first line,
    // with the deleted line's 10 no longer included.
    EXPECT_EQ(published(QStringLiteral("select syma from doc_acc_zag")), QStringList{"30"}) << "the order recomputed";

    // Going from 3 pieces to 6 doubles both amounts: cnt 2 becomes 4 and kol 3 becomes 6. The
    // queries need no filter, since one accessory is left by now.
    RescaleAccCntAks(tr(), 1, a, 3, 6);
    EXPECT_EQ(published(QStringLiteral("select cnt from doc_acc_cnt_aks")), QStringList{"4"});
    EXPECT_EQ(published(QStringLiteral("select kol from doc_acc_cnt_aks")).value(0).toDouble(), 6);
}

} // namespace

#include "model/QXAks.h"
#include "tests/support/FixtureWindow.h"

namespace {

// Runs a larger window with two contours through a save and an identical second save, comparing
// row counts instead of every value.
TEST_F(AccIzd, TheFixtureWindowSavedTwiceKeepsOneSetOfRows)
{
    fixturewindow::Books books;
    const fixturewindow::Window w = fixturewindow::Build();
    // The sill set's line asks for a net; only the sill says it has one.
    w.sill->params = {QStringLiteral("москитная сетка=да")};
    const int idStr = AddIzdToAcc(tr(), TEventScriptHooks{}, 1, *w.izd, "doc", "pic", {QStringLiteral("Окно"), 2, {}});
    exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, id_str, is_cad, kol) values (1, 99, :s, 'F', 1)"),
         {{"s", idStr}});
    // Packs the counts of contours, elements, details and generated accessories into one string,
    // so the whole state can be compared in one go after the second save. rdb$database serves as a
    // one-row source, and the slash keeps the detail count and highest number together as one
    // part.
    const QString counts = QStringLiteral(
        "select (select count(*) from doc_acc_cnt_cons where id_str = :s) || ' ' || "
        "(select count(*) from doc_acc_cnt_elem where id_str = :s) || ' ' || "
        "(select count(*) || '/' || max(id_detal) from doc_acc_cnt_detals where id_str = :s) || ' ' || "
        "(select count(*) from doc_acc_cnt_aks where id_str = :s and is_cad = 'T') from rdb$database");
    const QStringList first = rows(counts, idStr);
    // Two contours; nine bars, two glass units, the sash's net, the insert and
    // the mounting; rows numbered without gaps; the sills' rows generated.
    ASSERT_EQ(first.size(), 1);
    const QStringList parts = first[0].split(QLatin1Char(' '));
    EXPECT_EQ(parts[0], QStringLiteral("2"));
    EXPECT_EQ(parts[1], QStringLiteral("14"));
    const QStringList detals = parts[2].split(QLatin1Char('/'));
    EXPECT_GT(detals[0].toInt(), 20);
    // A count equal to the highest number means no gaps and no repeats, given that numbering
    // starts at 1.
    EXPECT_EQ(detals[0], detals[1]);
    EXPECT_EQ(parts[3], QStringLiteral("1"));
    // The net's row carries the id of the contour it belongs to, so this proves that the sash got
    // the net and that the sill's parameter did not add another.
    EXPECT_EQ(rows(QStringLiteral("select id_elem from doc_acc_cnt_elem where id_str = :s and spr_vid = 3"), idStr),
              QStringList{QString::number(w.sash->id)});

    StoreIzdInAcc(tr(), TEventScriptHooks{}, 1, idStr, *w.izd, "doc", "pic");
    EXPECT_EQ(rows(counts, idStr), first) << "the second save replaced the first set";
    EXPECT_EQ(rows(QStringLiteral("select count(*) from doc_acc_cnt_aks where id_str = :s and is_cad = 'F'"), idStr),
              QStringList{"1"});
    // The price depends on the fixture's price books, so the check is just that pricing produced
    // something.
    EXPECT_GT(rows(QStringLiteral("select zena_exp from doc_acc_cnt where id_str = :s"), idStr).value(0).toDouble(), 0);
}

} // namespace
