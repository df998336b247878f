/*
 * Checks how the content lines of a mosquito net turn into specification rows along two paths, and
 * filling lines along a third. For a sash, UseLines puts the test's lines into the cached books,
 * Sash builds a contour that names the net, and Calc runs the calculation; the books must be in
 * place before it. For a net sold on its own NetLineRows takes the net, its size and the
 * parameters directly, and ZapolnLineRows works in the same direct way for fillings. The two net
 * paths treat conditions, unknown rules and some materials differently, so cases that look alike
 * may expect different rows.
 */
#include "engine/SpecNet.h"

#include "engine/SpecLineIzd.h"
#include "engine/SpecParams.h"

#include "tests/engine/SpecFixture.h"

#include <optional>

namespace {

using namespace specfixture;

// The net id whose lines UseLines replaces and which Sash asks for by default; the two have to
// agree for a line to be found.
constexpr int NetType = 1;

// vid_rash picks the rule: 0 height, 1 width, 2 perimeter, 3 area, 100 a plain count. w is added
// to what is measured before norma and koeff multiply it.
TQXSpr_mosk_cnt NetLine(int id_mat, int vid_rash, double norma, double w = 0, double koeff = 1)
{
    TQXSpr_mosk_cnt line;
    line.mat = GetSprMatById(id_mat);
    line.color = GetSprColorById(White);
    line.vid_rash = vid_rash;
    line.norma = norma;
    line.w = w;
    line.koeff = koeff;
    // An area range of 0 to 0 never applies, so an upper bound is needed; 100 m2 lies far above
    // the nets used here.
    line.sqrt_max = 100;
    return line;
}

// A reinforcement line applying under the conditions "name=value".
TQXSpr_mosk_cnt Conditioned(const QList<QPair<QString, QString>> &conditions)
{
    // By height with norma 1 the line gives exactly one row once its conditions let it through, so
    // a test can tell the outcome from the number of rows.
    TQXSpr_mosk_cnt line = NetLine(Reinforce, 0, 1);
    int id = 0;
    for (const auto &[name, value] : conditions)
        line.params << TQXSpr_Mosk_Cnt_Params{++id, name, value, 0, 0};
    return line;
}

// step_w and step_h are cell sizes that divide the net's width and height, 0 leaving one cell in
// that direction. delta_step repeats a piece across the other direction and counts only with
// is_step.
TQXSpr_mosk_cnt Stepped(TQXSpr_mosk_cnt line, int step_w, int step_h, bool is_step = false, int delta_step = 0)
{
    line.step_w = step_w;
    line.step_h = step_h;
    line.is_step = is_step;
    line.delta_step = delta_step;
    return line;
}

class NetSpec : public SpecTest
{
protected:
    // A sash of 570 x 970 whose net type adds 30 each way: the net is
    // 600 x 1000, 0.6 m2.
    TQXKontur *Sash(int id_mosk = NetType)
    {
        TQXKontur *k = izd->AddKontur(std::make_unique<TQXKontur>(kontur, izd.get(), 0, 0, 0, 1, 0));
        k->is_stv = true;
        k->stv_w = 570;
        k->stv_h = 970;
        k->id_mosk = id_mosk;
        return k;
    }

    // The fixture's books with the net type's lines replaced.
    void UseLines(QList<TQXSpr_mosk_cnt> lines)
    {
        // A copy of the books in force, edited and then installed as a whole. After a first call
        // these are the previous case's books, but the net's lines are replaced outright, so
        // nothing of that case remains.
        SprBooks books = SprCache::current().books();
        for (TQXSpr_mosk_zag &zag : books.moskZags)
            if (zag.id_mosk == NetType)
                zag.lines = std::move(lines);
        // emplace ends the scope of the previous call before it builds the new one, so scopes
        // follow one another and do not nest.
        scope.emplace(std::move(books));
    }

    const QList<TQXCadSpecDetals> &Calc(TQXKontur *k)
    {
        k->CalcSpec();
        return k->spec_detals;
    }

    // Empty until UseLines runs, then keeps the replaced books in force between calls. It goes
    // with the test object, and so after TearDown.
    std::optional<SprCacheScope> scope;
};

TEST_F(NetSpec, AmountsByRuleAndCuttingKind)
{
    // Lengths are (side + w) x norma x koeff: the height gives (1000 + 10) x 2 x 1.5 = 3030. The
    // perimeter adds w to each of its four sides, 2 x 610 + 2 x 1010 = 3240, but the area takes it
    // once: (600000 + 10) x 1.5 = 900015.
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        // Whole pieces, with halves going to the even number: norma 1.5 and 2.5 both give 2, and
        // 0.5 gives 0. Cells and steps multiply: 600 / 200 is 3 cells and 1000 / 300 is 3 whole
        // steps, hence 9 pieces.
        int qty;
        // kol is the total, w and h the size of one piece. Cut to height, a piece is 1010 x 1.5 =
        // 1515 and two make 3030. Cut to width with norma 2.5, kol keeps the unrounded 610 x 2.5 =
        // 1525 beside 2 pieces.
        double kol, w, h, alp;
        // Does not depend on the amount: the unknown rule gives a row of zeros that still has its
        // price.
        double zena_exp;
    } cases[] = {
        // Counted by total.
        {"height", NetLine(Reinforce, 0, 2, 10, 1.5), 1, 3030, 3030, 0, 0, 270},
        {"width", NetLine(Reinforce, 1, 2, 10, 1.5), 1, 1830, 1830, 0, 0, 270},
        {"perimeter", NetLine(Reinforce, 2, 1, 10), 1, 3240, 3240, 0, 0, 270},
        {"area plus the length, half to even", NetLine(Reinforce, 3, 1.5, 10), 2, 900015, 0, 0, 0, 270},
        // 600 / 250 and 1000 / 300 cells: 2 x 3.
        {"count by cells", Stepped(NetLine(Reinforce, 100, 2.5), 250, 300), 15, 15, 0, 0, 0, 270},
        {"count, one cell", NetLine(Reinforce, 100, 0.5), 0, 0.5, 0, 0, 0, 270},
        {"width pieces stepped along the height", Stepped(NetLine(Reinforce, 1, 1), 0, 0, true, 300), 3, 1800, 600,
         0, 0, 270},
        {"height pieces stepped along the width", Stepped(NetLine(Reinforce, 0, 1), 0, 0, true, 300), 2, 2000, 1000,
         0, 0, 270},
        {"step 0 is one piece", Stepped(NetLine(Reinforce, 1, 1), 0, 0, true, 0), 1, 600, 600, 0, 0, 270},
        {"steps times cells", Stepped(NetLine(Reinforce, 1, 1), 200, 0, true, 300), 9, 5400, 600, 0, 0, 270},
        {"no step without the flag", Stepped(NetLine(Reinforce, 1, 1), 0, 0, false, 300), 1, 600, 600, 0, 0, 270},
        {"unknown rule", NetLine(Reinforce, 7, 1), 0, 0, 0, 0, 0, 270},
        // Cut into pieces.
        {"cut height", NetLine(FrameMat, 0, 2, 10, 1.5), 2, 3030, 1515, 0, 90, 1350},
        {"cut width, half to even", NetLine(FrameMat, 1, 2.5, 10), 2, 1525, 610, 0, 90, 1350},
        {"cut by area", NetLine(FrameMat, 3, 1, 10), 1, 600010, 610, 1010, 0, 1350},
        {"cut count by cells", Stepped(NetLine(FrameMat, 100, 1, 0, 2), 300, 500), 8, 4, 0, 0, 0, 1350},
        // Neither: an amount, no pieces.
        {"neither counted nor cut", NetLine(Angle, 0, 1), 0, 1000, 0, 0, 0, 12},
    };
    for (const Case &c : cases) {
        UseLines({c.line});
        TQXKontur *k = Sash();
        const auto &rows = Calc(k);
        ASSERT_EQ(rows.size(), 1) << c.what;
        const TQXCadSpecDetals &row = rows[0];
        EXPECT_EQ(row.spr_vid, 3) << c.what;
        EXPECT_EQ(row.id_obj, k->id) << c.what;
        EXPECT_EQ(row.mat->id_mat, c.line.mat.id_mat) << c.what;
        EXPECT_EQ(row.qty, c.qty) << c.what;
        EXPECT_DOUBLE_EQ(row.kol, c.kol) << c.what;
        EXPECT_DOUBLE_EQ(row.w, c.w) << c.what;
        EXPECT_DOUBLE_EQ(row.h, c.h) << c.what;
        EXPECT_EQ(row.alp1, c.alp) << c.what;
        EXPECT_EQ(row.alp2, c.alp) << c.what;
        // The line's koeff is already worked into the amounts, so the row's own stays 1 even where
        // the line has 1.5.
        EXPECT_EQ(row.koeff, 1) << c.what;
        EXPECT_EQ(row.color.id_color, White) << c.what;
        EXPECT_EQ(row.zena_exp, c.zena_exp) << c.what;
        EXPECT_EQ(row.vid_name, QStringLiteral("Москитная сетка")) << c.what;
    }
}

TEST_F(NetSpec, ACutFrameIsTwoPiecesAcrossAndTwoAlong)
{
    // 600 / 300 by 1000 / 500: four cells.
    UseLines({Stepped(NetLine(FrameMat, 2, 1, 10), 300, 500), NetLine(Reinforce, 100, 1)});
    TQXKontur *k = Sash();
    const auto &rows = Calc(k);
    // Four rows come from the frame line and one from the counted line, which keeps its place
    // behind them.
    ASSERT_EQ(rows.size(), 5);
    // The first two rows have a piece for each of the four cells, the last two a single piece. The
    // sizes are 600 + 10 and 1000 + 10.
    const struct
    {
        double w;
        int qty;
    } pieces[] = {{610, 4}, {1010, 4}, {610, 1}, {1010, 1}};
    for (int i = 0; i < 4; ++i) {
        const TQXCadSpecDetals &row = rows[i];
        EXPECT_EQ(row.spr_vid, 3) << i;
        EXPECT_EQ(row.id_obj, k->id) << i;
        EXPECT_EQ(row.mat->id_mat, FrameMat) << i;
        EXPECT_EQ(row.w, pieces[i].w) << i;
        EXPECT_EQ(row.kol, pieces[i].w) << i;
        EXPECT_EQ(row.qty, pieces[i].qty) << i;
        EXPECT_EQ(row.h, 0) << i;
        EXPECT_EQ(row.alp1, 90) << i;
        EXPECT_EQ(row.alp2, 90) << i;
        EXPECT_EQ(row.color.id_color, White) << i;
        EXPECT_EQ(row.zena_seb, 900) << i;
        EXPECT_EQ(row.zena_exp, 1350) << i;
        EXPECT_EQ(row.vid_name, QStringLiteral("Москитная сетка")) << i;
        EXPECT_EQ(row.obj_name, QStringLiteral("Элемент: (R60) Рама 60")) << i;
    }
    EXPECT_EQ(rows[4].mat->id_mat, Reinforce);

    // A second calculation gives the same rows, not more.
    const QList<TQXCadSpecDetals> first = rows;
    EXPECT_EQ(engine.CalcCadObjectSpec(*k), 0);
    EXPECT_EQ(k->spec_detals, first);
}

TEST_F(NetSpec, WhichSashesAndLinesGiveRows)
{
    // Bounds are in square metres and belong to the range: at 0.6 x 1.0 = 0.6 m2 the net passes
    // with 0.6 as either bound, while a lower bound of 0.61 or an upper one of 0.59 shuts it out.
    const auto ranged = [](double sqrt_min, double sqrt_max) {
        TQXSpr_mosk_cnt line = NetLine(Reinforce, 0, 1);
        line.sqrt_min = sqrt_min;
        line.sqrt_max = sqrt_max;
        return line;
    };
    const auto conditioned = [] {
        TQXSpr_mosk_cnt line = NetLine(Reinforce, 0, 1);
        line.params = {{1, QStringLiteral("Москитная сетка"), QStringLiteral("Да"), 3, 31}};
        return line;
    };
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        bool is_stv;
        int id_mosk;
        QStringList params;
        bool rows;
    } cases[] = {
        {"a sash with a net", NetLine(Reinforce, 0, 1), true, NetType, {}, true},
        {"a frame", NetLine(Reinforce, 0, 1), false, NetType, {}, false},
        {"no net", NetLine(Reinforce, 0, 1), true, 0, {}, false},
        {"an unknown net", NetLine(Reinforce, 0, 1), true, 9, {}, false},
        {"area from 0.6 m2", ranged(0.6, 1), true, NetType, {}, true},
        {"area from 0.61 m2", ranged(0.61, 1), true, NetType, {}, false},
        {"area up to 0.6 m2", ranged(0, 0.6), true, NetType, {}, true},
        {"area up to 0.59 m2", ranged(0, 0.59), true, NetType, {}, false},
        {"condition met", conditioned(), true, NetType, {"Цвет=белый", "Москитная сетка=Да"}, true},
        {"condition met, letter case aside", conditioned(), true, NetType, {"москитная сетка=ДА"}, true},
        {"condition with a trailing blank", conditioned(), true, NetType, {"Москитная сетка=Да "}, false},
        {"condition of another value", conditioned(), true, NetType, {"Москитная сетка=Нет"}, false},
        {"condition without parameters", conditioned(), true, NetType, {}, false},
    };
    for (const Case &c : cases) {
        UseLines({c.line});
        // The case's line is stored under NetType, so id 9 finds no net and 0 asks for none; both
        // end in an empty list.
        TQXKontur *k = Sash(c.id_mosk);
        k->is_stv = c.is_stv;
        k->mosk_params = c.params;
        EXPECT_EQ(Calc(k).size(), c.rows ? 1 : 0) << c.what;
    }
}

TEST_F(NetSpec, OnlyTheColourIdIsSet)
{
    // The codes -30 to -32 are not resolved on a sash's net, whatever kind vid gives the colour.
    // The filling lines at the end of these tests do resolve them.
    const auto coloured = [](int id_color, int vid = 0) {
        TQXSpr_mosk_cnt line = NetLine(Reinforce, 0, 1);
        line.color = GetSprColorById(id_color);
        line.color.vid = vid;
        return line;
    };
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        int id_color;
        QString name;
        double zena_exp;
    } cases[] = {
        {"a priced colour has no name", coloured(White), White, QString(), 270},
        {"an unpriced colour", coloured(Oak), 0, QStringLiteral("не определен"), 0},
        // The codes are no colours of the book: they stay and find no price.
        {"the object's colour", coloured(-30), 0, QStringLiteral("не определен"), 0},
        {"inner side", coloured(-31), 0, QStringLiteral("не определен"), 0},
        {"outer side", coloured(-32), 0, QStringLiteral("не определен"), 0},
        {"a side of a colour of another kind", coloured(-32, 2), 0, QStringLiteral("не определен"), 0},
    };
    for (const Case &c : cases) {
        UseLines({c.line});
        const auto &rows = Calc(Sash());
        // A colour without a price still gives its row, with colour id 0, a price of 0 and the
        // name "не определен". A priced colour passes on its id and leaves the name empty.
        ASSERT_EQ(rows.size(), 1) << c.what;
        EXPECT_EQ(rows[0].color.id_color, c.id_color) << c.what;
        EXPECT_EQ(rows[0].color.name, c.name) << c.what;
        EXPECT_EQ(rows[0].zena_exp, c.zena_exp) << c.what;
    }
}

// A net on a sash: every condition "name=value" is a line of the
// parameters, letter case aside; a parameter left out fails the line.
TEST_F(NetSpec, SashNetMatchesWholeParameterLines)
{
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        QStringList params;
        bool met;
    } cases[] = {
        {"no conditions", Conditioned({}), {"Тип=C"}, true},
        {"met", Conditioned({{"Тип", "B"}}), {"Тип=B", "Цвет=Белый"}, true},
        {"letter case aside", Conditioned({{"Тип", "B"}}), {"тип=b"}, true},
        {"another value", Conditioned({{"Тип", "B"}}), {"Тип=C"}, false},
        {"the parameter left out", Conditioned({{"Тип", "B"}}), {"Цвет=Белый"}, false},
        {"no parameters at all", Conditioned({{"Тип", "B"}}), {}, false},
        {"one of two met", Conditioned({{"Тип", "B"}, {"Цвет", "Белый"}}), {"Тип=B", "Цвет=Серый"}, false},
        {"both met", Conditioned({{"Тип", "B"}, {"Цвет", "Белый"}}), {"Цвет=Белый", "Тип=B"}, true},
        {"a value with a trailing blank", Conditioned({{"Тип", "B"}}), {"Тип=B "}, false},
    };
    for (const Case &c : cases) {
        // The match is asked directly and then through a calculation, so a failure shows whether
        // the comparison or its use on the sash has changed.
        EXPECT_EQ(MatchMoskParams(c.params, c.line), c.met) << c.what;
        UseLines({c.line});
        TQXKontur *k = Sash();
        k->mosk_params = c.params;
        EXPECT_EQ(Calc(k).size(), c.met ? 1 : 0) << c.what;
    }
}

// A net sold as an order line: a condition leaves the content line out only
// when the parameters give its parameter another value; names and values
// compare exactly, so a parameter that is missing, or named in other
// letters, leaves the line in.
TEST_F(NetSpec, OrderNetLineExcludedOnlyByAnotherValue)
{
    // A parameter text is split at its first equals sign: "Код=a=b" gives "Код" the value "a=b".
    // "Ручка" without a sign counts as missing and the line stays, while "Ручка=" gives an empty
    // value, which differs from "Да" and shuts the line out.
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        QStringList params;
        bool applies;
    } cases[] = {
        {"no conditions", Conditioned({}), {"Тип=C"}, true},
        {"met", Conditioned({{"Ручка", "Да"}}), {"Ручка=Да", "Тип=A"}, true},
        {"the parameter missing", Conditioned({{"Ручка", "Да"}}), {"Тип=A"}, true},
        {"no parameters at all", Conditioned({{"Ручка", "Да"}}), {}, true},
        {"another value", Conditioned({{"Ручка", "Да"}}), {"Ручка=Нет"}, false},
        {"the value in other letters", Conditioned({{"Ручка", "Да"}}), {"Ручка=да"}, false},
        {"the name in other letters is another parameter", Conditioned({{"Ручка", "Да"}}), {"ручка=да"}, true},
        {"an empty value is a value", Conditioned({{"Ручка", "Да"}}), {"Ручка="}, false},
        {"a value with a trailing blank", Conditioned({{"Ручка", "Да"}}), {"Ручка=Да "}, false},
        {"a line without a name", Conditioned({{"Ручка", "Да"}}), {"Ручка"}, true},
        {"one of two with another value", Conditioned({{"Тип", "B"}, {"Цвет", "Белый"}}), {"Тип=B", "Цвет=Серый"},
         false},
        {"one of two missing", Conditioned({{"Тип", "B"}, {"Цвет", "Белый"}}), {"Тип=B"}, true},
        {"the value after the first equals sign", Conditioned({{"Код", "a=b"}}), {"Код=a=b"}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NetLineParamsMet(c.params, c.line), c.applies) << c.what;
        UseLines({c.line});
        // The lookup reads the books in force, so it has to come after UseLines. The size is the
        // net's own, where a sash reaches the same 600 x 1000 by adding 30 to 570 and 970.
        EXPECT_EQ(NetLineRows(GetSprMoskZagById(NetType), 600, 1000, c.params).size(), c.applies ? 1 : 0) << c.what;
    }
    // The same line on a sash keeps the sash's rule: a missing parameter or
    // a name in other letters count differently there.
    UseLines({Conditioned({{"Ручка", "Да"}})});
    // An order would keep the line for each of these, so only "Тип=A" changes the number of rows.
    // "ручка=да" gives one on both paths for different reasons: here it matches with letter case
    // aside, there it is some other parameter.
    for (const auto &[params, rows] : {std::pair<QStringList, int>{{"Тип=A"}, 0}, {{"ручка=да"}, 1}, {{"Ручка=Да"}, 1}}) {
        TQXKontur *k = Sash();
        k->mosk_params = params;
        EXPECT_EQ(Calc(k).size(), rows) << params.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(NetSpec, NetLineAmounts)
{
    const auto ranged = [](TQXSpr_mosk_cnt line, double sqrt_min, double sqrt_max) {
        line.sqrt_min = sqrt_min;
        line.sqrt_max = sqrt_max;
        return line;
    };
    struct Piece
    {
        // The stepped height has 1000 / 300 = 3 pieces. The count has 2 x 1.5 for each of 600 /
        // 300 = 2 cells, so 6.
        int qty;
        // Two cells double kol and leave w alone: the perimeter is 2 x (1000 + 1400) = 4800 in w
        // and 9600 in kol. In the cut frame koeff reaches only w, 610 x 2 = 1220 with kol at 610,
        // while the cut height has it in both, 1515 and 3030.
        double kol, w, h;
    };
    struct Case
    {
        const char *what;
        TQXSpr_mosk_cnt line;
        double w, h;
        // Empty where the line gives nothing. An unknown rule and a material neither counted nor
        // cut leave no row here, whereas a sash gets a row with 0 pieces for them.
        QList<Piece> rows;
    } cases[] = {
        // 1000 div 500 = 2 cells; by the perimeter 2 x 2 x 2400.
        {"cells across", Stepped(NetLine(Reinforce, 2, 1), 500, 0), 1000, 1400, {{1, 9600, 4800, 0}}},
        {"height, stepped along the width", Stepped(NetLine(Reinforce, 0, 2, 10, 1.5), 0, 0, true, 300), 1000, 1400,
         {{3, 3 * 2 * 1410 * 1.5, 1410 * 2 * 1.5, 0}}},
        {"area plus the length", NetLine(Reinforce, 3, 1.5, 10), 600, 1000, {{2, 900015, 0, 0}}},
        {"count, per cell", Stepped(NetLine(Reinforce, 100, 2, 0, 1.5), 300, 0), 600, 1000, {{6, 6, 0, 0}}},
        {"the area at its upper bound", ranged(NetLine(Reinforce, 0, 1), 0, 0.6), 600, 1000, {{1, 1000, 1000, 0}}},
        {"the area at its lower bound", ranged(NetLine(Reinforce, 0, 1), 0.6, 1), 600, 1000, {{1, 1000, 1000, 0}}},
        {"no area range never applies", ranged(NetLine(Reinforce, 0, 1), 0, 0), 600, 1000, {}},
        {"unknown rule", NetLine(Reinforce, 7, 1), 600, 1000, {}},
        {"cut height", NetLine(FrameMat, 0, 2, 10, 1.5), 600, 1000, {{2, 3030, 1515, 0}}},
        {"cut by area", NetLine(FrameMat, 3, 1, 10), 600, 1000, {{1, 600010, 610, 1010}}},
        {"a cut frame, side by side", Stepped(NetLine(FrameMat, 2, 1, 10, 2), 300, 0), 600, 1000,
         {{2, 610, 1220, 0}, {2, 1010, 2020, 0}, {2, 610, 1220, 0}, {2, 1010, 2020, 0}}},
        {"neither counted nor cut", NetLine(Angle, 0, 1), 600, 1000, {}},
    };
    for (const Case &c : cases) {
        // The net is a local object handed over directly, so these cases need no UseLines.
        TQXSpr_mosk_zag net;
        net.lines = {c.line};
        const QList<TQXCadSpecDetals> rows = NetLineRows(net, c.w, c.h, {});
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].spr_vid, 3) << c.what;
            EXPECT_EQ(rows[i].mat->id_mat, c.line.mat.id_mat) << c.what;
            EXPECT_EQ(rows[i].color.id_color, White) << c.what;
            EXPECT_EQ(rows[i].qty, c.rows[i].qty) << c.what << i;
            EXPECT_DOUBLE_EQ(rows[i].kol, c.rows[i].kol) << c.what << i;
            EXPECT_DOUBLE_EQ(rows[i].w, c.rows[i].w) << c.what << i;
            EXPECT_DOUBLE_EQ(rows[i].h, c.rows[i].h) << c.what << i;
        }
    }
    TQXSpr_mosk_zag unpriced;
    unpriced.lines = {NetLine(Reinforce, 0, 1)};
    // The reinforcement has no price in this colour: the row remains, with colour id 0 and both
    // prices 0.
    unpriced.lines[0].color = GetSprColorById(Oak);
    const QList<TQXCadSpecDetals> rows = NetLineRows(unpriced, 600, 1000, {});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].color.id_color, 0);
    EXPECT_EQ(rows[0].zena_seb, 0);
    EXPECT_EQ(rows[0].zena_exp, 0);
}

TEST_F(NetSpec, FillingLineAmountsAndColours)
{
    // vid_rsh is 0 for a count, 1 for the perimeter and 2 for the area, a numbering unlike that of
    // the nets' vid_rash. duble_raskr has to suit the material: 0 is counted by total, 1 is cut
    // into pieces, and 2 is neither and gives no row.
    const auto spec = [](int vid_z, int id_mat, int vid_rsh, double kol, int duble_raskr, int id_color = White) {
        ZapolnLineSpec s;
        s.vid_z = vid_z;
        s.id_mat = id_mat;
        s.vid_rsh = vid_rsh;
        s.kol = kol;
        // Factors of 1 keep the expected numbers plain. The area range is left at its defaults,
        // which let the 0.48 m2 filling through.
        s.koeff = 1;
        s.koeff_mat = 1;
        s.duble_raskr = duble_raskr;
        s.id_color = id_color;
        s.layer_color = White;
        return s;
    };
    // Works on its own copy of the line, so a table entry can alter a field or two in place;
    // change is generic because each lambda has a type of its own.
    const auto with = [](ZapolnLineSpec s, auto change) {
        change(s);
        return s;
    };
    struct Piece
    {
        // With the same kol of 1, the count is 4 for a spacer frame (vid_z 2) and 1 for a glass
        // (vid_z 1).
        int qty;
        // Each side is stepped by itself: 600 + 10 = 610 and 800 + 10 = 810 come back to 600 and
        // 800, which are 24 and 32 steps of 25. By area, kol is 2 x 480000 x 1.05 while qty stays
        // 2.
        double kol, w, h;
    };
    struct Case
    {
        const char *what;
        ZapolnLineSpec spec;
        QList<Piece> rows;
        // The colour id expected on the row. -30 takes the layer's white, and so does -31 while
        // the layer has one colour; -32 with vid_color 1 takes id_color_out. A colour in which the
        // material has no price ends as 0.
        int id_color = White;
    } cases[] = {
        {"a spacer frame by count", spec(2, Reinforce, 0, 1, 0), {{4, 4, 0, 0}}},
        {"a glass by count", spec(1, Reinforce, 0, 1, 0), {{1, 1, 0, 0}}},
        // (600 + 800) x 2 with 10 added to each side and a step of 25.
        {"by perimeter, stepped", with(spec(1, Reinforce, 1, 1, 0), [](auto &s) {
             s.razmer = 10;
             s.step_round = 25;
         }), {{1, 2 * (600 + 800), 2 * (600 + 800), 0}}},
        {"by area", with(spec(1, Reinforce, 2, 2, 0), [](auto &s) { s.koeff = 1.05; }), {{2, 2 * 480000 * 1.05, 0, 0}}},
        {"cut by perimeter", spec(2, FrameMat, 1, 1, 1),
         {{1, 600, 600, 0}, {1, 800, 800, 0}, {1, 600, 600, 0}, {1, 800, 800, 0}}},
        {"cut by area", spec(1, FrameMat, 2, 1, 1), {{1, 480000, 600, 800}}},
        {"inside its area range", with(spec(1, Reinforce, 0, 1, 0), [](auto &s) { s.sqrt_max = 0.48; }),
         {{1, 1, 0, 0}}},
        {"outside its area range", with(spec(1, Reinforce, 0, 1, 0), [](auto &s) { s.sqrt_min = 0.5; s.sqrt_max = 1; }),
         {}},
        {"unknown rule", spec(1, Reinforce, 5, 1, 0), {}},
        {"neither counted nor cut", spec(1, Angle, 0, 1, 2), {}},
        {"the layer's colour", spec(1, FrameMat, 0, 1, 1, -30), {{1, 1, 0, 0}}},
        {"a side of a one-sided layer colour", spec(1, FrameMat, 0, 1, 1, -31), {{1, 1, 0, 0}}},
        {"the outside of a two-sided layer colour", with(spec(1, FrameMat, 0, 1, 1, -32), [](auto &s) {
             s.vid_color = 1;
             s.id_color_out = Oak;
         }), {{1, 1, 0, 0}}, Oak},
        {"an unpriced colour", spec(1, Reinforce, 0, 1, 0, Oak), {{1, 1, 0, 0}}, 0},
    };
    for (const Case &c : cases) {
        // The filling is 0.6 x 0.8 = 0.48 m2, so an upper bound of 0.48 still admits the line and
        // a lower bound of 0.5 shuts it out.
        const QList<TQXCadSpecDetals> rows = ZapolnLineRows({c.spec}, 600, 800);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].spr_vid, 2) << c.what;
            EXPECT_EQ(rows[i].color.id_color, c.id_color) << c.what;
            // Price and colour id go together: the frame material in oak has both, the
            // reinforcement in oak has neither.
            EXPECT_EQ(rows[i].zena_exp > 0, c.id_color != 0) << c.what;
            EXPECT_EQ(rows[i].qty, c.rows[i].qty) << c.what << i;
            EXPECT_DOUBLE_EQ(rows[i].kol, c.rows[i].kol) << c.what << i;
            EXPECT_DOUBLE_EQ(rows[i].w, c.rows[i].w) << c.what << i;
            EXPECT_DOUBLE_EQ(rows[i].h, c.rows[i].h) << c.what << i;
        }
    }
}

} // namespace
