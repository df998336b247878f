// Glazing-bar layouts: grid positions by cells and by spacings, the bars and
// joints of each crossing kind, and refusals that leave the product alone.

#include "QXIzdBuild.h"

#include "core/Messages.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "model/QXRsklLayout.h"
#include "model/QXZapoln.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using Pt = std::pair<float, float>;
using Seg = std::pair<Pt, Pt>;

// Coordinates are compared exactly throughout, which works because the expected positions are
// whole numbers.
Pt P(const TQXRsklSoed *s)
{
    return {s->x, s->y};
}

// A multiset ignores the order of the list but would show a bar laid twice. A segment runs from s1
// to s2, so a bar laid the other way round counts as different.
std::multiset<Seg> Bars(const TQXZapoln &z)
{
    std::multiset<Seg> out;
    for (const auto &bar : z.rskl_elems)
        out.insert({P(bar->s1), P(bar->s2)});
    return out;
}

// Keeps the kind of joint next to its place, so an edge end and a node at the same point do not
// pass for one another.
std::multiset<std::pair<int, Pt>> Joints(const TQXZapoln &z)
{
    std::multiset<std::pair<int, Pt>> out;
    for (const auto &soed : z.rskl_soeds)
        out.insert({soed->tip_soed, P(soed.get())});
    return out;
}

class RsklGrid : public ::testing::Test
{
protected:
    TQXIzd izd{nullptr};
    // Has no contour; SetUp writes the light opening by hand, so the grid can be tested without
    // bars or a recalculation.
    TQXZapoln zapoln{TQXSpr_Zapoln_Zag{}, &izd, nullptr, 0};

    void SetUp() override
    {
        zapoln.light_outline = {{1000, 0, 0}, {0, 0, 0}, {0, 600, 0}, {1000, 600, 0}};
    }

    // Here c is the number of cells across the width and r the number over the height, so there
    // are c - 1 inner vertical lines and r - 1 horizontal ones. The two material ids differ so
    // that a test can tell which direction a bar was made for.
    static TRsklLayoutParams Cells(int vid, int c, int r)
    {
        TRsklLayoutParams p;
        p.id_sys = 2;
        p.id_mat_vert = 11;
        p.id_mat_hor = 12;
        p.vid_soed = vid;
        p.cnt_hor = c;
        p.cnt_vert = r;
        return p;
    }
};

} // namespace

// The edges are always part of the result. For 1000 by 300, three steps take 900 and the leftover
// 100 is split, giving 50, 350, 650 and 950 between the edges. A step that fits only once with
// room to spare gives a single line in the middle, 500 for a step of 600, and not 200 and 800.
TEST(RsklStepPositions, CentredWithTheLeftoverAtBothEnds)
{
    const struct
    {
        double size, step;
        std::vector<double> positions;
    } cases[] = {
        {1000, 250, {0, 250, 500, 750, 1000}},
        {600, 200, {0, 200, 400, 600}},
        {1000, 300, {0, 50, 350, 650, 950, 1000}},
        {1000, 600, {0, 500, 1000}},
        {1000, 1000, {0, 1000}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RsklStepPositions(0, c.size, c.step), c.positions) << c.step;
    // The same case moved by 100: the positions are measured from the start and not from zero.
    const std::vector<double> shifted{100, 150, 450, 750, 1050, 1100};
    EXPECT_EQ(RsklStepPositions(100, 1100, 300), shifted);
}

// No bar passes through: four pieces run from the edges of the opening to one node of kind 1 at
// its centre, and the edge ends are of kind 0.
TEST_F(RsklGrid, CrossLayoutMeetsAtANode)
{
    LayRsklGrid(zapoln, Cells(TRsklLayoutParams::Cross, 2, 2));
    EXPECT_TRUE(zapoln.has_rskl);
    EXPECT_EQ(zapoln.rskl_sys.id_sys, 2);
    const std::multiset<std::pair<int, Pt>> joints{
        {1, {500, 300}}, {0, {500, 0}}, {0, {500, 600}}, {0, {0, 300}}, {0, {1000, 300}}};
    EXPECT_EQ(Joints(zapoln), joints);
    const std::multiset<Seg> bars{{{500, 0}, {500, 300}},
                                  {{500, 300}, {500, 600}},
                                  {{0, 300}, {500, 300}},
                                  {{1000, 300}, {500, 300}}};
    EXPECT_EQ(Bars(zapoln), bars);
    for (const auto &bar : zapoln.rskl_elems)
        EXPECT_EQ(bar->mat->id_mat, bar->s1->x == bar->s2->x ? 11 : 12);
}

// One bar runs across whole and the other direction is cut into two pieces at it. Each piece has
// its own crossing joint, so two joints share the point 500, 300; in each, elem1 is the piece that
// ends there and elem2 the bar that carries it.
TEST_F(RsklGrid, ThroughBarsCarryThePiecesOnCrossingJoints)
{
    for (int vid : {TRsklLayoutParams::Vertical, TRsklLayoutParams::Horizontal}) {
        LayRsklGrid(zapoln, Cells(vid, 2, 2));
        const bool vertical = vid == TRsklLayoutParams::Vertical;
        const Seg through = vertical ? Seg{{500, 0}, {500, 600}} : Seg{{0, 300}, {1000, 300}};
        const std::multiset<Seg> bars =
            vertical ? std::multiset<Seg>{through, {{0, 300}, {500, 300}}, {{500, 300}, {1000, 300}}}
                     : std::multiset<Seg>{through, {{500, 0}, {500, 300}}, {{500, 300}, {500, 600}}};
        EXPECT_EQ(Bars(zapoln), bars) << vid;
        const TQXRsklElem *carrier = nullptr;
        for (const auto &bar : zapoln.rskl_elems)
            if (std::pair{P(bar->s1), P(bar->s2)} == through)
                carrier = bar.get();
        // A failed assertion stops the test here, before carrier is dereferenced.
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(carrier->mat->id_mat, vertical ? 11 : 12);
        int crossings = 0;
        for (const auto &soed : zapoln.rskl_soeds) {
            if (soed->tip_soed != TQXRsklSoed::TipCross)
                continue;
            ++crossings;
            EXPECT_EQ(P(soed.get()), (Pt{500, 300}));
            EXPECT_EQ(soed->elem2, carrier);
            ASSERT_NE(soed->elem1, nullptr);
            EXPECT_TRUE(soed->elem1->s1 == soed.get() || soed->elem1->s2 == soed.get());
        }
        EXPECT_EQ(crossings, 2);
    }
}

// A single cell in one direction means no line to cross, so the bars run whole and need only their
// two edge joints. Thirds of 1000 are rounded to whole numbers, 333 and 667.
TEST_F(RsklGrid, OneBandGetsOneThroughBarPerInnerLine)
{
    LayRsklGrid(zapoln, Cells(TRsklLayoutParams::Vertical, 3, 1));
    const std::multiset<Seg> vertical{{{333, 600}, {333, 0}}, {{667, 600}, {667, 0}}};
    EXPECT_EQ(Bars(zapoln), vertical);
    LayRsklGrid(zapoln, Cells(TRsklLayoutParams::Horizontal, 1, 2));
    const std::multiset<Seg> horizontal{{{0, 300}, {1000, 300}}};
    EXPECT_EQ(Bars(zapoln), horizontal);
    EXPECT_EQ(zapoln.rskl_soeds.size(), 2u);
}

// The counts are 0 here, so the spacings decide: step_vert sets the distance between vertical bars
// and step_gor between horizontal ones. Positions on the edges get no bar, which leaves 250, 500
// and 750 across and 200 and 400 up.
TEST_F(RsklGrid, StepsPlaceTheBarsAndANewLayoutReplacesTheOld)
{
    TRsklLayoutParams p = Cells(TRsklLayoutParams::Cross, 0, 0);
    p.step_vert = 250;
    p.step_gor = 200;
    LayRsklGrid(zapoln, p);
    // Sets merge the pieces of a line into one position, so these check where the lines are, and
    // the count below checks how they are cut.
    std::set<float> xs;
    std::set<float> ys;
    for (const auto &bar : zapoln.rskl_elems)
        (bar->s1->x == bar->s2->x ? xs : ys).insert(bar->s1->x == bar->s2->x ? bar->s1->x : bar->s1->y);
    EXPECT_EQ(xs, (std::set<float>{250, 500, 750}));
    EXPECT_EQ(ys, (std::set<float>{200, 400}));
    // Three columns of three pieces, two rows of four.
    EXPECT_EQ(zapoln.rskl_elems.size(), 17u);

    // A step as wide as the opening leaves no inner vertical line. In a cross layout that means no
    // bars at all, although the other step would still give two rows; has_rskl stays true all the
    // same.
    p.step_vert = 1000;
    LayRsklGrid(zapoln, p);
    EXPECT_TRUE(zapoln.rskl_elems.empty());
    EXPECT_TRUE(zapoln.rskl_soeds.empty());
    EXPECT_TRUE(zapoln.has_rskl);
}

namespace {

// A frame of 1120 x 720 whose light opening is the 1000 x 600 above.
class RsklLayoutOp : public ::testing::Test
{
protected:
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::Rect rect;

    void SetUp() override
    {
        build::SetUpProduct(izd);
        rect = build::Rectangle(izd, 1120, 720);
        // The layout starts from the light opening, which exists only after a calculation.
        izd.Recalc(false);
    }

    static TRsklLayoutParams Params()
    {
        TRsklLayoutParams p;
        p.id_sys = 2;
        p.id_mat_vert = 11;
        p.id_mat_hor = 12;
        p.cnt_hor = 2;
        p.cnt_vert = 2;
        return p;
    }
};

} // namespace

// The grid is laid on the light opening, 60 inside the frame, but the edge ends finish on the
// glass, which reaches 20 deeper: at 40 rather than 60, and at 1120 - 40 = 1080 and 720 - 40 =
// 680.
TEST_F(RsklLayoutOp, LaysAndPutsTheEdgeEndsOnTheGlass)
{
    QString message;
    ASSERT_TRUE(RsklLayoutNew(izd, {rect.zapoln}, Params(), message));
    EXPECT_TRUE(message.isEmpty());
    const std::multiset<std::pair<int, Pt>> joints{
        {1, {560, 360}}, {0, {560, 40}}, {0, {560, 680}}, {0, {40, 360}}, {0, {1080, 360}}};
    EXPECT_EQ(Joints(*rect.zapoln), joints);

    // Every bar's edge end links back to it.
    for (const auto &bar : rect.zapoln->rskl_elems)
        for (const TQXRsklSoed *end : {bar->s1, bar->s2})
            if (end->tip_soed == TQXRsklSoed::TipEdge) {
                EXPECT_EQ(end->elem1, bar.get());
            }
}

TEST_F(RsklLayoutOp, RefusalsLeaveTheDocumentAsItWas)
{
    QString message;
    ASSERT_TRUE(RsklLayoutNew(izd, {rect.zapoln}, Params(), message));
    // Taken after a successful layout, so a refusal that had already cleared the old bars would
    // show up as a difference.
    const QByteArray before = SaveIzdDocument(izd);

    TRsklLayoutParams no_cells = Params();
    no_cells.cnt_vert = 0;
    // With both counts at 0 the spacings are needed, and one of them alone is not enough.
    TRsklLayoutParams one_step = Params();
    one_step.cnt_hor = one_step.cnt_vert = 0;
    one_step.step_vert = 100;
    TRsklLayoutParams wide = Params();
    // Just over the opening's width of 1000. The counts are still 2, so a spacing that is too
    // large is refused even when counts are given.
    wide.step_vert = 1001;
    wide.step_gor = 100;
    TRsklLayoutParams tall = Params();
    // Equal to the width and therefore allowed, so the refusal comes from the height: 601 against
    // 600.
    tall.step_vert = 1000;
    tall.step_gor = 601;
    TRsklLayoutParams bad_kind = Params();
    bad_kind.vid_soed = 3;
    const struct
    {
        TRsklLayoutParams params;
        MsgId message;
    } cases[] = {
        {no_cells, MsgId::OperationImpossible},
        {one_step, MsgId::OperationImpossible},
        {wide, MsgId::EditorGlazingStepYTooBig},
        {tall, MsgId::EditorGlazingStepXTooBig},
        {bad_kind, MsgId::OperationImpossible},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(RsklLayoutNew(izd, {rect.zapoln}, c.params, message));
        EXPECT_EQ(message, msg(c.message));
        // The cases run on one product in turn, so the whole document is compared after each, not
        // just at the end.
        EXPECT_EQ(SaveIzdDocument(izd), before);
    }
}

// The layout is applied to all the given fillings or to none. The first one could take it, but the
// second has no shape, so the first gets its former bars back.
TEST_F(RsklLayoutOp, AnInvalidResultPutsTheOldLayoutBack)
{
    QString message;
    ASSERT_TRUE(RsklLayoutNew(izd, {rect.zapoln}, Params(), message));
    // A second filling that no ring of bars closes has no shape.
    TQXZapoln *loose = build::Filling(*rect.kontur, {rect.e[0]});
    izd.Recalc(false);
    // Makes sure the case really is one that fails; with a valid second filling the test would
    // prove nothing.
    ASSERT_FALSE(loose->IsShapeValid());
    const QByteArray before = SaveIzdDocument(izd);
    const int last_id = izd.last_id;
    const std::multiset<Seg> bars = Bars(*rect.zapoln);

    TRsklLayoutParams p = Params();
    p.vid_soed = TRsklLayoutParams::Vertical;
    // Kind and count both differ from the present layout, so bars left over from the attempt could
    // not pass for the old ones.
    p.cnt_hor = 4;
    EXPECT_FALSE(RsklLayoutNew(izd, {rect.zapoln, loose}, p, message));
    EXPECT_EQ(message, msg(MsgId::OperationImpossible));
    EXPECT_EQ(Bars(*rect.zapoln), bars);
    EXPECT_TRUE(loose->rskl_elems.empty());
    EXPECT_FALSE(loose->has_rskl);
    // The ids used up by the attempt are given back too; otherwise the next part would be numbered
    // as if those bars had stayed.
    EXPECT_EQ(izd.last_id, last_id);
    EXPECT_EQ(SaveIzdDocument(izd), before);
}

TEST(RsklLayoutArch, EveryKindFitsAnArchedFilling)
{
    build::StandInEngine engine;
    for (int vid : {TRsklLayoutParams::Cross, TRsklLayoutParams::Vertical, TRsklLayoutParams::Horizontal}) {
        TQXIzd izd{nullptr};
        build::SetUpProduct(izd);
        // Straight sides of 1000 and a rise of 300 put the top of the arch at 1300, the bound used
        // for the joints below.
        const build::Rect rect = build::Rectangle(izd, 1200, 1000, 300);
        izd.Recalc(false);
        TRsklLayoutParams p;
        p.id_sys = 2;
        p.vid_soed = vid;
        p.cnt_hor = 4;
        p.cnt_vert = 5;
        QString message;
        ASSERT_TRUE(RsklLayoutNew(izd, {rect.zapoln}, p, message)) << vid << message.toStdString();
        const TQXZapoln &z = *rect.zapoln;
        ASSERT_FALSE(z.rskl_elems.empty());
        for (const auto &bar : z.rskl_elems) {
            ASSERT_TRUE(bar->s1 && bar->s2);
            // Near the arch a grid line can be cut very short; a piece with no length must not be
            // left behind.
            EXPECT_GT(bar->length, 0) << vid;
        }
        for (const auto &soed : z.rskl_soeds) {
            // The arch reaches above the frame's straight sides.
            EXPECT_LE(soed->y, 1300) << vid;
            if (soed->tip_soed != TQXRsklSoed::TipCross)
                continue;
            ASSERT_TRUE(soed->elem1 && soed->elem2) << vid;
            const TQXRsklElem &host = *soed->elem2;
            // A piece has to end on the axis of the bar that carries it. The small allowance is
            // for coordinates rounded on the way.
            EXPECT_NEAR(PointLineDistance(soed->x, soed->y, host.s1->x, host.s1->y, host.s2->x, host.s2->y), 0, 0.01);
        }
    }
}
