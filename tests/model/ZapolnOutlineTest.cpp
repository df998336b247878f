/*
 * Checks the outlines a filling gets from the bars around it: the light opening, the glass and the
 * base for glazing bars, with the edges and joint lengths taken from them. Most cases build a
 * product with the build helpers, recalculate its frames and then read the results from the
 * filling, since the outlines are filled in by that recalculation. Straight, collinear and arched
 * bars and imposts are covered. The last cases test the validity check on changed data and call
 * the joint chain search directly.
 */
#include "QXIzdBuild.h"

#include "model/ZapolnOutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using build::FrameWidth;
using build::GlazingDepth;

QList<TCadPoint> Pts(std::initializer_list<std::pair<float, float>> xy)
{
    QList<TCadPoint> out;
    for (const auto &[x, y] : xy)
        out.append({x, y, 0});
    return out;
}

// Works in double, so the float coordinates of a point add no further rounding to the distance.
double Radius(const TCadPoint &p, const TCadPoint &c)
{
    return std::hypot(double(p.x) - c.x, double(p.y) - c.y);
}

class ZapolnOutlineTest : public ::testing::Test
{
protected:
    void SetUp() override { build::SetUpProduct(izd); }

    // Declared before the product, which is given its address: members are destroyed in reverse
    // order, so the engine outlives izd.
    build::StandInEngine engine;
    TQXIzd izd{&engine};
};

} // namespace

TEST_F(ZapolnOutlineTest, RectangleInsetsLightByProfileAndGlassByGlazingDepth)
{
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::RecalcFrames(izd);
    const TQXZapoln &z = *r.zapoln;

    ASSERT_TRUE(z.outline_ok);
    // Corner i is where bar i meets bar i + 1: bottom-left first.
    EXPECT_EQ(z.light_outline, Pts({{60, 60}, {60, 1440}, {940, 1440}, {940, 60}}));
    EXPECT_EQ(z.glass_outline, Pts({{40, 40}, {40, 1460}, {960, 1460}, {960, 40}}));
    EXPECT_EQ(z.rskl_base, z.glass_outline);
    // The four corners share their coordinates in pairs, and each value is listed once.
    EXPECT_EQ(z.pos_x, QList<double>({40, 960}));
    EXPECT_EQ(z.pos_y, QList<double>({40, 1460}));

    // Edge i ends at corner i and starts at the corner before it. The bottom edge 0 therefore runs
    // from corner 3 at (960, 40) to corner 0 at (40, 40), which gives its glass length of 920.
    ASSERT_EQ(z.edges.size(), 4);
    const double glass_len[4] = {920, 1420, 920, 1420};
    const double light_len[4] = {880, 1380, 880, 1380};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(z.edges[i].glass_len, glass_len[i]) << i;
        EXPECT_DOUBLE_EQ(z.edges[i].light_len, light_len[i]) << i;
        EXPECT_EQ(z.edges[i].last_pt, i);
        EXPECT_EQ(z.edges[i].first_pt, (i + 3) % 4);
        const TQXSoed &s = *z.soeds[i];
        EXPECT_EQ(s.edge_index, i);
        EXPECT_DOUBLE_EQ(s.len, glass_len[i]);
        EXPECT_DOUBLE_EQ(s.len2, light_len[i]);
        EXPECT_EQ(s.SprRshZapolnZag.razmer, GlazingDepth);
        // The joint spans its glass edge, start corner to end corner.
        EXPECT_EQ((TCadPoint{s.x, s.y, 0}), z.glass_outline[(i + 3) % 4]);
        EXPECT_EQ((TCadPoint{s.x2, s.y2, 0}), z.glass_outline[i]);
    }

    EXPECT_EQ(z.w, 920);
    EXPECT_EQ(z.h, 1420);
    EXPECT_DOUBLE_EQ(z.area, 920.0 * 1420);
    EXPECT_DOUBLE_EQ(z.perimeter, 2 * (920.0 + 1420));
    // A rectangle is marked by -1, not 1; other shapes give 0.
    EXPECT_EQ(z.is_rect, -1);
    EXPECT_TRUE(z.IsShapeValid());
    EXPECT_TRUE(izd.IsGeometryValid());
}

TEST_F(ZapolnOutlineTest, GlazingBarBaseFollowsTheLightOpeningWhenTheSystemSaysSo)
{
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    // Has to be set before the recalculation, which chooses the base. Left alone, as in the
    // rectangle case, the setting makes the base equal to the glass outline.
    r.zapoln->rskl_sys.rskl_vid_basa = 1;
    build::RecalcFrames(izd);
    EXPECT_EQ(r.zapoln->rskl_base, r.zapoln->light_outline);
}

// A frame bar takes its full 60 from the filling, but an impost lies between two fillings and
// takes 40 on each side of its axis. The left light opening thus ends at 500 - 40 = 460 and its
// glass, 20 further in, at 480.
TEST_F(ZapolnOutlineTest, ImpostTakesHalfItsWidth)
{
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    const build::Split s = build::SplitByImpost(izd, r, 500, 1500);
    build::RecalcFrames(izd);

    ASSERT_TRUE(s.left->outline_ok);
    ASSERT_TRUE(s.right->outline_ok);
    // 80 wide: light 40 and glass 20 from the impost's axis at x = 500.
    EXPECT_EQ(s.left->light_outline, Pts({{60, 60}, {60, 1440}, {460, 1440}, {460, 60}}));
    EXPECT_EQ(s.left->glass_outline, Pts({{40, 40}, {40, 1460}, {480, 1460}, {480, 40}}));
    EXPECT_EQ(s.right->light_outline, Pts({{540, 60}, {540, 1440}, {940, 1440}, {940, 60}}));
    EXPECT_EQ(s.right->glass_outline, Pts({{520, 40}, {520, 1460}, {960, 1460}, {960, 40}}));
    EXPECT_TRUE(izd.IsGeometryValid());
}

// The bottom side consists of two bars meeting at (500, 0). Their inner lines coincide and have no
// single crossing point, so the corner is set off from the joint at a right angle: (500, 60) for
// the light and (500, 40) for the glass. The extra corner makes is_rect 0 although the shape looks
// like a rectangle.
TEST_F(ZapolnOutlineTest, CollinearBarsPutTheCornerOnTheNormal)
{
    TQXKontur *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    const double xy[5][2] = {{1000, 0}, {500, 0}, {0, 0}, {0, 1500}, {1000, 1500}};
    TQXSoed *j[5];
    for (int i = 0; i < 5; ++i)
        j[i] = build::Joint(*k, TQXSoed::TipCorner, xy[i][0], xy[i][1]);
    std::vector<TQXElem *> bars;
    for (int i = 0; i < 5; ++i)
        bars.push_back(build::Bar(*k, izd.mat_rama[0], j[i], j[(i + 1) % 5]));
    TQXZapoln *z = build::Filling(*k, bars);
    build::RecalcFrames(izd);

    ASSERT_TRUE(z->outline_ok);
    EXPECT_EQ(z->light_outline, Pts({{500, 60}, {60, 60}, {60, 1440}, {940, 1440}, {940, 60}}));
    EXPECT_EQ(z->glass_outline, Pts({{500, 40}, {40, 40}, {40, 1460}, {960, 1460}, {960, 40}}));
    EXPECT_EQ(z->is_rect, 0);
}

TEST_F(ZapolnOutlineTest, ArchedTopGivesFiftyPointsOnTheOffsetCircles)
{
    // Chord 1000, height 250: radius 625 about (500, 1125).
    const build::Rect r = build::Rectangle(izd, 1000, 1500, 250);
    build::RecalcFrames(izd);
    const TQXZapoln &z = *r.zapoln;
    const TQXElem &top = *r.e[2];
    ASSERT_NEAR(top.r, 625, 1e-9);
    ASSERT_EQ(top.arc_centre, (TCadPoint{500, 1125, 0}));

    ASSERT_TRUE(z.outline_ok);
    // The arc is cut into 50 steps and so has 51 points, at indices 1 to 51. Indices 0 and 52 are
    // the bottom left and bottom right corners.
    ASSERT_EQ(z.glass_outline.size(), 53);
    ASSERT_EQ(z.light_outline.size(), 53);
    const double glass_r = 625 - FrameWidth + GlazingDepth;
    const double light_r = 625 - FrameWidth;
    for (int k = 1; k <= 51; ++k) {
        EXPECT_NEAR(Radius(z.glass_outline[k], top.arc_centre), glass_r, 1e-3) << k;
        EXPECT_NEAR(Radius(z.light_outline[k], top.arc_centre), light_r, 1e-3) << k;
    }
    // Where the arc meets the straight sides.
    const double gy = 1125 + std::sqrt(glass_r * glass_r - 460.0 * 460);
    const double ly = 1125 + std::sqrt(light_r * light_r - 440.0 * 440);
    EXPECT_NEAR(z.glass_outline[1].x, 40, 1e-3);
    EXPECT_NEAR(z.glass_outline[1].y, gy, 1e-3);
    EXPECT_NEAR(z.light_outline[1].y, ly, 1e-3);
    EXPECT_NEAR(z.glass_outline[51].x, 960, 1e-3);
    EXPECT_NEAR(z.glass_outline[51].y, gy, 1e-3);

    const TQXZapolnEdge &arc = z.edges[2];
    EXPECT_EQ(arc.first_pt, 1);
    EXPECT_EQ(arc.last_pt, 51);
    EXPECT_EQ(arc.elem_r, top.r);
    EXPECT_EQ(arc.elem_h, 250);
    EXPECT_NEAR(arc.glass_r, glass_r, 1e-9);
    const double half = std::asin(460 / glass_r);
    EXPECT_NEAR(arc.glass_len, 2 * half * glass_r, 1e-2);
    EXPECT_EQ(z.edges[0].first_pt, 52);
    EXPECT_EQ(z.is_rect, 0);
    EXPECT_TRUE(z.IsShapeValid());
    // The glass arc peaks at 1125 + 585 = 1710, so 1600 is inside and 1800 is not. The last point
    // is left of the glass line at x = 40.
    EXPECT_TRUE(z.IsPointInside({500, 1600, 0}));
    EXPECT_FALSE(z.IsPointInside({500, 1800, 0}));
    EXPECT_FALSE(z.IsPointInside({20, 700, 0}));
}

TEST_F(ZapolnOutlineTest, OnlyClosedChainIsFoundWhateverTheJointOrder)
{
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::RecalcFrames(izd);
    // A copy, because the next recalculation writes the outline anew.
    const QList<TCadPoint> expected = r.zapoln->glass_outline;

    // Only the contour's joint list is turned round. The filling keeps the order of its own bars,
    // so the outline still begins at the same corner.
    std::reverse(r.kontur->soeds.begin(), r.kontur->soeds.end());
    build::RecalcFrames(izd);
    EXPECT_EQ(r.zapoln->glass_outline, expected);
}

TEST_F(ZapolnOutlineTest, ArchedImpostKeepsItsSignAfterTheOutlineTurnsIt)
{
    // An impost bulging up from the left bar to the right bar: the filling
    // above runs along it the other way.
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXKontur &k = *r.kontur;
    // Walks a copy of the list, so removing a joint cannot disturb the loop.
    for (TQXSoed *joint : std::vector<TQXSoed *>(r.zapoln->soeds))
        k.RemoveSoed(joint);
    k.RemoveZapoln(r.zapoln);
    TQXSoed *left = build::Joint(k, TQXSoed::TipT, 0, 700);
    // The second element of a T-joint is the bar it stands on, here the left one.
    left->elem2 = r.e[1];
    TQXSoed *right = build::Joint(k, TQXSoed::TipT, 1000, 700);
    right->elem2 = r.e[3];
    TQXElem *impost = build::Bar(k, izd.mat_imp, left, right, 100);
    // The order of the bars sets the edge numbers: the impost is edge 2 of the lower filling and
    // edge 0 of the upper one.
    TQXZapoln *below = build::Filling(k, {r.e[0], r.e[1], impost, r.e[3]});
    TQXZapoln *above = build::Filling(k, {impost, r.e[1], r.e[2], r.e[3]});
    build::RecalcFrames(izd);

    EXPECT_EQ(impost->h, 100);
    ASSERT_TRUE(below->outline_ok);
    ASSERT_TRUE(above->outline_ok);
    // Both sides of the impost lie on circles half its width off its axis.
    const TQXZapolnEdge &under = below->edges[2];
    const TQXZapolnEdge &over = above->edges[0];
    // An impost's edge records a height of 0 although the bar's own h is 100; the frame's arched
    // top records its real height.
    EXPECT_EQ(under.elem_h, 0);
    EXPECT_EQ(over.elem_h, 0);
    for (int k = under.first_pt + 1; k <= under.last_pt; ++k)
        EXPECT_NEAR(Radius(below->light_outline[k], impost->arc_centre), impost->r - 40, 1e-2);
    // Edge 0 starts at the last point of the outline and wraps to the front, so the loop cannot
    // count up from first_pt.
    for (int k = 1; k <= over.last_pt; ++k)
        EXPECT_NEAR(Radius(above->light_outline[k], impost->arc_centre), impost->r + 40, 1e-2);

    // A recalculation that fails after turning the impost round still gives
    // the impost back its own sign.
    TQXSoed *saved = r.e[2]->soed2;
    r.e[2]->soed2 = nullptr;
    above->Recalc(true);
    // Put back before the checks, so the product is whole again whatever they report.
    r.e[2]->soed2 = saved;
    EXPECT_FALSE(above->outline_ok);
    EXPECT_EQ(impost->h, 100);
}

TEST_F(ZapolnOutlineTest, ShapeTestRejectsCrossingBaseAndBarJointsOutside)
{
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::RecalcFrames(izd);
    TQXZapoln &z = *r.zapoln;

    TQXRsklSoed *inside = z.GetRsklSoedAt(1, 500, 700);
    EXPECT_TRUE(z.IsShapeValid());
    TQXRsklSoed *border = z.GetRsklSoedAt(0, 500, 5);
    EXPECT_TRUE(z.IsShapeValid()) << "kind 0 lies on the border and is not tested";
    // Beyond the glass line at 960, though still within the frame's 1000.
    inside->x = 990;
    EXPECT_FALSE(z.IsShapeValid());
    inside->x = 500;
    // The same place, 35 below the glass line, is rejected once the joint's kind is no longer 0.
    // The kind is then reset so that the next failure can come only from the crossing edges.
    border->tip_soed = 2;
    EXPECT_FALSE(z.IsShapeValid());
    border->tip_soed = 0;

    // A bow tie: two edges that are not neighbours cross.
    z.rskl_base = Pts({{0, 0}, {100, 100}, {100, 0}, {0, 100}});
    EXPECT_FALSE(z.IsShapeValid());
    z.rskl_base = Pts({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    // The inner joint at (500, 700) is far outside this square and the shape still passes, so
    // joints are not measured against rskl_base.
    EXPECT_TRUE(z.IsShapeValid());
}

TEST_F(ZapolnOutlineTest, JointChainSearchTakesTheLastClosedChain)
{
    // Two T-joints joining the same two bars: both close the chain, the
    // later one in the joint list wins.
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::RecalcFrames(izd);
    TQXSoed *twin = build::Joint(*r.kontur, TQXSoed::TipT, 1000, 1500);
    // Both bars are named by hand, because neither of them ends at this joint.
    twin->elem1 = r.e[2];
    twin->elem2 = r.e[3];

    std::vector<TArrTempElem> chain;
    ASSERT_TRUE(BuildJointChain(*r.zapoln, chain));
    ASSERT_EQ(chain.size(), 4u);
    // Entry i joins bar i to bar i + 1, and the last entry closes the ring from the right bar to
    // the bottom one. The twin takes the place of r.j[3].
    EXPECT_EQ(chain[0].soed, r.j[1]);
    EXPECT_EQ(chain[1].soed, r.j[2]);
    EXPECT_EQ(chain[2].soed, twin);
    EXPECT_EQ(chain[3].soed, r.j[0]);
}
