// Joint recalculation with the engine choosing the headers.

#include "tests/engine/EngineFixture.h"

#include <cmath>
#include <numbers>

namespace {

using namespace fixture;

constexpr int Frame1 = 101;
constexpr int Frame2 = 102;
constexpr int Impost = 120;

class SoedRecalcTest : public ProductTest
{
protected:
    SoedRecalcTest() { f = Rectangle(0, 0, 1000, 1500, Mat(Frame1, 60)); }

    // Corners go first because they write the additions l1 and l2 into the bars that meet there,
    // and a bar's length is its axis plus both additions. With the bars first, the lengths would
    // still hold the previous additions.
    void Recalc()
    {
        RecalcCorners(f);
        RecalcBars(f);
    }

    Frame f;
};

TEST_F(SoedRecalcTest, WeldedCornersOfTheDefaultRectangle)
{
    izd.sys.rsh_soed = {SoedZag(1, 11, {Line(Frame1, 1, 45, 1.5), Line(Frame1, 2, 45, 2.5)}, 3)};
    Recalc();
    for (int i = 0; i < 4; ++i) {
        const TQXSoed *c = f.corner[i];
        EXPECT_DOUBLE_EQ(c->ugol, 90) << i;
        EXPECT_EQ(c->SprRshSoedZag.id_soed, 1);
        EXPECT_NEAR(c->len, 60 / std::sin(std::numbers::pi / 4), 1e-9);
        const TQXElem *ending = f.bar[(i + 3) % 4];
        const TQXElem *starting = f.bar[i];
        EXPECT_DOUBLE_EQ(ending->alp2, 45);
        EXPECT_DOUBLE_EQ(starting->alp1, 45);
        EXPECT_DOUBLE_EQ(ending->l2, 3);
        EXPECT_DOUBLE_EQ(starting->l1, 3);
        EXPECT_DOUBLE_EQ(ending->allowance2, 1.5);
        EXPECT_DOUBLE_EQ(starting->allowance1, 2.5);
    }
    // 1000 plus 3 at each end. The allowances 1.5 and 2.5 are stored but stay out of the length,
    // which would otherwise be 1010.
    EXPECT_DOUBLE_EQ(f.bar[0]->length, 1006);
    EXPECT_DOUBLE_EQ(f.bar[1]->length, 1506);
    for (const TQXElem *e : f.bar)
        EXPECT_TRUE(e->IsGeometryValid());
}

TEST_F(SoedRecalcTest, ButtCorners)
{
    // Type 12 cuts the first bar back by the other's profile height, 3 - 60 = -57, and gives the
    // second no addition; type 13 swaps the two.
    struct Case
    {
        int tip;
        double l2_of_first, l1_of_second;
    } cases[] = {{12, 3 - 60, 0}, {13, 0, 3 - 60}};
    for (const Case &k : cases) {
        izd.sys.rsh_soed = {SoedZag(1, k.tip, {Line(Frame1, 1, 45, 1), Line(Frame1, 2, 90, 2)}, 3)};
        // Recalculation keeps a header that still fits, so the previous case's header is cleared
        // to let the new type be chosen.
        for (TQXSoed *c : f.corner)
            c->SprRshSoedZag = {};
        Recalc();
        const TQXElem *bottom = f.bar[0];
        const TQXElem *left = f.bar[1];
        EXPECT_DOUBLE_EQ(bottom->l2, k.l2_of_first) << k.tip;
        EXPECT_DOUBLE_EQ(left->l1, k.l1_of_second) << k.tip;
        EXPECT_DOUBLE_EQ(bottom->alp2, 90) << k.tip; // the butt angle O
        EXPECT_DOUBLE_EQ(left->alp1, 90) << k.tip;
        EXPECT_DOUBLE_EQ(bottom->allowance2, 1);
        EXPECT_DOUBLE_EQ(left->allowance1, 2);
    }
}

TEST_F(SoedRecalcTest, HeaderChoice)
{
    const TQXSpr_Rsh_Soed_Zag first = SoedZag(1, 11, {Line(Frame1, 1), Line(Frame1, 2)}, 3);
    const TQXSpr_Rsh_Soed_Zag second = SoedZag(2, 11, {Line(Frame1, 1), Line(Frame1, 2)}, 4);
    const TQXSpr_Rsh_Soed_Zag other = SoedZag(3, 11, {Line(Frame2, 1), Line(Frame2, 2)}, 5);
    izd.sys.rsh_soed = {first, second, other};
    TQXSoed *c = f.corner[1];

    // A header that still fits stays, though an earlier one fits too.
    c->SprRshSoedZag = second;
    c->Recalc(true);
    EXPECT_EQ(c->SprRshSoedZag.id_soed, 2);

    // One that no longer fits gives way to the first that does.
    for (TQXElem *e : f.bar)
        e->mat.edit().id_mat = Frame2;
    c->Recalc(true);
    EXPECT_EQ(c->SprRshSoedZag.id_soed, 3);
    EXPECT_DOUBLE_EQ(f.bar[0]->l2, 5);

    // None fits: square ends without additions.
    for (TQXElem *e : f.bar)
        e->mat.edit().id_mat = 999;
    c->Recalc(true);
    EXPECT_EQ(c->SprRshSoedZag.id_soed, 0);
    EXPECT_EQ(f.bar[0]->l2, 0);
    EXPECT_EQ(f.bar[1]->l1, 0);
    EXPECT_EQ(f.bar[0]->alp2, 90);
    EXPECT_EQ(f.bar[1]->alp1, 90);
    EXPECT_EQ(c->len, 0);
}

TEST_F(SoedRecalcTest, AnInactiveHeaderIsNotKept)
{
    // The applicability test itself ignores is_act, so the choice has to check it separately, both
    // for the header already on the joint and for the list. Here the retired header comes first in
    // the list and is still passed over.
    TQXSpr_Rsh_Soed_Zag retired = SoedZag(1, 11, {Line(Frame1, 1), Line(Frame1, 2)}, 3);
    retired.is_act = QStringLiteral("F");
    izd.sys.rsh_soed = {retired, SoedZag(2, 12, {Line(Frame1, 1), Line(Frame1, 2)})};
    TQXSoed *c = f.corner[1];
    c->SprRshSoedZag = retired;
    c->Recalc(true);
    EXPECT_EQ(c->SprRshSoedZag.id_soed, 2);
}

TEST_F(SoedRecalcTest, TJointAt60Degrees)
{
    RecalcBars(f);
    const double a = std::numbers::pi / 3;
    TQXSoed *t = Joint(f.kontur, TQXSoed::TipT, 500, 0);
    t->elem2 = f.bar[0];
    TQXElem *impost = Bar(f.kontur, Mat(Impost, 64), t,
                          Joint(f.kontur, TQXSoed::TipFree, 500 + 800 * std::cos(a), 800 * std::sin(a)));
    izd.sys.rsh_soed = {SoedZag(1, 14, {Line(Impost, 1), Line(Frame1, 2)}, 3)};
    t->Recalc(true);
    EXPECT_DOUBLE_EQ(t->ugol, 60);
    EXPECT_EQ(t->SprRshSoedZag.id_soed, 1);
    EXPECT_NEAR(impost->alp1, 60, 1e-3);
    // The addition is measured along the slanted bar: (3 - 60) / sin 60 is about -65.8, where a
    // square meeting would give -57.
    EXPECT_NEAR(impost->l1, (3 - 60) / std::sin(a), 1e-3);
    impost->Recalc(true);
    EXPECT_EQ(impost->alp_gor, 60);
    EXPECT_NEAR(impost->alp1, 60, 1e-3);
    EXPECT_NEAR(impost->l1, (3 - 60) / std::sin(a), 1e-3);
    EXPECT_TRUE(impost->IsGeometryValid());

    // Parallel to its host the bar meets it at 0 degrees: no addition, and
    // the joint fails the geometry test.
    impost->soed2->SetPoint({900, 0, 0});
    t->Recalc(true);
    EXPECT_EQ(t->SprRshSoedZag.id_soed, 1);
    EXPECT_EQ(impost->l1, 0);
    EXPECT_FALSE(t->IsGeometryValid());
    impost->Recalc(true);
    EXPECT_FALSE(impost->IsGeometryValid());
    EXPECT_TRUE(std::isfinite(impost->length));
}

TEST_F(SoedRecalcTest, ArcCornersFindTheirInnerPoints)
{
    izd.sys.rsh_soed = {SoedZag(1, 11, {Line(Frame1, 1), Line(Frame1, 2)})};
    f.bar[2]->h = 250;
    // The bar's own pass turns h into a radius and centre, which the corners need to find their
    // inner points; Recalc() alone would visit the corners before the arc exists.
    RecalcBars(f);
    Recalc();
    // The top bar's corners lie on its inner circle, on the side bars' inner edges.
    const TQXElem *top = f.bar[2];
    // A height of 250 over a chord of 1000 gives radius 625, so the inner circle has radius 565.
    for (const TQXSoed *c : {f.corner[2], f.corner[3]}) {
        const TCadPoint inner{c->x2, c->y2, 0};
        EXPECT_NEAR(Distance(inner, top->arc_centre), top->r - 60, 1e-2);
        EXPECT_NEAR(inner.x, c == f.corner[2] ? 60 : 940, 1e-2);
        EXPECT_TRUE(c->IsGeometryValid());
    }
    // Two runs of 51 points. The inner one takes indices 51 to 101 and goes backwards, from the
    // bar's end at x = 940 to its start at x = 60.
    EXPECT_EQ(top->outline.size(), 102);
    EXPECT_NEAR(top->outline[101].x, 60, 1e-2);
    EXPECT_NEAR(top->outline[51].x, 940, 1e-2);
    EXPECT_TRUE(top->IsGeometryValid());
}

} // namespace
