/*
 * Checks the specification rows a product gets for its insert and its mounting: which lines yield
 * a row, how the amount follows from the frame geometry, and what colour and price the row
 * carries. The tests share one small product that is built anew before each of them. They put
 * lines into it, run a calculation and read the rows back from the product's own list. Insert and
 * mounting are first calculated apart, from an empty list; the last two tests run the whole
 * product calculation, where row order and the replacing of earlier rows matter.
 */
#include "engine/SpecVstMont.h"

#include "engine/SpecCalc.h"
#include "model/QXZapoln.h"

#include "tests/engine/SpecFixture.h"

namespace {

using namespace specfixture;

constexpr int Support = 901; // sill support profile, neither cut nor counted by piece
constexpr int Foam = 902;    // counted by piece

// Sale prices of the fixture in white.
constexpr double SupportPrice = 675;
constexpr double FramePrice = 1350;
constexpr double FoamPrice = 420;

TQXSpr_Rsh_Zapoln_Pril_Params Condition(const QString &name, const QString &value)
{
    TQXSpr_Rsh_Zapoln_Pril_Params c;
    c.param_name = name;
    c.param_value = value;
    return c;
}

// Only the id of the colour is set, so a test can pass a code such as -41 as well as a real
// colour.
TQXSpr_Sys_Vst_Spec VstLine(int id_mat, int vid_rsh, int kol, double razmer = 0, double koeff = 1,
                            double delta_step = 0, int id_color = White)
{
    TQXSpr_Sys_Vst_Spec line;
    line.mat = GetSprMatById(id_mat);
    line.color.id_color = id_color;
    line.vid_rsh = vid_rsh;
    line.kol = kol;
    line.razmer = razmer;
    line.koeff = koeff;
    line.delta_step = delta_step;
    return line;
}

// Takes koeff before razmer, the reverse of VstLine; both are doubles, so arguments copied from
// one to the other compile and swap their meaning. With alp_max at 360 all four bars of the frame
// pass the angle filter.
TQXSpr_Sys_Mont_Spec MontLine(int id_mat, int vid_rsh, int kol, double koeff = 1, double razmer = 0,
                              double delta_step = 0)
{
    TQXSpr_Sys_Mont_Spec line;
    line.mat = GetSprMatById(id_mat);
    line.color.id_color = White;
    line.vid_rsh = vid_rsh;
    line.kol = kol;
    line.koeff = koeff;
    line.razmer = razmer;
    line.delta_step = delta_step;
    line.alp_max = 360;
    return line;
}

// A frame of 1000 x 1500 of the frame profile with one filling, recalculated
// for its geometry: perimeter 5000, area 1.5 m2.
class VstMontSpec : public SpecTest
{
protected:
    void SetUp() override
    {
        SpecTest::SetUp();
        // The corners go round in order, so each bar starts where the one before it ends. This
        // fixes the angles the mounting filter sees: the first bar runs from (1000, 0) to (0, 0),
        // at 180 degrees, the last from (1000, 1500) to (1000, 0), at 270.
        TQXSoed *j[4] = {Joint(TQXSoed::TipCorner, 1000, 0), Joint(TQXSoed::TipCorner, 0, 0),
                         Joint(TQXSoed::TipCorner, 0, 1500), Joint(TQXSoed::TipCorner, 1000, 1500)};
        TQXElem *e[4];
        for (int i = 0; i < 4; ++i)
            e[i] = Bar(j[i], j[(i + 1) % 4]);
        auto *z = kontur->AddZapoln(std::make_unique<TQXZapoln>(izd->sys.zapoln, izd.get(), kontur, 0));
        for (TQXElem *bar : e) {
            TQXSoed *s = Joint(TQXSoed::TipZapoln, 0, 0);
            s->elem1 = z;
            s->elem2 = bar;
            z->AddSoed(s);
        }
        izd->Recalc(true);
    }

    // The system holds insert 7 alone, while id_vst is what the product asks for, so another
    // number gives an insert that is not found. The result refers to the product's own list, which
    // the next call of Vst or Mont empties, so read the rows before that.
    const QList<TQXCadSpecDetals> &Vst(QList<TQXSpr_Sys_Vst_Spec> lines, int id_vst = 7)
    {
        TQXSpr_Sys_Vst_Zag zag;
        zag.id_vst = 7;
        zag.spec = std::move(lines);
        izd->sys.vst = {zag};
        izd->vst.id_vst = id_vst;
        izd->spec_detals.clear();
        CalcIzdVstSpec(*izd, izd->params, izd->sys);
        return izd->spec_detals;
    }

    // An insert is looked up in the system by id, but the mounting lines lie on the product
    // itself. id_mont still decides whether they count: 0 means no variant and gives no rows.
    const QList<TQXCadSpecDetals> &Mont(QList<TQXSpr_Sys_Mont_Spec> lines, int id_mont = 4)
    {
        izd->mont.id_mont = id_mont;
        izd->mont.name = QStringLiteral("Под ключ");
        izd->mont.spec = std::move(lines);
        izd->spec_detals.clear();
        CalcIzdMontSpec(*izd);
        return izd->spec_detals;
    }
};

} // namespace

TEST_F(VstMontSpec, GeometryTheRowsMeasure)
{
    // The amounts in the later tests are worked out from these figures: 2 * (1000 + 1500) = 5000
    // mm and 1000 * 1500 = 1.5e6 mm2.
    EXPECT_DOUBLE_EQ(izd->perimeter, 5000);
    EXPECT_DOUBLE_EQ(izd->area, 1.5e6);
    EXPECT_DOUBLE_EQ(kontur->perimeter, 5000);
}

TEST_F(VstMontSpec, InsertAmountsByRule)
{
    // razmer is added to the measure, then step or coefficient applies, and the line's kol
    // multiplies the result. Perimeter: 5000 + 100 = 5100 in w, times 2 is 10200. Step: 5500 is
    // 5.5 steps of 1000, rounded to 6. Area: (1.5e6 + 5e5) * 1e-6 = 2, times 2 is 4. Fillings: one
    // filling times 3.
    struct Case
    {
        const char *what;
        TQXSpr_Sys_Vst_Spec line;
        int qty;
        double kol, w;
    } cases[] = {
        {"pieces", VstLine(Support, 0, 2), 2, 2, 0},
        {"perimeter plus razmer", VstLine(Support, 1, 2, 100), 2, 10200, 5100},
        {"perimeter to a step, half to even", VstLine(Support, 1, 1, 500, 1, 1000), 1, 6000, 6000},
        // The area is in mm2: razmer too, and the coefficient makes m2.
        {"area", VstLine(Support, 2, 2, 5e5, 1e-6), 2, 4, 0},
        {"fillings", VstLine(Support, 3, 3), 3, 3, 0},
        {"neither counted nor cut: an amount only", VstLine(Angle, 1, 1), 0, 5000, 0},
    };
    for (const Case &c : cases) {
        const auto &rows = Vst({c.line});
        ASSERT_EQ(rows.size(), 1) << c.what;
        const TQXCadSpecDetals &row = rows[0];
        EXPECT_EQ(row.spr_vid, 9) << c.what;
        EXPECT_EQ(row.id_obj, 0) << c.what;
        EXPECT_EQ(row.qty, c.qty) << c.what;
        EXPECT_DOUBLE_EQ(row.kol, c.kol) << c.what;
        EXPECT_DOUBLE_EQ(row.w, c.w) << c.what;
        EXPECT_EQ(row.h, 0) << c.what;
        EXPECT_EQ(row.koeff, 1) << c.what;
        EXPECT_EQ(row.vid_name, QStringLiteral("Вставка на изделие")) << c.what;
        EXPECT_EQ(row.obj_name, QStringLiteral("Элемент: (") + c.line.mat.art + QStringLiteral(") ") +
                                    c.line.mat.name)
            << c.what;
    }
    EXPECT_EQ(Vst({VstLine(Support, 0, 1)})[0].zena_exp, SupportPrice);

    // No arcs, no three-cornered or slanted frames: nothing to count, no row.
    EXPECT_TRUE(Vst({VstLine(Support, 4, 1), VstLine(Support, 5, 1), VstLine(Support, 6, 1),
                     VstLine(Support, 9, 1)})
                    .isEmpty());
    // An insert the system does not have.
    EXPECT_TRUE(Vst({VstLine(Support, 0, 1)}, 8).isEmpty());
}

TEST_F(VstMontSpec, CutInsertAlongThePerimeterIsOnePiecePerFrame)
{
    // A second frame of 600 x 1500 beside the first, and a sash, which
    // gets no piece.
    TQXKontur *second = izd->AddKontur(std::make_unique<TQXKontur>(nullptr, izd.get(), 0, 0, 0, 1, 0));
    // Set by hand, because Recalc is not run again and this frame has no bars to measure: 2 * (600
    // + 1500) = 4200.
    second->perimeter = 4200;
    TQXKontur *sash = izd->AddKontur(std::make_unique<TQXKontur>(kontur, izd.get(), 0, 0, 0, 1, 0));
    sash->perimeter = 4000;
    const auto &rows = Vst({VstLine(FrameMat, 1, 2, 10)});
    ASSERT_EQ(rows.size(), 2);
    // razmer is added to each frame's perimeter separately, 5000 + 10 and 4200 + 10, and the two
    // pieces then double kol to 10020 and 8420.
    const double w[] = {5010, 4210};
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(rows[i].w, w[i]) << i;
        EXPECT_DOUBLE_EQ(rows[i].kol, w[i] * 2) << i;
        EXPECT_EQ(rows[i].qty, 2) << i;
        EXPECT_EQ(rows[i].zena_exp, FramePrice) << i;
        EXPECT_EQ(rows[i].spr_vid, 9) << i;
    }
}

TEST_F(VstMontSpec, ThePerimeterIsThatOfTheAxesNotOfTheCutBars)
{
    // A welded corner, which the engine finds for every angle, adding 3 mm
    // to each end of each bar (each cut 6 mm longer than its axis), on a
    // frame of 1000 x 1200.
    for (TQXSpr_Rsh_Soed_Zag &zag : izd->sys.rsh_soed) {
        if (zag.id_soed == 1) {
            zag.tip = 11;
            zag.delta_w_default = 3;
            zag.alp_max = 360;
            zag.w_max = 1000;
            zag.cnt_elem_max = 100;
        }
    }
    for (const auto &soed : kontur->soeds)
        if (soed->tip_soed == TQXSoed::TipCorner && soed->y == 1500)
            soed->y = 1200;
    izd->Recalc(true);
    // The cut lengths must really differ from the axes, or the perimeter check would pass
    // whichever of them was summed: the axes give 2 * (1000 + 1200) = 4400, the cut bars 4400 + 4
    // * 6 = 4424.
    for (const auto &elem : kontur->elems)
        EXPECT_DOUBLE_EQ(elem->length, elem->axis_length + 6);
    EXPECT_DOUBLE_EQ(kontur->perimeter, 4400) << "not 4424";

    const auto &rows = Vst({VstLine(FrameMat, 1, 1)});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].w, 4400);
    EXPECT_DOUBLE_EQ(rows[0].kol, 4400);
}

TEST_F(VstMontSpec, InsertColourCodesTakeTheProductColourOrItsSides)
{
    // -41 is the product's colour as a whole, -42 and -43 are its two sides: Oak and White for
    // WhiteOak. A one-colour product such as Brown gives itself for either side. A plain id, as in
    // the last case, is taken as it is.
    struct Case
    {
        int product;
        int code;
        int expected;
    } cases[] = {
        {White, -41, White},      {WhiteOak, -41, WhiteOak}, {WhiteOak, -42, Oak},
        {WhiteOak, -43, White},   {Brown, -42, Brown},       {Brown, -43, Brown},
        {White, Oak, Oak},
    };
    for (const Case &c : cases) {
        izd->color = GetSprColorById(c.product);
        const auto &rows = Vst({VstLine(FrameMat, 0, 1, 0, 1, 0, c.code)});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].color.id_color, c.expected) << c.product << ' ' << c.code;
        EXPECT_EQ(rows[0].color.name, GetSprColorById(c.expected).name) << c.product << ' ' << c.code;
        EXPECT_GT(rows[0].zena_exp, 0) << c.product << ' ' << c.code;
    }
    // A colour the material has no price in: no price, no colour.
    izd->color = GetSprColorById(White);
    const auto &rows = Vst({VstLine(Support, 0, 1, 0, 1, 0, Oak)});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].color.id_color, 0);
    EXPECT_EQ(rows[0].color.name, QStringLiteral("не определен"));
    EXPECT_EQ(rows[0].zena_exp, 0);
}

TEST_F(VstMontSpec, MountingAmountsByRuleAndSizeKind)
{
    // Rules -1 and -2 count the product and its frames, 0 the outer bars, 1 measures their length
    // and 2 the area. Four bars * 0.5 give 2, 5000 * 0.001 gives 5, and 1.5e6 * 1e-6 * 2 gives 3.
    // qty repeats the line's kol for Reinforce and material 701; for Foam it stays 0 and the
    // amount is in kol alone.
    struct Case
    {
        const char *what;
        TQXSpr_Sys_Mont_Spec line;
        int qty;
        double kol, w, h;
    } cases[] = {
        {"one per product", MontLine(Foam, -1, 3), 0, 3, 0, 0},
        {"per frame", MontLine(Foam, -2, 2), 0, 2, 0, 0},
        {"outer bars counted", MontLine(Foam, 0, 1, 0.5), 0, 2, 0, 0},
        {"outer length, pieces to a step", MontLine(Foam, 1, 1, 0.001, 0, 1), 0, 5, 0, 0},
        {"outer length of a length material", MontLine(Reinforce, 1, 2, 1, 100), 2, 10200, 5100, 0},
        // Rule 0 has no length: a length material gets nothing.
        {"counted bars of a length material", MontLine(Reinforce, 0, 1), 1, 0, 0, 0},
        {"area of an area material", MontLine(701, 2, 2, 1e-6), 2, 3, 1000, 1500},
        {"area of a piece material", MontLine(Foam, 2, 1, 1e-6), 0, 1.5, 0, 0},
        {"unknown rule measures nothing", MontLine(Foam, 5, 1), 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const auto &rows = Mont({c.line});
        ASSERT_EQ(rows.size(), 1) << c.what;
        const TQXCadSpecDetals &row = rows[0];
        EXPECT_EQ(row.spr_vid, 11) << c.what;
        EXPECT_EQ(row.qty, c.qty) << c.what;
        EXPECT_DOUBLE_EQ(row.kol, c.kol) << c.what;
        EXPECT_DOUBLE_EQ(row.w, c.w) << c.what;
        EXPECT_DOUBLE_EQ(row.h, c.h) << c.what;
        EXPECT_EQ(row.vid_name, QStringLiteral("ПС: Система 60")) << c.what;
        EXPECT_EQ(row.obj_name, QStringLiteral("Монтаж: Под ключ")) << c.what;
        EXPECT_EQ(row.color.id_color, White) << c.what;
    }
    EXPECT_EQ(Mont({MontLine(Foam, -1, 1)})[0].zena_exp, FoamPrice);
}

TEST_F(VstMontSpec, MountingFilterOnOuterBars)
{
    // Narrows a line to certain outer bars. A 0 for material or colour leaves that condition open.
    // Both angle limits are included: 180..270 takes in the bars at exactly 180 and 270, and
    // 180..180 the bottom one alone.
    auto only = [](TQXSpr_Sys_Mont_Spec line, int prim_mat, int prim_color, int alp_min, int alp_max) {
        line.prim_mat.id_mat = prim_mat;
        line.prim_color.id_color = prim_color;
        line.alp_min = alp_min;
        line.alp_max = alp_max;
        return line;
    };
    // The bottom bar runs at 180 degrees, the right one at 270.
    EXPECT_DOUBLE_EQ(Mont({only(MontLine(Foam, 0, 1), FrameMat, White, 180, 270)})[0].kol, 2);
    EXPECT_DOUBLE_EQ(Mont({only(MontLine(Foam, 0, 1), 0, 0, 180, 180)})[0].kol, 1);
    // No bar fits: rule 1 adds no row, rule 0 a row of nothing.
    EXPECT_TRUE(Mont({only(MontLine(Foam, 1, 1), Reinforce, 0, 0, 360)}).isEmpty());
    // The bars are white, so asking for brown leaves none to count.
    const auto &rows = Mont({only(MontLine(Foam, 0, 1), 0, Brown, 0, 360)});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].kol, 0);
}

TEST_F(VstMontSpec, MountingWithoutVariantOrPriceOrMatchingConditions)
{
    EXPECT_TRUE(Mont({MontLine(Foam, -1, 1)}, 0).isEmpty());

    // A colour the material has no price in keeps the colour, without a price.
    TQXSpr_Sys_Mont_Spec oak = MontLine(Foam, -1, 1);
    // An insert line in the same situation falls back to colour 0 with the name of an undefined
    // colour; a mounting row keeps both id and name and loses the price alone.
    oak.color = GetSprColorById(Oak);
    const auto &rows = Mont({oak});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].color.id_color, Oak);
    EXPECT_EQ(rows[0].color.name, QStringLiteral("золотой дуб"));
    EXPECT_EQ(rows[0].zena_exp, 0);
}

TEST_F(VstMontSpec, ConditionsMountingComparesWholeLinesInsertTrims)
{
    const QString net = QStringLiteral("Москитная сетка");
    // The two names are not in alphabetical order, so a calculation that sorted this list in place
    // would fail the last check.
    izd->params = {QStringLiteral("Цвет уплотнителя=Черный"), net + QStringLiteral("=Да")};
    const QStringList before = izd->params;
    // Mounting compares the whole name=value line without regard to case, so a lower-case value
    // fits and a trailing space does not. The insert trims the value but minds the case, so its
    // results for those two are the other way round.
    struct Case
    {
        QString value;
        bool mont, vst;
    } cases[] = {
        {QStringLiteral("Да"), true, true},
        {QStringLiteral("да"), true, false},
        {QStringLiteral("Да "), false, true},
        {QStringLiteral("Нет"), false, false},
    };
    for (const Case &c : cases) {
        TQXSpr_Sys_Mont_Spec mont = MontLine(Foam, -1, 1);
        mont.params = {Condition(net, c.value)};
        EXPECT_EQ(Mont({mont}).size(), c.mont ? 1 : 0) << c.value.toStdString();
        TQXSpr_Sys_Vst_Spec vst = VstLine(Support, 0, 1);
        vst.params = {Condition(net, c.value)};
        EXPECT_EQ(Vst({vst}).size(), c.vst ? 1 : 0) << c.value.toStdString();
    }
    // Reading the parameters leaves them in the order the user has them.
    EXPECT_EQ(izd->params, before);
}

TEST_F(VstMontSpec, ProductCalculationGivesInsertThenMountingAndReturnsZero)
{
    TQXSpr_Sys_Vst_Zag zag;
    zag.id_vst = 7;
    zag.spec = {VstLine(Support, 0, 1)};
    izd->sys.vst = {zag};
    izd->vst.id_vst = 7;
    izd->mont.id_mont = 4;
    izd->mont.spec = {MontLine(Foam, -1, 1)};
    // Nothing is cleared between the runs: the calculation itself has to replace the earlier rows,
    // or the second run would find four.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(CalcCadObjectSpec(*izd), 0);
        ASSERT_EQ(izd->spec_detals.size(), 2);
        EXPECT_EQ(izd->spec_detals[0].spr_vid, 9);
        EXPECT_EQ(izd->spec_detals[1].spr_vid, 11);
    }
}

// The product's rows are built over those of its last calculation; whatever
// the lines and pieces were before, they come out as from nothing.
TEST_F(VstMontSpec, EachCalculationsRowsAreItsOwnWhateverCameBefore)
{
    for (const double perimeter : {4200.0, 3000.0})
        izd->AddKontur(std::make_unique<TQXKontur>(nullptr, izd.get(), 0, 0, 0, 1, 0))->perimeter = perimeter;
    const TQXSpr_Sys_Vst_Spec cut = VstLine(FrameMat, 1, 2, 10);
    const TQXSpr_Sys_Vst_Spec support = VstLine(Support, 0, 1);
    struct Step
    {
        QList<TQXSpr_Sys_Vst_Spec> insert;
        QList<TQXSpr_Sys_Mont_Spec> mounting;
        qsizetype rows; // a cut line gives one per frame
    };
    // With the fixture's own frame there are three, so a cut line gives three rows and each other
    // line one: the fifth step is 3 + 1 + 3 + 1 = 8. From step to step the list grows, shrinks,
    // changes order and runs empty, which would expose rows left over from before.
    const Step steps[] = {
        {{cut, support}, {MontLine(Foam, -1, 1)}, 5},
        {{support, cut}, {}, 4},
        {{cut}, {MontLine(Foam, -2, 2), MontLine(Foam, -1, 1)}, 5},
        {{support}, {}, 1},
        {{cut, support, cut}, {MontLine(Foam, -1, 1)}, 8},
        {{}, {}, 0},
        {{cut, support}, {MontLine(Foam, -1, 1)}, 5},
    };
    TQXSpr_Sys_Vst_Zag zag;
    zag.id_vst = 7;
    izd->vst.id_vst = 7;
    izd->mont.id_mont = 4;
    for (std::size_t n = 0; n < std::size(steps); ++n) {
        zag.spec = steps[n].insert;
        izd->sys.vst = {zag};
        izd->mont.spec = steps[n].mounting;
        // Calculates the step from an empty list for reference. The result is then copied, because
        // the runs below rewrite spec_detals.
        izd->spec_detals.clear();
        CalcCadObjectSpec(*izd);
        const QList<TQXCadSpecDetals> fresh = izd->spec_detals;
        ASSERT_EQ(fresh.size(), steps[n].rows) << n;

        // The first step has none before it and is calculated over its own rows.
        const Step &before = steps[n > 0 ? n - 1 : n];
        zag.spec = before.insert;
        izd->sys.vst = {zag};
        izd->mont.spec = before.mounting;
        CalcCadObjectSpec(*izd);
        zag.spec = steps[n].insert;
        izd->sys.vst = {zag};
        izd->mont.spec = steps[n].mounting;
        CalcCadObjectSpec(*izd);
        EXPECT_EQ(izd->spec_detals, fresh) << n;
    }
}
