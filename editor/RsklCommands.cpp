/*
 * Carries out the editor's glazing-bar commands on the controller's product and selection. The
 * data is a small graph: a filling owns its joints and bars, a bar points to its two end joints,
 * and a joint points back to the bar that ends there (elem1) and the bar it lies on (elem2). A
 * command that edits bars first drops the provisional star centre, then opens a TEditScope,
 * rebuilds part of the graph and commits. Links have to move to their new bars and joints before
 * the old objects are removed, because removal clears the links to them.
 */
#include "editor/RsklCommands.h"

#include "core/MsgBox.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "editor/EditorPick.h"
#include "editor/RsklTools.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklLayout.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Selected objects of one kind in selection order.
template <typename T>
QList<T *> SelectedOf(const TEditorCtl &ctl, int vid)
{
    // The vid test is what makes the static_cast valid. Ids that no longer resolve and objects
    // without the selected flag are skipped, so the list can be shorter than the selection.
    QList<T *> out;
    for (int id : ctl.Selection())
        if (TCadObject *o = ctl.FIzd->FindObjectById(id); o && o->vid == vid && o->selected)
            out.append(static_cast<T *>(o));
    return out;
}

bool IsNode(const TQXRsklSoed *s)
{
    return s && s->tip_soed == TQXRsklSoed::TipNode;
}

bool HasNodeEnd(const TQXRsklElem *e)
{
    return IsNode(e->s1) || IsNode(e->s2);
}

bool SamePoint(const TQXRsklSoed *a, const TQXRsklSoed *b)
{
    // The comparison is exact, and a missing joint matches nothing, not even another missing one.
    return a && b && a->x == b->x && a->y == b->y;
}

bool Near(const TQXRsklSoed *a, const TQXRsklSoed *b)
{
    // The tolerance applies to each axis on its own and is strict: offsets of 0.4 and 0.4 match,
    // an offset of 0.5 on one axis does not.
    return a && b && std::fabs(a->x - b->x) < 0.5 && std::fabs(a->y - b->y) < 0.5;
}

TCadPoint Pt(const TQXRsklSoed *s)
{
    return {s->x, s->y, 0};
}

TCadPoint Dir(const TQXRsklElem *e)
{
    // Both ends are dereferenced, so the caller checks them first, as ExactlyParallel does.
    return {e->s2->x - e->s1->x, e->s2->y - e->s1->y, 0};
}

// The two bars' directions are exactly parallel (or opposite).
bool ExactlyParallel(const TQXRsklElem *a, const TQXRsklElem *b)
{
    if (!a->s1 || !a->s2 || !b->s1 || !b->s2)
        return false;
    // There is no tolerance here. Two bars a hundredth of a degree apart do not count as parallel
    // and will not be merged.
    const double angle = std::fabs(AngleBetween(Dir(a), Dir(b)));
    return angle == 0 || angle == 180 || angle == 360;
}

std::unique_ptr<TQXRsklElem> CopyBar(const TQXRsklElem &from, TQXRsklSoed *s1, TQXRsklSoed *s2)
{
    // Arc data (r, arc_centre, Rskl_h) is not copied. A caller that cuts an arc sets it on the
    // pieces itself, since the height depends on the new chord.
    auto bar = std::make_unique<TQXRsklElem>(from.izd, from.zapoln, 0);
    bar->mat = from.mat;
    bar->color = from.color;
    bar->sys_profil = from.sys_profil;
    bar->s1 = s1;
    bar->s2 = s2;
    return bar;
}

bool Used(const TQXZapoln &z, const TQXRsklSoed *s)
{
    return std::any_of(z.rskl_elems.cbegin(), z.rskl_elems.cend(),
                       [s](const auto &e) { return e->s1 == s || e->s2 == s; });
}

// Every link from a joint of the filling to one bar goes to another.
void Relink(TQXZapoln &z, const TQXRsklElem *from, TQXRsklElem *to)
{
    // Reaches just the joints already in the filling's list. It has to run while the old bar is
    // still there, because removing the bar clears the links this function looks for.
    for (const auto &j : z.rskl_soeds) {
        if (j->elem1 == from)
            j->elem1 = to;
        if (j->elem2 == from)
            j->elem2 = to;
    }
}

// Height of an arc of radius r over a chord c, with the sign of h; false
// when the chord is longer than the diameter.
bool PieceHeight(double r, double c, double h, double &out)
{
    // With r = 100 and c = 160, rest is 40000 - 25600 = 14400, half its root is 60 and the height
    // is 40, or -40 when h is negative. A chord equal to the diameter gives rest 0 and height r.
    // The small negative margin lets a rounding error at that limit pass, and max() then keeps the
    // root real.
    const double rest = 4 * r * r - c * c;
    if (rest < -1e-6 * r * r)
        return false;
    out = std::copysign(r - std::sqrt(std::max(rest, 0.0)) / 2, h);
    return true;
}

// The bar of a crossing joint that the split cuts: the first joint near it
// in its filling's order decides.
TQXRsklElem *BarToCut(const TQXRsklSoed &j)
{
    // Must pick the same joint as ARsklSoedSplitExecute, which takes the front of its list of near
    // joints. Otherwise the check made beforehand would test another bar than the one that is cut.
    for (const auto &other : j.zapoln->rskl_soeds)
        if (Near(other.get(), &j))
            return other->elem2;
    return nullptr;
}

// Whether both pieces of an arc bar cut at p have a height.
bool ArcCutPossible(const TQXRsklElem &h, const TQXRsklSoed &p)
{
    // A straight bar needs no height, and a bar with a missing end is not cut at all, so neither
    // blocks the split.
    if (h.Rskl_h == 0 || !h.s1 || !h.s2)
        return true;
    double ignored = 0;
    return PieceHeight(h.r, DistanceXY(Pt(h.s1), Pt(&p)), h.Rskl_h, ignored) &&
        PieceHeight(h.r, DistanceXY(Pt(&p), Pt(h.s2)), h.Rskl_h, ignored);
}

void Repaint(TEditorCtl &ctl)
{
    if (ctl.repaint)
        ctl.repaint();
}

// Moves every horizontal (x false) or vertical (x true) bar of t whose
// coordinate is a target onto the reference of the same rank.
void AlignAxis(TQXZapoln &t, const std::vector<double> &refs, double low, double high, bool x)
{
    // The coordinate a bar keeps along its whole length: x for a vertical bar, y for a horizontal
    // one.
    const auto coord = [x](const TQXRsklSoed *s) { return x ? s->x : s->y; };
    const auto along = [&](const TQXRsklElem *e) {
        return e->s1 && e->s2 && coord(e->s1) == coord(e->s2) && low < coord(e->s1) && coord(e->s1) < high;
    };
    std::set<double> values;
    for (const auto &e : t.rskl_elems)
        if (along(e.get()))
            values.insert(coord(e->s1));
    // The ranks are settled before anything moves; the set has already sorted the values and
    // dropped duplicates. References 300, 600 against targets 280, 650, 900 move 280 to 300 and
    // 650 to 600, while 900 has no partner and stays.
    const std::vector<double> targets(values.begin(), values.end());
    std::set<const TQXRsklElem *> moved;
    for (size_t i = 0; i < std::min(refs.size(), targets.size()); ++i)
        for (const auto &e : t.rskl_elems) {
            if (!e->s1 || !e->s2 || coord(e->s1) != coord(e->s2) || coord(e->s1) != targets[i])
                continue;
            // A bar moved at one rank can land on the value of a later target. With targets 100,
            // 200 and references 200, 300, a bar taken from 100 to 200 would match again at the
            // second rank; the moved set stops that for bars without a node end.
            const bool node = HasNodeEnd(e.get());
            if (!node && moved.count(e.get()))
                continue;
            for (TQXRsklSoed *s : {e->s1, e->s2})
                (x ? s->x : s->y) = float(refs[i]);
            if (!node)
                moved.insert(e.get());
        }
}

std::vector<double> Lines(const TQXZapoln &z, double low, double high, bool x)
{
    // The set gives the lines in rising order without duplicates, which pairing by rank relies on.
    // The bounds are exclusive, so when low is not below high the result is empty.
    std::set<double> values;
    for (const auto &e : z.rskl_elems) {
        if (!e->s1 || !e->s2)
            continue;
        const double a = x ? e->s1->x : e->s1->y;
        const double b = x ? e->s2->x : e->s2->y;
        if (a == b && low < a && a < high)
            values.insert(a);
    }
    return {values.begin(), values.end()};
}

} // namespace

int RsklFrameThickness(const QList<TQXZapoln *> &fillings)
{
    int thinnest = 0;
    // Zero is a real result for a filling without a frame layer, so a flag marks the first filling
    // instead of a special start value. Starting the minimum at 0 would make each answer 0. Frames
    // of 16 and 12 in one filling and 10 in another give 16 and 10, hence 10.
    bool first = true;
    for (const TQXZapoln *z : fillings) {
        int thickest = 0;
        for (const TQXSpr_Zapoln_Cnt &layer : z->layers)
            if (layer.vid == 2)
                thickest = std::max(thickest, layer.mat.l);
        thinnest = first ? thickest : std::min(thinnest, thickest);
        first = false;
    }
    return thinnest;
}

TQXSpr_Mat RsklStarMaterial(const TQXSpr_Sys &sys)
{
    // A material id of 0 counts as not set. With no profiles to fall back on, the unset impost
    // material is returned as it is.
    if (sys.imp.id_mat != 0 || sys.profils.isEmpty())
        return sys.imp;
    return sys.profils.first().mat;
}

double RsklStarAngle(int a1, int a2, int n, int k)
{
    // Four bars over 0..360 lie at 0, 90, 180 and 270; dividing by n - 1 would put the last at
    // 360, on top of the first. Over 0..90 they lie at 0, 30, 60 and 90. The second formula needs
    // n of at least 2, which CompleteStar checks before it calls.
    const int sector = a2 - a1;
    if (sector != 0 && sector % 360 == 0)
        return a1 + 360.0 / n * (k - 1);
    return a1 + double(sector) / (n - 1) * (k - 1);
}

void ARasklNewExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    DiscardStarCentre(ctl);
    const QList<TQXZapoln *> selected = SelectedOf<TQXZapoln>(ctl, TCadObject::VidZapoln);
    TRsklLayoutParams params;
    // The dialog comes before the edit scope, so a cancelled one has no edit to close. The repaint
    // is still needed because the star centre may just have been taken away.
    if (selected.isEmpty() || !ctl.rskl.ask_layout ||
        !ctl.rskl.ask_layout({RsklFrameThickness(selected), true}, params)) {
        Repaint(ctl);
        return;
    }
    TEditScope scope(ctl);
    QString message;
    if (!RsklLayoutNew(*ctl.FIzd, std::vector<TQXZapoln *>(selected.begin(), selected.end()), params, message)) {
        scope.Discard(message);
        return;
    }
    scope.Commit();
}

void ARasklEditExecute(TEditorCtl &ctl)
{
    TRsklState &st = ctl.rskl;
    DiscardStarCentre(ctl);
    st.edit = !st.edit;
    if (st.edit) {
        ctl.FPickMode = PickRskl;
        BuildRsklSnapLists(ctl, false);
        // The current mode must be saved before it is overwritten on the next line, since
        // switching editing off puts this value back.
        st.FSavedDimMode = ctl.DimMode;
        ctl.DimMode = 4;
    } else {
        ctl.FPickMode = PickConstruction;
        ctl.FToolMode = ToolNone;
        ctl.DimMode = st.FSavedDimMode;
        st.line = false;
        // The star tool goes off with the mode, so that one press turns it on again.
        st.star = false;
        st.FLinePoints.clear();
    }
    ctl.RshIzd();
    Repaint(ctl);
    ctl.RefreshAfterSelect();
}

void ARasklLineExecute(TEditorCtl &ctl)
{
    TRsklState &st = ctl.rskl;
    st.line = !st.line;
    ctl.FToolMode = st.line ? ToolRsklLine : ToolNone;
    // Points and crossings go on both switching on and off, so a half-drawn line never carries
    // over into the next use of the tool.
    st.FLinePoints.clear();
    st.FLineHits.clear();
    if (ctl.panels && ctl.shown)
        ctl.panels->RefreshOIZag();
}

void ARsklStarExecute(TEditorCtl &ctl)
{
    TRsklState &st = ctl.rskl;
    DiscardStarCentre(ctl);
    st.star = !st.star;
    ctl.FToolMode = st.star ? ToolRsklStar : ToolNone;
    // Built on switching on, so that the snap coordinates come from the joints as they stand now.
    if (st.star)
        BuildRsklSnapLists(ctl, false);
    Repaint(ctl);
}

void ARasklDelExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    DiscardStarCentre(ctl);
    TEditScope scope(ctl);
    bool removed = false;
    const QList<TQXZapoln *> fillings = RsklFillings(ctl);
    for (TQXZapoln *z : fillings) {
        // Joints and bars are gathered before anything is removed. Removing a joint clears the
        // ends that point to it, after which its bars could no longer be found, and removing
        // inside the loops would change the lists being walked.
        std::vector<TQXRsklSoed *> joints;
        for (const auto &j : z->rskl_soeds)
            if (j->selected)
                joints.push_back(j.get());
        std::vector<TQXRsklElem *> bars;
        for (const auto &e : z->rskl_elems)
            if (e->selected || std::find(joints.begin(), joints.end(), e->s1) != joints.end() ||
                std::find(joints.begin(), joints.end(), e->s2) != joints.end())
                bars.push_back(e.get());
        // Removing also clears every link to the removed objects.
        for (TQXRsklSoed *j : joints)
            removed |= z->RemoveRsklSoed(j) != nullptr;
        for (TQXRsklElem *e : bars)
            removed |= z->RemoveRsklElem(e) != nullptr;
    }
    if (!removed)
        return;
    // Sweeps the joints that no bar ends at any more, in all fillings of the product. Deleting one
    // bar between two edge joints therefore takes both joints with it.
    for (TQXZapoln *z : fillings) {
        std::vector<TQXRsklSoed *> unused;
        for (const auto &j : z->rskl_soeds)
            if (!Used(*z, j.get()))
                unused.push_back(j.get());
        for (TQXRsklSoed *j : unused)
            z->RemoveRsklSoed(j);
    }
    scope.Commit();
}

void ARsklDelAllExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    DiscardStarCentre(ctl);
    TEditScope scope(ctl);
    bool cleared = false;
    for (TQXZapoln *z : RsklFillings(ctl)) {
        if (!z->selected || (z->rskl_soeds.empty() && z->rskl_elems.empty()))
            continue;
        z->rskl_elems.clear();
        z->rskl_soeds.clear();
        // CompleteStar asks for a glazing-bar system again once this flag is off.
        z->has_rskl = false;
        cleared = true;
    }
    if (cleared)
        scope.Commit();
}

void ARasklElemSplitExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    DiscardStarCentre(ctl);
    TQXRsklElem *old = nullptr;
    // The break leaves just the inner loop: within a filling the first selected bar with both ends
    // counts, and across fillings the last filling that has one.
    for (TQXZapoln *z : RsklFillings(ctl))
        for (const auto &e : z->rskl_elems)
            if (e->selected && e->s1 && e->s2) {
                old = e.get();
                break;
            }
    if (!old) {
        ShowMessage(msg(MsgId::EditorSelectGlazingBar));
        return;
    }
    TEditScope scope(ctl);
    TQXZapoln &z = *old->zapoln;
    // The node lies at the middle of the straight line between the ends: (100, 0) and (300, 50)
    // give (200, 25).
    auto node = std::make_unique<TQXRsklSoed>(TQXRsklSoed::TipNode, (double(old->s1->x) + old->s2->x) / 2,
                                              (double(old->s1->y) + old->s2->y) / 2, old->izd, 0, &z);
    TQXRsklSoed *start = old->s1;
    // The new piece takes the stretch from the old start to the node, and the old bar keeps the
    // rest along with its identity. The raw node pointers are taken here and below, before the
    // node is handed to the filling and the local pointer becomes empty.
    auto piece = CopyBar(*old, start, node.get());
    // The old start now ends the new piece, whatever it linked the old bar for.
    if (start->elem1 == old)
        start->elem1 = piece.get();
    old->s1 = node.get();
    z.AddRsklElem(std::move(piece));
    z.AddRsklSoed(std::move(node));
    scope.Commit();
}

void ARsklNewElemCoordExecute(TEditorCtl &ctl)
{
    if (ctl.FIzd && ctl.rskl.show_new_elem_coord)
        ctl.rskl.show_new_elem_coord(*ctl.FIzd);
}

std::unique_ptr<TQXRsklElem> UnionRsklElems(TQXRsklElem *a, TQXRsklElem *b)
{
    // All conditions are tested before the first change, so a null result leaves the filling as it
    // was.
    if (!a || !b || a == b || a->zapoln != b->zapoln || !HasNodeEnd(a) || !HasNodeEnd(b) || !ExactlyParallel(a, b))
        return nullptr;
    TQXRsklSoed *from = nullptr, *to = nullptr, *shared = nullptr, *other = nullptr;
    // Finds which ends touch, whatever direction the bars were drawn in. For a from (0,0) to
    // (100,0) and b from (100,0) to (250,0) the first case holds and the merged bar runs from
    // (0,0) to (250,0). The touching ends may be one joint or two joints at one point, hence
    // shared and other.
    if (SamePoint(a->s2, b->s1)) {
        from = a->s1, to = b->s2, shared = a->s2, other = b->s1;
    } else if (SamePoint(a->s1, b->s1)) {
        from = a->s2, to = b->s2, shared = a->s1, other = b->s1;
    } else if (SamePoint(a->s2, b->s2)) {
        from = a->s1, to = b->s1, shared = a->s2, other = b->s2;
    } else if (SamePoint(a->s1, b->s2)) {
        from = a->s2, to = b->s1, shared = a->s1, other = b->s2;
    } else {
        return nullptr;
    }
    TQXZapoln &z = *a->zapoln;
    // Material, colour and profile system come from a; those of b are lost.
    auto m = CopyBar(*a, from, to);
    const float cx = shared->x, cy = shared->y;
    // Has to come before both bars are removed, or the joints lying on them would lose their elem2
    // link instead of passing it to the merged bar.
    Relink(z, a, m.get());
    Relink(z, b, m.get());
    // Bars that met the two at the node now end on the merged bar.
    std::vector<std::unique_ptr<TQXRsklSoed>> crossings;
    for (const auto &e : z.rskl_elems) {
        if (e.get() == a || e.get() == b)
            continue;
        // Each end found here gets a crossing joint of its own, with the ending bar as elem1 and
        // the merged bar as elem2. The merged bar is not in the list yet, so the loop does not
        // meet it.
        for (TQXRsklSoed **end : {&e->s1, &e->s2})
            if (*end && (*end)->x == cx && (*end)->y == cy) {
                auto c = std::make_unique<TQXRsklSoed>(TQXRsklSoed::TipCross, cx, cy, m->izd, 0, &z);
                c->elem1 = e.get();
                c->elem2 = m.get();
                *end = c.get();
                crossings.push_back(std::move(c));
            }
    }
    z.RemoveRsklElem(a);
    z.RemoveRsklElem(b);
    // By now the other bars that ended here have been moved to crossings, so removing the joint
    // cuts no remaining bar loose.
    z.RemoveRsklSoed(shared);
    for (auto &c : crossings)
        z.AddRsklSoed(std::move(c));
    // A second joint at the same point goes only when no bar left in the filling ends at it.
    if (other != shared && !Used(z, other))
        z.RemoveRsklSoed(other);
    // Joints of the filling already link to this bar, so the caller has to add it to the same
    // filling.
    return m;
}

void AUnionRsklElemExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd || ctl.Selection().size() < 2)
        return;
    DiscardStarCentre(ctl);
    TEditScope scope(ctl);
    const TSelCounts &c = ctl.Counts();
    QList<TQXRsklElem *> sel = SelectedOf<TQXRsklElem>(ctl, TCadObject::VidRsklElem);
    if (c.rskl_elem <= 1 || c.Total() != c.rskl_elem) {
        scope.Commit();
        return;
    }
    // Every bar with a node end must run parallel to the first: otherwise
    // nothing is merged at all.
    const TQXRsklElem *ref = nullptr;
    for (const TQXRsklElem *e : sel) {
        if (!HasNodeEnd(e))
            continue;
        if (!ref)
            ref = e;
        else if (!ExactlyParallel(ref, e))
            return;
    }
    // A pass merges at most one pair, so n bars need no more than n - 1 passes.
    const int passes = int(sel.size()) - 1;
    for (int pass = 0; pass < passes; ++pass) {
        // Collected afresh in each pass, because a merge removes bars and joints. The first bar
        // gives one node, its s1 if that is a node and otherwise its s2; the later bars give both
        // ends.
        QList<TQXRsklSoed *> nodes;
        bool first = true;
        for (const TQXRsklElem *e : sel) {
            if (!HasNodeEnd(e))
                continue;
            if (first) {
                nodes.append(IsNode(e->s1) ? e->s1 : e->s2);
                first = false;
                continue;
            }
            for (TQXRsklSoed *s : {e->s1, e->s2})
                if (IsNode(s) && !nodes.contains(s))
                    nodes.append(s);
        }
        TQXRsklElem *p = nullptr, *q = nullptr;
        for (const TQXRsklSoed *n : nodes) {
            for (TQXRsklElem *e : sel) {
                if (e->s1 != n && e->s2 != n)
                    continue;
                if (!p)
                    p = e;
                else if (e != p) {
                    q = e;
                    break;
                }
            }
            if (q)
                break;
        }
        // The second bar leaves the list even if the merge is then refused, so it is not tried
        // again in later passes.
        if (q)
            sel.removeOne(q);
        if (p && q) {
            // The filling is taken from p now, since a successful merge removes p. The merged bar
            // then fills p's place in the list: for A, B, C in a row the first pass turns A and B
            // into M, and the second merges M with C.
            TQXZapoln &z = *p->zapoln;
            const qsizetype at = sel.indexOf(p);
            if (std::unique_ptr<TQXRsklElem> m = UnionRsklElems(p, q))
                sel[at] = z.AddRsklElem(std::move(m));
        }
    }
    scope.Commit();
}

void ARsklSoedSplitExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd || ctl.Selection().isEmpty())
        return;
    const TSelCounts &c = ctl.Counts();
    if (c.Total() != c.rskl_soed)
        return;
    DiscardStarCentre(ctl);
    const QList<TQXRsklSoed *> sel = SelectedOf<TQXRsklSoed>(ctl, TCadObject::VidRsklSoed);
    // An arc piece whose chord is longer than the arc's diameter has no
    // height: such a split is refused before anything changes.
    for (const TQXRsklSoed *j : sel)
        if (j->tip_soed == TQXRsklSoed::TipCross)
            if (const TQXRsklElem *h = BarToCut(*j); h && !ArcCutPossible(*h, *j)) {
                ShowMessage(msg(MsgId::OperationImpossible));
                return;
            }
    TEditScope scope(ctl);
    bool failed = false;
    // Ids are looked up again on each round instead of using the list above, because an earlier
    // cut may have removed a selected joint. One that became a node meanwhile is skipped by its
    // kind.
    for (int id : ctl.Selection()) {
        TCadObject *o = ctl.FIzd->FindObjectById(id);
        if (!o || o->vid != TCadObject::VidRsklSoed)
            continue;
        auto *j = static_cast<TQXRsklSoed *>(o);
        if (j->tip_soed != TQXRsklSoed::TipCross)
            continue;
        TQXZapoln &f = *j->zapoln;
        // The joint itself is in its filling's list and lies near itself, so front() below has an
        // element.
        std::vector<TQXRsklSoed *> near;
        for (const auto &other : f.rskl_soeds)
            if (Near(other.get(), j))
                near.push_back(other.get());
        TQXRsklSoed *j0 = near.front();
        TQXRsklElem *h = j0->elem2;
        if (!h || !h->s1 || !h->s2)
            continue;
        if (!ArcCutPossible(*h, *j0)) {
            failed = true;
            break;
        }
        auto e1 = CopyBar(*h, h->s1, j0);
        auto e2 = CopyBar(*h, j0, h->s2);
        if (h->Rskl_h != 0) {
            // Radius and centre stay, but each piece needs the height over its own chord. An arc
            // with r = 100, chord 160 and height 40 cut at its top gives two chords of about 89.4
            // and heights of about 10.6. ArcCutPossible has tested these same chords just before.
            for (TQXRsklElem *e : {e1.get(), e2.get()}) {
                e->r = h->r;
                e->arc_centre = h->arc_centre;
                PieceHeight(h->r, DistanceXY(Pt(e->s1), Pt(e->s2)), h->Rskl_h, e->Rskl_h);
            }
        }
        // Every bar ending at the point now ends at J0, a node.
        for (const auto &e : f.rskl_elems) {
            if (Near(e->s1, j0))
                e->s1 = j0;
            if (Near(e->s2, j0))
                e->s2 = j0;
        }
        // The edge ends of h belong to its pieces from now on.
        if (h->s1->elem1 == h)
            h->s1->elem1 = e1.get();
        if (h->s2->elem1 == h)
            h->s2->elem1 = e2.get();
        // Clearing the links here also keeps these joints out of the next loop, which picks joints
        // whose elem2 is still h.
        for (TQXRsklSoed *s : near) {
            s->tip_soed = TQXRsklSoed::TipNode;
            s->elem1 = nullptr;
            s->elem2 = nullptr;
        }
        // Joints that lay on h go to the piece they lie on.
        for (const auto &s : f.rskl_soeds) {
            if (s->elem2 != h)
                continue;
            bool second = false;
            // Angles are taken round the arc's centre from the end s2. span_h - span_e1 is the
            // part covered by the second piece, so a joint no farther from s2 than that belongs to
            // it. With 90 degrees in all and 30 for the first piece, a joint at 45 goes to the
            // second and one at 70 to the first.
            if (h->Rskl_h != 0) {
                const TCadPoint cc = h->arc_centre;
                const auto from_c = [&](const TQXRsklSoed *p) { return TCadPoint{p->x - cc.x, p->y - cc.y, 0}; };
                const double span_e1 = AngleBetween(from_c(e1->s2), from_c(e1->s1));
                const double span_h = AngleBetween(from_c(h->s2), from_c(h->s1));
                const double g = AngleBetween(from_c(h->s2), from_c(s.get()));
                second = span_h - span_e1 >= g;
            } else {
                // For a straight bar the first piece's bounding box decides. Its limits are
                // rounded: a piece ending at 99.6 still takes a joint at 99.8, as its limit
                // becomes 100.
                const auto in = [](double v, double a, double b) {
                    return std::min(std::nearbyint(a), std::nearbyint(b)) <= v &&
                        v <= std::max(std::nearbyint(a), std::nearbyint(b));
                };
                second = !(in(s->x, e1->s1->x, e1->s2->x) && in(s->y, e1->s1->y, e1->s2->y));
            }
            s->elem2 = second ? e2.get() : e1.get();
        }
        // J0 goes to the end of the joint list; the others near it go.
        auto at = std::find_if(f.rskl_soeds.begin(), f.rskl_soeds.end(), [&](const auto &p) { return p.get() == j0; });
        // Rotating moves one entry and keeps the order of the rest: A, J0, B becomes A, B, J0. The
        // joints stay where they are in memory, so the pointers in near remain valid.
        std::rotate(at, at + 1, f.rskl_soeds.end());
        for (TQXRsklSoed *s : near)
            if (s != j0)
                f.RemoveRsklSoed(s);
        // The cut bar goes last, when joints and ends already refer to its pieces.
        f.RemoveRsklElem(h);
        f.AddRsklElem(std::move(e1));
        f.AddRsklElem(std::move(e2));
    }
    if (failed) {
        // Only a split earlier in the same command can bring this about.
        scope.Discard(msg(MsgId::OperationImpossible));
        return;
    }
    scope.Commit();
}

void AAlingRsklExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    DiscardStarCentre(ctl);
    const QList<TQXZapoln *> z = SelectedOf<TQXZapoln>(ctl, TCadObject::VidZapoln);
    if (z.isEmpty())
        return;
    // The first selected filling is the pattern and is never moved itself.
    TQXZapoln &z0 = *z.first();
    if (!z0.has_rskl) {
        ShowMessage(msg(MsgId::EditorSelectGlazedFillingFirst));
        return;
    }
    TEditScope scope(ctl);
    bool beside = false, above = false;
    for (qsizetype i = 1; i < z.size(); ++i) {
        // The two flags cover the whole selection, not one filling. As soon as one filling lies
        // beside the pattern, horizontal bars are aligned in all the others, and likewise vertical
        // bars when one lies above or below.
        beside |= z0.x_max < z[i]->x_min || z0.x_min > z[i]->x_max;
        above |= z0.y_max < z[i]->y_min || z0.y_min > z[i]->y_max;
    }
    for (qsizetype i = 1; i < z.size(); ++i) {
        TQXZapoln &t = *z[i];
        // Only the stretch both fillings share is aligned: heights 0..1000 and 200..1400 leave
        // 200..1000. Without a common stretch low exceeds high, no bar qualifies and nothing
        // moves.
        const double y_low = std::max(z0.y_min, t.y_min), y_high = std::min(z0.y_max, t.y_max);
        const double x_low = std::max(z0.x_min, t.x_min), x_high = std::min(z0.x_max, t.x_max);
        // Each direction has its own reference lines.
        if (beside)
            AlignAxis(t, Lines(z0, y_low, y_high, false), y_low, y_high, false);
        if (above)
            AlignAxis(t, Lines(z0, x_low, x_high, true), x_low, x_high, true);
    }
    scope.Commit(msg(MsgId::OperationImpossible));
}
