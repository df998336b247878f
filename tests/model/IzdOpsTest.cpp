/*
 * Checks the operations that change or judge a whole product: building the default rectangle,
 * mirroring, overlap, coupling of neighbouring frames, spreading a selection, moving T-joints and
 * the validity test. Each test sets the product up before adding geometry, runs an operation and
 * compares ids, links, positions or a yes/no answer. The product owns the objects, and the helpers
 * hand out plain pointers into it, so it must outlive them. Recalculation is a separate step, and
 * several tests depend on whether it comes before or after a change.
 */
#include "QXIzdBuild.h"

#include "model/IzdDocument.h"
#include "model/IzdOps.h"
#include "model/QXCadSpecDetals.h"
#include "model/SprCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>

namespace {

// The default rectangle moved by (dx, dy).
build::Rect RectangleAt(TQXIzd &izd, double dx, double dy, double w, double h)
{
    // Only the joints listed in r.j move, and nothing is recalculated here. A test that needs
    // derived geometry for the moved frame has to recalculate afterwards.
    build::Rect r = build::Rectangle(izd, w, h);
    for (TQXSoed *j : r.j) {
        j->x = float(j->x + dx);
        j->y = float(j->y + dy);
    }
    return r;
}

// Adds a coupling joint to the product's own list, not to a contour's, with inner as elem1 and
// outer as elem2. The product takes ownership and the returned pointer only refers to it. delta_w
// is the gap that the coupling tests below measure against.
TQXSoed *Pril(TQXIzd &izd, TQXElem *inner, TQXElem *outer, double delta_w = 0)
{
    auto soed = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, nullptr, 0);
    soed->elem1 = inner;
    soed->elem2 = outer;
    soed->SprRshPrilZag.id_pril = 3;
    soed->SprRshPrilZag.delta_w = delta_w;
    return izd.AddSoed(std::move(soed));
}

// A missing object becomes -1, so a link lost or gained by an operation shows up as a changed id
// instead of a null dereference.
int IdOf(const TCadObject *object)
{
    return object ? object->id : -1;
}

// Everything mirroring touches, by id and position, so that two states of a
// product compare as a whole.
struct Shape
{
    // ids and xs run in parallel: each recorded object appends one entry to both. params is one
    // flat list over the contours.
    QList<QList<int>> ids;
    QList<QList<float>> xs;
    QStringList params;
};

// Ids exactly; positions within the rounding of single-precision points
// taken twice from the mirror line.
bool Same(const Shape &a, const Shape &b)
{
    // The equal sizes of the outer lists are established here, which the indexing below relies on.
    // Ids compare in order, so the same objects listed in another order count as a different
    // shape.
    if (a.ids != b.ids || a.params != b.params || a.xs.size() != b.xs.size())
        return false;
    for (qsizetype i = 0; i < a.xs.size(); ++i) {
        // Outlines may differ in their number of points even when the ids agree, so each inner
        // list is measured before it is indexed.
        if (a.xs[i].size() != b.xs[i].size())
            return false;
        for (qsizetype k = 0; k < a.xs[i].size(); ++k)
            if (std::fabs(a.xs[i][k] - b.xs[i][k]) > 1e-3)
                return false;
    }
    return true;
}

// Walks the lists in their stored order, because mirroring also reverses lists and a second
// mirroring has to restore that order, not just the set of objects.
Shape ShapeOf(const TQXIzd &izd)
{
    Shape s;
    auto add = [&](QList<int> ids, QList<float> xs) {
        s.ids.append(ids);
        s.xs.append(xs);
    };
    // Joints held by the product also record x2, while the contours' own joints below record only
    // x and y.
    for (const auto &soed : izd.soeds)
        add({soed->id, IdOf(soed->elem1), IdOf(soed->elem2)}, {soed->x, soed->x2, soed->y});
    for (const auto &k : izd.konturs) {
        for (const auto &soed : k->soeds)
            add({soed->id, IdOf(soed->elem1), IdOf(soed->elem2)}, {soed->x, soed->y});
        for (const auto &e : k->elems) {
            QList<float> xs{e->arc_centre.x, e->arc_centre.y};
            for (const TCadPoint &p : e->outline)
                xs << p.x << p.y;
            add({e->id, IdOf(e->soed1), IdOf(e->soed2)}, xs);
        }
        for (const auto &z : k->zapolns) {
            // The filling's own id comes first, then its edge joints in list order, so a reordered
            // chain of edges is noticed.
            QList<int> ids{z->id};
            for (const TQXSoed *soed : z->soeds)
                ids << soed->id;
            QList<float> xs;
            for (const TCadPoint &p : z->glass_outline + z->light_outline)
                xs << p.x << p.y;
            for (const auto &rs : z->rskl_soeds)
                xs << rs->x << rs->y;
            // The sign of Rskl_h matters: mirroring turns 12.5 into -12.5, and the second
            // mirroring has to turn it back.
            for (const auto &re : z->rskl_elems)
                xs << float(re->Rskl_h);
            add(ids, xs);
        }
        s.params += k->stv_params;
    }
    return s;
}

// A frame of 1000 x 1500 split at x 400 with a sash in the right opening, a
// glazing bar in the left filling, recalculated.
struct Window
{
    build::Rect frame;
    build::Split split;
    build::Sash sash;
};

// The returned pointers refer into izd, so the window is usable only while that product lives.
Window MakeWindow(TQXIzd &izd)
{
    Window w;
    build::SetUpProduct(izd);
    w.frame = build::Rectangle(izd, 1000, 1500, 100);
    w.split = build::SplitByImpost(izd, w.frame, 400, 1500);
    // The sash takes its sides in the order bottom, left, top, right. Its opening begins at x 400,
    // so the impost stands where the frame's left bar would be.
    TQXElem *const around[4] = {w.frame.e[0], w.split.impost, w.frame.e[2], w.frame.e[3]};
    w.sash = build::AddSash(izd, *w.frame.kontur, around, 400, 0, 1000, 1500);
    build::RecalcFrames(izd, false);
    TQXZapoln *left = w.split.left;
    // The glazing bar is added after the recalculation and only to the left filling. Its joint at
    // x 100 is the one the mirror test later expects at 900.
    left->AddRsklSoed(std::make_unique<TQXRsklSoed>(0, 100, 200, &izd, 0, left));
    left->AddRsklElem(std::make_unique<TQXRsklElem>(&izd, left, 0))->Rskl_h = 12.5;
    return w;
}

} // namespace

// Ids are handed out in creation order: contour 1, corners 2 to 5, bars 6 to 9, filling 10, edge
// joints 11 to 14. The next object added after this would therefore follow 14.
TEST(IzdOps, DefaultRectangleTakesItsIdsInOrder)
{
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    // Each side gets its own material id, 201 to 204, so a bar that took the material of another
    // side would be caught.
    for (int i = 0; i < 4; ++i)
        izd.mat_rama[i] = build::Mat(201 + i, build::FrameWidth);
    izd.MakeRectangle(1000, 1500);

    ASSERT_EQ(izd.konturs.size(), 1u);
    const TQXKontur &k = *izd.konturs.front();
    EXPECT_EQ(k.id, 1);
    EXPECT_EQ(k.parent_kontur, nullptr);
    EXPECT_EQ((QList<double>{k.a, k.b, k.c, k.d}), (QList<double>{0, 0, 1, 0}));
    ASSERT_EQ(k.soeds.size(), 8u);
    ASSERT_EQ(k.elems.size(), 4u);
    ASSERT_EQ(k.zapolns.size(), 1u);
    const TQXZapoln &z = *k.zapolns.front();
    // Corners run bottom right, bottom left, top left, top right, which makes the bars bottom,
    // left, top and right in that order. The other tests index their frames the same way.
    const float corners[4][2] = {{1000, 0}, {0, 0}, {0, 1500}, {1000, 1500}};
    for (int i = 0; i < 4; ++i) {
        const TQXSoed &j = *k.soeds[i];
        EXPECT_EQ(j.id, 2 + i);
        EXPECT_EQ(j.tip_soed, TQXSoed::TipCorner);
        EXPECT_EQ(j.Point(), (TCadPoint{corners[i][0], corners[i][1], 0})) << i;
        const TQXElem &e = *k.elems[i];
        EXPECT_EQ(e.id, 6 + i);
        EXPECT_EQ(e.mat->id_mat, 201 + i);
        EXPECT_EQ(e.h, 0);
        EXPECT_EQ(e.soed1, k.soeds[i].get());
        // The modulo closes the ring: bar 3 ends at corner 0, where bar 0 starts. For the same
        // reason the bar ending at corner 0 is (0 + 3) % 4 = 3.
        EXPECT_EQ(e.soed2, k.soeds[(i + 1) % 4].get());
        EXPECT_EQ(j.elem1, k.elems[(i + 3) % 4].get()) << "the bar ending at the corner";
        EXPECT_EQ(j.elem2, &e) << "the bar starting there";
        const TQXSoed &edge = *k.soeds[4 + i];
        EXPECT_EQ(edge.id, 11 + i);
        EXPECT_EQ(edge.tip_soed, TQXSoed::TipZapoln);
        // An edge joint only links the filling to a bar; it has no position of its own and stays
        // at the default point.
        EXPECT_EQ(edge.Point(), TCadPoint{});
        EXPECT_EQ(edge.elem1, &z);
        EXPECT_EQ(edge.elem2, &e);
        EXPECT_EQ(z.soeds[i], &edge);
    }
    EXPECT_EQ(z.id, 10);
    EXPECT_EQ(z.zapoln_zag.id_zapoln, izd.zapoln.id_zapoln);
    EXPECT_EQ(izd.last_id, 14);
    // The corners and filling edges belong to the contour. The product's own list is for joints
    // between contours, and a lone frame has none.
    EXPECT_TRUE(izd.soeds.empty());
}

// With the product spanning 0 to 1000, each x checked here becomes 1000 minus its old value: the
// corner at 1000 goes to 0, the impost at 400 to 600, the glazing joint at 100 to 900.
TEST(IzdOps, MirrorTurnsTheProductAboutItsRightEdge)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    const Window w = MakeWindow(izd);
    // Mirroring recalculates first: the state to come back to is the
    // recalculated one.
    izd.Recalc(false);
    // The expected positions below hold only for this width, so the test stops here if it differs.
    ASSERT_EQ(izd.maxX, 1000);
    const Shape before = ShapeOf(izd);
    // The saved document is compared as well, which covers stored data that Shape does not record.
    const QByteArray document = SaveIzdDocument(izd);
    // Remembered by address to show that the lists are reversed while the objects stay the same
    // ones.
    const TQXElem *first = izd.konturs[0]->elems.front().get();
    const TQXElem *last = izd.konturs[0]->elems.back().get();
    const TQXSoed *firstPril = izd.soeds.front().get();

    Mirror(izd);

    const build::Rect &r = w.frame;
    EXPECT_EQ(r.j[0]->x, 0) << "the bottom right corner goes to the left";
    EXPECT_EQ(r.j[1]->x, 1000);
    EXPECT_EQ(w.split.bottom->x, 600);
    // J1 joined the right bar (ending) to the bottom bar (starting); both
    // bars turn round, so the bottom bar now ends there.
    EXPECT_EQ(r.j[0]->elem1, r.e[0]);
    EXPECT_EQ(r.j[0]->elem2, r.e[3]);
    // The bottom bar used to run from J1 to J2. Reflection alone would reverse the direction round
    // the frame, so its two ends are exchanged to keep it.
    EXPECT_EQ(r.e[0]->soed1, r.j[1]);
    EXPECT_EQ(r.e[0]->soed2, r.j[0]);
    EXPECT_EQ(izd.konturs[0]->elems.front().get(), last);
    EXPECT_EQ(izd.konturs[0]->elems.back().get(), first);
    EXPECT_EQ(izd.soeds.back().get(), firstPril);
    EXPECT_EQ(w.split.left->soeds.front()->elem2, w.split.impost);
    EXPECT_EQ(w.split.left->rskl_soeds.front()->x, 900);
    EXPECT_EQ(w.split.left->rskl_elems.front()->Rskl_h, -12.5);
    // Without this check, a Mirror that did nothing would pass the comparison after the second
    // call.
    EXPECT_FALSE(Same(ShapeOf(izd), before));

    // The editor recalculates after each mirroring.
    izd.Recalc(false);
    Mirror(izd);
    izd.Recalc(false);
    EXPECT_TRUE(Same(ShapeOf(izd), before)) << "mirroring twice gives the product back";
    EXPECT_EQ(SaveIzdDocument(izd).toStdString(), document.toStdString());
}

// A two-sided sash names its hand in a fittings parameter; mirroring turns
// the left value into the first other value and any other value into the
// left one. A one-sided variant keeps its line.
TEST(IzdOps, MirrorSwapsTheHandOfATwoSidedSash)
{
    SprBooks books;
    TQXRsh_Param_Name side;
    side.id_param_name = 40;
    side.name = QStringLiteral("Сторона");
    // The order of the values matters: the right-hand value is the first one that differs from the
    // left, so it is what the left value turns into. The third value shows that any other value
    // goes to the left one.
    side.values = {{1, QStringLiteral("Левая")}, {2, QStringLiteral("Правая")},
                   {3, QStringLiteral("Верх")}};
    books.paramNames = {side};
    TQXRsh_Spr_Tip_Furn_Var var;
    // The sash finds this variant by the pair of ids, so they must match the 7 and the id_var set
    // on the contour below.
    var.id_tip_furn = 7;
    var.id_var = 1;
    var.IS_LEFT_RIGHT = true;
    var.side_param_name = side.name;
    var.side_left_value = QStringLiteral("Левая");
    // The copy differs only in its id and the flag, so the last case shows that the flag alone
    // stops the swap.
    TQXRsh_Spr_Tip_Furn_Var oneSided = var;
    oneSided.id_var = 2;
    oneSided.IS_LEFT_RIGHT = false;
    books.tipFurnVars = {var, oneSided};
    SprCacheScope cache(books);

    // In the third case only the first line naming the side is rewritten; a later line with the
    // same name stays. In the fourth the parameter is absent and none is added.
    const struct
    {
        int id_var;
        QStringList params;
        QStringList once;
    } cases[] = {
        {1, {"A=1", "Сторона=Левая"}, {"A=1", "Сторона=Правая"}},
        {1, {"Сторона=Правая"}, {"Сторона=Левая"}},
        {1, {"Сторона=Верх", "Сторона=Правая"}, {"Сторона=Левая", "Сторона=Правая"}},
        {1, {"A=1"}, {"A=1"}},
        {2, {"Сторона=Левая"}, {"Сторона=Левая"}},
    };
    for (const auto &c : cases) {
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        const Window w = MakeWindow(izd);
        w.sash.kontur->stv_id_furn = 7;
        w.sash.kontur->stv_id_furn_var = c.id_var;
        w.sash.kontur->stv_params = c.params;
        Mirror(izd);
        EXPECT_EQ(w.sash.kontur->stv_params, c.once) << c.params.join(u',').toStdString();
    }
}

// A corner has to lie strictly inside. Moved by (900, 1400), the second frame has its corner at
// (900, 1400) within 1000 x 1500, but moved by (1000, 750) its corner is only on the edge.
// Identical frames have all corners on each other, so they do not count as overlapping.
TEST(IzdOps, FramesOverlapWhenACornerLiesInsideTheOther)
{
    const struct
    {
        const char *label;
        double dx, dy;
        bool overlap;
    } cases[] = {
        {"side by side, sharing an edge", 1000, 0, false},
        {"apart", 1200, 0, false},
        {"sharing half an edge", 1000, 750, false},
        {"one corner strictly inside", 900, 1400, true},
        {"shifted along the shared line", 500, 1500, false},
        {"on top of each other", 0, 0, false},
        {"nested strictly", 0.5, 0.5, true},
    };
    for (const auto &c : cases) {
        TQXIzd izd{nullptr};
        build::SetUpProduct(izd);
        const build::Rect a = build::Rectangle(izd, 1000, 1500);
        const build::Rect b = RectangleAt(izd, c.dx, c.dy, 1000, 1500);
        // Asked both ways round, because the answer must not depend on which contour is passed
        // first.
        EXPECT_EQ(KontursOverlap(*a.kontur, *b.kontur), c.overlap) << c.label;
        EXPECT_EQ(KontursOverlap(*b.kontur, *a.kontur), c.overlap) << c.label;
    }
}

// Frame A at the origin, frame B to its right moved by (dx, dy); a joint
// already couples A's right bar with B's right bar, so A's right bar and B's
// left bar are a pair that joint touches.
TEST(IzdOps, CouplingAddsAJointForATouchedPairWithinTheGapAndOverlap)
{
    // The seed joint's gap is 10, so a distance of 11 still couples and 11.5 does not. Vertically
    // A's bar covers 0 to 1500: B starting at 1498 shares 2 and is coupled, while B starting at
    // 1499 shares only 1 and is not.
    const struct
    {
        const char *label;
        double dx, dy;
        bool added;
    } cases[] = {
        {"touching", 0, 0, true},
        {"within the gap + 1", 11, 0, true},
        {"beyond the gap + 1", 11.5, 0, false},
        {"overlapping by 2", 0, 1498, true},
        {"overlapping by 1", 0, 1499, false},
        {"not overlapping", 0, 1600, false},
    };
    for (const auto &c : cases) {
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        const build::Rect a = build::Rectangle(izd, 1000, 1500);
        const build::Rect b = RectangleAt(izd, 1000 + c.dx, c.dy, 1000, 1500);
        // The seed joint names B's right bar, so the facing pair, B's left bar and A's right bar,
        // is not itself coupled yet.
        Pril(izd, b.e[3], a.e[3], 10);
        // The bottom bar is passed, yet the new joint lands on the right bar: the argument serves
        // to pick the contour whose bars are tried.
        AddPrilSoeds(izd, a.e[0]);
        ASSERT_EQ(izd.soeds.size(), c.added ? 2u : 1u) << c.label;
        if (!c.added)
            continue;
        const TQXSoed &added = *izd.soeds.back();
        EXPECT_EQ(added.tip_soed, TQXSoed::TipKontur);
        EXPECT_EQ(added.kontur, a.kontur);
        EXPECT_EQ(added.elem1, b.e[1]);
        EXPECT_EQ(added.elem2, a.e[3]);
        // The new joint has the same gap as the one already there, 10, not the default of 0.
        EXPECT_EQ(added.SprRshPrilZag.delta_w, 10);
        EXPECT_EQ(added.id, izd.last_id);
        AddPrilSoeds(izd, a.e[0]);
        EXPECT_EQ(izd.soeds.size(), 2u) << c.label << ": coupled pairs get no second joint";
    }
}

TEST(IzdOps, CouplingLeavesUntouchedPairsAndSashesAlone)
{
    build::StandInEngine engine;
    // In turn: no joint that touches the pair, a pair already coupled, and B made a child of A.
    // The last has the same joint and position as the touching case above, so only the parent link
    // keeps it from being coupled.
    const std::function<void(TQXIzd &, build::Rect &, build::Rect &)> setups[] = {
        [](TQXIzd &, build::Rect &, build::Rect &) {},
        [](TQXIzd &izd, build::Rect &a, build::Rect &b) { Pril(izd, b.e[1], a.e[3], 10); },
        [](TQXIzd &izd, build::Rect &a, build::Rect &b) {
            b.kontur->parent_kontur = a.kontur;
            Pril(izd, b.e[3], a.e[3], 10);
        },
    };
    for (const auto &setup : setups) {
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        build::Rect a = build::Rectangle(izd, 1000, 1500);
        build::Rect b = RectangleAt(izd, 1000, 0, 1000, 1500);
        setup(izd, a, b);
        const std::size_t count = izd.soeds.size();
        // The last id is compared too, so that a refused coupling does not use up an id.
        const int last_id = izd.last_id;
        AddPrilSoeds(izd, a.e[0]);
        EXPECT_EQ(izd.soeds.size(), count);
        EXPECT_EQ(izd.last_id, last_id);
    }
}

// Three frames in a row: A's right bar coupled with B's left bar, and B's
// left bar with C's left bar, the joints listed B-C first. Selecting A's bar
// reaches C's through B's, and each joint on the way is recalculated.
TEST(IzdOps, SelectionSpreadsAlongCoupledBars)
{
    build::StandInEngine engine;
    TQXIzd izd{&engine};
    build::SetUpProduct(izd);
    build::Rect a = build::Rectangle(izd, 1000, 1500);
    build::Rect b = RectangleAt(izd, 1000, 0, 1000, 1500);
    build::Rect c = RectangleAt(izd, 2000, 0, 1000, 1500);
    // Listed before the A-B joint on purpose. When the list is first read, B's bar is not yet
    // selected, so a single pass in list order would miss C.
    TQXSoed *bc = Pril(izd, c.e[1], b.e[1]);
    TQXSoed *ab = Pril(izd, b.e[1], a.e[3]);
    build::RecalcFrames(izd);

    SelectLinkedElems(izd, a.e[3]);
    EXPECT_FALSE(b.e[1]->selected) << "an unselected bar spreads nothing";
    EXPECT_EQ(ab->len, 0) << "and recalculates nothing";

    a.e[3]->selected = true;
    SelectLinkedElems(izd, a.e[3]);
    EXPECT_TRUE(b.e[1]->selected);
    EXPECT_TRUE(c.e[1]->selected);
    EXPECT_FALSE(b.e[3]->selected);
    EXPECT_FALSE(c.e[3]->selected);
    EXPECT_EQ(ab->len, 1500) << "the joint was recalculated";
    EXPECT_EQ(bc->len, 1500);

    // The flags from the first run must go, or the checks below would pass without any spreading.
    // Starting from A, the selection went from elem2 to elem1 of each joint; starting from C, it
    // goes from elem1 to elem2.
    izd.ClearSelection();
    c.e[1]->selected = true;
    SelectLinkedElems(izd, c.e[1]);
    EXPECT_TRUE(b.e[1]->selected) << "from the second object to the first";
    EXPECT_TRUE(a.e[3]->selected);
}

TEST(IzdOps, TJointMovesOnlyAlongItsHost)
{
    TQXIzd izd{nullptr};
    build::SetUpProduct(izd);
    build::Rect r = build::Rectangle(izd, 1000, 1500);
    const build::Split s = build::SplitByImpost(izd, r, 500, 1500);
    TQXSoed *slant = build::Joint(*r.kontur, TQXSoed::TipT, 800, 0);
    slant->elem2 = r.e[0];
    TQXSoed *free = build::Joint(*r.kontur, TQXSoed::TipFree, 800, 300);
    // The T-joint is given as the bar's second end, which covers a bar that ends at its host; the
    // impost's bottom joint covers one that starts there.
    build::Bar(*r.kontur, izd.mat_imp, free, slant);

    // The line from the bar's far end through the target must meet the host within its length.
    // From (500, 0) through (550, 1400) it reaches y 1500 at about x 553.6, which is on the top
    // bar. From (500, 1500) through (-100, 100) it reaches y 0 at about x -142.9, past the end. A
    // target on the far end itself gives no line, and a corner is not restricted.
    const struct
    {
        const char *label;
        const TQXSoed *soed;
        TCadPoint p;
        bool can;
    } cases[] = {
        {"along the top bar", s.top, {700, 1500, 0}, true},
        {"to the top bar's end", s.top, {1000, 1500, 0}, true},
        {"past the top bar's end", s.top, {1200, 1500, 0}, false},
        {"off the bar, aimed inside", s.top, {550, 1400, 0}, true},
        {"onto the far end's line", s.top, {500, 700, 0}, true},
        {"onto the far end", s.top, {500, 0, 0}, false},
        {"start joint, along the bottom bar", s.bottom, {100, 0, 0}, true},
        {"start joint, aimed past the bottom bar", s.bottom, {-100, 100, 0}, false},
        {"bar ending at its T-joint", slant, {900, 0, 0}, true},
        {"a corner", r.j[0], {5000, 5000, 0}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CanMoveTSoed(*c.soed, c.p), c.can) << c.label;

    // The far end on the host's line: every move meets the host there.
    TQXSoed *onHost = build::Joint(*r.kontur, TQXSoed::TipFree, 300, 0);
    // The line from (300, 0) through (200, 100) cuts y 0 at (300, 0) again, which would leave the
    // bar without length.
    TQXSoed *t = build::Joint(*r.kontur, TQXSoed::TipT, 300, 0);
    t->elem2 = r.e[0];
    build::Bar(*r.kontur, izd.mat_imp, t, onHost);
    EXPECT_FALSE(CanMoveTSoed(*t, {200, 100, 0}));
}

// Each check of the validity test failing on its own in a sound product (a
// rectangle split by an impost, recalculated); the later checks are broken
// after the recalculation so that the earlier ones still pass.
TEST(IzdOps, EachValidityCheckFailsInTurn)
{
    // before changes the product ahead of the recalculation, after changes the recalculated one.
    // In the T-joint cases the impost meets the top bar at x 400: starting that bar at 600 leaves
    // the crossing outside, while starting it at 400 puts the crossing on its end, which is still
    // allowed.
    const struct
    {
        const char *label;
        std::function<void(TQXIzd &, build::Rect &, build::Split &)> before;
        std::function<void(TQXIzd &, build::Rect &, build::Split &)> after;
        bool valid;
    } cases[] = {
        {"sound", {}, {}, true},
        {"1 filling without a closed chain",
         [](TQXIzd &, build::Rect &r, build::Split &) { build::Filling(*r.kontur, {r.e[0], r.e[2]}); },
         {}, false},
        {"2 T-joint meeting its straight host beyond the host's end", {},
         [](TQXIzd &, build::Rect &r, build::Split &) { r.j[2]->x = 600; }, false},
        {"2 the host's end exactly at the crossing", {},
         [](TQXIzd &, build::Rect &r, build::Split &) { r.j[2]->x = 400; }, true},
        {"2 skipped for an arched host", {},
         [](TQXIzd &, build::Rect &r, build::Split &) {
             // The same shift to 600 that fails for a straight bar passes once the host has an
             // arc.
             r.j[2]->x = 600;
             r.e[2]->h = 1;
             r.e[2]->r = 1000;
         },
         true},
        {"3 point above its bar", {},
         [](TQXIzd &, build::Rect &r, build::Split &) {
             // The left bar runs from y 0 to 1500, so this point is half a unit past its end. The
             // next case, exactly at 1500, shows that the end itself belongs to the bar.
             build::Joint(*r.kontur, TQXSoed::TipPoint, 0, 1500.5)->elem1 = r.e[1];
         },
         false},
        {"3 point at its bar's end", {},
         [](TQXIzd &, build::Rect &r, build::Split &) {
             build::Joint(*r.kontur, TQXSoed::TipPoint, 0, 1500)->elem1 = r.e[1];
         },
         true},
        {"4 two imposts with the same ends", {},
         [](TQXIzd &izd, build::Rect &r, build::Split &s) {
             build::Bar(*r.kontur, izd.mat_imp, s.bottom, s.top);
         },
         false},
        {"4 the same two imposts the other way round", {},
         [](TQXIzd &izd, build::Rect &r, build::Split &s) {
             // Ends are compared in order, start with start and end with end, so the reversed bar
             // is not a duplicate.
             build::Bar(*r.kontur, izd.mat_imp, s.top, s.bottom);
         },
         true},
        {"5 an edge probe outside the outline", {},
         [](TQXIzd &, build::Rect &, build::Split &s) {
             // The points stay the same but run the other way round, so a probe set off to one
             // side of an edge falls outside the outline.
             std::reverse(s.left->glass_outline.begin(), s.left->glass_outline.end());
         },
         false},
        {"6 a single open bar 4.9 long", {},
         [](TQXIzd &izd, build::Rect &, build::Split &) {
             // The bar lies at y 2000, clear of the 1500 high frame, in a contour of its own.
             auto *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
             build::Bar(*k, izd.mat_imp, build::Joint(*k, TQXSoed::TipFree, 0, 2000),
                        build::Joint(*k, TQXSoed::TipFree, 4.9, 2000));
         },
         false},
        {"6 a single open bar 5 long", {},
         [](TQXIzd &izd, build::Rect &, build::Split &) {
             // The ends differ by 3 and 4, so the length is exactly 5: the limit itself passes,
             // and both coordinates count towards it.
             auto *k = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
             build::Bar(*k, izd.mat_imp, build::Joint(*k, TQXSoed::TipFree, 0, 2000),
                        build::Joint(*k, TQXSoed::TipFree, 3, 2004));
         },
         true},
        {"7 a price that is not a number", {},
         [](TQXIzd &izd, build::Rect &, build::Split &) {
             // The value used is infinity, so the check covers more than NaN alone.
             TQXCadSpecDetals row;
             row.kol = 1;
             row.koeff = 1;
             row.zena_exp = std::numeric_limits<double>::infinity();
             izd.spec_detals.append(row);
         },
         false},
    };
    for (const auto &c : cases) {
        build::StandInEngine engine;
        TQXIzd izd{&engine};
        build::SetUpProduct(izd);
        build::Rect r = build::Rectangle(izd, 1000, 1500);
        build::Split s = build::SplitByImpost(izd, r, 400, 1500);
        // Cases written with {} hold an empty std::function, and calling one would throw, so each
        // is tested first.
        if (c.before)
            c.before(izd, r, s);
        build::RecalcFrames(izd, false);
        // Nothing is recalculated after this step, so the validity test sees the product exactly
        // as the case left it.
        if (c.after)
            c.after(izd, r, s);
        EXPECT_EQ(izd.IsGeometryValid(), c.valid) << c.label;
    }
}
