// The editor's glazing-bar commands and tools on small layouts inside the
// 1000 x 1500 test rectangle: deleting, splitting, merging, turning a
// crossing into a node, aligning, laying a layout, the star and the line.
// Refusals leave the document and the undo stack as they were.

#include "EditorFixture.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditorPick.h"
#include "editor/RsklCommands.h"
#include "editor/RsklTools.h"
#include "editor/dialogs/FrmRsklNewElemCoord.h"
#include "platform/gl/RecordingGlApi.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

using Pt = std::pair<float, float>;
using Seg = std::pair<Pt, Pt>;

// Positions are compared exactly as floats, so the lookups below find an object just when its
// coordinates come out to the last bit. The whole numbers used in the layouts convert to float
// without loss.
Pt P(const TQXRsklSoed *s)
{
    return {s->x, s->y};
}

// Builds a layout inside the filling of a rectangle, opens it in the controller and then runs
// editor commands on it. The static helpers work on the model before it is opened. After that the
// tests find bars and joints again by position, or by id, and do not keep the pointers from
// building. Of the joint kinds passed to J, 1 is a node and 2 a crossing.
class RsklTest : public edtest::EditorTest
{
protected:
    // A bar of its own material between two joints of the filling.
    static TQXRsklElem *B(TQXZapoln &z, TQXRsklSoed *a, TQXRsklSoed *b, double h = 0)
    {
        auto bar = std::make_unique<TQXRsklElem>(z.izd, &z, 0);
        bar->s1 = a;
        bar->s2 = b;
        bar->mat = build::Mat(101, 20);
        bar->color.id_color = 1;
        bar->Rskl_h = h;
        // The filling takes ownership. The returned raw pointer serves to link the bar to joints
        // while the layout is being built.
        return z.AddRsklElem(std::move(bar));
    }
    static TQXRsklSoed *J(TQXZapoln &z, int tip, double x, double y)
    {
        return z.AddRsklSoed(std::make_unique<TQXRsklSoed>(tip, x, y, z.izd, 0, &z));
    }
    // Two nodes and a bar between them.
    static TQXRsklElem *NodeBar(TQXZapoln &z, double x1, double y1, double x2, double y2)
    {
        return B(z, J(z, 1, x1, y1), J(z, 1, x2, y2));
    }

    // Opens the rectangle with the layout that `lay` puts into its filling.
    template <typename Lay>
    void OpenWith(Lay lay, bool has_rskl = true)
    {
        // The lambda runs while the document is built, before the controller opens it. has_rskl is
        // set before lay is called and does not depend on the bars, so a test can have bars in a
        // filling whose flag is off, as the cancelled star does.
        Open(Document([&](TQXIzd &izd) {
            izd.MakeRectangle(1000, 1500);
            TQXZapoln &z = *izd.konturs.front()->zapolns.front();
            z.has_rskl = has_rskl;
            lay(z);
        }));
    }

    // Looked up by id at each call, so a test need not hold a pointer to the filling across a
    // command. The cast is unchecked: the id has to belong to a filling.
    TQXZapoln &Glass() const { return *static_cast<TQXZapoln *>(Obj(edtest::Glass)); }

    std::multiset<Seg> Bars(const TQXZapoln &z) const
    {
        // A multiset keeps two bars on the same place apart. Each segment runs from s1 to s2, so
        // direction counts: a bar laid from (800, 300) to (500, 300) has to be expected that way
        // round.
        std::multiset<Seg> out;
        for (const auto &e : z.rskl_elems)
            out.insert({P(e->s1), P(e->s2)});
        return out;
    }
    TQXRsklElem *BarAt(const TQXZapoln &z, Pt a, Pt b) const
    {
        // Unlike Bars, this accepts the ends in either order. With several bars on the same place
        // the first one wins, and with none the result is null, so callers assert on it before
        // following the pointer.
        for (const auto &e : z.rskl_elems)
            if ((P(e->s1) == a && P(e->s2) == b) || (P(e->s1) == b && P(e->s2) == a))
                return e.get();
        return nullptr;
    }
    std::vector<TQXRsklSoed *> JointsAt(const TQXZapoln &z, Pt p) const
    {
        // Several joints can share a point, as when a line is laid across a bar and the pieces on
        // both sides end there. Callers check the size to see whether a joint was shared, doubled
        // or left behind.
        std::vector<TQXRsklSoed *> out;
        for (const auto &s : z.rskl_soeds)
            if (P(s.get()) == p)
                out.push_back(s.get());
        return out;
    }

    // Selects exactly these objects, in this order.
    void Select(std::initializer_list<const TCadObject *> objects)
    {
        // The list is emptied first and then updated after each object, because commands such as
        // aligning depend on which object was selected first. Setting all the flags and updating
        // once would lose that order.
        ctl.FIzd->ClearSelection();
        ctl.UpdateSelection();
        for (const TCadObject *o : objects) {
            Obj(o->id)->selected = true;
            ctl.UpdateSelection();
        }
        // Comes last, so that what Enabled answers afterwards is based on the complete selection.
        ctl.RefreshAfterSelect();
    }

    // The document and the undo stack, to see that nothing changed.
    std::pair<QByteArray, int> State() const { return {SaveIzdDocument(*ctl.FIzd), ctl.undo.Count()}; }

    // Collects the texts of the message boxes for the whole test, so an expected list covers the
    // calls made so far and not just the latest one.
    MsgRecorder boxes;
};

} // namespace

// The joint at 500 is shared. Deleting the one at 200 takes the left bar with it, but the middle
// joint stays because the right bar still starts there: three joints become two.
TEST_F(RsklTest, DeletingAJointTakesItsBarsAndTheJointsNoBarUses)
{
    OpenWith([](TQXZapoln &z) {
        TQXRsklSoed *a = J(z, 1, 200, 500), *b = J(z, 1, 500, 500), *c = J(z, 1, 800, 500);
        B(z, a, b);
        B(z, b, c);
    });
    // Counted after opening, so the difference below comes from the command alone.
    const int snapshots = ctl.undo.Count();
    Select({JointsAt(Glass(), {200, 500}).front()});
    ARasklDelExecute(ctl);
    EXPECT_EQ(Bars(Glass()), (std::multiset<Seg>{{{500, 500}, {800, 500}}}));
    EXPECT_EQ(Glass().rskl_soeds.size(), 2u);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);

    // Every bar gone: every joint goes, the layout flag stays.
    Select({Glass().rskl_elems.front().get()});
    ARasklDelExecute(ctl);
    EXPECT_TRUE(Glass().rskl_elems.empty());
    EXPECT_TRUE(Glass().rskl_soeds.empty());
    EXPECT_TRUE(Glass().has_rskl);

    // Nothing to delete: no snapshot.
    Select({&Glass()});
    const auto before = State();
    ARasklDelExecute(ctl);
    // The flag is still set here, but with no bars left even the command for the whole layout
    // changes nothing, and the flag stays on.
    ARsklDelAllExecute(ctl);
    EXPECT_EQ(State(), before);
}

TEST_F(RsklTest, DeletingTheBarACrossingLiesOnLeavesNoLinkToIt)
{
    OpenWith([](TQXZapoln &z) {
        TQXRsklElem *carrier = NodeBar(z, 500, 200, 500, 1200);
        TQXRsklSoed *cross = J(z, 2, 500, 700);
        TQXRsklElem *piece = B(z, J(z, 1, 200, 700), cross);
        // In a crossing, elem1 is the bar that ends at it and elem2 the bar it lies on. The
        // carrier's own ends do not refer to the crossing, so elem2 is the one link that has to be
        // cleared when the carrier is deleted; otherwise it would point at a destroyed bar.
        cross->elem1 = piece;
        cross->elem2 = carrier;
    });
    Select({BarAt(Glass(), {500, 200}, {500, 1200})});
    ARasklDelExecute(ctl);
    const std::vector<TQXRsklSoed *> cross = JointsAt(Glass(), {500, 700});
    // The crossing itself survives, since the piece from 200 still ends there.
    ASSERT_EQ(cross.size(), 1u);
    EXPECT_EQ(cross.front()->elem2, nullptr);
    EXPECT_EQ(Bars(Glass()), (std::multiset<Seg>{{{200, 700}, {500, 700}}}));
}

// The counterpart of deleting the last bar by itself, which keeps has_rskl: here the filling is
// selected and its layout goes as a whole, flag included, in one undo step.
TEST_F(RsklTest, DeletingTheLayoutClearsItsFlag)
{
    OpenWith([](TQXZapoln &z) { NodeBar(z, 200, 500, 800, 500); });
    Select({&Glass()});
    const int snapshots = ctl.undo.Count();
    ARsklDelAllExecute(ctl);
    EXPECT_TRUE(Glass().rskl_elems.empty());
    EXPECT_TRUE(Glass().rskl_soeds.empty());
    EXPECT_FALSE(Glass().has_rskl);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
}

TEST_F(RsklTest, SplittingABarPutsANodeInTheMiddleOfItsChord)
{
    OpenWith([](TQXZapoln &z) { NodeBar(z, 100, 500, 900, 500); });
    // Remembered to tell which half is the original object. It turns out to be the second one,
    // from 500 to 900, whose s1 moved to the new node; the first half is the new bar.
    const int old_id = Glass().rskl_elems.front()->id;

    // Run before any bar is selected, so the command can do no more than ask for one.
    ARasklElemSplitExecute(ctl);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorSelectGlazingBar)});

    Select({Glass().rskl_elems.front().get()});
    ARasklElemSplitExecute(ctl);
    // The node lies at (100 + 900) / 2 = 500.
    EXPECT_EQ(Bars(Glass()), (std::multiset<Seg>{{{100, 500}, {500, 500}}, {{500, 500}, {900, 500}}}));
    const TQXRsklElem *old = BarAt(Glass(), {500, 500}, {900, 500});
    ASSERT_TRUE(old);
    EXPECT_EQ(old->id, old_id);
    EXPECT_EQ(old->s1->tip_soed, TQXRsklSoed::TipNode);
}

// Once the two level bars are one, nothing of the merged bar ends at x 400. The upright still ends
// there, so its end has to become a crossing that lies on the merged bar.
TEST_F(RsklTest, MergingTwoBarsAtANodeLeavesTheThirdOnACrossing)
{
    OpenWith([](TQXZapoln &z) {
        TQXRsklSoed *node = J(z, 1, 400, 500);
        B(z, J(z, 1, 100, 500), node);
        B(z, node, J(z, 1, 900, 500));
        B(z, J(z, 1, 400, 200), node);
    });
    Select({BarAt(Glass(), {100, 500}, {400, 500}), BarAt(Glass(), {400, 500}, {900, 500})});
    ASSERT_TRUE(ctl.Enabled(QStringLiteral("AUnionRsklElem")));
    AUnionRsklElemExecute(ctl);
    EXPECT_EQ(Bars(Glass()), (std::multiset<Seg>{{{100, 500}, {900, 500}}, {{400, 200}, {400, 500}}}));
    const TQXRsklElem *merged = BarAt(Glass(), {100, 500}, {900, 500});
    const TQXRsklElem *upright = BarAt(Glass(), {400, 200}, {400, 500});
    ASSERT_TRUE(merged && upright);
    EXPECT_EQ(upright->s2->tip_soed, TQXRsklSoed::TipCross);
    // The same roles as in a crossing laid by hand: elem1 ends here, elem2 carries it.
    EXPECT_EQ(upright->s2->elem1, upright);
    EXPECT_EQ(upright->s2->elem2, merged);
    // The old node went with the merged bars.
    EXPECT_EQ(JointsAt(Glass(), {400, 500}).size(), 1u);
}

TEST_F(RsklTest, MergingBarsThatAreNotParallelChangesNothing)
{
    OpenWith([](TQXZapoln &z) {
        TQXRsklSoed *node = J(z, 1, 400, 500);
        B(z, J(z, 1, 100, 500), node);
        B(z, node, J(z, 1, 900, 500));
        B(z, J(z, 1, 400, 200), node);
    });
    // Two bars that could merge and one that is not parallel to them.
    Select({BarAt(Glass(), {100, 500}, {400, 500}), BarAt(Glass(), {400, 500}, {900, 500}),
            BarAt(Glass(), {400, 200}, {400, 500})});
    const auto before = State();
    AUnionRsklElemExecute(ctl);
    EXPECT_EQ(State(), before);
    // This refusal is silent, unlike those that show a message box.
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// The upright runs from y 200 to 800 and carries two crossings. Splitting it at 500 gives 200 to
// 500 and 500 to 800, and the crossing at 300 has to be linked to whichever piece now lies under
// it.
TEST_F(RsklTest, SplittingAtACrossingMakesANodeAndMovesTheOtherCrossing)
{
    OpenWith([](TQXZapoln &z) {
        TQXRsklElem *h = NodeBar(z, 500, 200, 500, 800);
        TQXRsklSoed *cut = J(z, 2, 500, 500);
        cut->elem1 = B(z, J(z, 1, 200, 500), cut);
        cut->elem2 = h;
        TQXRsklSoed *lower = J(z, 2, 500, 300);
        lower->elem1 = B(z, J(z, 1, 800, 300), lower);
        lower->elem2 = h;
    });
    Select({JointsAt(Glass(), {500, 500}).front()});
    ASSERT_TRUE(ctl.Enabled(QStringLiteral("ARsklSoedSplit")));
    ARsklSoedSplitExecute(ctl);
    EXPECT_EQ(Bars(Glass()), (std::multiset<Seg>{{{500, 200}, {500, 500}},
                                                 {{500, 500}, {500, 800}},
                                                 {{200, 500}, {500, 500}},
                                                 {{800, 300}, {500, 300}}}));
    const std::vector<TQXRsklSoed *> node = JointsAt(Glass(), {500, 500});
    // One joint at this point means that both halves and the bar from the left share the same
    // node, with no crossing left beside it.
    ASSERT_EQ(node.size(), 1u);
    EXPECT_EQ(node.front()->tip_soed, TQXRsklSoed::TipNode);
    const std::vector<TQXRsklSoed *> lower = JointsAt(Glass(), {500, 300});
    ASSERT_EQ(lower.size(), 1u);
    // Since 300 lies between 200 and 500, the carrier is the lower piece.
    EXPECT_EQ(lower.front()->elem2, BarAt(Glass(), {500, 200}, {500, 500}));
}

TEST_F(RsklTest, SplittingAnArcWhereAPieceIsLongerThanTheDiameterIsRefused)
{
    OpenWith([](TQXZapoln &z) {
        // A half circle of radius 300 to the left of x 500, and a crossing
        // that the bar ending at it keeps far above the arc.
        TQXRsklElem *arc = B(z, J(z, 1, 500, 200), J(z, 1, 500, 800), 300);
        // From (500, 200) to this crossing it is 800, more than the diameter of 600, so no arc of
        // the same radius can join the two points. The other piece, 200 long, would fit; one
        // impossible piece is enough to refuse the whole split.
        TQXRsklSoed *far = J(z, 2, 500, 1000);
        far->elem1 = B(z, J(z, 1, 200, 1000), far);
        far->elem2 = arc;
    });
    Select({JointsAt(Glass(), {500, 1000}).front()});
    const auto before = State();
    ARsklSoedSplitExecute(ctl);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::OperationImpossible)});
}

namespace {

// Two fillings side by side, split by an impost at 1000.
class RsklAlignTest : public RsklTest
{
protected:
    template <typename Lay>
    void OpenTwo(Lay lay)
    {
        Open(Document([&](TQXIzd &izd) {
            build::Rect r = build::Rectangle(izd, 2000, 1000);
            const build::Split s = build::SplitByImpost(izd, r, 1000, 1000);
            lay(*s.left, *s.right);
        }));
        // The order of the fillings in the opened document is not relied on: left and right are
        // told apart by x_min.
        const auto &zapolns = ctl.FIzd->konturs.front()->zapolns;
        left = zapolns[0].get();
        right = zapolns[1].get();
        if (left->x_min > right->x_min)
            std::swap(left, right);
    }
    static std::set<float> Heights(const TQXZapoln &z)
    {
        // Takes the height of s1 alone, which is enough for the level bars used here. Being a set,
        // it shows which heights occur but not how many bars share one.
        std::set<float> out;
        for (const auto &e : z.rskl_elems)
            out.insert(e->s1->y);
        return out;
    }
    // Both are null until OpenTwo has run. They point into the opened document and are read again
    // after the command, so they hold only as long as that document and its fillings stay in
    // place.
    TQXZapoln *left = nullptr;
    TQXZapoln *right = nullptr;
};

} // namespace

TEST_F(RsklAlignTest, BarsOfTheOtherFillingTakeTheReferenceHeightsInOrder)
{
    OpenTwo([](TQXZapoln &l, TQXZapoln &r) {
        l.has_rskl = r.has_rskl = true;
        NodeBar(l, 200, 300, 800, 300);
        NodeBar(l, 200, 700, 800, 700);
        NodeBar(r, 1200, 320, 1800, 320);
        NodeBar(r, 1200, 680, 1800, 680);
        NodeBar(r, 1200, 900, 1800, 900);
    });
    // The filling selected first is the reference, so the order matters.
    Select({left, right});
    const int snapshots = ctl.undo.Count();
    AAlingRsklExecute(ctl);
    // 320 becomes 300 and 680 becomes 700. The bar at 900 has no counterpart among the two
    // reference heights and stays.
    EXPECT_EQ(Heights(*right), (std::set<float>{300, 700, 900}));
    EXPECT_EQ(Heights(*left), (std::set<float>{300, 700}));
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
}

// The left filling is selected first and would be the reference, but it has no layout. The right
// one has bars, yet it does not step in as the reference.
TEST_F(RsklAlignTest, AFirstFillingWithoutLayoutIsRefused)
{
    OpenTwo([](TQXZapoln &, TQXZapoln &r) {
        r.has_rskl = true;
        NodeBar(r, 1200, 320, 1800, 320);
    });
    Select({left, right});
    const auto before = State();
    AAlingRsklExecute(ctl);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::EditorSelectGlazedFillingFirst)});
}

// Over less than a turn both end angles get an arm: 0 to 270 with four arms gives steps of 270 / 3
// = 90. Over a whole turn the last arm would fall on the first, so the step is 360 / 4 = 90 and
// the end angle gets none. Two turns count like one: 0 to 720 with two arms gives 0 and 180, not 0
// and 360.
TEST(RsklStar, ArmsFromTheFirstToTheLastAngle)
{
    const struct
    {
        int a1, a2, n;
        std::vector<double> arms;
    } cases[] = {
        {0, 270, 4, {0, 90, 180, 270}},
        {0, 90, 2, {0, 90}},
        // A whole turn shares the bars out: none lies on another.
        {0, 360, 4, {0, 90, 180, 270}},
        {30, 390, 3, {30, 150, 270}},
        {0, 720, 2, {0, 180}},
    };
    for (const auto &c : cases) {
        std::vector<double> arms;
        // Arms are numbered from 1, so k = 1 gives the first angle itself.
        for (int k = 1; k <= c.n; ++k)
            arms.push_back(RsklStarAngle(c.a1, c.a2, c.n, k));
        EXPECT_EQ(arms, c.arms) << c.a1 << ".." << c.a2;
    }
}

TEST_F(RsklTest, StarLaysItsArmsFromTheCentreToTheEdge)
{
    // With has_rskl off, the tool has to ask for the layout before it can lay the star.
    OpenWith([](TQXZapoln &) {}, false);
    ctl.FPickMode = PickRskl;
    ARsklStarExecute(ctl);
    ASSERT_EQ(ctl.FToolMode, ToolRsklStar);
    int layouts = 0;
    ctl.rskl.ask_layout = [&](const TRsklLayoutAsk &ask, TRsklLayoutParams &p) {
        ++layouts;
        // The star brings its own geometry, so the question leaves out cells and spacings.
        // ARasklNewExecute asks with this flag set.
        EXPECT_FALSE(ask.geometry);
        p.id_sys = 2;
        return true;
    };
    TRsklStarValues asked;
    ctl.rskl.ask_star = [&](TRsklStarValues &v) {
        // Copied before the answer is filled in, so that the values offered by the tool can be
        // checked below.
        asked = v;
        v.cnt = 4;
        v.alp_max = 270;
        return true;
    };
    // The hover puts the centre into the filling under the mouse.
    ctl.FPickedId = edtest::Glass;
    ctl.FMousePoint = {500.4f, 700.6f, 0};
    // Puts a provisional centre joint into the filling and keeps its id in FStarCentre, where 0
    // means there is none.
    PlaceStarCentre(ctl);
    ASSERT_NE(ctl.rskl.FStarCentre, 0);
    // Counted after the centre is placed, so the one snapshot expected below belongs to the press.
    const int snapshots = ctl.undo.Count();
    // The world point is left empty: the star stands where the hover put its centre.
    ctl.Press(TMouseButton::Left, false, 10, 10, {edtest::Glass}, {});

    EXPECT_EQ(layouts, 1);
    // The centre is rounded to whole units: 500.4 gives 500 and 700.6 gives 701.
    EXPECT_EQ(asked.x, 500);
    EXPECT_EQ(asked.y, 701);
    EXPECT_EQ(asked.alp_min, 0);
    EXPECT_EQ(asked.alp_max, 360);
    EXPECT_TRUE(Glass().has_rskl);
    EXPECT_EQ(Glass().rskl_sys.id_sys, 2);
    ASSERT_EQ(Glass().rskl_elems.size(), 4u);
    const QList<TCadPoint> &glass = Glass().glass_outline;
    const auto [lo_x, hi_x] = std::minmax_element(glass.begin(), glass.end(),
                                                  [](auto &a, auto &b) { return a.x < b.x; });
    const auto [lo_y, hi_y] = std::minmax_element(glass.begin(), glass.end(),
                                                  [](auto &a, auto &b) { return a.y < b.y; });
    // Four arms from 0 to 270 point right, up, left and down. Each starts at the centre and ends
    // on the extreme of the glass outline on its side, which is read from the filling and not
    // written here as a number.
    EXPECT_EQ(Bars(Glass()), (std::multiset<Seg>{{{500, 701}, {hi_x->x, 701}},
                                                 {{500, 701}, {500, hi_y->y}},
                                                 {{500, 701}, {lo_x->x, 701}},
                                                 {{500, 701}, {500, lo_y->y}}}));
    EXPECT_EQ(Glass().rskl_elems.front()->s1->tip_soed, TQXRsklSoed::TipNode);
    EXPECT_EQ(ctl.FToolMode, ToolNone);
    EXPECT_FALSE(ctl.rskl.star);
    // The centre is now part of the layout, so the tool forgets its id. One still remembered would
    // be removed when the tool is switched off, as the next test shows.
    EXPECT_EQ(ctl.rskl.FStarCentre, 0);
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
}

TEST_F(RsklTest, CancelledStarLeavesNoCentreAndTheToolOn)
{
    // The filling has a bar but its flag is off, so the layout is asked for, and its two joints
    // have to survive the removal of the centre.
    OpenWith([](TQXZapoln &z) { NodeBar(z, 200, 300, 800, 300); }, false);
    ARsklStarExecute(ctl);
    // The layout is answered, the star cancelled: the filling stays without one.
    ctl.rskl.ask_layout = [](const TRsklLayoutAsk &, TRsklLayoutParams &p) {
        p.id_sys = 2;
        return true;
    };
    ctl.rskl.ask_star = [](TRsklStarValues &) { return false; };
    // Taken before a centre exists, so the comparison at the end also shows that the answered
    // layout left no trace.
    const auto before = SaveIzdDocument(*ctl.FIzd);
    ctl.FPickedId = edtest::Glass;
    ctl.FMousePoint = {500, 700, 0};
    PlaceStarCentre(ctl);
    ctl.Press(TMouseButton::Left, false, 10, 10, {edtest::Glass}, {});
    EXPECT_EQ(ctl.rskl.FStarCentre, 0);
    EXPECT_EQ(Glass().rskl_soeds.size(), 2u);
    EXPECT_FALSE(Glass().has_rskl);
    EXPECT_EQ(ctl.FToolMode, ToolRsklStar);

    // Switching the tool off takes a centre the mouse left behind.
    PlaceStarCentre(ctl);
    // Two joints of the bar and the provisional centre.
    ASSERT_EQ(Glass().rskl_soeds.size(), 3u);
    // The same command switches the tool on and off; this second call switches it off.
    ARsklStarExecute(ctl);
    EXPECT_EQ(Glass().rskl_soeds.size(), 2u);
    EXPECT_EQ(SaveIzdDocument(*ctl.FIzd), before);
}

TEST_F(RsklTest, NewObjectByCoordinatesOnlyShowsTheFillings)
{
    OpenWith([](TQXZapoln &) {});
    QStringList shown;
    // The list holds one line per filling, its id and the name of its material, and the test takes
    // it in place of a dialog.
    ctl.rskl.show_new_elem_coord = [&](const TQXIzd &izd) { shown = RsklFillingItems(izd); };
    const auto before = State();
    ARsklNewElemCoordExecute(ctl);
    EXPECT_EQ(shown, QStringList{QStringLiteral("%1 - %2").arg(edtest::Glass).arg(Glass().zapoln_zag.name)});
    EXPECT_EQ(State(), before);
}

TEST_F(RsklTest, EditingModeKeepsTheDimensionModeChosenBefore)
{
    OpenWith([](TQXZapoln &) {});
    ctl.DimMode = 2;
    // The command is a toggle. The first call remembers the dimension mode and sets 4 for editing,
    // the second puts the remembered 2 back.
    ARasklEditExecute(ctl);
    EXPECT_TRUE(ctl.rskl.edit);
    EXPECT_EQ(ctl.FPickMode, PickRskl);
    EXPECT_EQ(ctl.DimMode, 4);
    EXPECT_TRUE(ctl.Enabled(QStringLiteral("ARasklLine")));
    // Switched on so that leaving the editing mode has a running tool to end.
    ARasklLineExecute(ctl);
    EXPECT_EQ(ctl.FToolMode, ToolRsklLine);
    ARasklEditExecute(ctl);
    EXPECT_EQ(ctl.DimMode, 2);
    EXPECT_EQ(ctl.FPickMode, PickConstruction);
    EXPECT_EQ(ctl.FToolMode, ToolNone);
    EXPECT_FALSE(ctl.rskl.line);
    EXPECT_FALSE(ctl.Enabled(QStringLiteral("ARasklLine")));
}

namespace {

// The line tool on two upright bars at x 300 and 600.
class RsklLineTest : public RsklTest
{
protected:
    // The tests start with the line tool on and no point set. A level line at y 700 meets both
    // bars, which run from 200 to 1200.
    void SetUp() override
    {
        OpenWith([](TQXZapoln &z) {
            NodeBar(z, 300, 200, 300, 1200);
            NodeBar(z, 600, 200, 600, 1200);
        });
        ctl.FPickMode = PickRskl;
        ARasklLineExecute(ctl);
    }
    float LightLeft() const
    {
        // The edge is read from the filling, so the tests do not depend on the frame's width. The
        // outline must not be empty, because the result of the search is dereferenced.
        const QList<TCadPoint> &light = Glass().light_outline;
        return std::min_element(light.begin(), light.end(), [](auto &a, auto &b) { return a.x < b.x; })->x;
    }
    // A press on the filling at a world point.
    void PressAt(float x, float y) { ctl.Press(TMouseButton::Left, false, 10, 10, {edtest::Glass}, {x, y, 0}); }
    // The opened layout holds nodes alone, so whatever this finds was made by the line tool.
    std::vector<const TQXRsklSoed *> Crossings() const
    {
        std::vector<const TQXRsklSoed *> out;
        for (const auto &s : Glass().rskl_soeds)
            if (s->tip_soed == TQXRsklSoed::TipCross)
                out.push_back(s.get());
        return out;
    }
};

} // namespace

TEST_F(RsklLineTest, StartsOnTheLightOpeningFromUpTo49Away)
{
    const float left = LightLeft();
    for (auto [away, starts] : {std::pair{49.0f, true}, {50.0f, false}}) {
        // Without this the second press would count as the end of the line begun by the first.
        ctl.rskl.FLinePoints.clear();
        const int snapshots = ctl.undo.Count();
        PressAt(left - away, 700);
        ASSERT_EQ(ctl.rskl.FLinePoints.size(), starts ? 1 : 0) << away;
        if (starts) {
            // The start is moved onto the edge of the light opening in x and keeps the y of the
            // press.
            EXPECT_EQ(ctl.rskl.FLinePoints[0].x, left);
            EXPECT_EQ(ctl.rskl.FLinePoints[0].y, 700);
            EXPECT_EQ(ctl.rskl.FLinePoints[0].tip_soed, TQXRsklSoed::TipEdge);
        }
        // A press that only looks for the start still leaves a snapshot.
        EXPECT_EQ(ctl.undo.Count(), snapshots + 1) << away;
    }
    // Off every filling: nothing at all.
    ctl.rskl.FLinePoints.clear();
    const auto before = State();
    // No filling is among the objects hit, so not even the snapshot of a press that misses is
    // made.
    ctl.Press(TMouseButton::Left, false, 10, 10, {edtest::Left}, {0, 700, 0});
    EXPECT_EQ(State(), before);
}

TEST_F(RsklLineTest, PreviewIsBlueWhileItsEndCaughtAJoint)
{
    const auto preview = [&] {
        gl::RecordingGlApi rec;
        DrawRsklLinePreview(ctl, rec);
        std::vector<gl::RecPrimitive> lines;
        for (const gl::RecPrimitive &p : rec.primitives())
            if (p.kind == gl::RecPrimitive::Shape && p.primitive == gl::Primitive::Lines)
                lines.push_back(p);
        return lines;
    };
    PressAt(LightLeft() - 10, 700);
    // With the start alone there is nothing to draw yet.
    EXPECT_TRUE(preview().empty());
    ASSERT_TRUE(RsklLineMove(ctl, {450, 700, 0}, false));
    std::vector<gl::RecPrimitive> lines = preview();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].state.lineWidth, 4);
    EXPECT_EQ(lines[0].state.color, (std::array<float, 4>{0, 0.5f, 0.5f, 1}));
    ASSERT_EQ(lines[0].world.size(), 2u);
    // The cursor is at 450, but the line runs on to the next bar, at 600.
    EXPECT_EQ(lines[0].world[1].x, 600);
    EXPECT_EQ(lines[0].world[1].z, 200);

    // With Shift the direction goes to the nearest 15 degrees: 11 becomes 15.
    const float y0 = ctl.rskl.FLinePoints[0].y;
    // The offset is 100 to the right and 20 up, about 11.3 degrees. The end then lies on the bar
    // at 300, the first one beyond the cursor, at the height where the 15 degree direction meets
    // it.
    ASSERT_TRUE(RsklLineMove(ctl, {LightLeft() + 100, y0 + 20, 0}, true));
    ASSERT_EQ(ctl.rskl.FLinePoints.size(), 2);
    EXPECT_EQ(ctl.rskl.FLinePoints[1].x, 300);
    EXPECT_NEAR(ctl.rskl.FLinePoints[1].y, y0 + (300 - LightLeft()) * std::tan(15 * M_PI / 180), 0.01);

    // 19 from the node at the bar's top: the end is the node itself.
    ASSERT_TRUE(RsklLineMove(ctl, {300 + 19, 1200, 0}, false));
    EXPECT_TRUE(ctl.rskl.FLineSnapped);
    lines = preview();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].state.color, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(lines[0].world[1].x, 300);
    EXPECT_EQ(lines[0].world[1].y, 1200);
}

TEST_F(RsklLineTest, ALineAcrossTwoBarsMakesThreeBarsAndFourCrossings)
{
    PressAt(LightLeft() - 10, 700);
    ASSERT_TRUE(RsklLineMove(ctl, {900, 700, 0}, false));
    ASSERT_EQ(ctl.rskl.FLinePoints.size(), 2);
    // Beyond the bar at 600 there is no other to end on, so the line goes to the edge of the light
    // opening.
    EXPECT_EQ(ctl.rskl.FLinePoints[1].tip_soed, TQXRsklSoed::TipEdge);
    // Counted after the first press, which leaves a snapshot of its own.
    const int snapshots = ctl.undo.Count();
    PressAt(900, 700);
    EXPECT_TRUE(ctl.rskl.FLinePoints.isEmpty());
    // The two uprights stay whole. The line falls into three bars: edge to 300, 300 to 600 and 600
    // to edge.
    EXPECT_EQ(Glass().rskl_elems.size(), 2u + 3u);
    const std::vector<const TQXRsklSoed *> crossings = Crossings();
    // Two crossings at each upright, one for the piece arriving and one for the piece leaving: 2 *
    // 2 = 4.
    ASSERT_EQ(crossings.size(), 4u);
    const TQXRsklElem *at300 = BarAt(Glass(), {300, 200}, {300, 1200});
    const TQXRsklElem *at600 = BarAt(Glass(), {600, 200}, {600, 1200});
    for (const TQXRsklSoed *c : crossings) {
        EXPECT_EQ(c->y, 700);
        EXPECT_EQ(c->elem2, c->x == 300 ? at300 : at600);
        ASSERT_TRUE(c->elem1);
        // A crossing belongs to the piece that ends at it, so it has to be one of that bar's own
        // ends.
        EXPECT_TRUE(c->elem1->s1 == c || c->elem1->s2 == c);
    }
    EXPECT_TRUE(BarAt(Glass(), {300, 700}, {600, 700}));
    EXPECT_EQ(ctl.undo.Count(), snapshots + 1);
}

TEST_F(RsklLineTest, ALineEndingOnABarEndsOnACrossingThere)
{
    PressAt(LightLeft() - 10, 700);
    // The first crossing beyond the cursor is the bar at 600.
    ASSERT_TRUE(RsklLineMove(ctl, {450, 700, 0}, false));
    ASSERT_EQ(ctl.rskl.FLinePoints.size(), 2);
    EXPECT_EQ(ctl.rskl.FLinePoints[1].tip_soed, TQXRsklSoed::TipCross);
    EXPECT_EQ(ctl.rskl.FLinePoints[1].x, 600);
    // Pressed at 450, but the bar is laid to 600, where the preview ended.
    PressAt(450, 700);
    EXPECT_EQ(Glass().rskl_elems.size(), 2u + 2u);
    // Two at 300, where the line passes through, and one at 600, where it stops.
    EXPECT_EQ(Crossings().size(), 3u);
    const std::vector<TQXRsklSoed *> end = JointsAt(Glass(), {600, 700});
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end.front()->elem2, BarAt(Glass(), {600, 200}, {600, 1200}));
    EXPECT_EQ(end.front()->elem1, BarAt(Glass(), {300, 700}, {600, 700}));
}

TEST_F(RsklLineTest, APressOnANodeStartsTheLineAndDragsNothing)
{
    // The node at the top of the bar at 300, pressed with the line tool on
    // and the mouse then moved away: the node stays where it is (no drag
    // from a start position the press never set) and the line's preview
    // runs from it.
    TQXRsklSoed *node = JointsAt(Glass(), {300, 1200}).front();
    const int node_id = node->id;
    // The node comes before the filling in the hit list, and the world point is 5 off in both
    // directions. The line takes over the existing node by its id instead of starting at the
    // cursor.
    ctl.Press(TMouseButton::Left, false, 10, 10, {node_id, edtest::Glass}, {305, 1195, 0});
    ASSERT_EQ(ctl.rskl.FLinePoints.size(), 1);
    EXPECT_EQ(ctl.rskl.FLinePoints[0].id, node_id);
    EXPECT_EQ(ctl.FDragRsklSoed, 0);
    QString hint;
    // The callback stands in for picking under the mouse: it leaves the list of hits empty and
    // sets the world point. The screen position is well away from the press at (10, 10), as in a
    // real drag.
    ctl.Move(false, 60, 80, [](QList<qint32> &, TCadPoint &c) { c = {450, 700, 0}; }, false, hint);
    node = Glass().FindRsklSoedById(node_id);
    ASSERT_TRUE(node);
    EXPECT_EQ(P(node), (Pt{300, 1200}));
    EXPECT_EQ(ctl.rskl.FLinePoints.size(), 2);
    // Taken after the move, so the comparison covers the release alone.
    const auto before = State();
    ctl.Release(60, 80, {450, 700, 0});
    EXPECT_TRUE(State() == before);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(RsklTest, ALineInAFillingWithoutBarsAsksForTheLayoutFirst)
{
    OpenWith([](TQXZapoln &) {}, false);
    ctl.FPickMode = PickRskl;
    ARasklLineExecute(ctl);
    const QList<TCadPoint> &light = Glass().light_outline;
    const float left = std::min_element(light.begin(), light.end(), [](auto &a, auto &b) { return a.x < b.x; })->x;
    // First the layout question is cancelled, then accepted. The first round must leave the
    // filling without bars or flag, or the second would not be asked again.
    for (bool ok : {false, true}) {
        ctl.rskl.ask_layout = [ok](const TRsklLayoutAsk &, TRsklLayoutParams &p) {
            p.id_sys = 2;
            // The answer gives just the vertical material and colour, and the level line drawn
            // here gets material 120 from them.
            p.id_mat_vert = 120;
            p.id_color_vert = 1;
            return ok;
        };
        ctl.Press(TMouseButton::Left, false, 10, 10, {edtest::Glass}, {left - 10, 700, 0});
        ASSERT_TRUE(RsklLineMove(ctl, {500, 700, 0}, false));
        ctl.Press(TMouseButton::Left, false, 10, 10, {edtest::Glass}, {500, 700, 0});
        EXPECT_TRUE(ctl.rskl.FLinePoints.isEmpty());
        EXPECT_EQ(Glass().has_rskl, ok);
        ASSERT_EQ(Glass().rskl_elems.size(), ok ? 1u : 0u);
        if (ok) {
            EXPECT_EQ(Glass().rskl_elems.front()->mat->id_mat, 120);
        }
    }
}

TEST_F(RsklTest, NewLayoutByCellsAndRefusalsThatChangeNothing)
{
    OpenWith([](TQXZapoln &z) { NodeBar(z, 200, 300, 800, 300); });
    Select({&Glass()});
    TRsklLayoutParams answer;
    answer.id_sys = 2;
    answer.id_mat_vert = answer.id_mat_hor = 120;
    answer.id_color_vert = answer.id_color_hor = 1;
    answer.cnt_hor = 3;
    answer.cnt_vert = 2;
    bool ok = false;
    // Both answer and ok are captured by reference, so changing them between the calls changes
    // what the next question returns. On cancel p is filled in as well and has to be ignored.
    ctl.rskl.ask_layout = [&](const TRsklLayoutAsk &ask, TRsklLayoutParams &p) {
        EXPECT_TRUE(ask.geometry);
        p = answer;
        return ok;
    };
    // Cancel, a spacing wider than the filling and no cells nor spacings.
    auto before = State();
    ARasklNewExecute(ctl);
    EXPECT_EQ(State(), before);
    ok = true;
    // With the counts at 0 the spacings decide, and 5000 is wider than the filling.
    answer.cnt_hor = answer.cnt_vert = 0;
    answer.step_vert = 5000;
    answer.step_gor = 100;
    ARasklNewExecute(ctl);
    // The other spacing is still 100; one missing spacing is enough for the refusal.
    answer.step_vert = 0;
    ARasklNewExecute(ctl);
    EXPECT_EQ(State(), before);
    // Three calls but two texts: the cancelled one shows no box.
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::EditorGlazingStepYTooBig), msg(MsgId::OperationImpossible)}));

    answer.cnt_hor = 3;
    answer.cnt_vert = 2;
    ARasklNewExecute(ctl);
    // Three cells by two need two lines one way and one the other. The two are cut into 2 pieces
    // each and the single one into 3, so 2 * 2 + 3 = 7. The bar laid at the start is replaced and
    // not counted.
    EXPECT_EQ(Glass().rskl_elems.size(), 7u);
    EXPECT_EQ(ctl.undo.Count(), before.second + 1);
}
