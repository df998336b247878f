// Glazing bars and their joints on their own: ends put on the filling's
// outline, arcs, lengths with allowances, directions, crossing joints.

#include "QXIzdBuild.h"

#include "model/QXIzd.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXZapoln.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A filling with no contour whose outline the test sets, and bars between
// joints it owns.
class RsklBars : public ::testing::Test
{
protected:
    TQXIzd izd{nullptr};
    TQXZapoln zapoln{TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0};

    void SetUp() override { izd.shift_to_origin = false; }

    // The corners run from bottom right to bottom left, top left and top right. The first is not
    // repeated at the end, so the last side is the one back to it.
    void Square(float low, float high)
    {
        zapoln.glass_outline = {{high, low, 0}, {low, low, 0}, {low, high, 0}, {high, high, 0}};
    }

    TQXRsklSoed *Soed(int tip, double x, double y)
    {
        return zapoln.AddRsklSoed(std::make_unique<TQXRsklSoed>(tip, x, y, &izd, 0, &zapoln));
    }

    // Only the bar's side of the link is set here; a test that needs elem1 and elem2 before a
    // Recalc sets them on the joint itself. A nonzero h makes the bar an arc that rises by h from
    // its chord.
    TQXRsklElem *Bar(TQXRsklSoed *s1, TQXRsklSoed *s2, double h = 0)
    {
        auto bar = std::make_unique<TQXRsklElem>(&izd, &zapoln, 0);
        bar->s1 = s1;
        bar->s2 = s2;
        bar->Rskl_h = h;
        bar->mat.edit().id_mat = 77;
        bar->color.id_color = 5;
        return zapoln.AddRsklElem(std::move(bar));
    }

    // A setting whose content lines give the bar's material `delta_w` (after
    // a line of another colour that must not count).
    static TQXSpr_Rsh_Soed_Zag Setting(double delta_w_default, double delta_w)
    {
        TQXSpr_Rsh_Soed_Zag zag;
        zag.id_soed = 1;
        zag.delta_w_default = delta_w_default;
        TQXSpr_Rsh_Soed_Cnt other_color;
        other_color.mat.id_mat = 77;
        other_color.color.id_color = 6;
        other_color.delta_w = 100;
        TQXSpr_Rsh_Soed_Cnt line;
        line.mat.id_mat = 77;
        line.delta_w = delta_w;
        zag.cnt = {other_color, line};
        return zag;
    }
};

} // namespace

// The square's sides are at 50 and 950, so ends at 100 and 900 are lengthened and ends at 0 and
// 1000 cut back. The bar from 900 to 100 shows that each end goes to the side it faces. The length
// is 950 - 50 = 900 each time, as no setting adds allowances.
TEST_F(RsklBars, EdgeEndsLandOnTheOutlineFromInsideAndOutside)
{
    Square(50, 950);
    const struct
    {
        double x1, x2;
    } cases[] = {{100, 900}, {0, 1000}, {900, 100}};
    for (const auto &c : cases) {
        TQXRsklSoed *s1 = Soed(TQXRsklSoed::TipEdge, c.x1, 500);
        TQXRsklSoed *s2 = Soed(TQXRsklSoed::TipEdge, c.x2, 500);
        TQXRsklElem *bar = Bar(s1, s2);
        bar->Recalc();
        const float low = c.x1 < c.x2 ? 50 : 950;
        EXPECT_EQ(s1->x, low) << c.x1;
        EXPECT_EQ(s2->x, 1000 - low) << c.x1;
        EXPECT_EQ(s1->y, 500);
        EXPECT_EQ(s2->y, 500);
        EXPECT_DOUBLE_EQ(bar->length, 900);
        // Both ends were free: the bar is their first one now.
        EXPECT_EQ(s1->elem1, bar);
        EXPECT_EQ(s2->elem1, bar);
    }
}

// A straight bar's length is the distance between its joints plus both allowances and both
// defaults: 800 + 1 + 2 + 3 + 4 = 810.
TEST_F(RsklBars, StraightLengthAddsAllowancesAndDefaults)
{
    TQXRsklSoed *s1 = Soed(TQXRsklSoed::TipNode, 0, 0);
    TQXRsklSoed *s2 = Soed(TQXRsklSoed::TipNode, 800, 0);
    s1->SprRshSoedZag = Setting(3, 1);
    s2->SprRshSoedZag = Setting(4, 2);
    TQXRsklElem *bar = Bar(s1, s2);
    bar->Recalc();
    EXPECT_DOUBLE_EQ(bar->allowance1, 1);
    EXPECT_DOUBLE_EQ(bar->allowance2, 2);
    EXPECT_DOUBLE_EQ(bar->delta_w_default1, 3);
    EXPECT_DOUBLE_EQ(bar->delta_w_default2, 4);
    EXPECT_DOUBLE_EQ(bar->length, 810);
    // Nodes stay where they are.
    EXPECT_EQ(s1->x, 0);
    EXPECT_EQ(s2->x, 800);
}

// Chord 100 and rise 50 give a radius of (50 * 50 + 50 * 50) / (2 * 50) = 50, a half circle about
// the middle of the chord. A negative rise puts the apex on the other side but leaves radius and
// span positive.
TEST_F(RsklBars, ArcRadiusCentreSpanAndApexBothWays)
{
    for (double h : {50.0, -50.0}) {
        TQXRsklSoed *s1 = Soed(TQXRsklSoed::TipNode, 0, 0);
        TQXRsklSoed *s2 = Soed(TQXRsklSoed::TipNode, 100, 0);
        s1->SprRshSoedZag = Setting(0, 1);
        s2->SprRshSoedZag = Setting(0, 2);
        TQXRsklElem *bar = Bar(s1, s2, h);
        bar->Recalc();
        EXPECT_NEAR(bar->r, 50, 1e-9) << h;
        EXPECT_NEAR(bar->arc_centre.x, 50, 1e-4);
        EXPECT_NEAR(bar->arc_centre.y, 0, 1e-4);
        EXPECT_NEAR(bar->span, std::numbers::pi, 1e-6);
        EXPECT_NEAR(bar->length, 50 * std::numbers::pi + 3, 1e-4);
        ASSERT_EQ(bar->outline.size(), TQXRsklElem::OutlinePoints);
        // The outline goes along the arc and back, points 0 to 50 one way and 51 to 101 the other,
        // so 25 and 76 are the two middles and both sit on the apex.
        for (int k : {25, 101 - 25}) {
            EXPECT_NEAR(bar->outline[k].x, 50, 1e-3) << h;
            EXPECT_NEAR(bar->outline[k].y, h, 1e-3) << h;
        }
        EXPECT_EQ(bar->outline[0], bar->outline[101]);
    }
}

// Unlike a straight bar, an arc takes only the allowances 1 and 2 into its length, not the
// defaults 3 and 4.
TEST_F(RsklBars, ArcLengthLeavesTheDefaultAllowancesOut)
{
    TQXRsklSoed *s1 = Soed(TQXRsklSoed::TipNode, 0, 0);
    TQXRsklSoed *s2 = Soed(TQXRsklSoed::TipNode, 100, 0);
    s1->SprRshSoedZag = Setting(3, 1);
    s2->SprRshSoedZag = Setting(4, 2);
    TQXRsklElem *bar = Bar(s1, s2, 50);
    bar->Recalc();
    EXPECT_NEAR(bar->length, 50 * std::numbers::pi + 3, 1e-4);
    // The second recalculation carries the outline's ends beyond the joints
    // by the defaults the first one took.
    bar->Recalc();
    EXPECT_NEAR(bar->outline[0].x, -3, 1e-3);
    EXPECT_NEAR(bar->outline[0].y, 0, 1e-3);
}

// A chord of zero length defines no circle, so the rise of 40 is ignored and no outline is made.
TEST_F(RsklBars, CoincidentArcEndsCountAsStraight)
{
    TQXRsklSoed *s1 = Soed(TQXRsklSoed::TipNode, 10, 10);
    TQXRsklSoed *s2 = Soed(TQXRsklSoed::TipNode, 10, 10);
    TQXRsklElem *bar = Bar(s1, s2, 40);
    bar->Recalc();
    EXPECT_EQ(bar->r, 0);
    EXPECT_EQ(bar->length, 0);
    EXPECT_EQ(bar->alp_gor, 0);
    EXPECT_TRUE(bar->outline.isEmpty());
}

// Angles run counter-clockwise from the x axis and are made positive before rounding. For (10,
// -0.01) that is about 359.94, which gives 360 and is not folded back to 0. Coincident joints give
// 0.
TEST_F(RsklBars, DirectionInWholeDegrees)
{
    const struct
    {
        double x, y;
        int alp;
    } cases[] = {{10, 0, 0},   {0, 10, 90},       {-10, 0, 180}, {0, -10, 270},
                 {10, -0.01, 360}, {10, 10, 45}, {-10, -10, 225}, {0, 0, 0}};
    TQXRsklSoed *s1 = Soed(TQXRsklSoed::TipNode, 0, 0);
    for (const auto &c : cases) {
        TQXRsklElem *bar = Bar(s1, Soed(TQXRsklSoed::TipNode, c.x, c.y));
        bar->CalcAngle();
        EXPECT_EQ(bar->alp_gor, c.alp) << c.x << "," << c.y;
    }
}

// The bars count as endless lines. The piece climbs 10 over 400, so at x = 500, which is 100 past
// its end, it is at 300 + 500 * 10 / 400 = 312.5. Where no crossing can be had, the joint keeps
// its 7, 7.
TEST_F(RsklBars, CrossingJointMovesOntoItsBars)
{
    TQXRsklElem *through = Bar(Soed(1, 500, 0), Soed(1, 500, 1000));
    TQXRsklElem *piece = Bar(Soed(1, 0, 300), Soed(1, 400, 310));
    TQXRsklElem *dot = Bar(Soed(1, 200, 200), Soed(1, 200, 200));
    TQXRsklElem *parallel = Bar(Soed(1, 600, 0), Soed(1, 600, 50));
    const struct
    {
        int tip;
        TQXRsklElem *elem1, *elem2;
        float x, y;
    } cases[] = {
        {TQXRsklSoed::TipCross, piece, through, 500, 312.5f},
        {TQXRsklSoed::TipCross, dot, through, 7, 7},      // degenerate bar
        {TQXRsklSoed::TipCross, parallel, through, 7, 7}, // no crossing
        {TQXRsklSoed::TipCross, piece, nullptr, 7, 7},    // read without links
        {TQXRsklSoed::TipEdge, piece, through, 7, 7},
        {TQXRsklSoed::TipNode, piece, through, 7, 7},
    };
    for (const auto &c : cases) {
        TQXRsklSoed *s = Soed(c.tip, 7, 7);
        s->elem1 = c.elem1;
        s->elem2 = c.elem2;
        s->Recalc();
        EXPECT_EQ(s->x, c.x) << c.tip;
        EXPECT_EQ(s->y, c.y) << c.tip;
    }
}

TEST_F(RsklBars, CrossingJointFindsAnArcOnItsOutline)
{
    TQXRsklElem *arc = Bar(Soed(1, 0, 0), Soed(1, 100, 0), 50);
    // The joint looks for the crossing on the arc's outline, which the arc's own Recalc makes, so
    // this has to come first. The bars stop at y = -20 and y = 120 and must be extended to reach
    // the apex at (50, 50).
    arc->Recalc();
    TQXRsklElem *up = Bar(Soed(1, 50, -100), Soed(1, 50, -20));
    TQXRsklElem *down = Bar(Soed(1, 50, 200), Soed(1, 50, 120));
    for (TQXRsklElem *bar : {up, down}) {
        TQXRsklSoed *s = Soed(TQXRsklSoed::TipCross, 0, 0);
        s->elem1 = bar;
        s->elem2 = arc;
        s->Recalc();
        EXPECT_NEAR(s->x, 50, 1e-3);
        EXPECT_NEAR(s->y, 50, 1e-3);
    }
}

// Inside a real frame: the filling's own outline and edge list.
TEST(RsklInFrame, OneEdgeEndFollowsItsStraightOrArcEdge)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    izd.shift_to_origin = false;
    build::Rect r = build::Rectangle(izd, 1000, 1000, 200);
    // The filling's outline and edge list come from the recalculated frames, and the bar ends
    // below are placed on them.
    build::RecalcFrames(izd);
    TQXZapoln &z = *r.zapoln;
    ASSERT_TRUE(z.outline_ok);

    // Each bar starts from a node at (500, 500). The given point only sets the direction: the edge
    // end slides along that line until it meets the glass.
    const auto bar_to = [&](double x, double y) {
        TQXRsklSoed *node = z.AddRsklSoed(std::make_unique<TQXRsklSoed>(1, 500, 500, &izd, 0, &z));
        TQXRsklSoed *edge = z.AddRsklSoed(std::make_unique<TQXRsklSoed>(0, x, y, &izd, 0, &z));
        auto bar = std::make_unique<TQXRsklElem>(&izd, &z, 0);
        bar->s1 = node;
        bar->s2 = edge;
        z.AddRsklElem(std::move(bar))->Recalc();
        return edge;
    };
    // The glass reaches the glazing depth into the 60 mm frame.
    const TQXRsklSoed *bottom = bar_to(500, 300);
    // The glass edge lies 40 from the outside, 20 deep in the 60 mm profile: y = 40 at the bottom
    // and x = 1000 - 40 = 960 on the right.
    EXPECT_EQ(bottom->x, 500);
    EXPECT_EQ(bottom->y, 40);
    const TQXRsklSoed *right = bar_to(700, 500);
    EXPECT_EQ(right->x, 960);
    EXPECT_EQ(right->y, 500);
    // The arc top: the end lies on the glass arc (in whole millimetres).
    const TQXRsklSoed *top = bar_to(600, 700);
    const TQXZapolnEdge *arc = nullptr;
    for (const TQXZapolnEdge &edge : z.edges)
        if (edge.glass_r != 0)
            arc = &edge;
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(DistanceXY({top->x, top->y, 0}, arc->centre), arc->glass_r, 1);
    EXPECT_GT(top->y, 1000);
    // Aimed at (600, 700), the bar rises 200 over 100; its slope of 2 must survive the move, apart
    // from rounding to whole millimetres.
    EXPECT_NEAR((top->y - 500) / (top->x - 500), 2, 0.02);
}

TEST_F(RsklBars, AFillingWithoutAShapeLeavesTheEndsWhereTheyAre)
{
    // What a failed outline leaves: edge records, no points.
    TQXZapolnEdge edge;
    // These point numbers refer to an outline that is empty, so the ends must stay put and no
    // point may be looked up.
    edge.first_pt = 3;
    edge.last_pt = 0;
    zapoln.edges = {edge};
    for (int tip : {TQXRsklSoed::TipEdge, TQXRsklSoed::TipNode}) {
        TQXRsklSoed *s1 = Soed(tip, 100, 500);
        TQXRsklSoed *s2 = Soed(TQXRsklSoed::TipEdge, 900, 500);
        Bar(s1, s2)->Recalc();
        EXPECT_EQ(s1->x, 100);
        EXPECT_EQ(s2->x, 900);
    }
}
