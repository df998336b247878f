/*
 * Checks the figures a filling works out when recalculated: size, area, perimeter, centre, edge
 * lengths and, on request, its specification rows. Each case builds a frame, recalculates it
 * through the build helpers and compares the filling with values derived from the frame's size,
 * profile width and glazing depth. The last case calls the filling's own Recalc to show what its
 * flag does.
 */
#include "QXIzdBuild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using build::FrameWidth;
using build::GlazingDepth;

class ZapolnRecalcTest : public ::testing::Test
{
protected:
    void SetUp() override { build::SetUpProduct(izd); }

    build::StandInEngine engine;
    TQXIzd izd{&engine};
};

} // namespace

TEST_F(ZapolnRecalcTest, RectangleSizesAreaPerimeterAndEdgeLengths)
{
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::RecalcFrames(izd);
    const TQXZapoln &z = *r.zapoln;
    // The distance from the frame's outer side to the glass: 60 - 20 = 40, which makes the glass
    // 920 by 1420.
    const double glass = FrameWidth - GlazingDepth;
    EXPECT_EQ(z.is_rect, -1);
    EXPECT_DOUBLE_EQ(z.w, 1000 - 2 * glass);
    EXPECT_DOUBLE_EQ(z.h, 1500 - 2 * glass);
    EXPECT_DOUBLE_EQ(z.area, z.w * z.h);
    EXPECT_DOUBLE_EQ(z.perimeter, 2 * (z.w + z.h));
    EXPECT_DOUBLE_EQ(z.cx, 500);
    EXPECT_DOUBLE_EQ(z.cy, 750);

    // Each joint takes its edge's glass and light lengths, bottom first.
    ASSERT_EQ(z.edges.size(), 4);
    const double glass_len[4] = {z.w, z.h, z.w, z.h};
    const double light_len[4] = {1000 - 2 * FrameWidth, 1500 - 2 * FrameWidth, 1000 - 2 * FrameWidth,
                                 1500 - 2 * FrameWidth};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(z.edges[i].glass_len, glass_len[i]);
        EXPECT_DOUBLE_EQ(z.edges[i].light_len, light_len[i]);
        EXPECT_DOUBLE_EQ(z.soeds[std::size_t(i)]->len, glass_len[i]);
        EXPECT_DOUBLE_EQ(z.soeds[std::size_t(i)]->len2, light_len[i]);
        EXPECT_EQ(z.soeds[std::size_t(i)]->edge_index, i);
    }
    // The ring closes here: edge 0 starts at the last corner, and edge 1 where edge 0 ended.
    EXPECT_EQ(z.edges[0].first_pt, 3);
    EXPECT_EQ(z.edges[1].first_pt, 0);
}

TEST_F(ZapolnRecalcTest, ArcEdgeLengthIsItsAngleTimesTheGlassRadius)
{
    // Top arc 200 high over 1000: radius 725, centre 525 below the chord.
    const build::Rect r = build::Rectangle(izd, 1000, 1500, 200);
    build::RecalcFrames(izd);
    const TQXZapoln &z = *r.zapoln;
    EXPECT_EQ(z.is_rect, 0);
    ASSERT_EQ(z.edges.size(), 4);
    const TQXZapolnEdge &top = z.edges[2];
    EXPECT_DOUBLE_EQ(top.elem_r, 725);
    EXPECT_DOUBLE_EQ(top.elem_h, 200);
    // The glass arc: radius 725 - 60 + 20, between the side glass lines at
    // 40 from the frame's sides; the light arc (radius 665) between the
    // light lines at 60, measured with the same glass radius.
    const double rg = 725 - FrameWidth + GlazingDepth;
    EXPECT_NEAR(top.glass_r, rg, 1e-3);
    EXPECT_NEAR(top.glass_len, 2 * std::asin(460 / rg) * rg, 0.01);
    EXPECT_NEAR(top.light_len, 2 * std::asin(440.0 / 665) * rg, 0.01);
    EXPECT_EQ(top.last_pt - top.first_pt, 50);
    EXPECT_EQ(z.glass_outline.size(), 3 + 50);
    // The arc's centre is at y = 975 and the glass radius is 685, so the top is at 1660.
    EXPECT_NEAR(z.y_max, 1500 - 525 + 725 - FrameWidth + GlazingDepth, 1e-3);
}

TEST_F(ZapolnRecalcTest, SpecificationOnlyWhenAskedFor)
{
    // Adds one row per calculation, so the number of rows shows whether the engine was asked.
    engine.calc = [](TCadObject &o) {
        o.spec_detals.append(TQXCadSpecDetals{});
        return 0.0;
    };
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::RecalcFrames(izd);
    TQXZapoln &z = *r.zapoln;
    // Removes rows left by the first recalculation, so the next check starts from none.
    z.spec_detals.clear();
    z.Recalc(true);
    EXPECT_TRUE(z.spec_detals.isEmpty());
    z.Recalc(false);
    EXPECT_EQ(z.spec_detals.size(), 1);
    // Passing true skips the calculation but keeps the existing row.
    z.Recalc(true);
    EXPECT_EQ(z.spec_detals.size(), 1);
    engine.calc = nullptr;
}
