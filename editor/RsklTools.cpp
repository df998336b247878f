/*
 * Holds the mouse side of the glazing-bar tools: drawing a line, placing a star and snapping to
 * existing joints. For a line, a press sets the start, each move works out the end and the
 * crossings, the preview draws both points, and the next press turns them into joints and bars.
 * For a star, a provisional centre joint is replaced as it is placed anew, until CompleteStar
 * makes it a node with bars around it. What lasts between calls lives in ctl.rskl and names
 * objects by id, so each step looks its objects up again and gives up when one is gone.
 */
#include "editor/RsklTools.h"

#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "editor/EditorPick.h"
#include "editor/RsklCommands.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"
#include "platform/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// Bar ends closer than this to the line's end count as at the end.
constexpr double AtEnd = 0.01;

TQXZapoln *FillingById(const TEditorCtl &ctl, int id)
{
    // Gives null without a product, for an unknown id and for an object of another kind, so
    // callers can pass any picked name.
    TCadObject *o = ctl.FIzd ? ctl.FIzd->FindObjectById(id) : nullptr;
    return o && o->vid == TCadObject::VidZapoln ? static_cast<TQXZapoln *>(o) : nullptr;
}

TQXRsklElem *BarById(const TQXIzd &izd, int id)
{
    TCadObject *o = izd.FindObjectById(id);
    return o && o->vid == TCadObject::VidRsklElem ? static_cast<TQXRsklElem *>(o) : nullptr;
}

double Dist(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}

// A line end as a joint: the filling's own, or a new one the caller adds.
struct LineJoint
{
    // Points to the joint in both cases. It stays usable after made has been handed to the
    // filling, because just the ownership moves.
    TQXRsklSoed *soed = nullptr;
    std::unique_ptr<TQXRsklSoed> made;
};

bool Resolve(TQXIzd &izd, TQXZapoln &f, const TRsklLinePoint &p, LineJoint &out)
{
    // An id that is no longer in this filling makes the whole line invalid; the caller then drops
    // it.
    if (p.id != 0) {
        out.soed = f.FindRsklSoedById(p.id);
        return out.soed != nullptr;
    }
    // The new joint is not in the filling yet. If the press is abandoned, for instance because the
    // dialog is cancelled, it disappears with the LineJoint.
    out.made = std::make_unique<TQXRsklSoed>(p.tip_soed, p.x, p.y, &izd, 0, &f);
    out.made->elem1 = BarById(izd, p.elem1);
    out.made->elem2 = BarById(izd, p.elem2);
    out.soed = out.made.get();
    return true;
}

void AddIfMade(TQXZapoln &f, LineJoint &j)
{
    if (j.made)
        f.AddRsklSoed(std::move(j.made));
}

std::unique_ptr<TQXRsklElem> NewBar(TQXIzd &izd, TQXZapoln &f, TQXRsklSoed *s1, TQXRsklSoed *s2,
                                    const TQXSpr_Mat &mat, const TQXSpr_Color &color)
{
    // The bar does not own its joints and is not in the filling yet; the caller has to add the bar
    // and both joints.
    auto bar = std::make_unique<TQXRsklElem>(&izd, &f, 0);
    bar->s1 = s1;
    bar->s2 = s2;
    bar->mat = mat;
    bar->color = color;
    return bar;
}

void RecalcRskl(TQXZapoln &f)
{
    for (const auto &bar : f.rskl_elems)
        bar->Recalc();
    for (const auto &joint : f.rskl_soeds)
        joint->Recalc();
}

// The line's end made from the preview's crossings: the first beyond the
// cursor, else a border end at the farthest one.
void EndFromHits(TRsklState &st, const TRsklLinePoint &start, double d)
{
    // Without crossings no end is appended, and a press with one point draws nothing.
    if (st.FLineHits.isEmpty())
        return;
    TRsklLinePoint end;
    end.zapoln = start.zapoln;
    // Relies on the hits being sorted by distance. With the cursor at 120 and hits at 80, 150 (a
    // bar) and 400 (the edge), the end is a crossing on the bar at 150. With the cursor at 450
    // nothing lies beyond, and the hit at 400 becomes an edge joint.
    const auto beyond = std::find_if(st.FLineHits.cbegin(), st.FLineHits.cend(),
                                     [d](const TRsklLineHit &h) { return h.dist > d; });
    const TRsklLineHit &hit = beyond != st.FLineHits.cend() ? *beyond : st.FLineHits.last();
    end.x = hit.p.x;
    end.y = hit.p.y;
    if (beyond != st.FLineHits.cend() && hit.elem != 0) {
        end.tip_soed = TQXRsklSoed::TipCross;
        end.elem2 = hit.elem;
    } else {
        end.tip_soed = TQXRsklSoed::TipEdge;
    }
    st.FLinePoints.append(end);
}

// Press with both ends set, in a filling that has bars. False when the press
// ends at once (the line went to an existing joint).
bool DrawLine(TEditorCtl &ctl, TQXZapoln &f, LineJoint &s, LineJoint &e)
{
    TQXIzd &izd = *ctl.FIzd;
    const TQXRsklElem &first = *f.rskl_elems.front();
    // New pieces copy the look of the filling's first bar, so the filling must have one;
    // RsklLinePress handles the empty filling separately.
    const TQXSpr_Mat mat = first.mat;
    const TQXSpr_Color color = first.color;

    // Exact comparison works here because RsklLineMove copies the coordinates of the joint it
    // snapped to. An existing node finds itself, while a new crossing joint finds the old one at
    // the same point.
    TQXRsklSoed *at_end = nullptr;
    for (const auto &j : f.rskl_soeds)
        if (j->x == e.soed->x && j->y == e.soed->y)
            at_end = j.get();
    const int tip_e = e.soed->tip_soed;
    if (at_end && (tip_e == TQXRsklSoed::TipNode || tip_e == TQXRsklSoed::TipCross)) {
        // A line to an existing joint becomes one undivided bar, whatever it crosses on the way. A
        // new crossing at the end lies on the same bar as the joint already there.
        TQXRsklElem *bar = f.AddRsklElem(NewBar(izd, f, s.soed, e.soed, mat, color));
        if (tip_e == TQXRsklSoed::TipCross) {
            e.soed->elem1 = bar;
            e.soed->elem2 = at_end->elem2;
        }
        if (s.soed->tip_soed == TQXRsklSoed::TipCross)
            s.soed->elem1 = bar;
        AddIfMade(f, s);
        AddIfMade(f, e);
        RecalcRskl(f);
        ctl.rskl.FLinePoints.clear();
        return false;
    }

    // The crossings with the filling's bars between the two ends, nearest first.
    struct Crossing
    {
        TCadPoint p;
        double dist;
        TQXRsklElem *bar;
    };
    const double sx = s.soed->x, sy = s.soed->y;
    const double length = Dist(sx, sy, e.soed->x, e.soed->y);
    std::vector<Crossing> crossings;
    for (const auto &bar : f.rskl_elems) {
        if (!bar->s1 || !bar->s2)
            continue;
        TCadPoint p;
        if (!RaySegmentCross(p, sx, sy, e.soed->x, e.soed->y, bar->s1->x, bar->s1->y, bar->s2->x, bar->s2->y))
            continue;
        // The crossing test also reports points past the line's end, so the distance has to be
        // limited. The lower limit drops the bar the line starts on. For a length of 300,
        // distances above 0.01 and up to 300.01 are kept.
        const double d = Dist(sx, sy, p.x, p.y);
        if (d <= AtEnd || d > length + AtEnd)
            continue;
        crossings.push_back({p, d, bar.get()});
    }
    // The pieces below are chained from one crossing to the next, which works only in order of
    // distance.
    std::stable_sort(crossings.begin(), crossings.end(),
                     [](const Crossing &a, const Crossing &b) { return a.dist < b.dist; });

    std::vector<std::unique_ptr<TQXRsklElem>> bars;
    std::vector<std::unique_ptr<TQXRsklSoed>> joints;
    TQXRsklSoed *from = s.soed;
    bool ended = false;
    // Each crossing closes the current piece with one joint and opens the next with a second joint
    // at the same point, both lying on the crossed bar. A line from edge to edge over two bars
    // gives three pieces and four crossing joints besides its own two ends.
    for (const Crossing &c : crossings) {
        auto end = std::make_unique<TQXRsklSoed>(TQXRsklSoed::TipCross, c.p.x, c.p.y, &izd, 0, &f);
        bars.push_back(NewBar(izd, f, from, end.get(), mat, color));
        // The opening joint was made in the previous round, before its piece existed, so its elem1
        // can be set only now. The line's own start is handled after the loop.
        if (from != s.soed)
            from->elem1 = bars.back().get();
        end->elem1 = bars.back().get();
        end->elem2 = c.bar;
        joints.push_back(std::move(end));
        // A bar crossed right at the end makes this crossing joint the end of the line; the
        // prepared end joint is then not used or added.
        if (Dist(c.p.x, c.p.y, e.soed->x, e.soed->y) <= AtEnd) {
            ended = true;
            break;
        }
        auto start = std::make_unique<TQXRsklSoed>(TQXRsklSoed::TipCross, c.p.x, c.p.y, &izd, 0, &f);
        start->elem2 = c.bar;
        from = start.get();
        joints.push_back(std::move(start));
    }
    if (!ended) {
        bars.push_back(NewBar(izd, f, from, e.soed, mat, color));
        if (from != s.soed)
            from->elem1 = bars.back().get();
        // The end on a bar always belongs to the last piece.
        if (e.soed->tip_soed == TQXRsklSoed::TipCross)
            e.soed->elem1 = bars.back().get();
        AddIfMade(f, e);
    }
    // There is at least one piece here: either a crossing made one or the closing piece did.
    if (s.soed->tip_soed == TQXRsklSoed::TipCross)
        s.soed->elem1 = bars.front().get();
    AddIfMade(f, s);
    // Handing over the bars and joints leaves the objects in place, so the links set between them
    // above still hold.
    for (auto &b : bars)
        f.AddRsklElem(std::move(b));
    for (auto &j : joints)
        f.AddRsklSoed(std::move(j));
    RecalcRskl(f);
    ctl.rskl.FLinePoints.clear();
    return true;
}

} // namespace

QList<TQXZapoln *> RsklFillings(const TEditorCtl &ctl)
{
    // The pointers are borrowed from the product and must not be kept beyond a change that
    // replaces its objects.
    QList<TQXZapoln *> out;
    if (!ctl.FIzd)
        return out;
    for (const auto &k : ctl.FIzd->konturs)
        for (const auto &z : k->zapolns)
            out.append(z.get());
    return out;
}

void DiscardStarCentre(TEditorCtl &ctl)
{
    TRsklState &st = ctl.rskl;
    if (st.FStarCentre == 0)
        return;
    // The remembered id is cleared before the search, so the state forgets the centre even when
    // there is no product or the joint is already gone.
    const int id = std::exchange(st.FStarCentre, 0);
    if (!ctl.FIzd)
        return;
    for (TQXZapoln *z : RsklFillings(ctl))
        if (TQXRsklSoed *centre = z->FindRsklSoedById(id); centre && centre->tip_soed == TQXRsklSoed::TipStar) {
            // Only a joint still of the star kind is taken out. The id counter steps back if the
            // centre holds the newest id: with last_id 57 and centre 57 it returns to 56, but it
            // stays once a later object has been numbered.
            z->RemoveRsklSoed(centre);
            // The centre follows every move: its ids are not used up.
            if (ctl.FIzd->last_id == id)
                --ctl.FIzd->last_id;
        }
}

void PlaceStarCentre(TEditorCtl &ctl)
{
    DiscardStarCentre(ctl);
    // The picked value must be a real object id: zero, negative values and anything from
    // NoHoverHit up mean there is no filling to place the centre in.
    if (!ctl.FIzd || ctl.FPickedId <= 0 || ctl.FPickedId >= NoHoverHit)
        return;
    TQXZapoln *f = FillingById(ctl, int(ctl.FPickedId));
    if (!f)
        return;
    const TCadPoint m = ctl.FMousePoint;
    TQXRsklSoed *centre =
        f->AddRsklSoed(std::make_unique<TQXRsklSoed>(TQXRsklSoed::TipStar, m.x, m.y, ctl.FIzd.get(), 0, f));
    // The joint is built with id 0, so its id is read after the filling has taken it.
    ctl.rskl.FStarCentre = centre->id;
}

void CompleteStar(TEditorCtl &ctl)
{
    TRsklState &st = ctl.rskl;
    TQXRsklSoed *centre = nullptr;
    for (TQXZapoln *z : RsklFillings(ctl))
        if (TQXRsklSoed *c = z->FindRsklSoedById(st.FStarCentre))
            centre = c;
    if (!centre)
        return;
    TQXZapoln &f = *centre->zapoln;
    TQXIzd &izd = *ctl.FIzd;
    TEditScope scope(ctl);

    // The system chosen for a filling without a layout is taken only with the star.
    int id_sys = 0;
    // Here the dialog serves to choose the system alone. Cancelling it leaves id_sys at 0, so the
    // filling keeps its present system, and the star dialog still follows.
    if (!f.has_rskl && st.ask_layout) {
        TRsklLayoutParams params;
        if (st.ask_layout({RsklFrameThickness({&f}), false}, params))
            id_sys = params.id_sys;
    }
    TRsklStarValues v;
    // The star dialog opens with the centre rounded to whole units; the values it returns are used
    // as entered.
    v.x = std::nearbyint(centre->x);
    v.y = std::nearbyint(centre->y);
    v.alp_min = 0;
    v.alp_max = 360;
    // Nothing in the filling has changed up to this point, so a refusal leaves the provisional
    // centre as it was. Fewer than two bars are refused because RsklStarAngle divides by the count
    // less one.
    if (!st.ask_star || !st.ask_star(v) || v.cnt < 2)
        return;

    if (id_sys != 0)
        f.rskl_sys = GetSprSysById(id_sys);
    f.has_rskl = true;
    // The provisional joint itself becomes the star's node and keeps its id, so no second joint is
    // made at the centre.
    centre->tip_soed = TQXRsklSoed::TipNode;
    centre->x = float(v.x);
    centre->y = float(v.y);
    // Read after the chosen system has been stored, or the bars would get the material of the
    // previous one.
    const TQXSpr_Mat mat = RsklStarMaterial(f.rskl_sys);
    const TQXSpr_Color color = GetSprColorById(f.raskl_color.id_color != 0 ? f.raskl_color.id_color
                                                                           : f.rskl_sys.id_color);
    for (int k = 1; k <= v.cnt; ++k) {
        const double a = RsklStarAngle(v.alp_min, v.alp_max, v.cnt, k) * std::numbers::pi / 180;
        // Each bar gets an edge joint of its own, 200 units from the centre in its direction. A
        // centre at (500, 400) and an angle of 90 degrees give an end at (500, 600).
        auto end = std::make_unique<TQXRsklSoed>(TQXRsklSoed::TipEdge, v.x + 200 * std::cos(a),
                                                 v.y + 200 * std::sin(a), &izd, 0, &f);
        auto bar = NewBar(izd, f, centre, end.get(), mat, color);
        bar->Recalc();
        f.AddRsklElem(std::move(bar));
        f.AddRsklSoed(std::move(end));
    }
    ctl.FToolMode = ToolNone;
    st.star = false;
    // The centre now belongs to the layout, so it must no longer be remembered as provisional.
    st.FStarCentre = 0;
    scope.Commit();
}

bool RsklLinePress(TEditorCtl &ctl, const QList<qint32> &names)
{
    TRsklState &st = ctl.rskl;
    TQXIzd &izd = *ctl.FIzd;
    const TCadPoint m = ctl.FMousePoint;
    TEditScope scope(ctl);
    if (st.FLinePoints.isEmpty()) {
        TQXZapoln *f = nullptr;
        // When several fillings are among the picked names, the last one is taken.
        for (qint32 name : names)
            if (TQXZapoln *z = FillingById(ctl, name))
                f = z;
        if (!f)
            return false;
        double best = std::max(f->x_max, f->y_max);
        TCadPoint found;
        const QList<TCadPoint> &pts = f->light_outline;
        const qsizetype n = pts.size();
        for (qsizetype i = 0; i < n; ++i) {
            const TCadPoint &a = pts[i];
            const TCadPoint &b = pts[(i + 1) % n];
            // Looks right, left, up and down from the mouse and keeps the nearest crossing with
            // the outline; the modulo above closes the outline. With an edge 30 to the left and
            // another 70 below, the start lands on the left edge.
            for (auto [dx, dy] : {std::pair{100, 0}, {-100, 0}, {0, 100}, {0, -100}}) {
                TCadPoint p;
                if (!RaySegmentCross(p, m.x, m.y, m.x + dx, m.y + dy, a.x, a.y, b.x, b.y))
                    continue;
                const double d = Dist(m.x, m.y, p.x, p.y);
                if (d < best) {
                    best = d;
                    found = p;
                }
            }
        }
        // From 50 units on no start is set, yet the press still returns true. The start is kept as
        // coordinates with id 0, and its joint is made when the line is drawn.
        if (best < 50) {
            TRsklLinePoint s;
            s.zapoln = f->id;
            s.tip_soed = TQXRsklSoed::TipEdge;
            s.x = found.x;
            s.y = found.y;
            st.FLinePoints = {s};
        }
    } else if (st.FLinePoints.size() == 2) {
        TQXZapoln *f = FillingById(ctl, st.FLinePoints[0].zapoln);
        LineJoint s, e;
        if (!f || !Resolve(izd, *f, st.FLinePoints[0], s) || !Resolve(izd, *f, st.FLinePoints[1], e)) {
            st.FLinePoints.clear();
        } else if (f->rskl_elems.empty()) {
            TRsklLayoutParams params;
            // The first bar of an empty filling has no neighbour to copy, so the dialog supplies
            // its system. The vertical material and colour are used whatever the line's direction.
            // Cancelling leaves the filling untouched, but the line is dropped either way.
            if (st.ask_layout && st.ask_layout({RsklFrameThickness({f}), false}, params)) {
                f->rskl_sys = GetSprSysById(params.id_sys);
                f->has_rskl = true;
                f->AddRsklElem(NewBar(izd, *f, s.soed, e.soed, GetSprMatById(params.id_mat_vert),
                                      GetSprColorById(params.id_color_vert)));
                AddIfMade(*f, s);
                AddIfMade(*f, e);
            }
            st.FLinePoints.clear();
        } else if (!DrawLine(ctl, *f, s, e)) {
            scope.Commit(msg(MsgId::EditorImpossible));
            return false;
        }
    }
    scope.Commit(msg(MsgId::EditorImpossible));
    return true;
}

void RsklLineStartAtJoint(TEditorCtl &ctl, const TQXRsklSoed &joint)
{
    TRsklState &st = ctl.rskl;
    const TCadPoint m = ctl.FMousePoint;
    // A start is taken only when no line is under way and the mouse is less than 20 units from the
    // joint on each axis.
    if (!st.FLinePoints.isEmpty() || !joint.zapoln || std::fabs(m.x - joint.x) >= 20 ||
        std::fabs(m.y - joint.y) >= 20)
        return;
    TRsklLinePoint s;
    s.zapoln = joint.zapoln->id;
    if (joint.tip_soed == TQXRsklSoed::TipNode) {
        // A node is reused through its id. Its coordinates are left at 0 here, so whoever reads
        // this point has to look the joint up first.
        s.id = joint.id;
        s.tip_soed = joint.tip_soed;
    } else if (joint.tip_soed == TQXRsklSoed::TipCross) {
        // A crossing is not reused: the line will get a new crossing joint at the same point on
        // the same bar.
        s.tip_soed = TQXRsklSoed::TipCross;
        s.x = joint.x;
        s.y = joint.y;
        s.elem2 = joint.elem2 ? joint.elem2->id : 0;
    } else {
        return;
    }
    st.FLinePoints = {s};
}

bool RsklLineMove(TEditorCtl &ctl, TCadPoint c, bool shift)
{
    TRsklState &st = ctl.rskl;
    st.FLineHits.clear();
    if (st.FLinePoints.isEmpty() || !ctl.FIzd)
        return false;
    const TRsklLinePoint start = st.FLinePoints.first();
    TQXZapoln *f = FillingById(ctl, start.zapoln);
    if (!f)
        return false;
    float sx = start.x, sy = start.y;
    if (start.id != 0) {
        const TQXRsklSoed *s = f->FindRsklSoedById(start.id);
        if (!s)
            return false;
        sx = s->x;
        sy = s->y;
    }
    // Drops the end found by the previous move and keeps the start, so the list has two points
    // only when this move finds an end.
    st.FLinePoints.resize(1);

    // Turns the line to a multiple of 15 degrees and keeps its length. A cursor 100 away at 37
    // degrees is treated as lying at 30 degrees, about 86.6 across and 50 up from the start.
    if (shift) {
        const double r = Dist(sx, sy, c.x, c.y);
        const int deg = VectorAngleDeg({sx, sy, 0}, c) % 360;
        const double snapped = RoundToStep(deg, 15) * std::numbers::pi / 180;
        c.x = float(sx + r * std::cos(snapped));
        c.y = float(sy + r * std::sin(snapped));
    }

    bool taken = false;
    if (!f->rskl_elems.empty()) {
        // Snapping to a joint comes before the crossings. Those with bars are then not collected,
        // and the hits with the glass outline found below do not replace the end.
        if (const TQXRsklSoed *j = LineSnapJoint(*f, c.x, c.y)) {
            st.FLineSnapped = true;
            TRsklLinePoint end;
            end.zapoln = f->id;
            if (j->tip_soed == TQXRsklSoed::TipNode) {
                end.id = j->id;
                end.tip_soed = j->tip_soed;
                end.x = j->x;
                end.y = j->y;
                st.FLinePoints.append(end);
            } else if (j->tip_soed == TQXRsklSoed::TipCross) {
                end.tip_soed = TQXRsklSoed::TipCross;
                end.x = j->x;
                end.y = j->y;
                // The end remembers the bar the crossing lies on, not the crossing itself, since
                // the press makes a joint of its own there.
                end.elem2 = j->elem2 ? j->elem2->id : 0;
                st.FLinePoints.append(end);
            }
            taken = true;
        } else {
            st.FLineSnapped = false;
            for (const auto &bar : f->rskl_elems) {
                TCadPoint p;
                if (bar->s1 && bar->s2 &&
                    RaySegmentCross(p, sx, sy, c.x, c.y, bar->s1->x, bar->s1->y, bar->s2->x, bar->s2->y))
                    st.FLineHits.append({p, Dist(sx, sy, p.x, p.y), bar->id});
            }
        }
    }
    // A cursor exactly on the start gives no direction to search in, so no end is set.
    if (c.x != sx || c.y != sy) {
        const QList<TCadPoint> &pts = f->glass_outline;
        const qsizetype n = pts.size();
        for (qsizetype i = 0; i < n; ++i) {
            const TCadPoint &a = pts[i];
            const TCadPoint &b = pts[(i + 1) % n];
            TCadPoint p;
            if (RaySegmentCross(p, sx, sy, c.x, c.y, a.x, a.y, b.x, b.y))
                st.FLineHits.append({p, Dist(sx, sy, p.x, p.y), 0});
        }
        // EndFromHits takes the first hit beyond the cursor and the last as the farthest, so the
        // order by distance is required.
        std::stable_sort(st.FLineHits.begin(), st.FLineHits.end(),
                         [](const TRsklLineHit &a, const TRsklLineHit &b) { return a.dist < b.dist; });
        if (!taken)
            EndFromHits(st, start, Dist(sx, sy, c.x, c.y));
    }
    return true;
}

void BuildRsklSnapLists(TEditorCtl &ctl, bool keep_empty)
{
    TRsklState &st = ctl.rskl;
    st.FSnapXs.clear();
    st.FSnapYs.clear();
    // Empty lists switch snapping off, because SnapToRsklLines then finds no value to match.
    if (keep_empty)
        return;
    for (TQXZapoln *z : RsklFillings(ctl))
        for (const auto &j : z->rskl_soeds) {
            // Rounding makes joints that differ by fractions share one entry: 299.8 and 300.3 both
            // give 300.
            const double x = std::nearbyint(j->x);
            const double y = std::nearbyint(j->y);
            if (!st.FSnapXs.contains(x))
                st.FSnapXs.append(x);
            if (!st.FSnapYs.contains(y))
                st.FSnapYs.append(y);
        }
}

void SnapToRsklLines(const TEditorCtl &ctl, float &x, float &y, bool no_snap)
{
    if (no_snap)
        return;
    const auto snap = [](const QList<double> &values, float &v) {
        // The first value within 10 units wins, not the nearest: with 300 and 308 in the list, 307
        // goes to 300. The two axes snap independently, so a point can take x from one joint and y
        // from another.
        for (double s : values)
            if (std::fabs(s - v) <= 10) {
                v = float(s);
                return;
            }
    };
    snap(ctl.rskl.FSnapXs, x);
    snap(ctl.rskl.FSnapYs, y);
}

void DrawRsklLinePreview(const TEditorCtl &ctl, gl::GlApi &gl)
{
    const TRsklState &st = ctl.rskl;
    if (ctl.FToolMode != ToolRsklLine || st.FLinePoints.size() != 2 || !ctl.FIzd)
        return;
    TQXZapoln *f = FillingById(ctl, st.FLinePoints[0].zapoln);
    if (!f)
        return;
    gl.lineWidth(4);
    if (st.FLineSnapped)
        gl.color(0, 0, 1);
    else
        gl.color(0, 0.5f, 0.5f);
    gl.begin(gl::Primitive::Lines);
    for (const TRsklLinePoint &p : st.FLinePoints) {
        // A point that names an existing joint is drawn at the joint's own position, since a start
        // taken from a node carries no coordinates.
        const TQXRsklSoed *existing = p.id != 0 ? f->FindRsklSoedById(p.id) : nullptr;
        gl.vertex(existing ? existing->x : p.x, existing ? existing->y : p.y, 200);
    }
    gl.end();
}
