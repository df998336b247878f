/*
 * Checks how the lines of a bar's profile become specification rows: which lines apply, what
 * amounts, lengths, angles and colours they give, and how joints change the lengths. Line builds a
 * profile line, SetLines stores lines in the product's system and the bar, and Calc runs CalcSpec
 * and returns the bar's rows, which are then read by position. The product `izd` also supplies
 * colour and parameters, so these are set before Calc. ElemPieces adds division points, which
 * split a bar into pieces with rows of their own.
 */
#include "engine/SpecElem.h"

#include "tests/engine/SpecFixture.h"

#include "core/Messages.h"

#include <algorithm>

namespace {

using namespace specfixture;

constexpr int FrameProfile = 1; // "Рама" of the fixture's system

// Makes a line that suits a straight bar: the radius range keeps its default 0..0 and the
// direction range reaches 360. A koeff of 1 and a step_round of 0 leave the length unscaled and
// unrounded. Besides a real colour, id_color can be one of the negative codes tried in
// ColourCodes.
TQXSpr_SysPprofils_Spec Line(int id_mat, int vid_rsh, double kol, double razmer = 0, double koeff = 1,
                             double step_round = 0, int ugol = 0, int id_color = White)
{
    TQXSpr_SysPprofils_Spec line;
    line.mat = GetSprMatById(id_mat);
    line.color = GetSprColorById(id_color);
    line.vid_rsh = vid_rsh;
    line.kol = kol;
    line.razmer = razmer;
    line.koeff = koeff;
    line.step_round = step_round;
    line.ugol = ugol;
    line.alp_max = 360;
    return line;
}

class ElemSpec : public SpecTest
{
protected:
    // A straight bottom bar of 1002 mm between two free ends, cut at 45
    // degrees at both ends.
    TQXElem *FreeBar(double length = 1002)
    {
        TQXElem *e = Bar(Joint(TQXSoed::TipFree, 0, 0), Joint(TQXSoed::TipFree, length, 0));
        e->length = length;
        return e;
    }

    // The bar's profile (the frame's) gets these lines, in the product's
    // system and in the bar's own copy.
    void SetLines(TQXElem *e, const QList<TQXSpr_SysPprofils_Spec> &lines)
    {
        for (TQXSpr_Pr_Sys_Profils &p : izd->sys.profils)
            if (p.ID_SYS_STR == FrameProfile)
                p.spec = lines;
        // Must follow the loop: a copy fetched earlier would still have the old lines.
        e->sys_profil = GetSysProfil(izd->sys, FrameProfile);
    }

    // The result refers to the bar's own list, so after another Calc the same reference shows the
    // newer rows.
    const QList<TQXCadSpecDetals> &Calc(TQXElem *e)
    {
        e->CalcSpec();
        return e->spec_detals;
    }
};

TEST_F(ElemSpec, QuantitiesByLineKindAndCuttingKind)
{
    // For kind 1 the length is (bar length + razmer) x koeff, taken to the nearest multiple of
    // step_round if there is one. With a length of 1010 and kol 2, a counted material gives qty 1
    // and w 2020, a cut one qty 2 and w 1010; the row's kol is 2020 in both cases.
    struct Case
    {
        const char *what;
        TQXSpr_SysPprofils_Spec line;
        int qty;
        double kol, w;
        double zena_exp;
    } cases[] = {
        // (1002 + 10) x 1 to a step of 5 is 1010, of 20 is 1020.
        {"counted per length", Line(Reinforce, 1, 2, 10, 1, 5), 1, 2020, 2020, 270},
        {"cut per length", Line(FrameMat, 1, 2, 10, 1, 5), 2, 2020, 1010, 1350},
        {"counted, step 20", Line(Reinforce, 1, 2, 10, 1, 20), 1, 2040, 2040, 270},
        {"cut, step 20", Line(FrameMat, 1, 2, 10, 1, 20), 2, 2040, 1020, 1350},
        {"no step", Line(FrameMat, 1, 1, -2.5), 1, 999.5, 999.5, 1350},
        {"factor before the step", Line(FrameMat, 1, 1, 10, 1.5, 5), 1, 1520, 1520, 1350},
        {"counted fixed amount, half to even", Line(Reinforce, 0, 2.5), 2, 2.5, 0, 270},
        {"cut fixed amount", Line(FrameMat, 0, 3), 3, 3, 0, 1350},
        {"unknown line kind", Line(Reinforce, 2, 2), 0, 0, 0, 270},
        {"neither counted nor cut", Line(Angle, 1, 2), 0, 2004, 0, 12},
    };
    // The factor case gives 1012 x 1.5 = 1518, then 1520; rounding first would end at 1515. Kind 0
    // ignores the bar's length, so kol is the line's own and w is 0. An unknown kind still gives a
    // row, with zero amounts, and the angle gives an amount without pieces or a length.
    for (const Case &c : cases) {
        TQXElem *e = FreeBar();
        SetLines(e, {c.line});
        const auto &rows = Calc(e);
        ASSERT_EQ(rows.size(), 1) << c.what;
        const TQXCadSpecDetals &row = rows[0];
        EXPECT_EQ(row.spr_vid, 1) << c.what;
        EXPECT_EQ(row.id_obj, e->id) << c.what;
        EXPECT_EQ(row.mat->id_mat, c.line.mat.id_mat) << c.what;
        EXPECT_EQ(row.qty, c.qty) << c.what;
        EXPECT_DOUBLE_EQ(row.kol, c.kol) << c.what;
        EXPECT_DOUBLE_EQ(row.w, c.w) << c.what;
        // The line's factor is already part of the length, so the row keeps 1 even where the line
        // has 1.5; applying it again would count it twice.
        EXPECT_DOUBLE_EQ(row.koeff, 1) << c.what;
        EXPECT_EQ(row.color.id_color, White) << c.what;
        EXPECT_DOUBLE_EQ(row.zena_exp, c.zena_exp) << c.what;
        EXPECT_EQ(row.h, 0) << c.what;
    }
}

TEST_F(ElemSpec, CutPiecesTakeTheirAnglesFromTheLine)
{
    // 45 takes over the bar's own end angles, 90 gives 90 at both ends, and 0 gives none. A value
    // outside these, such as 30, is treated like 0.
    struct Case
    {
        int ugol;
        double alp1, alp2;
    } cases[] = {{0, 0, 0}, {45, 30, 60}, {90, 90, 90}, {30, 0, 0}};
    for (const Case &c : cases) {
        TQXElem *e = FreeBar();
        e->alp1 = 30;
        e->alp2 = 60;
        // Both lines ask for the same angle; the first material is cut and the second counted, so
        // a difference between the rows comes from the material.
        SetLines(e, {Line(FrameMat, 1, 1, 0, 1, 0, c.ugol), Line(Reinforce, 1, 1, 0, 1, 0, c.ugol)});
        const auto &rows = Calc(e);
        ASSERT_EQ(rows.size(), 2) << c.ugol;
        EXPECT_EQ(rows[0].alp1, c.alp1) << c.ugol;
        EXPECT_EQ(rows[0].alp2, c.alp2) << c.ugol;
        // A counted material has no cut.
        EXPECT_EQ(rows[1].alp1, 0) << c.ugol;
        EXPECT_EQ(rows[1].alp2, 0) << c.ugol;
    }
}

TEST_F(ElemSpec, LineTests)
{
    // Starts from a line that fits the plain bar and changes one condition, so that a missing row
    // can be put down to that condition.
    const auto with = [](auto change) {
        TQXSpr_SysPprofils_Spec line = Line(FrameMat, 1, 1);
        change(line);
        return line;
    };
    // Range limits belong to the range: 500 fits 500..900 and 90 fits 0..90, while 180 is outside.
    // A line that names a profile colour wants the bar to have that colour, which is separate from
    // the colour of the line's own material.
    struct Case
    {
        const char *what;
        TQXSpr_SysPprofils_Spec line;
        double r;
        int alp_gor;
        int id_color;
        bool applies;
    } cases[] = {
        {"radius 0..0 on a straight bar", Line(FrameMat, 1, 1), 0, 0, White, true},
        {"radius 0..0 on an arc", Line(FrameMat, 1, 1), 500, 0, White, false},
        {"radius range includes its ends", with([](auto &l) { l.r_min = 500, l.r_max = 900; }), 500, 0, White, true},
        {"direction 0..90 takes 90", with([](auto &l) { l.alp_max = 90; }), 0, 90, White, true},
        {"direction 0..90 not 180", with([](auto &l) { l.alp_max = 90; }), 0, 180, White, false},
        {"profile colour of the bar", with([](auto &l) { l.color_prof.id_color = Brown; }), 0, 0, Brown, true},
        {"profile colour of another bar", with([](auto &l) { l.color_prof.id_color = Brown; }), 0, 0, White, false},
    };
    for (const Case &c : cases) {
        TQXElem *e = FreeBar();
        e->r = c.r;
        e->alp_gor = c.alp_gor;
        e->color = GetSprColorById(c.id_color);
        SetLines(e, {c.line});
        EXPECT_EQ(Calc(e).size(), c.applies ? 1 : 0) << c.what;
    }
}

TEST_F(ElemSpec, TheFixtureFrameProfile)
{
    // Reinforcement 20 mm shorter for a white bar with the black seal, and
    // the bead; neither line has a price in the colour it names.
    TQXElem *e = FreeBar(1000);
    // The fixture's own lines are tested here, so they are fetched without SetLines, which would
    // replace them.
    e->sys_profil = GetSysProfil(izd->sys, FrameProfile);
    izd->params = {QStringLiteral("Цвет уплотнителя=Черный")};
    const auto &rows = Calc(e);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].mat->id_mat, Reinforce);
    EXPECT_EQ(rows[0].qty, 1);
    // The bar's 1000 mm less the line's 20.
    EXPECT_DOUBLE_EQ(rows[0].w, 980);
    EXPECT_DOUBLE_EQ(rows[0].kol, 980);
    EXPECT_EQ(rows[1].mat->id_mat, Bead);
    EXPECT_DOUBLE_EQ(rows[1].kol, 1000);
    for (const TQXCadSpecDetals &row : rows) {
        EXPECT_EQ(row.vid_name, QStringLiteral("ПС: Система 60"));
        EXPECT_EQ(row.obj_name, QStringLiteral("Используемые профили: Рама"));
        EXPECT_TRUE(row.row_name.isEmpty());
        // A missing price does not drop the row: it stays in the list with colour id 0 and zero
        // prices.
        EXPECT_EQ(row.color.id_color, 0);
        EXPECT_EQ(row.color.name, QStringLiteral("не определен"));
        EXPECT_EQ(row.zena_seb, 0);
        EXPECT_EQ(row.zena_exp, 0);
    }

    izd->params = {QStringLiteral("Цвет уплотнителя=Серый")};
    ASSERT_EQ(Calc(e).size(), 1) << "the reinforcement wants the black seal";
    // The black seal is put back before the bar turns brown, so the row now missing is due to the
    // bar's colour alone.
    izd->params = {QStringLiteral("Цвет уплотнителя=Черный")};
    e->color = GetSprColorById(Brown);
    ASSERT_EQ(Calc(e).size(), 1) << "and a white bar";
}

TEST_F(ElemSpec, NoProfileNoRows)
{
    TQXElem *e = FreeBar();
    SetLines(e, {Line(FrameMat, 1, 1)});
    // The bar's profile still holds its line, so the changed id alone must make the rows
    // disappear.
    e->sys_profil.edit().ID_SYS_STR = 0;
    EXPECT_TRUE(Calc(e).isEmpty()) << "no profile chosen";
    e->sys_profil.edit().ID_SYS_STR = 77;
    EXPECT_TRUE(Calc(e).isEmpty()) << "a profile the system does not have";
    // This also fetches the real profile again, which replaces the id 77, so the empty list of
    // lines is what gets tested.
    SetLines(e, {});
    EXPECT_TRUE(Calc(e).isEmpty()) << "a profile without lines";
}

TEST_F(ElemSpec, ColourCodes)
{
    // Codes -30 to -32 are resolved from the bar and -41 to -43 from the product. The first of
    // each group gives the whole colour, but the sides come in opposite order: for WhiteOak, -31
    // gives the inside White and -32 Oak, while -42 gives Oak and -43 White.
    struct Case
    {
        int code;
        int bar, product;
        int expected;
        double zena_exp;
    } cases[] = {
        {-30, WhiteOak, White, WhiteOak, 2025},
        {-31, Brown, White, Brown, 1620},    // a plain colour is its own inside
        {-31, WhiteOak, Oak, White, 1350},   // the inside of a two-sided one
        {-32, WhiteOak, White, Oak, 1620},
        {-41, White, Brown, Brown, 1620},
        {-42, White, WhiteOak, Oak, 1620},
        {-43, White, WhiteOak, White, 1350},
        {-43, White, Brown, Brown, 1620},
        {Oak, White, White, Oak, 1620},      // no code: the line's colour
        {-99, White, White, 0, 0},           // an unknown code has no price
    };
    for (const Case &c : cases) {
        izd->color = GetSprColorById(c.product);
        TQXElem *e = FreeBar();
        e->color = GetSprColorById(c.bar);
        SetLines(e, {Line(FrameMat, 1, 1, 0, 1, 0, 0, c.code)});
        const auto &rows = Calc(e);
        ASSERT_EQ(rows.size(), 1) << c.code;
        EXPECT_EQ(rows[0].color.id_color, c.expected) << c.code << " " << c.bar;
        // The price belongs to the resolved colour, not to the code: the same material costs 1350
        // in White and 2025 in WhiteOak. With -99 the row remains, without a price.
        EXPECT_EQ(rows[0].zena_exp, c.zena_exp) << c.code << " " << c.bar;
    }
}

TEST_F(ElemSpec, WholeBarAddsTheAllowancesOfItsEndJoints)
{
    // The bar starts at corner a (its second bar there) and ends at corner b
    // (its first): each joint header's first line for the bar in that role
    // and a fitting colour counts.
    TQXSoed *a = Joint(TQXSoed::TipCorner, 0, 0);
    TQXSoed *b = Joint(TQXSoed::TipCorner, 1000, 0);
    TQXElem *e = Bar(a, b);
    e->length = 1000;
    // idx_art tells which of the joint's bars a line is for, and colour id 0 lets it fit whatever
    // colour the row has.
    const auto content = [](int idx_art, double delta_w, int id_color = 0) {
        TQXSpr_Rsh_Soed_Cnt line;
        line.mat.id_mat = FrameMat;
        line.idx_art = idx_art;
        line.delta_w = delta_w;
        line.color.id_color = id_color;
        return line;
    };
    // At a the 50 is for the other bar, so 5 is taken and 500 comes too late. At b the 50 is again
    // for the other bar, and 9 wants an Oak row, so a White row goes on to 7 and stops before 700.
    a->SprRshSoedZag.cnt = {content(1, 50), content(2, 5), content(2, 500)};
    b->SprRshSoedZag.cnt = {content(2, 50), content(1, 9, Oak), content(1, 7), content(1, 700)};
    SetLines(e, {Line(FrameMat, 1, 1), Line(FrameMat, 1, 1, 0, 1, 0, 0, Oak)});
    const auto &rows = Calc(e);
    ASSERT_EQ(rows.size(), 2);
    // 1000 + 5 + 7.
    EXPECT_DOUBLE_EQ(rows[0].w, 1012);
    // The colour the content lines are matched with is the row's.
    EXPECT_DOUBLE_EQ(rows[1].w, 1014);
}

class ElemPieces : public ElemSpec
{
protected:
    // Adds a division joint tied to the bar through elem1. A piece of frame material loses 10 / 2
    // - 2 = 3 mm at each point it touches. The line of 100 is for another material and must be
    // passed over, and the repeated line must not give a second 2 mm.
    TQXSoed *Point(TQXElem *e, double x, double y)
    {
        TQXSoed *p = Joint(TQXSoed::TipPoint, x, y);
        p->elem1 = e;
        TQXSpr_Rsh_Soed_Cnt other;
        other.mat.id_mat = Reinforce;
        other.delta_w = 100;
        TQXSpr_Rsh_Soed_Cnt line;
        line.mat.id_mat = FrameMat;
        line.delta_w = 2;
        p->SprRshSoedZag.delta_w_default = 10;
        p->SprRshSoedZag.cnt = {other, line, line};
        return p;
    }

    struct Row
    {
        double w, alp1, alp2;
    };

    // ASSERT returns from this helper alone, so after a wrong row count the calling test goes on.
    // The early return keeps the loop from reading beyond the rows.
    static void Expect(const QList<TQXCadSpecDetals> &rows, std::initializer_list<Row> expected)
    {
        ASSERT_EQ(rows.size(), qsizetype(expected.size()));
        int i = 0;
        for (const Row &r : expected) {
            EXPECT_DOUBLE_EQ(rows[i].w, r.w) << i;
            EXPECT_EQ(rows[i].alp1, r.alp1) << i;
            EXPECT_EQ(rows[i].alp2, r.alp2) << i;
            ++i;
        }
    }
};

TEST_F(ElemPieces, APostIsCutAtItsDivisionPointsFromBottomToTop)
{
    // A post drawn downwards: its end joint is the lower end. Each division
    // point takes half its header's 10 mm off both pieces and gives back
    // the 2 mm of its line for the bar.
    TQXElem *e = Bar(Joint(TQXSoed::TipFree, 0, 1000), Joint(TQXSoed::TipFree, 0, 0));
    e->alp1 = 30;
    e->alp2 = 60;
    // Values ending in 1 belong to the start joint, here the top, and those ending in 2 to the end
    // joint: the top piece gains 1 + 3 and the bottom one 2 + 4.
    e->l1 = 1;
    e->allowance1 = 3;
    e->l2 = 2;
    e->allowance2 = 4;
    // The upper point is added first although the lower piece is expected first, so the order of
    // the rows must come from the positions and not from the order of creation.
    Point(e, 0, 700);
    Point(e, 0, 400);
    SetLines(e, {Line(FrameMat, 1, 1, 0, 1, 0, 45), Line(FrameMat, 1, 1, 0, 1, 0, 90)});
    // From the bottom: 400 + 2 + 4 - 3 = 403, 300 - 3 - 3 = 294 and 300 + 1 + 3 - 3 = 301. Both
    // lines are worked through for one piece before the next begins. The 45 line keeps the bar's
    // angles at its outer ends, 60 below and 30 above, and has 90 at the division points.
    Expect(Calc(e), {{403, 60, 90}, {403, 90, 90}, {294, 90, 90}, {294, 90, 90}, {301, 90, 30}, {301, 90, 90}});
    for (const TQXCadSpecDetals &row : e->spec_detals)
        EXPECT_EQ(row.obj_name, QStringLiteral("Используемые профили: Рама"));
}

TEST_F(ElemPieces, ALevelBarRunsFromItsEndJoint)
{
    TQXElem *e = Bar(Joint(TQXSoed::TipFree, 0, 0), Joint(TQXSoed::TipFree, 1000, 0));
    e->alp1 = 30;
    e->alp2 = 60;
    Point(e, 400, 0);
    SetLines(e, {Line(FrameMat, 1, 1, 0, 1, 0, 45)});
    // The piece at the end joint comes first, 600 - 3 = 597 with that joint's angle of 60 leading.
    // The rest is 400 - 3 = 397 and closes with the start joint's 30.
    Expect(Calc(e), {{597, 60, 90}, {397, 90, 30}});
}

TEST_F(ElemPieces, OnlyThePointsOfThisBarCount)
{
    TQXElem *e = Bar(Joint(TQXSoed::TipFree, 0, 0), Joint(TQXSoed::TipFree, 0, 1000));
    TQXElem *other = Bar(Joint(TQXSoed::TipFree, 100, 0), Joint(TQXSoed::TipFree, 100, 1000));
    // If this point counted for the first bar, that bar would come out as two pieces of 500 - 3 =
    // 497 instead of one row of 1000.
    Point(other, 100, 500);
    e->length = 1000;
    SetLines(e, {Line(FrameMat, 1, 1)});
    Expect(Calc(e), {{1000, 0, 0}});
}

} // namespace
