#include "QXIzdBuild.h"

#include "model/IzdDocument.h"
#include "model/IzdEqualize.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using build::FrameWidth;
using build::ImpostWidth;

// A frame of w x h divided by imposts running from bottom to top at xs
// (vertical = true) or from left to right at ys, with one filling per
// opening in order, recalculated.
struct Grid
{
    build::Rect frame;
    std::vector<TQXElem *> imposts;
    std::vector<TQXZapoln *> fillings;
};

Grid MakeGrid(TQXIzd &izd, double w, double h, const std::vector<double> &at, bool vertical)
{
    Grid g;
    g.frame = build::Rectangle(izd, w, h);
    TQXKontur &k = *g.frame.kontur;
    TQXElem **e = g.frame.e; // bottom, left, top, right
    for (TQXSoed *joint : std::vector<TQXSoed *>(g.frame.zapoln->soeds))
        k.RemoveSoed(joint);
    k.RemoveZapoln(g.frame.zapoln);
    g.frame.zapoln = nullptr;

    for (double v : at) {
        TQXSoed *from = build::Joint(k, TQXSoed::TipT, vertical ? v : 0, vertical ? 0 : v);
        from->elem2 = vertical ? e[0] : e[1];
        TQXSoed *to = build::Joint(k, TQXSoed::TipT, vertical ? v : w, vertical ? h : v);
        to->elem2 = vertical ? e[2] : e[3];
        g.imposts.push_back(build::Bar(k, izd.mat_imp, from, to));
    }
    for (std::size_t i = 0; i <= at.size(); ++i) {
        TQXElem *low = i == 0 ? (vertical ? e[1] : e[0]) : g.imposts[i - 1];
        TQXElem *high = i == at.size() ? (vertical ? e[3] : e[2]) : g.imposts[i];
        g.fillings.push_back(vertical ? build::Filling(k, {e[0], low, e[2], high})
                                      : build::Filling(k, {low, e[1], high, e[3]}));
    }
    build::RecalcFrames(izd);
    return g;
}

double LightWidth(const TQXZapoln *z, bool vertical)
{
    double lo = 1e9, hi = -1e9;
    for (const TCadPoint &p : z->light_outline) {
        lo = std::min<double>(lo, vertical ? p.x : p.y);
        hi = std::max<double>(hi, vertical ? p.x : p.y);
    }
    return hi - lo;
}

std::vector<TCadObject *> Objects(const std::vector<TQXZapoln *> &fillings)
{
    return {fillings.begin(), fillings.end()};
}

} // namespace

// Openings side by side get the mean width, rounded to 0.1; each impost moves
// by the running sum of what the openings before it lacked. Openings one
// above the other do the same in y.
TEST(IzdEqualize, LightOpeningsBecomeEqual)
{
    struct Case
    {
        std::vector<double> widths;
        bool vertical;
        std::vector<double> moves;
        double target;
    };
    const Case cases[] = {
        {{500, 600, 700}, true, {100, 100}, 600},
        {{100, 100, 101}, true, {0.3, 0.6}, 100.3},
        {{300, 500}, false, {100}, 400},
        {{700, 500, 600}, false, {-100, 0}, 600},
    };
    for (const Case &c : cases) {
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        // Openings of the given light widths between the frame's inner faces
        // and the imposts' faces.
        std::vector<double> at;
        double pos = FrameWidth;
        for (std::size_t i = 0; i + 1 < c.widths.size(); ++i) {
            pos += c.widths[i] + ImpostWidth / 2;
            at.push_back(pos);
            pos += ImpostWidth / 2;
        }
        const double size = pos + c.widths.back() + FrameWidth;
        Grid g = MakeGrid(izd, c.vertical ? size : 1000, c.vertical ? 1000 : size, at, c.vertical);
        for (std::size_t i = 0; i < c.widths.size(); ++i)
            ASSERT_NEAR(LightWidth(g.fillings[i], c.vertical), c.widths[i], 1e-3);

        ASSERT_TRUE(EqualizeLightOpenings(izd, Objects(g.fillings)));

        for (std::size_t i = 0; i < g.imposts.size(); ++i) {
            const TQXElem *e = g.imposts[i];
            const double expected = at[i] + c.moves[i];
            EXPECT_NEAR(c.vertical ? e->soed1->x : e->soed1->y, expected, 1e-3);
            EXPECT_NEAR(c.vertical ? e->soed2->x : e->soed2->y, expected, 1e-3);
            // The other coordinate stays on the frame.
            EXPECT_EQ(c.vertical ? e->soed1->y : e->soed1->x, 0);
        }
        build::RecalcFrames(izd);
        for (std::size_t i = 0; i + 1 < c.widths.size(); ++i)
            EXPECT_NEAR(LightWidth(g.fillings[i], c.vertical), c.target, 1e-3);
    }
}

// One impost with one frame or sash bar: the impost's line is set from the
// bar's start, its profile offset and the impost's own offsets.
TEST(IzdEqualize, ImpostLinesUpWithAFrameBar)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    izd.mat_imp = build::Mat(120, 70);
    Grid g = MakeGrid(izd, 1000, 1500, {700}, false);
    TQXElem *impost = g.imposts.front();
    ASSERT_EQ(impost->w1, -35);
    ASSERT_EQ(impost->w2, 35);
    const TQXElem *bottom = g.frame.e[0];
    ASSERT_EQ(bottom->w2, 60);
    ASSERT_GT(bottom->soed1->x, bottom->soed2->x);

    // The bottom bar runs from right to left: y = 0 + 60 - 35.
    ASSERT_TRUE(EqualizeLightOpenings(izd, {impost, g.frame.e[0]}));
    EXPECT_EQ(impost->soed1->y, 25);
    EXPECT_EQ(impost->soed2->y, 25);

    // The top bar runs from left to right: y = 1500 - 60 + 35.
    ASSERT_TRUE(EqualizeLightOpenings(izd, {g.frame.e[2], impost}));
    EXPECT_EQ(impost->soed1->y, 1475);

    // A vertical bar and a horizontal impost: nothing applies, still true.
    const QByteArray before = SaveIzdDocument(izd);
    EXPECT_TRUE(EqualizeLightOpenings(izd, {impost, g.frame.e[1]}));
    EXPECT_EQ(SaveIzdDocument(izd), before);
}

TEST(IzdEqualize, ImpostsLineUpWithTheLastOne)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    Grid rows = MakeGrid(izd, 1000, 2000, {400, 900, 1500}, false);
    ASSERT_TRUE(EqualizeLightOpenings(izd, {rows.imposts[0], rows.imposts[2], rows.imposts[1]}));
    for (const TQXElem *e : rows.imposts) {
        EXPECT_EQ(e->soed1->y, 900);
        EXPECT_EQ(e->soed2->y, 900);
    }
}

// A slanted reference takes the imposts that run parallel to it onto its
// line, each end where the line crosses the bar the end lies on; others stay.
TEST(IzdEqualize, ParallelImpostsMoveOntoASlantedOne)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    Grid rows = MakeGrid(izd, 1000, 2000, {400, 900, 1500}, false);
    TQXElem *ref = rows.imposts[2];
    ref->soed1->y = 1400;
    ref->soed2->y = 1600;
    rows.imposts[0]->soed2->y = 600; // parallel
    ASSERT_TRUE(EqualizeLightOpenings(izd, {rows.imposts[0], rows.imposts[1], ref}));
    EXPECT_EQ(rows.imposts[0]->soed1->x, 0);
    EXPECT_EQ(rows.imposts[0]->soed1->y, 1400);
    EXPECT_EQ(rows.imposts[0]->soed2->x, 1000);
    EXPECT_EQ(rows.imposts[0]->soed2->y, 1600);
    EXPECT_EQ(rows.imposts[1]->soed1->y, 900);
}

// Two sashes joined directly: both bars of the joint between them move by the
// difference from the mean width. The width is the first chain bar's cut
// length, or the quantity of its own row of its material.
TEST(IzdEqualize, SashesGetTheMeanWidth)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect frame = build::Rectangle(izd, 1200, 1500);
    TQXElem *const around[4] = {frame.e[0], frame.e[1], frame.e[2], frame.e[3]};
    build::Sash left = build::AddSash(izd, *frame.kontur, around, 0, 0, 500, 1500);
    build::Sash right = build::AddSash(izd, *frame.kontur, around, 500, 0, 1200, 1500);
    izd.soeds.clear(); // only the joint between the sashes
    auto link = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
    link->elem1 = right.e[1];
    link->elem2 = left.e[3];
    izd.AddSoed(std::move(link));
    left.kontur->x_max = 500;
    right.kontur->x_max = 1200;
    left.e[0]->n_stor = 1;
    left.e[0]->length = 480;
    right.e[0]->n_stor = 1;
    right.e[0]->length = 999; // replaced by its row below
    TQXCadSpecDetals other, own;
    other.mat = build::Mat(5, 0);
    other.kol = 1;
    own.mat = right.e[0]->mat;
    own.kol = 720.05;
    right.e[0]->spec_detals = {own, other};

    // Mean 600.025: the joint's bars move by round(120.025, 1) = 120.
    ASSERT_TRUE(EqualizeLightOpenings(izd, {right.e[2], left.e[1], right.e[0]}));
    EXPECT_EQ(right.e[1]->soed1->x, 620);
    EXPECT_EQ(right.e[1]->soed2->x, 620);
    EXPECT_EQ(left.e[3]->soed1->x, 620);
    EXPECT_EQ(left.e[1]->soed1->x, 0);
}

// Every refusal leaves the document as it was, moves already made included.
TEST(IzdEqualize, RefusalsLeaveTheProductAsItWas)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    Grid g = MakeGrid(izd, 2000, 1500, {500, 1200}, true);
    TQXElem *const frame[4] = {g.frame.e[0], g.frame.e[1], g.frame.e[2], g.frame.e[3]};
    const QByteArray before = SaveIzdDocument(izd);

    const std::vector<std::vector<TCadObject *>> selections = {
        {},
        {g.fillings[0]},
        {g.fillings[0], g.fillings[1], g.imposts[0]},
        {g.imposts[0], frame[0], frame[1]}, // frame bars count 2, no sash bar
        {frame[0], frame[1]},
        {g.frame.kontur, g.fillings[0]},
    };
    for (const auto &objects : selections) {
        EXPECT_FALSE(EqualizeLightOpenings(izd, objects));
        EXPECT_EQ(SaveIzdDocument(izd), before);
    }

    // Sash bars of one sash only, and two sashes with no joint between them.
    build::Sash a = build::AddSash(izd, *g.frame.kontur, frame, 0, 0, 500, 1500);
    build::Sash b = build::AddSash(izd, *g.frame.kontur, frame, 1200, 0, 2000, 1500);
    a.e[0]->n_stor = b.e[0]->n_stor = 1;
    const QByteArray with_sashes = SaveIzdDocument(izd);
    EXPECT_FALSE(EqualizeLightOpenings(izd, {a.e[0], a.e[1]}));
    EXPECT_FALSE(EqualizeLightOpenings(izd, {a.e[0], b.e[1]}));
    EXPECT_EQ(SaveIzdDocument(izd), with_sashes);
}

// Even spacing between the group's outer boundaries: the frame's outer bars.
TEST(IzdEqualize, ImpostsSpaceTheGroupEvenly)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    Grid g = MakeGrid(izd, 1500, 1200, {300, 1250}, true);
    for (TQXZapoln *z : g.fillings)
        z->selected = true;
    ASSERT_TRUE(EqualizeByImposts(izd));
    EXPECT_EQ(g.imposts[0]->soed1->x, 500);
    EXPECT_EQ(g.imposts[0]->soed2->x, 500);
    EXPECT_EQ(g.imposts[1]->soed1->x, 1000);
    EXPECT_EQ(g.imposts[1]->soed2->x, 1000);

    // One above the other, with a selected horizontal impost laid on the
    // selected top bar first.
    TQXIzd stacked{&engine};
    build::SetUpProduct(stacked);
    Grid rows = MakeGrid(stacked, 1000, 1500, {200, 1000}, false);
    rows.fillings[0]->selected = rows.fillings[1]->selected = true;
    TQXElem *spare = rows.imposts[1];
    spare->selected = rows.frame.e[2]->selected = true;
    ASSERT_TRUE(EqualizeByImposts(stacked));
    EXPECT_EQ(spare->soed1->y, 1500);
    // Two openings between the bottom bar at 0 and that impost, now at 1500.
    EXPECT_EQ(rows.imposts[0]->soed1->y, 750);
}

TEST(IzdEqualize, EvenSpacingStopsWithoutMovingAnything)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    Grid g = MakeGrid(izd, 1500, 1200, {300, 1250}, true);
    const QByteArray before = SaveIzdDocument(izd);

    // Not neighbours: no separator after the first filling, so false, and
    // the impost already laid on the selected frame bar goes back.
    g.fillings[0]->selected = g.fillings[2]->selected = true;
    g.imposts[0]->selected = g.frame.e[1]->selected = true;
    EXPECT_FALSE(EqualizeByImposts(izd));
    EXPECT_EQ(SaveIzdDocument(izd), before);

    // A selected filling that is no rectangle: true, nothing moved.
    izd.ClearSelection();
    g.fillings[0]->selected = g.fillings[1]->selected = true;
    g.fillings[1]->light_outline.append(TCadPoint{900, 600, 0});
    EXPECT_TRUE(EqualizeByImposts(izd));
    EXPECT_EQ(SaveIzdDocument(izd), before);
}

TEST(IzdEqualize, ImpostVerticalRange)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    TQXKontur *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    auto bar = [&](double x, double y1, double y2, int tip) {
        return build::Bar(*k, izd.mat_rama[0], build::Joint(*k, tip, x, y1),
                          build::Joint(*k, tip, x, y2));
    };
    TQXElem *left = bar(0, 0, 1500, TQXSoed::TipCorner);
    TQXElem *right = bar(1000, 1200, 0, TQXSoed::TipCorner);
    TQXElem *impost = build::Bar(*k, izd.mat_imp, build::Joint(*k, TQXSoed::TipT, 0, 800),
                                 build::Joint(*k, TQXSoed::TipT, 1000, 800));

    double above = -1, below = -1;
    GetImpostVertRange(left, right, impost, above, below);
    EXPECT_EQ(above, 700);
    EXPECT_EQ(below, 800);

    // A slanted impost, or one that starts at a corner, writes nothing.
    above = below = -1;
    impost->soed2->y = 900;
    GetImpostVertRange(left, right, impost, above, below);
    impost->soed2->y = 800;
    impost->soed1->tip_soed = TQXSoed::TipCorner;
    GetImpostVertRange(left, right, impost, above, below);
    EXPECT_EQ(above, -1);
    EXPECT_EQ(below, -1);
}

// Openings in two sashes either side of an impost: the impost between the
// sashes is the separator, found through the sashes' adjacency joints, and
// the second sash's bar along it moves with it until the recalculation lays
// the sash again.
TEST(IzdEqualize, SashesEitherSideOfAnImpost)
{
    for (const bool by_imposts : {false, true}) {
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        Grid g = MakeGrid(izd, 1500, 1400, {700}, true);
        TQXElem *const *e = g.frame.e;
        TQXElem *const left_of[4] = {e[0], e[1], e[2], g.imposts[0]};
        TQXElem *const right_of[4] = {e[0], g.imposts[0], e[2], e[3]};
        build::Sash a = build::AddSash(izd, *g.frame.kontur, left_of, 0, 0, 700, 1400);
        build::Sash b = build::AddSash(izd, *g.frame.kontur, right_of, 700, 0, 1500, 1400);
        izd.Recalc(false);
        // Sash light openings from 50 + 70 to 700 - 30 - 70, and from
        // 700 + 30 + 70 to 1500 - 50 - 70.
        ASSERT_NEAR(LightWidth(a.zapoln, true), 480, 1e-3);
        ASSERT_NEAR(LightWidth(b.zapoln, true), 580, 1e-3);

        if (by_imposts) {
            // The group spans the frame's outer bars, 0 to 1500.
            a.zapoln->selected = b.zapoln->selected = true;
            ASSERT_TRUE(EqualizeByImposts(izd));
            EXPECT_EQ(g.imposts[0]->soed1->x, 750);
            EXPECT_EQ(b.e[1]->soed1->x, 750);
        } else {
            ASSERT_TRUE(EqualizeLightOpenings(izd, {b.zapoln, a.zapoln}));
            EXPECT_EQ(g.imposts[0]->soed1->x, 750);
            EXPECT_EQ(g.imposts[0]->soed2->x, 750);
        }
        izd.Recalc(false);
        EXPECT_NEAR(LightWidth(a.zapoln, true), 530, 1e-3);
        EXPECT_NEAR(LightWidth(b.zapoln, true), 530, 1e-3);
    }
}
