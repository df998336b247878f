/*
 * Moves bars, joints and glazing-bar parts with the mouse. DragArmed stores the joint positions at
 * the press. Each DragMove step starts again from them, applies the offset of the cursor,
 * recalculates and, except for a single glazing-bar joint, falls back to the last valid positions
 * if the geometry fails. DragRelease asks for the exact distance, starts from the press positions
 * once more, applies the numbers and commits or discards. The drag counts as armed while the
 * stored press positions are not empty, and Finish empties them.
 */
#include "editor/CmdDrag.h"

#include "core/Messages.h"
#include "editor/CmdGeomDialogs.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/ElemEnds.h"
#include "model/IzdOps.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <QLocale>
#include <QSet>

#include <cmath>
#include <vector>

using elemends::End;
using elemends::HasEnds;
using elemends::Start;

namespace {

TCadPoint Sub(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

TCadPoint Add(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x + b.x, a.y + b.y, 0};
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
double Round(double v)
{
    return std::nearbyint(v);
}

QString Num(double v)
{
    // "######0.#": one decimal at most, no group separators.
    QString s = QString::number(std::nearbyint(v * 10) / 10, 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    // A small negative value such as -0.04 rounds to minus zero, whose sign must not show.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

TQXElem *AsElem(TCadObject *o)
{
    return o && o->vid == TCadObject::VidElem ? static_cast<TQXElem *>(o) : nullptr;
}

// An id of 0 means nothing is picked. T has to be the class that goes with vid, since the cast
// relies on that number alone.
template <typename T>
T *Find(const TEditorCtl &ctl, int id, int vid)
{
    TCadObject *o = id ? ctl.FIzd->FindObjectById(id) : nullptr;
    return o && o->vid == vid ? static_cast<T *>(o) : nullptr;
}

// A bar drawn exactly upright moves only across, one lying flat only up and
// down; then the larger component alone.
TCadPoint BarOffset(const TCadPoint &c, const TCadPoint &p, const TCadPoint &a, const TCadPoint &b)
{
    // A cursor moved by (30, 40) shifts an upright bar by (30, 0), a flat one by (0, 40) and a
    // slanted one by (0, 40).
    TCadPoint d = Sub(c, p);
    if (a.x == b.x)
        d.y = 0;
    if (a.y == b.y)
        d.x = 0;
    return AxisLock(d);
}

// The callback takes the opposite flag: true leaves the specification out, as in the objects' own
// Recalc.
void Recalc(TEditorCtl &ctl, bool with_spec)
{
    ctl.recalc(*ctl.FIzd, !with_spec);
}

// Throws the drag away, after `message` when there is one: the product as it
// was at the press comes back from the top snapshot.
void Discard(TEditorCtl &ctl, const QString &message = QString())
{
    TEditScope::SinceLastSnapshot(ctl).Discard(message);
}

// Compares outer contours with each other. A contour inside another is left out because it lies
// within its parent anyway.
bool Overlaps(const TQXIzd &izd, const TQXElem *e)
{
    const TQXKontur *k = e->kontur;
    if (!k || k->parent_kontur)
        return false;
    for (const auto &other : izd.konturs)
        if (other.get() != k && !other->parent_kontur && other->elems.size() > 1 &&
            KontursOverlap(*k, *other))
            return true;
    return false;
}

// Brings the contour-to-contour joints in line with the bar's new place. Recalculation comes last
// so that it covers joints just added and skips those just removed.
void CleanKonturSoeds(TQXIzd &izd, TQXElem *e)
{
    AddPrilSoeds(izd, e);
    RemoveInvalidKonturSoeds(izd);
    for (const auto &s : izd.soeds)
        if (s->elem1 == e || s->elem2 == e)
            s->Recalc(true);
}

// The end joint goes where the bar's line meets the neighbour's circle,
// nearer to it; the neighbour keeps its radius. False when they do not meet.
bool OntoArcNeighbour(TQXElem *e, TQXSoed *end, TQXElem *arc)
{
    double x = 0, y = 0;
    if (!LineCircleCross(x, y, arc->arc_centre.x, arc->arc_centre.y, arc->r, e->soed1->x, e->soed1->y,
                         e->soed2->x, e->soed2->y, end->x, end->y))
        return false;
    end->x = float(x);
    end->y = float(y);
    // The joint has moved along the circle, so the arc's rise is derived anew from radius and half
    // chord: r = 500 and s = 300 give 500 - 400 = 100. The old sign is kept.
    const double r = arc->r;
    const TCadPoint c = arc->arc_centre;
    const double a = AngleBetween(Sub(Start(arc), c), Sub(End(arc), c)) * M_PI / 180;
    const double s = r * std::sin(a / 2);
    const double h = r - std::sqrt(std::max(0.0, r * r - s * s));
    arc->h = arc->h < 0 ? -h : h;
    return true;
}

// Puts the element's joints at q1 and q2 by the rules of its joint kinds.
// False when an arc neighbour is no longer met.
bool PlaceElem(TEditorCtl &ctl, TQXElem *e, const TCadPoint &q1, const TCadPoint &q2, bool with_spec,
               bool live)
{
    TQXIzd &izd = *ctl.FIzd;
    TQXSoed *s1 = e->soed1;
    TQXSoed *s2 = e->soed2;
    if (!s1 || !s2)
        return true;
    // A bar between two T-joints takes the points as they are; its neighbours are not touched.
    if (s1->tip_soed == TQXSoed::TipT && s2->tip_soed == TQXSoed::TipT) {
        s1->SetPoint(q1);
        s2->SetPoint(q2);
        e->Recalc(!with_spec);
        return true;
    }
    if (s1->tip_soed != TQXSoed::TipCorner || s2->tip_soed != TQXSoed::TipCorner)
        return true;
    TQXElem *pv = AsElem(s1->elem1);
    TQXElem *nx = s2->elem2;
    if (!HasEnds(pv) || !HasEnds(nx))
        return true;
    const TCadPoint d = Sub(q1, s1->Point());
    // The moved line is cut with the lines of both neighbours, so they keep their direction while
    // the bar grows or shrinks. A flat bar from (0, 0) to (1000, 0) raised by 100, whose right
    // neighbour runs to (900, 1000), gets its right end at (990, 100).
    if (pv->h == 0 || nx->h == 0) {
        const TCadPoint dir = Sub(End(e), Start(e));
        const double to_pv = AngleBetween(dir, Sub(End(pv), Start(pv)));
        const double to_nx = AngleBetween(dir, Sub(End(nx), Start(nx)));
        // Parallel lines have no crossing point; the bar is then shifted as a whole.
        if (to_pv == 0 || to_pv == 180 || to_nx == 0 || to_nx == 180) {
            s1->SetPoint(Add(s1->Point(), d));
            s2->SetPoint(Add(s2->Point(), d));
        } else {
            TCadPoint p;
            LinesCross(q1.x, q1.y, q2.x, q2.y, nx->soed1->x, nx->soed1->y, nx->soed2->x, nx->soed2->y, p);
            const TCadPoint end{p.x, p.y, 0};
            LinesCross(q1.x, q1.y, q2.x, q2.y, pv->soed1->x, pv->soed1->y, pv->soed2->x, pv->soed2->y, p);
            s1->SetPoint({p.x, p.y, 0});
            s2->SetPoint(end);
        }
    }
    // A crossing found above lies on the line of the arc's chord; here the joint moves on to the
    // circle itself. The joint is recalculated first, then the bar and the arc that meet in it.
    if (nx->h != 0) {
        if (!OntoArcNeighbour(e, s2, nx))
            return false;
        s2->Recalc(!with_spec);
        e->Recalc(!with_spec);
        nx->Recalc(!with_spec);
    }
    if (pv->h != 0) {
        if (!OntoArcNeighbour(e, s1, pv))
            return false;
        s1->Recalc(!with_spec);
        e->Recalc(!with_spec);
        pv->Recalc(!with_spec);
    }
    // Coupled frames follow the bar along their contour-to-contour joints.
    if (!live)
        Recalc(ctl, with_spec);
    // The selected flags are reset before the calculation that follows. In a live step bars with
    // two bound ends lose theirs, at the release every bar does, and the dragged bar is then
    // marked again.
    SelectLinkedElems(izd, e);
    for (const auto &k : izd.konturs)
        for (const auto &el : k->elems)
            if (live && el->soed1 && el->soed2 && el->soed1->tip_soed != TQXSoed::TipFree &&
                el->soed2->tip_soed != TQXSoed::TipFree)
                el->selected = false;
            else if (!live)
                el->selected = false;
    e->selected = true;
    Recalc(ctl, with_spec);
    if (live) {
        for (const auto &k : izd.konturs)
            for (const auto &el : k->elems)
                el->selected = false;
        e->selected = true;
    }
    return true;
}

// The joint drag's offset: along the host bar while the cursor stays nearer
// to the host's line than to the axis lines through its near end, else the
// larger component.
TCadPoint SoedOffset(const TEditorCtl &ctl, const TQXSoed &s, const TCadPoint &c)
{
    const TCadPoint p = ctl.FMousePoint;
    const TCadPoint a = ctl.FHostStart;
    const TCadPoint b = ctl.FHostEnd;
    const TCadPoint j = s.Point();
    if (!(a == b)) {
        const TCadPoint e = DistanceXY(j, b) > DistanceXY(j, a) ? a : b;
        // Rounding to 0.0001 makes equal distances compare equal. On a flat or upright host one
        // axis line coincides with the host, so the test fails and the axis lock decides. On a
        // host from (0, 0) to (1000, 500), with the joint near the first end, the cursor at (400,
        // 190) is about 9 from the bar but 190 and 400 from the axis lines, so the joint slides
        // along it.
        const double h = RoundToStep(PointLineDistance(c.x, c.y, a.x, a.y, b.x, b.y), 0.0001);
        const double hx = RoundToStep(std::fabs(c.y - e.y), 0.0001);
        const double hv = RoundToStep(std::fabs(c.x - e.x), 0.0001);
        if (hx > h && hv > h)
            return Sub(PerpendicularFoot(c, a, b), ctl.FDragStart1);
    }
    return AxisLock(Sub(c, p));
}

// Puts the joint at q and recalculates the bars coupled to its two elements.
void PlaceSoed(TEditorCtl &ctl, TQXSoed *s, const TCadPoint &q)
{
    TQXIzd &izd = *ctl.FIzd;
    s->SetPoint(q);
    TQXElem *first = AsElem(s->elem1);
    TQXElem *second = s->elem2;
    // The first bar is marked when its joint is free, and either bar when a contour-to-contour
    // joint holds it. The marks are wiped before each of the two calculations below.
    if (s->tip_soed == TQXSoed::TipFree && first)
        first->selected = true;
    for (const auto &k : izd.soeds) {
        if (k->tip_soed != TQXSoed::TipKontur)
            continue;
        if (first && (k->elem1 == first || k->elem2 == first))
            first->selected = true;
        if (second && (k->elem1 == second || k->elem2 == second))
            second->selected = true;
    }
    const auto clear = [&izd] {
        for (const auto &k : izd.konturs)
            for (const auto &el : k->elems)
                el->selected = false;
    };
    SelectLinkedElems(izd, first);
    clear();
    Recalc(ctl, true);
    if (s->tip_soed == TQXSoed::TipFree && first)
        first->selected = true;
    SelectLinkedElems(izd, second);
    clear();
    Recalc(ctl, true);
}

// The move dialog for an offset d of the point now at `now` (whose press
// position is `start`), measured on the axis of the larger component.
bool AskMove(TEditorCtl &ctl, const TCadPoint &d, const TCadPoint &now, const TCadPoint &start,
             bool round_now, bool both, double &dx, double &dy)
{
    const TQXIzd &izd = *ctl.FIzd;
    TMoveDlgData data;
    // With round_now, a point at 400.4 pressed at 300 in a product from 0 to 1000 is offered as a
    // shift of 100, 400 from the left edge and 600 from the right.
    if (d.x != 0) {
        const double v = round_now ? Round(now.x) : now.x;
        data.dx = v - start.x;
        data.gl = v - izd.minX;
        data.gr = izd.maxX - v;
        data.ex = Num(data.dx);
        data.egl = Num(data.gl);
        data.egr = Num(data.gr);
    }
    // Without `both` one axis is asked for, and x has precedence.
    if (d.y != 0 && (both || d.x == 0)) {
        const double v = round_now ? Round(now.y) : now.y;
        data.dy = v - start.y;
        data.gb = v - izd.minY;
        data.gt = izd.maxY - v;
        data.ey = Num(data.dy);
        data.egb = Num(data.gb);
        data.egt = Num(data.gt);
    }
    // Set before the refusal below, so that callers can tell a shift that rounds to zero, after
    // which the product is put back, from a cancelled dialog.
    dx = data.dx;
    dy = data.dy;
    if (Round(dx) == 0 && Round(dy) == 0)
        return false;
    return ctl.geom_dialogs && ctl.geom_dialogs->Move(data, dx, dy);
}

void Finish(TEditorCtl &ctl)
{
    // Empty positions disarm the drag: DragMove and DragRelease then change nothing in the
    // product.
    ctl.FPressPositions.Clear();
    ctl.FValidPositions.Clear();
    if (ctl.settings.auto_zoom)
        ctl.AutoZoom();
}

// OK in the dialog: the product valid gets its snapshot, else the drag goes.
void Commit(TEditorCtl &ctl)
{
    TEditScope::SinceLastSnapshot(ctl).Commit(msg(MsgId::EditorMoveImpossible));
}

std::vector<TQXRsklSoed *> SelectedRsklJoints(const TEditorCtl &ctl)
{
    // A joint shared by two selected bars is listed once; twice would shift it twice.
    std::vector<TQXRsklSoed *> joints;
    QSet<TQXRsklSoed *> seen;
    for (int id : ctl.Selection()) {
        auto *re = Find<TQXRsklElem>(ctl, id, TCadObject::VidRsklElem);
        if (!re || !re->selected)
            continue;
        for (TQXRsklSoed *s : {re->s1, re->s2})
            if (s && !seen.contains(s)) {
                seen.insert(s);
                joints.push_back(s);
            }
    }
    return joints;
}

void ShiftRskl(const std::vector<TQXRsklSoed *> &joints, double dx, double dy)
{
    for (TQXRsklSoed *s : joints) {
        if (dx != 0)
            s->x = float(s->x + dx);
        if (dy != 0)
            s->y = float(s->y + dy);
    }
}

} // namespace

void TJointPositions::Save(const TQXIzd &izd)
{
    // Keyed by id rather than by pointer, so Restore passes over joints created since and is not
    // disturbed by ones removed.
    m_pos.clear();
    for (const auto &s : izd.soeds)
        m_pos.insert(s->id, {s->x, s->y, s->x2, s->y2});
    for (const auto &k : izd.konturs) {
        for (const auto &s : k->soeds)
            m_pos.insert(s->id, {s->x, s->y, s->x2, s->y2});
        for (const auto &z : k->zapolns)
            for (const auto &rs : z->rskl_soeds)
                m_pos.insert(rs->id, {rs->x, rs->y, 0, 0});
    }
}

// Coordinates alone come back. What is calculated from them is stale until the caller
// recalculates.
void TJointPositions::Restore(TQXIzd &izd) const
{
    const auto back = [this](TQXSoed *s) {
        const auto it = m_pos.constFind(s->id);
        if (it == m_pos.constEnd())
            return;
        s->x = it->x;
        s->y = it->y;
        s->x2 = it->x2;
        s->y2 = it->y2;
    };
    for (const auto &s : izd.soeds)
        back(s.get());
    for (const auto &k : izd.konturs) {
        for (const auto &s : k->soeds)
            back(s.get());
        for (const auto &z : k->zapolns)
            for (const auto &rs : z->rskl_soeds)
                if (const auto it = m_pos.constFind(rs->id); it != m_pos.constEnd()) {
                    rs->x = it->x;
                    rs->y = it->y;
                }
    }
}

// The larger component wins and a tie goes to y: (-30, 20) gives (-30, 0) and (5, 5) gives (0, 5).
TCadPoint AxisLock(const TCadPoint &d)
{
    TCadPoint out = d;
    out.z = 0;
    if (std::fabs(d.x) > std::fabs(d.y))
        out.y = 0;
    else
        out.x = 0;
    return out;
}

// Both sets start out equal, so a first step that fails falls back to the press positions.
void DragArmed(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    ctl.FPressPositions.Save(*ctl.FIzd);
    ctl.FValidPositions.Save(*ctl.FIzd);
}

// Returns true when a dragged object was found and dealt with, even if its place was refused. `c`
// is the cursor, and FMousePoint is the point of the press.
bool DragMove(TEditorCtl &ctl, const TCadPoint &c)
{
    if (!ctl.FIzd || ctl.FPressPositions.IsEmpty())
        return false;
    TQXIzd &izd = *ctl.FIzd;
    const TCadPoint p = ctl.FMousePoint;
    bool handled = false;

    if (ctl.FDragRsklSoed) {
        auto *rs = Find<TQXRsklSoed>(ctl, ctl.FDragRsklSoed, TCadObject::VidRsklSoed);
        if (rs && DistanceXY(c, p) > 1) {
            // Joints of kind 0 follow the cursor itself; the others keep to one axis, starting
            // from where they were.
            const TCadPoint q = rs->tip_soed == 0 ? c : Add(ctl.FDragStart1, AxisLock(Sub(c, p)));
            ctl.FPressPositions.Restore(izd);
            rs->x = q.x;
            rs->y = q.y;
            ctl.RshIzd();
            ctl.FValidPositions.Save(izd);
            handled = true;
        }
    }

    if (ctl.FDragElem && ctl.FDragElemObj) {
        auto *e = Find<TQXElem>(ctl, ctl.FDragElemObj, TCadObject::VidElem);
        if (e && HasEnds(e)) {
            // Offsets are measured from the press, so the step starts there too: moves to 10 and
            // then 25 end at 25, not 35.
            ctl.FPressPositions.Restore(izd);
            const TCadPoint d = BarOffset(c, p, Start(e), End(e));
            const TCadPoint q1 = Add(ctl.FDragStart1, d);
            const TCadPoint q2 = Add(ctl.FDragStart2, d);
            if (PlaceElem(ctl, e, q1, q2, false, true)) {
                const bool corners = e->soed1->tip_soed == TQXSoed::TipCorner &&
                    e->soed2->tip_soed == TQXSoed::TipCorner;
                if (corners)
                    CleanKonturSoeds(izd, e);
                ctl.recalc(izd, true);
                if (izd.IsGeometryValid() && !(corners && Overlaps(izd, e))) {
                    ctl.FValidPositions.Save(izd);
                } else {
                    // Contour joints were fitted to the refused place, so they are rebuilt after
                    // going back.
                    ctl.FValidPositions.Restore(izd);
                    if (corners)
                        CleanKonturSoeds(izd, e);
                    ctl.recalc(izd, true);
                }
            } else {
                // A neighbour arc the bar no longer meets: the bar stays
                // where it last was valid.
                ctl.FValidPositions.Restore(izd);
                ctl.recalc(izd, true);
            }
            handled = true;
        }
    }

    if (ctl.FDragElem && ctl.FDragRsklElem) {
        auto *re = Find<TQXRsklElem>(ctl, ctl.FDragRsklElem, TCadObject::VidRsklElem);
        if (re && re->s1 && re->s2) {
            const TCadPoint d = BarOffset(c, p, {re->s1->x, re->s1->y, 0}, {re->s2->x, re->s2->y, 0});
            ctl.FPressPositions.Restore(izd);
            ShiftRskl(SelectedRsklJoints(ctl), d.x, d.y);
            Recalc(ctl, true);
            if (izd.IsGeometryValid())
                ctl.FValidPositions.Save(izd);
            else
                ctl.FValidPositions.Restore(izd);
            ctl.RshIzd();
            handled = true;
        }
    }

    if (ctl.FDragSoed) {
        auto *s = Find<TQXSoed>(ctl, ctl.FDragSoed1, TCadObject::VidSoed);
        if (s && (s->tip_soed == TQXSoed::TipFree || s->tip_soed == TQXSoed::TipCorner ||
                  s->tip_soed == TQXSoed::TipT || s->tip_soed == TQXSoed::TipPoint)) {
            const TCadPoint q = Add(ctl.FDragStart1, SoedOffset(ctl, *s, c));
            // Tested before anything is restored: a refused point leaves the joint where the last
            // step put it.
            if (CanMoveTSoed(*s, q)) {
                ctl.FPressPositions.Restore(izd);
                PlaceSoed(ctl, s, q);
                if (izd.IsGeometryValid())
                    ctl.FValidPositions.Save(izd);
                else
                    ctl.FValidPositions.Restore(izd);
                ctl.recalc(izd, true);
            }
            handled = true;
        }
    }
    return handled;
}

void DragRelease(TEditorCtl &ctl, const TCadPoint &r)
{
    if (!ctl.FIzd || ctl.FPressPositions.IsEmpty()) {
        ctl.FDragElem = false;
        ctl.FDragSoed = false;
        return;
    }
    TQXIzd &izd = *ctl.FIzd;
    const TCadPoint p = ctl.FMousePoint;
    // Rounded coordinates are compared: 10.4 to 10.6 counts as moved, 10.6 to 11.4 does not.
    const bool moved = Round(r.x) != Round(p.x) || Round(r.y) != Round(p.y);
    // A release within the unit of the press leaves the product as it was.
    const auto still = [&] {
        ctl.FPressPositions.Restore(izd);
        ctl.RshIzd();
    };

    if (ctl.FDragElem && ctl.FDragElemObj) {
        // Cleared before the dialog, so that mouse moves during it no longer drag the bar.
        ctl.FDragElem = false;
        auto *e = Find<TQXElem>(ctl, ctl.FDragElemObj, TCadObject::VidElem);
        if (!e || !HasEnds(e) || !moved) {
            still();
        } else {
            double dx = 0, dy = 0;
            // The dialog starts from where the bar stands, which is its last valid place and not
            // necessarily under the cursor.
            if (!AskMove(ctl, AxisLock(Sub(r, p)), e->soed1->Point(), ctl.FDragStart1, true, false, dx, dy)) {
                if (Round(dx) == 0 && Round(dy) == 0)
                    still();
                else
                    Discard(ctl);
            } else {
                const int id = e->id;
                // The entered distance counts from the press, not from the place the drag reached.
                ctl.FPressPositions.Restore(izd);
                const TCadPoint d{float(dx), float(dy), 0};
                if (!PlaceElem(ctl, e, Add(ctl.FDragStart1, d), Add(ctl.FDragStart2, d), true, false)) {
                    Discard(ctl, msg(MsgId::EditorMoveImpossible));
                } else {
                    if (TQXElem *again = Find<TQXElem>(ctl, id, TCadObject::VidElem))
                        again->Recalc(false);
                    Commit(ctl);
                }
            }
        }
        Finish(ctl);
        return;
    }

    if (ctl.FDragElem && ctl.FDragRsklElem) {
        ctl.FDragElem = false;
        auto *re = Find<TQXRsklElem>(ctl, ctl.FDragRsklElem, TCadObject::VidRsklElem);
        auto *s1 = Find<TQXRsklSoed>(ctl, ctl.FDragRsklSoed1, TCadObject::VidRsklSoed);
        if (!re || !s1 || !moved) {
            still();
        } else {
            double dx = 0, dy = 0;
            const TCadPoint now{s1->x, s1->y, 0};
            if (!AskMove(ctl, AxisLock(Sub(r, p)), now, ctl.FDragStart1, true, false, dx, dy)) {
                if (Round(dx) == 0 && Round(dy) == 0)
                    still();
                else
                    Discard(ctl);
            } else {
                ctl.FPressPositions.Restore(izd);
                ShiftRskl(SelectedRsklJoints(ctl), dx, dy);
                Recalc(ctl, true);
                Commit(ctl);
            }
        }
        Finish(ctl);
        return;
    }

    // A release that belongs to a pending double click passes this branch by.
    if (ctl.FDragRsklSoed && !ctl.FDblClickPending) {
        auto *rs = Find<TQXRsklSoed>(ctl, ctl.FDragRsklSoed, TCadObject::VidRsklSoed);
        ctl.FDragRsklSoed = 0;
        if (!rs || !moved) {
            still();
        } else {
            // Here the positions go back before the dialog opens, and the offset runs from the
            // joint's old place to the release point.
            ctl.FPressPositions.Restore(izd);
            const TCadPoint d = AxisLock(Sub(r, ctl.FDragStart1));
            const TCadPoint now = Add(ctl.FDragStart1, d);
            double dx = 0, dy = 0;
            if (!AskMove(ctl, d, now, ctl.FDragStart1, false, false, dx, dy)) {
                if (Round(dx) == 0 && Round(dy) == 0)
                    still();
                else
                    Discard(ctl);
            } else {
                rs->x = float(ctl.FDragStart1.x + dx);
                rs->y = float(ctl.FDragStart1.y + dy);
                TQXZapoln *z = rs->zapoln;
                // Joints meet when both coordinates round to the same unit: 99.8 and 100.2 both
                // give 100.
                TQXRsklSoed *into = nullptr;
                if (z)
                    for (const auto &other : z->rskl_soeds)
                        if (other.get() != rs && Round(other->x) == Round(rs->x) &&
                            Round(other->y) == Round(rs->y)) {
                            into = other.get();
                            break;
                        }
                if (into) {
                    // Dropped onto another joint of its filling: the two
                    // become one.
                    for (const auto &bar : z->rskl_elems) {
                        if (bar->s1 == rs)
                            bar->s1 = into;
                        if (bar->s2 == rs)
                            bar->s2 = into;
                    }
                    // Removed after the bars were switched over, so none of them is left pointing
                    // at it.
                    z->RemoveRsklSoed(rs);
                }
                Recalc(ctl, true);
                Commit(ctl);
            }
        }
        Finish(ctl);
        return;
    }

    if (ctl.FDragSoed) {
        ctl.FDragSoed = false;
        auto *s = Find<TQXSoed>(ctl, ctl.FDragSoed1, TCadObject::VidSoed);
        if (!s || !moved) {
            still();
        } else {
            // A joint can slide along a slanted host, which changes x and y together, so the
            // dialog asks for both.
            const TCadPoint d = SoedOffset(ctl, *s, r);
            double dx = 0, dy = 0;
            if (!AskMove(ctl, d, Add(ctl.FDragStart1, d), ctl.FDragStart1, false, true, dx, dy)) {
                if (Round(dx) == 0 && Round(dy) == 0)
                    still();
                else
                    Discard(ctl);
            } else {
                const TCadPoint q{float(ctl.FDragStart1.x + dx), float(ctl.FDragStart1.y + dy), 0};
                // The entered numbers can lead to a point the drag never reached, so the move is
                // tested again.
                if (CanMoveTSoed(*s, q)) {
                    ctl.FPressPositions.Restore(izd);
                    PlaceSoed(ctl, s, q);
                    Recalc(ctl, true);
                    Commit(ctl);
                } else {
                    Discard(ctl, msg(MsgId::EditorMoveImpossible));
                }
            }
        }
        Finish(ctl);
        return;
    }
    // Reached when none of the branches applied; the stored positions are dropped all the same.
    Finish(ctl);
}
