/*
 * Checks contours: their lists of joints and bars, the search for the joint between two bars, and
 * what a recalculation leaves in them, namely bounds, area, the numbered chain of sides and the
 * size of a sash. Each test builds a shape with the build helpers, recalculates the product or a
 * single contour, and compares the result with numbers worked out by hand. The engine's calc hook
 * lets a test watch when specifications are calculated and what the parts look like at that
 * moment. Product and engine are shared within a test, so ids and messages carry over from one
 * contour to the next.
 */
#include "QXIzdBuild.h"

#include "core/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {

using build::FrameWidth;

class QXKonturTest : public ::testing::Test
{
protected:
    void SetUp() override { build::SetUpProduct(izd); }

    // Side numbers in list order, not in chain order, so a wrong numbering shows even when
    // elem_chain itself is right.
    std::vector<int> ChainNumbers(const TQXKontur &k) const
    {
        std::vector<int> out;
        for (const auto &e : k.elems)
            out.push_back(e->n_stor);
        return out;
    }

    // Must stay above izd: members are destroyed in reverse order, so the engine outlives the
    // product that holds its address.
    build::StandInEngine engine;
    TQXIzd izd{&engine};
};

// Counts the specification calculations of contours while it lives.
class ContourSpecCounter
{
public:
    explicit ContourSpecCounter(TestEngine &engine) : engine_(engine)
    {
        // The hook sees the other parts as well, so it counts by vid. It captures this, which ties
        // it to the counter's address.
        engine_.calc = [this](TCadObject &o) {
            if (o.vid == TCadObject::VidKontur)
                ++count;
            return 0.0;
        };
    }
    // Without this the engine, which outlives the counter, would go on calling a hook that points
    // to a dead object.
    ~ContourSpecCounter() { engine_.calc = nullptr; }

    int count = 0;

private:
    TestEngine &engine_;
};

} // namespace

// The constructor takes an id from the product, 4 + 1 = 5, but does not put the contour into its
// list.
TEST_F(QXKonturTest, NewContourAndLists)
{
    izd.last_id = 4;
    TQXKontur k(nullptr, &izd, 0, 1, 2, 3, 4);
    EXPECT_EQ(k.vid, TCadObject::VidKontur);
    EXPECT_EQ(k.id, 5);
    EXPECT_EQ(k.d, 4);
    EXPECT_FALSE(k.is_stv);
    EXPECT_EQ(k.n_pl, 0);
    EXPECT_TRUE(izd.konturs.empty()) << "the creator adds the contour";

    TQXSoed *a = build::Joint(k, 0, 0, 0);
    TQXSoed *b = build::Joint(k, 0, 10, 0);
    EXPECT_EQ(a->kontur, &k);
    // Adding returns the zero-based position, 2 for the third joint.
    EXPECT_EQ(k.AddSoed(std::make_unique<TQXSoed>(0, 0, 0, 0, &izd, nullptr, 0)), 2);

    TQXSoed stranger(0, 0, 0, 0, &izd, nullptr, 0);
    EXPECT_EQ(k.RemoveSoed(&stranger), nullptr);
    EXPECT_EQ(k.soeds.size(), 3u);
    EXPECT_EQ(k.RemoveSoed(a).get(), a);
    EXPECT_EQ(k.soeds[0].get(), b);
}

// A division point belongs to the bar its elem1 names and goes with it. The point on the other bar
// stays, and so do the corners the removed bar shared with its neighbours, hence exactly one joint
// fewer.
TEST_F(QXKonturTest, RemoveElemFreesItsDivisionPointsOnly)
{
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXKontur &k = *r.kontur;
    TQXSoed *point = build::Joint(k, TQXSoed::TipPoint, 500, 0);
    point->elem1 = r.e[0];
    TQXSoed *other = build::Joint(k, TQXSoed::TipPoint, 0, 700);
    other->elem1 = r.e[1];
    const std::size_t before = k.soeds.size();

    std::unique_ptr<TQXElem> back = k.RemoveElem(r.e[0]);
    EXPECT_EQ(back.get(), r.e[0]);
    EXPECT_EQ(k.elems.size(), 3u);
    EXPECT_EQ(k.soeds.size(), before - 1);
    EXPECT_TRUE(std::any_of(k.soeds.cbegin(), k.soeds.cend(),
                            [&](const auto &s) { return s.get() == other; }));
    // The bar is no longer listed, so nothing is found; back still owns it, which keeps the
    // pointer valid.
    EXPECT_EQ(k.RemoveElem(r.e[0]), nullptr);
}

// Corner j[1] is where e[0] ends and e[1] begins. The contour tries the bars as given and then
// swapped, while the product's search takes a corner only in the given order, so the two are not
// interchangeable.
TEST_F(QXKonturTest, FindSoedBetweenTriesBothOrders)
{
    const build::Rect r = build::Rectangle(izd, 1000, 1500);
    const TQXKontur &k = *r.kontur;
    EXPECT_EQ(k.FindSoedBetween(r.e[0], r.e[1]), r.j[1]);
    EXPECT_EQ(k.FindSoedBetween(r.e[1], r.e[0]), r.j[1]) << "second pass";
    EXPECT_EQ(k.FindSoedBetween(r.e[0], r.e[2]), nullptr);
    EXPECT_EQ(izd.FindSoedBetween(r.e[0], r.e[1]), r.j[1]);
    EXPECT_EQ(izd.FindSoedBetween(r.e[1], r.e[0]), nullptr) << "a corner only one way";
}

// A recalculation gives every joint and bar its rows from where it ends up:
// a stand-in engine writes into one row per part the part's place when its
// rows are calculated. A division point set off its bar slides onto it.
TEST_F(QXKonturTest, EveryJointAndBarGetsTheRowsOfItsFinalPlace)
{
    // The vid is checked before each cast because it is what tells the type of the part. Anything
    // but a joint or a bar leaves without a row, so place is never read unset.
    engine.calc = [](TCadObject &o) {
        std::array<double, 4> place;
        if (o.vid == TCadObject::VidSoed) {
            const auto &s = static_cast<const TQXSoed &>(o);
            place = {s.x, s.y, s.x2, s.y2};
        } else if (o.vid == TCadObject::VidElem) {
            const auto &e = static_cast<const TQXElem &>(o);
            place = {e.length, e.w2, e.alp1, e.alp2};
        } else {
            return 0.0;
        }
        TQXCadSpecDetals &row = o.spec_detals.emplace_back();
        row.w = place[0];
        row.h = place[1];
        row.alp1 = place[2];
        row.alp2 = place[3];
        return 0.0;
    };
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    TQXSoed *point = build::Joint(*r.kontur, TQXSoed::TipPoint, 37, 700);
    point->elem1 = r.e[1];
    // The second pass runs on moved corners. Exactly one row per part then also shows that the
    // rows of the first pass were dropped, since the hook only appends.
    for (const bool again : {false, true}) {
        build::RecalcFrames(izd, false);
        EXPECT_EQ(point->x, 0) << again;
        for (const auto &s : r.kontur->soeds) {
            ASSERT_EQ(s->spec_detals.size(), 1) << again << " joint " << s->id;
            const TQXCadSpecDetals &row = s->spec_detals[0];
            // The joint's coordinates are converted to double so that both tuples have the type of
            // the row's fields and compare exactly.
            EXPECT_EQ(std::tuple(row.w, row.h, row.alp1, row.alp2), std::tuple(double(s->x), double(s->y), double(s->x2), double(s->y2)))
                << again << " joint " << s->id;
        }
        for (const auto &e : r.kontur->elems) {
            ASSERT_EQ(e->spec_detals.size(), 1) << again << " bar " << e->id;
            const TQXCadSpecDetals &row = e->spec_detals[0];
            EXPECT_EQ(std::tuple(row.w, row.h, row.alp1, row.alp2), std::tuple(e->length, e->w2, e->alp1, e->alp2))
                << again << " bar " << e->id;
        }
        // The bars move: the rows follow.
        for (const auto &s : r.kontur->soeds)
            if (s->x == 1000)
                s->x = 1200;
    }
    engine.calc = nullptr;
}

// The bars run clockwise from the bottom one: leftwards at 180, up at 90, to the right at 0 and
// down at 270. Bounds, area and perimeter follow the outer edge, and the contour's specification
// is calculated once.
TEST_F(QXKonturTest, RectangleRecalculatesBoundsAreaAndChain)
{
    ContourSpecCounter specs(engine);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    build::RecalcFrames(izd, false);
    const TQXKontur &k = *r.kontur;

    EXPECT_EQ(k.x_min, 0);
    EXPECT_EQ(k.y_min, 0);
    EXPECT_EQ(k.x_max, 1000);
    EXPECT_EQ(k.y_max, 1500);
    EXPECT_DOUBLE_EQ(k.area, 1000.0 * 1500);
    EXPECT_DOUBLE_EQ(k.perimeter, 2 * (1000.0 + 1500));
    EXPECT_EQ(k.stv_w, 0);
    EXPECT_EQ(ChainNumbers(k), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(k.elem_chain, std::vector<TQXElem *>({r.e[0], r.e[1], r.e[2], r.e[3]}));
    EXPECT_TRUE(izd.calc_messages.isEmpty());
    EXPECT_EQ(specs.count, 1);

    // The frame bars' own numbers, as the parts lay them out.
    const struct
    {
        int alp_gor;
        // With w1 = 0 and w2 = 60 the whole profile lies on one side of the axis, the inner one.
        double w1, w2;
        double length;
    } bars[4] = {{180, 0, FrameWidth, 1000},
                 {90, 0, FrameWidth, 1500},
                 {0, 0, FrameWidth, 1000},
                 {270, 0, FrameWidth, 1500}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.e[i]->alp_gor, bars[i].alp_gor) << i;
        EXPECT_EQ(r.e[i]->w1, bars[i].w1) << i;
        EXPECT_EQ(r.e[i]->w2, bars[i].w2) << i;
        EXPECT_DOUBLE_EQ(r.e[i]->axis_length, bars[i].length) << i;
        EXPECT_EQ(r.e[i]->outline.size(), 4) << i;
    }
    // The first two points are the outer edge. The inner edge is shorter by 60 at each end, 60 to
    // 940, because the corners are mitred.
    EXPECT_EQ(r.e[0]->outline,
              QList<TCadPoint>({{1000, 0, 0}, {0, 0, 0}, {60, 60, 0}, {940, 60, 0}}));
}

TEST_F(QXKonturTest, ChainStartsAtTheLowestLevel)
{
    // The list starts with the top bar; the bottom bar still comes first.
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    // The list is now top, right, bottom, left. Only the owning pointers move, so r.e still names
    // the same bars.
    std::rotate(r.kontur->elems.begin(), r.kontur->elems.begin() + 2, r.kontur->elems.end());
    build::RecalcFrames(izd);
    EXPECT_EQ(r.kontur->elem_chain, std::vector<TQXElem *>({r.e[0], r.e[1], r.e[2], r.e[3]}));

    // A gable: the lowest point is where two slanted bars meet; the first
    // in list order that ends there leads.
    TQXIzd gable{&engine};
    build::SetUpProduct(gable);
    TQXKontur *k = gable.AddKontur(std::make_unique<TQXKontur>(nullptr, &gable, 0, 0, 0, 1, 0));
    TQXSoed *bottom = build::Joint(*k, TQXSoed::TipCorner, 500, 0);
    TQXSoed *left = build::Joint(*k, TQXSoed::TipCorner, 0, 400);
    TQXSoed *top = build::Joint(*k, TQXSoed::TipCorner, 500, 1000);
    TQXSoed *right = build::Joint(*k, TQXSoed::TipCorner, 1000, 400);
    TQXElem *e3 = build::Bar(*k, gable.mat_rama[0], left, top);
    TQXElem *e4 = build::Bar(*k, gable.mat_rama[0], top, right);
    // Only this bar ends at the lowest point, 500, 0; e2 merely starts there. So e1 leads although
    // it stands third in the list.
    TQXElem *e1 = build::Bar(*k, gable.mat_rama[0], right, bottom);
    TQXElem *e2 = build::Bar(*k, gable.mat_rama[0], bottom, left);
    build::RecalcFrames(gable);
    EXPECT_EQ(k->elem_chain, std::vector<TQXElem *>({e1, e2, e3, e4}));
    EXPECT_EQ(e1->n_stor, 1);
    EXPECT_EQ(e4->n_stor, 4);
}

// Both ab and cb end at the lowest point, b, and ab leads as the first in the list. After cb the
// walk is back at b, where bc starts again; it has to stop there instead of circling for ever.
TEST_F(QXKonturTest, ChainWalkEndsOnALoopAndOnASingleBar)
{
    ContourSpecCounter specs(engine);
    // a -> b, then b -> c and c -> b go round without coming back to a.
    TQXKontur *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    TQXSoed *a = build::Joint(*k, TQXSoed::TipFree, 0, 100);
    TQXSoed *b = build::Joint(*k, TQXSoed::TipFree, 0, 0);
    TQXSoed *c = build::Joint(*k, TQXSoed::TipFree, 300, 50);
    TQXElem *ab = build::Bar(*k, izd.mat_rama[0], a, b);
    TQXElem *bc = build::Bar(*k, izd.mat_rama[0], b, c);
    TQXElem *cb = build::Bar(*k, izd.mat_rama[0], c, b);
    k->Recalc(true);
    EXPECT_EQ(k->elem_chain, std::vector<TQXElem *>({ab, bc, cb}));
    EXPECT_EQ(specs.count, 1);

    TQXKontur single(nullptr, &izd, 0, 0, 0, 1, 0);
    // C++ does not fix which of the two joints is made first, so their ids and list order may
    // vary; the test reads neither.
    TQXElem *bar = build::Bar(single, izd.mat_rama[0], build::Joint(single, 0, 0, 0),
                              build::Joint(single, 0, 100, 0));
    single.Recalc(true);
    EXPECT_EQ(single.elem_chain, std::vector<TQXElem *>({bar}));
    EXPECT_EQ(bar->n_stor, 1);
    EXPECT_TRUE(izd.calc_messages.isEmpty());
}

// The first side has to end at the lowest level. Here that is height 0, where ab only starts,
// while the bars end at 100 and 50.
TEST_F(QXKonturTest, NoFirstSideLeavesAMessageAndNoChain)
{
    ContourSpecCounter specs(engine);
    // The first bar starts lower than any bar ends.
    TQXKontur *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    TQXSoed *a = build::Joint(*k, TQXSoed::TipFree, 0, 0);
    TQXSoed *b = build::Joint(*k, TQXSoed::TipFree, 0, 100);
    TQXSoed *c = build::Joint(*k, TQXSoed::TipFree, 200, 50);
    TQXElem *ab = build::Bar(*k, izd.mat_rama[0], a, b);
    build::Bar(*k, izd.mat_rama[0], b, c);
    // A leftover number: the failed search must reset it to 0 so that an old chain does not seem
    // to hold.
    ab->n_stor = 3;
    k->Recalc(false);

    EXPECT_TRUE(k->elem_chain.empty());
    EXPECT_EQ(ab->n_stor, 0);
    EXPECT_EQ(izd.calc_messages, QStringList({msg(MsgId::ContourFirstSideError)}));
    EXPECT_EQ(specs.count, 0);
}

TEST_F(QXKonturTest, SashLiesAgainstItsFrameByTheAdjacency)
{
    // Frame 1200 x 1300 with an impost at x = 780; the sash fills the left
    // opening: frame bars and impost brought back by their overlap 10 give
    // the sash 700 x 1200 and the fittings 680 x 1180.
    build::Rect r = build::Rectangle(izd, 1200, 1300);
    const build::Split split = build::SplitByImpost(izd, r, 780, 1300);
    TQXElem *const around[4] = {r.e[0], r.e[1], r.e[2], split.impost};
    // Laid at 100, 100; the recalculation moves it to 50, 50. The impost stands in for the
    // right-hand frame bar in around.
    const build::Sash s = build::AddSash(izd, *r.kontur, around, 100, 100, 700, 1200);
    build::RecalcFrames(izd);

    const TQXKontur &sash = *s.kontur;
    // The left edge is 60 - 10 = 50. The right edge is the impost's near side, 780 - 40 = 740,
    // plus 10.
    EXPECT_FLOAT_EQ(sash.x_min, 50);
    EXPECT_FLOAT_EQ(sash.x_max, 750);
    EXPECT_FLOAT_EQ(sash.y_min, 50);
    EXPECT_FLOAT_EQ(sash.y_max, 1250);
    EXPECT_DOUBLE_EQ(sash.stv_w, 680);
    EXPECT_DOUBLE_EQ(sash.stv_h, 1180);
    EXPECT_EQ(r.kontur->stv_w, 0) << "a frame has no sash size";
    EXPECT_EQ(sash.elem_chain, std::vector<TQXElem *>({s.e[0], s.e[1], s.e[2], s.e[3]}));

    // The sash's filling sits inside the sash bars.
    ASSERT_TRUE(s.zapoln->outline_ok);
    EXPECT_FLOAT_EQ(s.zapoln->light_outline[0].x, 50 + build::SashWidth);
    EXPECT_FLOAT_EQ(s.zapoln->glass_outline[0].y, 50 + build::SashWidth - build::GlazingDepth);
    EXPECT_TRUE(izd.IsGeometryValid());

    // Without its adjacency joint a sash keeps no size.
    while (!izd.soeds.empty())
        izd.RemoveSoed(izd.soeds.back().get());
    build::RecalcFrames(izd);
    // The sash had 680 x 1180 before, so the recalculation must clear the old size and not merely
    // skip it.
    EXPECT_EQ(sash.stv_w, 0);
    EXPECT_EQ(sash.stv_h, 0);
}
