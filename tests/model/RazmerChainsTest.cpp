/*
 * Checks how a product's dimension chains are laid out: which positions each chain holds, which
 * row it takes and how many rows are counted in both directions. A test builds a product from
 * contours, joints and fillings, sets the bounds by hand, calls BuildRazmers with a mode and
 * compares the resulting lists. The bounds have to be in place before that call, because the end
 * positions of the chains come from them. The helpers reduce each chain to its positions and
 * level, so whole lists can be compared at once, order included.
 */
#include "QXIzdBuild.h"

#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/RazmerChains.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Chains = std::vector<std::pair<std::vector<double>, int>>; // positions, level

// Reduces the chains to plain values that compare with ==. The contour id is checked here instead
// of being returned, so each test that goes through this helper also requires it to be 0.
Chains Of(const QList<TConsRazmer> &list)
{
    Chains out;
    for (const TConsRazmer &c : list) {
        EXPECT_EQ(c.id_kontur, 0);
        out.emplace_back(std::vector<double>(c.positions.begin(), c.positions.end()), c.level);
    }
    return out;
}

// The bounds a contour's recalculation leaves, from its corners.
void Bound(TQXKontur &k)
{
    bool first = true;
    for (const auto &s : k.soeds) {
        // T-joints and division points must not move the bounds: a T-joint at 1500.4 on a frame
        // 1500 wide has to leave x_max at 1500, or the rounding test would compare against the
        // wrong bound.
        if (s->tip_soed != TQXSoed::TipCorner)
            continue;
        // The first corner seeds all four bounds, so values left from before cannot survive in
        // them. A contour without corners keeps the bounds it had.
        if (first) {
            k.x_min = k.x_max = s->x;
            k.y_min = k.y_max = s->y;
            first = false;
        }
        k.x_min = std::min<double>(k.x_min, s->x);
        k.x_max = std::max<double>(k.x_max, s->x);
        k.y_min = std::min<double>(k.y_min, s->y);
        k.y_max = std::max<double>(k.y_max, s->y);
    }
}

void BoundAll(TQXIzd &izd)
{
    // Contours come first and the product last. Call this after the last joint or contour is
    // added, since later additions do not update the bounds by themselves.
    for (const auto &k : izd.konturs)
        Bound(*k);
    build::SetBounds(izd);
}

// A contour with four corners and nothing else.
TQXKontur *Box(TQXIzd &izd, TQXKontur *parent, double x0, double y0, double x1, double y1)
{
    TQXKontur *k = izd.AddKontur(std::make_unique<TQXKontur>(parent, &izd, 0, 0, 0, 1, 0));
    build::Joint(*k, TQXSoed::TipCorner, x1, y0);
    build::Joint(*k, TQXSoed::TipCorner, x0, y0);
    build::Joint(*k, TQXSoed::TipCorner, x0, y1);
    build::Joint(*k, TQXSoed::TipCorner, x1, y1);
    return k;
}

// Frame 0…1500 × 0…1400 split by an impost at x = 700, a sash in the right
// opening.
struct ImpostAndSash
{
    TQXIzd izd{nullptr};
    build::Rect frame;
    build::Split split;
    build::Sash sash;

    ImpostAndSash()
    {
        build::SetUpProduct(izd);
        frame = build::Rectangle(izd, 1500, 1400);
        split = build::SplitByImpost(izd, frame, 700, 1400);
        // In the right opening the impost takes the place of the frame's e[1]; the other three
        // sides are still the frame's own bars.
        TQXElem *const around[4] = {frame.e[0], split.impost, frame.e[2], frame.e[3]};
        sash = build::AddSash(izd, *frame.kontur, around, 700, 0, 1500, 1400);
        BoundAll(izd);
    }
};

TEST(RazmerChains, ModesOfAFrameWithImpostAndSash)
{
    // With rows numbered from 0, the row count is the highest level plus one wherever there are
    // chains: levels 0, 1 and 2 in the full mode make 3 rows.
    const struct
    {
        int mode;
        Chains h;
        int rows_h;
        Chains v;
        int rows_v;
    } cases[] = {
        {RazmerNone, {}, 0, {}, 0},
        {RazmerOverall, {{{0, 1500}, 0}}, 1, {{{0, 1400}, 0}}, 1},
        {RazmerShort, {{{0, 700, 1500}, 0}, {{0, 1500}, 1}}, 2, {{{0, 1400}, 0}}, 1},
        // The sash's [700, 1500] stays although [0, 1500, 700] stood before it
        // unsorted.
        {RazmerFull, {{{0, 700, 1500}, 0}, {{700, 1500}, 1}, {{0, 1500}, 2}}, 3,
         {{{0, 1400}, 0}}, 1},
        // No filling has glazing bars: no chains, the rows of the overall chains.
        {RazmerRskl, {}, 1, {}, 1},
    };
    // One product serves all modes in turn, so every call must also replace the chains of the call
    // before. The last mode shows it, as it has to leave both lists empty.
    ImpostAndSash p;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        p.izd.BuildRazmers(c.mode);
        EXPECT_EQ(Of(p.izd.razmers_h), c.h);
        EXPECT_EQ(p.izd.rows_h, c.rows_h);
        EXPECT_EQ(Of(p.izd.razmers_v), c.v);
        EXPECT_EQ(p.izd.rows_v, c.rows_v);
    }
}

TEST(RazmerChains, SashTJointsAcrossTheFrameWhenShortAcrossTheSashWhenFull)
{
    ImpostAndSash p;
    TQXKontur &sash = *p.sash.kontur;
    // The two joints lie at the same x on opposite sides of the sash, and 1100 is expected only
    // once in a chain.
    build::Joint(sash, TQXSoed::TipT, 1100, 0);
    build::Joint(sash, TQXSoed::TipT, 1100, 1400);

    p.izd.BuildRazmers(RazmerShort);
    // The sash joint is measured here from the frame's edge, giving [0, 1100, 1500]; the full mode
    // below starts at the sash's own edge, giving [700, 1100, 1500]. These three chains overlap
    // one another, so each needs its own row.
    EXPECT_EQ(Of(p.izd.razmers_h),
              (Chains{{{0, 700, 1500}, 0}, {{0, 1100, 1500}, 1}, {{0, 1500}, 2}}));
    EXPECT_EQ(p.izd.rows_h, 3);

    // The three-position chain of the sash moves ahead of its two-position one.
    p.izd.BuildRazmers(RazmerFull);
    EXPECT_EQ(Of(p.izd.razmers_h), (Chains{{{0, 700, 1500}, 0},
                                           {{700, 1100, 1500}, 1},
                                           {{700, 1500}, 2},
                                           {{0, 1500}, 3}}));
    EXPECT_EQ(p.izd.rows_h, 4);
    EXPECT_EQ(Of(p.izd.razmers_v), (Chains{{{0, 1400}, 0}}));
}

TEST(RazmerChains, TJointIsAPositionOnlyWhenItRoundsToNeitherBoundOfItsContour)
{
    const struct
    {
        float x;
        bool third;
    } cases[] = {
        {0.4f, false}, {0.5f, false}, // ties to even: 0
        {1.5f, true}, {700, true},    {1498.5f, true},
        {1499.5f, false},             // ties to even: 1500
        {1500.4f, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        TQXIzd izd{nullptr};
        build::SetUpProduct(izd);
        build::Rect r = build::Rectangle(izd, 1500, 1400);
        build::Joint(*r.kontur, TQXSoed::TipT, c.x, 0);
        BoundAll(izd);
        izd.BuildRazmers(RazmerFull);
        // Rounding only decides whether the joint counts. The position itself goes in unrounded,
        // so 1498.5 is expected as 1498.5 although it is compared with the bounds as a whole
        // number. Converting the same float to double on both sides keeps the comparison exact.
        const Chains expected = c.third ? Chains{{{0, double(c.x), 1500}, 0}, {{0, 1500}, 1}}
                                        : Chains{{{0, 1500}, 0}};
        EXPECT_EQ(Of(izd.razmers_h), expected);
        EXPECT_EQ(izd.rows_h, c.third ? 2 : 1);
    }
}

TEST(RazmerChains, DivisionPointGivesAVerticalChainAlwaysWithItsPosition)
{
    // 500 lies inside the frame and 1400 exactly on its bound. Unlike a T-joint, a division point
    // on the bound is kept, so the second case expects the doubled position [0, 1400, 1400].
    for (const double y : {500.0, 1400.0}) {
        SCOPED_TRACE(y);
        TQXIzd izd{nullptr};
        build::SetUpProduct(izd);
        build::Rect r = build::Rectangle(izd, 1500, 1400);
        build::Joint(*r.kontur, TQXSoed::TipPoint, 0, y);
        BoundAll(izd);
        izd.BuildRazmers(RazmerFull);
        EXPECT_EQ(Of(izd.razmers_h), (Chains{{{0, 1500}, 0}}));
        EXPECT_EQ(Of(izd.razmers_v), (Chains{{{0, std::min(y, 1400.0), 1400}, 0}, {{0, 1400}, 1}}));
        EXPECT_EQ(izd.rows_v, 2);
        // Only the full mode uses division points.
        izd.BuildRazmers(RazmerShort);
        EXPECT_EQ(Of(izd.razmers_v), (Chains{{{0, 1400}, 0}}));
    }
}

TEST(RazmerChains, ChainsTakeTheLowestRowNoEarlierChainOverlaps)
{
    // Each sash gives one chain from its left to its right bound, and the chain over the whole
    // product comes last. That one overlaps all the others, so it lands above the highest row in
    // use.
    const struct
    {
        const char *name;
        std::vector<std::pair<double, double>> sashes;
        Chains h;
        int rows;
    } cases[] = {
        {"touching chains share a row",
         {{0, 700}, {700, 1500}},
         {{{0, 700}, 0}, {{700, 1500}, 0}, {{0, 1500}, 1}},
         2},
        {"overlapping chains do not",
         {{0, 800}, {700, 1500}},
         {{{0, 800}, 0}, {{700, 1500}, 1}, {{0, 1500}, 2}},
         3},
        // [250, 400] first meets [200, 300] on row 0, and only on row 1 the
        // earlier [50, 500]: rows are tried again until none is taken.
        {"a raise is checked against every earlier chain again",
         {{0, 100}, {50, 500}, {200, 300}, {250, 400}},
         {{{0, 100}, 0}, {{50, 500}, 1}, {{200, 300}, 0}, {{250, 400}, 2}, {{0, 1500}, 3}},
         4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TQXIzd izd{nullptr};
        // The frame is made of corners alone and adds no positions of its own, which leaves the
        // sashes as the only source of the lower chains.
        TQXKontur *frame = Box(izd, nullptr, 0, 0, 1500, 1400);
        for (const auto &[x0, x1] : c.sashes)
            Box(izd, frame, x0, 0, x1, 1400);
        BoundAll(izd);
        izd.BuildRazmers(RazmerFull);
        EXPECT_EQ(Of(izd.razmers_h), c.h);
        EXPECT_EQ(izd.rows_h, c.rows);
    }
}

TEST(RazmerChains, ProductWithoutContoursHasTheOverallChainsInEveryModeButGlazingBars)
{
    // There is no contour to take bounds from, so the product's bounds are set directly, with
    // different numbers in each direction to show up any mix-up of the two.
    TQXIzd izd{nullptr};
    izd.minX = 10;
    izd.maxX = 20;
    izd.minY = 30;
    izd.maxY = 40;
    for (const int mode : {RazmerNone, RazmerOverall, RazmerShort, RazmerFull}) {
        SCOPED_TRACE(mode);
        izd.BuildRazmers(mode);
        EXPECT_EQ(Of(izd.razmers_h), (Chains{{{10, 20}, 0}}));
        EXPECT_EQ(Of(izd.razmers_v), (Chains{{{30, 40}, 0}}));
        EXPECT_EQ(izd.rows_h, 1);
        EXPECT_EQ(izd.rows_v, 1);
    }
    // The row counts stay at 1 although both lists are empty, so they cannot be used to tell
    // whether there are chains.
    izd.BuildRazmers(RazmerRskl);
    EXPECT_TRUE(izd.razmers_h.isEmpty());
    EXPECT_TRUE(izd.razmers_v.isEmpty());
    EXPECT_EQ(izd.rows_h, 1);
}

// A filling with glazing bars whose glass outline is the rectangle given.
TQXZapoln *Glass(TQXIzd &izd, TQXKontur &k, double x0, double y0, double x1, double y1)
{
    TQXZapoln *z = k.AddZapoln(std::make_unique<TQXZapoln>(izd.zapoln, &izd, &k, 0));
    // The flag alone makes the filling count: one marked this way but holding no bar still gives a
    // chain between its two bounds.
    z->has_rskl = true;
    // The outline and the bounds below are set separately and have to describe the same rectangle,
    // as nothing here derives one from the other.
    z->glass_outline = {TCadPoint{float(x1), float(y0), 0}, TCadPoint{float(x0), float(y0), 0},
                        TCadPoint{float(x0), float(y1), 0}, TCadPoint{float(x1), float(y1), 0}};
    z->x_min = x0;
    z->x_max = x1;
    z->y_min = y0;
    z->y_max = y1;
    return z;
}

void GlazingBar(TQXIzd &izd, TQXZapoln &z, double x1, double y1, double x2, double y2)
{
    // Each bar gets two joints of its own, even where it meets another bar. A vertical bar at 350
    // therefore offers the position 350 twice.
    TQXRsklElem *e = z.AddRsklElem(std::make_unique<TQXRsklElem>(&izd, &z, 0));
    e->s1 = z.AddRsklSoed(std::make_unique<TQXRsklSoed>(0, x1, y1, &izd, 0, &z));
    e->s2 = z.AddRsklSoed(std::make_unique<TQXRsklSoed>(0, x2, y2, &izd, 0, &z));
}

TEST(RazmerChains, GlazingBarLayoutOfFillingsSideBySide)
{
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1500, 1400); // its own filling has no bars
    TQXZapoln *left = Glass(izd, *r.kontur, 0, 0, 700, 1400);
    GlazingBar(izd, *left, 350, 0, 350, 1400);
    TQXZapoln *right = Glass(izd, *r.kontur, 700, 0, 1500, 1400);
    GlazingBar(izd, *right, 1100, 0, 1100, 1400);
    BoundAll(izd);

    izd.BuildRazmers(RazmerRskl);
    // Touching chains take different rows here; bar ends on the outline's
    // bounds are left out.
    EXPECT_EQ(Of(izd.razmers_h), (Chains{{{0, 350, 700}, 0}, {{700, 1100, 1500}, 1}}));
    EXPECT_EQ(Of(izd.razmers_v), (Chains{{{0, 1400}, 0}, {{0, 1400}, 1}}));
    // The chains above use levels 0 and 1, yet one row is counted: in this mode the count does not
    // follow the levels.
    EXPECT_EQ(izd.rows_h, 1);
    EXPECT_EQ(izd.rows_v, 1);
}

TEST(RazmerChains, GlazingBarPositionsAreUniqueAndAscending)
{
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1500, 1400);
    TQXZapoln *z = Glass(izd, *r.kontur, 0, 0, 1500, 1400);
    // The bars are added out of order and drawn in different directions, so the ascending result
    // cannot come from the order of input. Of the last bar only 700 appears as a new position,
    // since its ends at 0 and 1500 fall on the bounds.
    GlazingBar(izd, *z, 1100, 0, 1100, 1400);
    GlazingBar(izd, *z, 400, 1400, 400, 0);
    GlazingBar(izd, *z, 1500, 700, 0, 700);
    BoundAll(izd);

    izd.BuildRazmers(RazmerRskl);
    EXPECT_EQ(Of(izd.razmers_h), (Chains{{{0, 400, 1100, 1500}, 0}}));
    EXPECT_EQ(Of(izd.razmers_v), (Chains{{{0, 700, 1400}, 0}}));
}

TEST(RazmerChains, GlazingBarChainsRunFromTheHighestFillingAndFromTheLeftmost)
{
    // Gathered A, B, C; B and C end equally high, and the exchanges put C
    // before B.
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1500, 1400);
    Glass(izd, *r.kontur, 0, 0, 700, 700);       // A
    Glass(izd, *r.kontur, 0, 700, 700, 1400);    // B
    Glass(izd, *r.kontur, 700, 700, 1500, 1400); // C
    BoundAll(izd);

    izd.BuildRazmers(RazmerRskl);
    // C comes first, then B, and A last because it ends at 700 and not at 1400. Equal chains are
    // not merged: [0, 700] appears once for B and once for A.
    EXPECT_EQ(Of(izd.razmers_h), (Chains{{{700, 1500}, 0}, {{0, 700}, 1}, {{0, 700}, 2}}));
    // A and B both begin at x = 0 and keep their gathered order, and C, beginning at 700, follows.
    EXPECT_EQ(Of(izd.razmers_v), (Chains{{{0, 700}, 0}, {{700, 1400}, 1}, {{700, 1400}, 2}}));
}

TEST(RazmerChains, GlazingBarFillingWithoutOutlineOrBarWithoutAJointIsSkipped)
{
    // A filling whose outline could not be built, and a bar read without
    // its start joint: neither may stop the chains of the others.
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1500, 1400);
    // Only the outline is emptied, while the flag and bounds stay. If the filling were not
    // skipped, a chain [0, 700] would turn up below.
    Glass(izd, *r.kontur, 0, 0, 700, 1400)->glass_outline.clear();
    TQXZapoln *z = Glass(izd, *r.kontur, 700, 0, 1500, 1400);
    GlazingBar(izd, *z, 1100, 0, 1100, 1400);
    // Only the bar's link is cleared; both joints stay in the filling's list, and 1100 is still
    // expected among the positions.
    z->rskl_elems.front()->s1 = nullptr;
    GlazingBar(izd, *z, 900, 0, 900, 1400);
    BoundAll(izd);

    izd.BuildRazmers(RazmerRskl);
    EXPECT_EQ(Of(izd.razmers_h), (Chains{{{700, 900, 1100, 1500}, 0}}));
    EXPECT_EQ(Of(izd.razmers_v), (Chains{{{0, 1400}, 0}}));
}

} // namespace
