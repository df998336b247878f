/*
 * Checks the specification rows a joint produces from its header's lines: amounts, lengths,
 * captions, prices and colours. Each test builds bars and a joint, puts lines into one or more of
 * the joint's headers, then calls CalcSpec through Calc and reads the joint's spec_detals. The
 * joint's type decides which header is used: the joint, adjacency or filling one. Lengths and
 * directions are assigned by hand, since the tests call CalcSpec without a recalculation of the
 * product. The line builders take the same arguments for the three families, which lets one table
 * compare them.
 */
#include "engine/SpecSoed.h"

#include "tests/engine/SpecFixture.h"

#include "model/SprLookups.h"

namespace {

using namespace specfixture;

// Builds a line of whichever family L is; the three wrappers below fix the type and supply the
// defaults.
template <typename L>
L Make(int id_mat, int vid_rash, double kol, double koeff, int ugol, int id_color)
{
    L line;
    line.mat = GetSprMatById(id_mat);
    line.color = GetSprColorById(id_color);
    line.vid_rash = vid_rash;
    line.kol = kol;
    line.koeff = koeff;
    line.ugol = ugol;
    // The check depends on L, so a line type without alp_max simply skips the assignment instead
    // of failing to compile. 360 leaves the direction range wide, and the filling cases narrow it
    // themselves.
    if constexpr (requires { line.alp_max; })
        line.alp_max = 360;
    return line;
}

TQXSpr_Rsh_Soed_Spec SoedLine(int id_mat, int vid_rash, double kol, double koeff = 1, int ugol = 0,
                              int id_color = White)
{
    return Make<TQXSpr_Rsh_Soed_Spec>(id_mat, vid_rash, kol, koeff, ugol, id_color);
}

TQXSpr_Rsh_Zapoln_Spec ZapolnLine(int id_mat, int vid_rash, double kol, double koeff = 1, int ugol = 0,
                                  int id_color = White)
{
    return Make<TQXSpr_Rsh_Zapoln_Spec>(id_mat, vid_rash, kol, koeff, ugol, id_color);
}

TQXSpr_Rsh_Pril_Cnt PrilLine(int id_mat, int vid_rash, double kol, double koeff = 1, int ugol = 0,
                             int id_color = White)
{
    return Make<TQXSpr_Rsh_Pril_Cnt>(id_mat, vid_rash, kol, koeff, ugol, id_color);
}

class SoedSpec : public SpecTest
{
protected:
    // The corner at (0, 0) of a bottom bar (its first bar) and a left bar
    // (its second), both 1000 mm.
    TQXSoed *Corner(int first_color = White, int second_color = White)
    {
        TQXSoed *corner = Joint(TQXSoed::TipCorner, 0, 0);
        bottom = Bar(Joint(TQXSoed::TipFree, 1000, 0), corner, FrameMat, first_color);
        left = Bar(corner, Joint(TQXSoed::TipFree, 0, 1000), FrameMat, second_color);
        bottom->length = 1000;
        left->length = 1000;
        return corner;
    }

    // Sets the bars directly, so either may be null, as at a free end or a filling joint. Position
    // plays no part, and tests assign the len they need.
    TQXSoed *Typed(int tip, TQXElem *e1, TQXElem *e2)
    {
        TQXSoed *s = Joint(tip, 0, 0);
        s->elem1 = e1;
        s->elem2 = e2;
        return s;
    }

    // An adjacency joint is made here and handed to the product, which takes ownership; the
    // returned pointer is for access only.
    TQXSoed *Pril(TQXElem *e1, TQXElem *e2)
    {
        auto soed = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, izd.get(), nullptr, 0);
        soed->elem1 = e1;
        soed->elem2 = e2;
        return izd->AddSoed(std::move(soed));
    }

    // The result refers to the joint's own list, so another Calc on the same joint changes what an
    // earlier reference shows. Copy the rows if both results are needed.
    const QList<TQXCadSpecDetals> &Calc(TQXSoed *s)
    {
        s->CalcSpec();
        return s->spec_detals;
    }

    // Null until Corner() has run, so a test that passes these bars on must make the corner first.
    TQXElem *bottom = nullptr;
    TQXElem *left = nullptr;
};

TEST_F(SoedSpec, FixedAmountsAndCaptionsByHeaderFamily)
{
    // kol 2 with koeff 1.5: a joint header multiplies, an adjacency header
    // does not, a filling header multiplies and rounds to its step.
    TQXSoed *corner = Corner();
    corner->SprRshSoedZag.name = QStringLiteral("Угол");
    corner->SprRshSoedZag.spec = {SoedLine(Reinforce, 0, 2, 1.5)};

    TQXSoed *pril = Pril(bottom, left);
    pril->SprRshPrilZag.name = QStringLiteral("Створка");
    pril->SprRshPrilZag.cnt = {PrilLine(Reinforce, 0, 2, 1.5)};

    TQXSoed *zapoln = Typed(TQXSoed::TipZapoln, nullptr, bottom);
    zapoln->SprRshZapolnZag.name = QStringLiteral("Стекло");
    // 1.3 rounded to the step of 0.5 gives 1.5, while qty comes from the unrounded 1.3 and is 1.
    TQXSpr_Rsh_Zapoln_Spec stepped = ZapolnLine(Reinforce, 0, 1.3);
    stepped.delta_step = 0.5;
    zapoln->SprRshZapolnZag.spec = {ZapolnLine(Reinforce, 0, 2, 1.5), stepped};

    struct Case
    {
        TQXSoed *soed;
        // Kept as UTF-8 bytes so it can serve as the failure label too; the comparison converts it
        // to a QString.
        const char *object_text;
        QList<double> kol;
        QList<int> qty; // the line's own kol, to the nearest integer
    } cases[] = {
        {corner, "Соединение: Угол", {3}, {2}},
        {pril, "Прилегания между профилями: Створка", {2}, {2}},
        {zapoln, "Заполнение: Стекло", {3, 1.5}, {2, 1}},
    };
    for (const Case &c : cases) {
        const auto &rows = Calc(c.soed);
        // Stops the test on a wrong row count, because the loop indexes the expected lists by row
        // number.
        ASSERT_EQ(rows.size(), c.kol.size()) << c.object_text;
        for (int i = 0; i < rows.size(); ++i) {
            const TQXCadSpecDetals &row = rows[i];
            EXPECT_DOUBLE_EQ(row.kol, c.kol[i]) << c.object_text;
            EXPECT_EQ(row.qty, c.qty[i]) << c.object_text;
            EXPECT_EQ(row.spr_vid, 0) << c.object_text;
            EXPECT_EQ(row.id_obj, c.soed->id) << c.object_text;
            EXPECT_EQ(row.vid_name, QStringLiteral("ПС: Система 60")) << c.object_text;
            EXPECT_EQ(row.obj_name, QString::fromUtf8(c.object_text));
            EXPECT_EQ(row.w, 0) << c.object_text;
            EXPECT_DOUBLE_EQ(row.zena_exp, 270) << c.object_text;
        }
    }
}

TEST_F(SoedSpec, PerLengthLinesOfAJointHeader)
{
    TQXSoed *t = Typed(TQXSoed::TipT, Bar(nullptr, nullptr), Bar(nullptr, nullptr));
    t->len = 800;
    // razmer is added to the joint's length before koeff multiplies: (800 + 10) * 1.5 = 1215. The
    // other order would give 1210.
    TQXSpr_Rsh_Soed_Spec longer = SoedLine(FrameMat, 1, 1);
    longer.razmer = 10;
    longer.koeff = 1.5;
    t->SprRshSoedZag.spec = {SoedLine(FrameMat, 1, 2, 1, 45), SoedLine(Reinforce, 1, 2, 1, 45), longer};
    const auto &rows = Calc(t);
    ASSERT_EQ(rows.size(), 3);
    // A cut material: pieces of the joint's length, cut at the line's angle.
    EXPECT_EQ(rows[0].qty, 2);
    EXPECT_DOUBLE_EQ(rows[0].w, 800);
    EXPECT_DOUBLE_EQ(rows[0].kol, 1600);
    EXPECT_EQ(rows[0].alp1, 45);
    EXPECT_EQ(rows[0].alp2, 45);
    // A counted one: one row of the whole length, no angles.
    EXPECT_EQ(rows[1].qty, 1);
    EXPECT_DOUBLE_EQ(rows[1].w, 1600);
    EXPECT_DOUBLE_EQ(rows[1].kol, 1600);
    EXPECT_EQ(rows[1].alp1, 0);
    EXPECT_DOUBLE_EQ(rows[2].w, 1215);
}

TEST_F(SoedSpec, TheFixtureImpostJointWantsTheLeftOpening)
{
    TQXSoed *t = Typed(TQXSoed::TipT, Bar(nullptr, nullptr), Bar(nullptr, nullptr));
    // Must succeed before anything else is checked: with an empty header the first expectation
    // below, no rows, would pass without testing the condition.
    ASSERT_TRUE(GetSysRshSoedZag(izd->sys, 2, t->SprRshSoedZag));
    t->len = 1200;
    izd->params = {QStringLiteral("Сторона открывания=Правая")};
    EXPECT_TRUE(Calc(t).isEmpty());
    // Changing the parameters is enough, as the conditions are evaluated again at each CalcSpec;
    // the header is not reloaded.
    izd->params = {QStringLiteral("Сторона открывания=Левая")};
    const auto &rows = Calc(t);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].mat->id_mat, 601);
    EXPECT_EQ(rows[0].obj_name, QStringLiteral("Соединение: Импост к раме"));
    EXPECT_EQ(rows[0].qty, 1);
    EXPECT_DOUBLE_EQ(rows[0].kol, 1200);
    // The connector's line names no colour, in which it has no price.
    EXPECT_EQ(rows[0].color.name, QStringLiteral("не определен"));
}

TEST_F(SoedSpec, FillingLines)
{
    // Applies one change to an otherwise fitting line, so a case that yields no row can be blamed
    // on that change alone.
    const auto with = [](auto change) {
        TQXSpr_Rsh_Zapoln_Spec line = ZapolnLine(FrameMat, 1, 1, 1, 45);
        change(line);
        return line;
    };
    struct Case
    {
        const char *what;
        TQXSpr_Rsh_Zapoln_Spec line;
        double dir_angle;
        double w; // 0: no row
    } cases[] = {
        {"along the glass edge", ZapolnLine(FrameMat, 1, 1), 90, 700.3},
        {"along the light edge", ZapolnLine(FrameMat, 4, 1), 90, 650},
        {"to a step", with([](auto &l) { l.delta_step = 0.5; }), 90, 700.5},
        {"direction 0..180 takes 90", with([](auto &l) { l.alp_max = 180; }), 90, 700.3},
        {"direction 0..180 not 270", with([](auto &l) { l.alp_max = 180; }), 270, 0},
        {"for the bordering bar's profile", with([](auto &l) { l.mat_prof.id_mat = FrameMat; }), 90, 700.3},
        {"for another profile", with([](auto &l) { l.mat_prof.id_mat = 102; }), 90, 0},
    };
    for (const Case &c : cases) {
        // The bar goes in as elem2, which is where mat_prof looks for the profile to compare.
        TQXSoed *s = Typed(TQXSoed::TipZapoln, nullptr, Bar(nullptr, nullptr));
        s->dir_angle = c.dir_angle;
        // The two lengths differ so the result shows which was used: kind 1 takes len, kind 4
        // takes len2.
        s->len = 700.3;
        s->len2 = 650;
        s->SprRshZapolnZag.spec = {c.line};
        const auto &rows = Calc(s);
        ASSERT_EQ(rows.size(), c.w > 0 ? 1 : 0) << c.what;
        if (c.w > 0) {
            EXPECT_DOUBLE_EQ(rows[0].w, c.w) << c.what;
        }
    }
}

TEST_F(SoedSpec, AdjacencyLinesCountAlongEitherBar)
{
    TQXElem *inner = Bar(nullptr, nullptr);
    TQXElem *outer = Bar(nullptr, nullptr);
    // Three different lengths tell the sources apart: kind 1 gives the joint's 850, kind 4 the
    // first bar's 900 and kind 5 the second bar's 1100. Kind 4 thus means something else here than
    // in a filling line.
    inner->length = 900;
    outer->length = 1100;
    TQXSoed *s = Pril(inner, outer);
    s->len = 850;
    s->SprRshPrilZag.cnt = {PrilLine(FrameMat, 1, 1), PrilLine(FrameMat, 4, 1), PrilLine(FrameMat, 5, 1),
                            PrilLine(Reinforce, 1, 1), PrilLine(Reinforce, 4, 1), PrilLine(Reinforce, 6, 1)};
    const auto &rows = Calc(s);
    ASSERT_EQ(rows.size(), 6);
    struct Row
    {
        int qty;
        double kol, w;
    } expected[] = {{1, 850, 850}, {1, 900, 900}, {1, 1100, 1100},
                    // A counted material gets pieces only along the joint.
                    {1, 850, 850}, {0, 900, 0},
                    // A line kind adjacency does not know counts nothing.
                    {0, 0, 0}};
    // An unknown kind still leaves its row, with zero amounts, so rows and lines keep the same
    // index.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].qty, expected[i].qty) << i;
        EXPECT_DOUBLE_EQ(rows[i].kol, expected[i].kol) << i;
        EXPECT_DOUBLE_EQ(rows[i].w, expected[i].w) << i;
    }
}

TEST_F(SoedSpec, ColourCodes)
{
    // First bar two-sided (inside white, outside golden oak), second brown.
    TQXElem *first = Bar(nullptr, nullptr, FrameMat, WhiteOak);
    TQXElem *second = Bar(nullptr, nullptr, FrameMat, Brown);
    TQXSoed *corner = Typed(TQXSoed::TipCorner, first, second);
    TQXSoed *free_end = Typed(TQXSoed::TipFree, first, nullptr);
    TQXSoed *zapoln = Typed(TQXSoed::TipZapoln, nullptr, first);
    TQXSoed *point = Typed(TQXSoed::TipPoint, first, nullptr);
    TQXSoed *pril = Pril(first, second);

    // Codes ending in 1 ask for the first bar and those ending in 2 for the second. -1 and -2 take
    // the whole colour, -11 and -12 its outer side, -21 and -22 its inner side. A one-sided colour
    // such as Brown answers for both sides, and a positive code is the colour id itself.
    struct Case
    {
        TQXSoed *soed;
        int code;
        int expected; // 0: a code left as it is, which has no price
    } cases[] = {
        {corner, -1, WhiteOak}, {corner, -2, Brown},   {corner, -11, Oak},    {corner, -12, Brown},
        {corner, -21, White},   {corner, -22, Brown},  {corner, Oak, Oak},    {corner, -30, 0},
        {pril, -11, Oak},       {pril, -22, Brown},
        // A free end has no second bar.
        {free_end, -1, WhiteOak}, {free_end, -2, 0},   {free_end, -12, 0},
        // A filling joint knows only its bar, as the second article.
        {zapoln, -1, 0},        {zapoln, -2, WhiteOak}, {zapoln, -12, Oak},   {zapoln, -21, 0},
        // A division point's one bar is both articles.
        {point, -2, WhiteOak},  {point, -12, Oak},     {point, -22, White},
    };
    for (const Case &c : cases) {
        // All three headers get the same code, yet one row is expected, so this also proves that a
        // joint reads just the header of its own family.
        c.soed->SprRshSoedZag.spec = {SoedLine(FrameMat, 0, 1, 1, 0, c.code)};
        c.soed->SprRshZapolnZag.spec = {ZapolnLine(FrameMat, 0, 1, 1, 0, c.code)};
        c.soed->SprRshPrilZag.cnt = {PrilLine(FrameMat, 0, 1, 1, 0, c.code)};
        const auto &rows = Calc(c.soed);
        ASSERT_EQ(rows.size(), 1) << c.soed->tip_soed << " " << c.code;
        EXPECT_EQ(rows[0].color.id_color, c.expected) << c.soed->tip_soed << " " << c.code;
    }
}

TEST_F(SoedSpec, AnchorsHaveNoRows)
{
    TQXSoed *anchor = Typed(TQXSoed::TipAks, Bar(nullptr, nullptr), Bar(nullptr, nullptr));
    anchor->SprRshSoedZag.spec = {SoedLine(FrameMat, 0, 1)};
    anchor->SprRshPrilZag.cnt = {PrilLine(FrameMat, 0, 1)};
    // A leftover row is planted so that the test fails if CalcSpec merely adds nothing; it has to
    // clear the old rows as well.
    anchor->spec_detals = {TQXCadSpecDetals{}};
    EXPECT_TRUE(Calc(anchor).isEmpty());
}

} // namespace
