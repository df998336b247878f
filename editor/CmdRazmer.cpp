/*
 * Turns a typed size into a shift of everything that lies on one horizontal or vertical line.
 * ARazmerEdit works out where that line is and how far it goes, and an Edit object carries it out.
 * Edit remembers where the contours' joints were before the change; Run then takes each contour
 * through two passes and finishes with the joints between nested contours. The passes share the
 * set of moved joints, so the second handles what the first left in place. When glazing bars are
 * picked, MoveRskl works alone and the contours stay as they are.
 */
#include "editor/CmdRazmer.h"

#include "core/Messages.h"
#include "editor/CmdGeomDialogs.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "editor/EditorPick.h"
#include "editor/dialogs/DlgNumber.h"
#include "model/ElemEnds.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklSoed.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <cmath>

using elemends::HasEnds;

namespace {

// Coordinates of joints are single precision and dimensions double: a joint
// lies on a dimension's line when it is this close.
constexpr double OnLine = 0.05;

bool Same(double a, double b)
{
    return std::fabs(a - b) <= OnLine;
}

bool Straight(const TQXElem *e)
{
    return e && e->r == 0 && e->h == 0;
}

// The kind is checked before the cast because elem1 of a joint can also be a filling.
TQXElem *AsElem(TCadObject *o)
{
    return o && o->vid == TCadObject::VidElem ? static_cast<TQXElem *>(o) : nullptr;
}

// One edit along one axis: `a` is the coordinate the dimension measures (y
// for a vertical dimension, x for a horizontal one).
class Edit
{
public:
    Edit(TQXIzd &izd, bool vertical, double pos, double d, double max)
        : izd_(izd), vert_(vertical), pos_(pos), d_(d), max_(max)
    {
        // Every line below is taken from the joints as they were before the
        // edit, so that the order in which joints move does not matter.
        for (const auto &k : izd.konturs)
            for (const auto &s : k->soeds)
                before_.insert(s.get(), s->Point());
    }

    // FirstPass must precede SecondPass within a contour: it places the bars that lie along the
    // line, and SecondPass skips their joints because they are already in moved_.
    void Run()
    {
        for (const auto &k : izd_.konturs) {
            FirstPass(*k);
            SecondPass(*k);
        }
        for (const auto &s : izd_.soeds) {
            if (s->tip_soed != TQXSoed::TipKontur)
                continue;
            TQXElem *e1 = AsElem(s->elem1);
            TQXElem *e2 = s->elem2;
            // Here both contours must be nested ones. The ends of the two bars move together, so
            // neighbours that share the line stay side by side.
            if (!e1 || !e2 || !e1->kontur || !e2->kontur || !e1->kontur->parent_kontur ||
                !e2->kontur->parent_kontur)
                continue;
            if (!Same(A(s->p1), pos_) || !Same(A(s->p2), pos_))
                continue;
            for (TQXElem *e : {e1, e2})
                for (TQXSoed *j : {e->soed1, e->soed2})
                    if (j && !moved_.contains(j))
                        Shift(j);
            if (vert_) {
                s->y += float(d_);
                s->y2 += float(d_);
            } else {
                s->x += float(d_);
                s->x2 += float(d_);
            }
        }
    }

    // The glazing-bar joints of a filling on the line.
    void MoveRskl(TQXZapoln &z, bool rounded)
    {
        for (const auto &g : z.rskl_soeds) {
            const double a = vert_ ? g->y : g->x;
            // When rounding is on, the new position is built from the rounded value too: a joint
            // at 400.04 with a shift of 50 goes to 450.0, not to 450.04.
            const double r = rounded ? RoundToStep(a, 0.1) : a;
            if (!Same(r, pos_))
                continue;
            if (vert_)
                g->y = float(r + d_);
            else
                g->x = float(r + d_);
        }
    }

private:
    double A(const TCadPoint &p) const { return vert_ ? p.y : p.x; }
    // A joint that is not in before_ answers with its present position.
    TCadPoint Was(const TQXSoed *s) const { return before_.value(s, s->Point()); }

    // A rejected point leaves the joint out of moved_ as well, so a later step may still move it.
    void Place(TQXSoed *j, const TCadPoint &p)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return; // parallel lines: the joint stays and the test decides
        j->x = p.x;
        j->y = p.y;
        moved_.insert(j);
    }
    // Starts from the old position, so a repeated call does not add up: a joint at 1000 with a
    // shift of 50 ends at 1050 both times.
    void Shift(TQXSoed *j)
    {
        TCadPoint p = Was(j);
        (vert_ ? p.y : p.x) += float(d_);
        Place(j, p);
    }
    // The line of a bar as it was, shifted by d along the axis or not.
    void Line(const TQXElem *e, bool shifted, TCadPoint &a, TCadPoint &b) const
    {
        a = Was(e->soed1);
        b = Was(e->soed2);
        if (shifted) {
            (vert_ ? a.y : a.x) += float(d_);
            (vert_ ? b.y : b.x) += float(d_);
        }
    }
    TCadPoint Cross(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c, const TCadPoint &d) const
    {
        TCadPoint p;
        LinesCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, p);
        p.z = 0;
        return p;
    }
    // The line across the axis at the joint's coordinate plus d.
    void Across(const TQXSoed *j, TCadPoint &a, TCadPoint &b) const
    {
        const TCadPoint w = Was(j);
        if (vert_) {
            a = {w.x - 1000, float(w.y + d_), 0};
            b = {w.x + 1000, float(w.y + d_), 0};
        } else {
            a = {float(w.x + d_), w.y - 1000, 0};
            b = {float(w.x + d_), w.y + 1000, 0};
        }
    }
    // A joint on an arc host goes where the host's circle meets the line
    // across the axis at its new coordinate, the crossing nearer to it.
    void OntoArc(TQXSoed *j, const TQXElem *host)
    {
        TCadPoint a, b;
        Across(j, a, b);
        double x = 0, y = 0;
        const TCadPoint w = Was(j);
        // Without a crossing the joint keeps its place and does not count as moved.
        if (LineCircleCross(x, y, host->arc_centre.x, host->arc_centre.y, host->r, a.x, a.y, b.x, b.y,
                            w.x, w.y))
            Place(j, {float(x), float(y), 0});
    }

    // Handles T-joints on the line, then bars joined to another contour along it, and last the
    // contour's own bars that lie on it. Positions are compared as they were before the edit, so a
    // joint moved earlier still counts as being on the line.
    void FirstPass(TQXKontur &k)
    {
        for (const auto &owned : k.soeds) {
            TQXSoed *j = owned.get();
            const double ja = A(Was(j));
            if (j->tip_soed == TQXSoed::TipT && Same(ja, pos_) && j->elem2 && HasEnds(j->elem2)) {
                TQXElem *host = j->elem2;
                if (Straight(host)) {
                    TCadPoint a, b, c, d;
                    Line(host, false, a, b);
                    // A host that runs along the moving line has no single crossing with it, so
                    // its T-joint is not placed here.
                    if (A(a) != A(b)) {
                        Across(j, c, d);
                        Place(j, Cross(a, b, c, d));
                    }
                } else if (host->r != 0 && host->h != 0) {
                    OntoArc(j, host);
                }
            }
            if (j->tip_soed != TQXSoed::TipCorner)
                continue;
            // This search repeats for each corner of the contour, wherever the corner lies; done_
            // keeps a joint that was handled once from being handled again.
            for (const auto &ks : izd_.soeds) {
                TQXSoed *kj = ks.get();
                if (kj->tip_soed != TQXSoed::TipKontur || done_.contains(kj))
                    continue;
                // These joints belong to the product and are not in before_, so their present
                // coordinates are read. A line at max_ is left to the other steps.
                const double a1 = vert_ ? kj->y : kj->x;
                const double a2 = vert_ ? kj->y2 : kj->x2;
                TQXElem *first = AsElem(kj->elem1);
                if (!Same(a1, pos_) || !Same(a2, pos_) || !Straight(first) || !HasEnds(first) ||
                    Same(a1, max_))
                    continue;
                done_.insert(kj);
                for (TQXSoed *e : {first->soed1, first->soed2})
                    if (!moved_.contains(e))
                        Shift(e);
                // The bar is marked just for this recalculation, while the bars marked at the end
                // of this pass stay marked until ARazmerEdit clears the selection.
                first->selected = true;
                kj->Recalc(true);
                first->selected = false;
            }
            const TQXElem *first = AsElem(j->elem1);
            if (!Same(ja, pos_) || !Straight(first))
                continue;
            for (const auto &e : k.elems) {
                if (!HasEnds(e.get()) || !Same(A(Was(e->soed1)), pos_) || !Same(A(Was(e->soed2)), pos_))
                    continue;
                TCadPoint a, b;
                // The moved line is cut with the neighbours' old lines, so slanted neighbours keep
                // their direction. A bar at y = 1000 that meets a neighbour running from (600,
                // 1000) to (700, 0) and is raised by 100 gets its end at (590, 1100), not (600,
                // 1100).
                Line(e.get(), true, a, b);
                if (const TQXElem *before = AsElem(e->soed1->elem1); HasEnds(before)) {
                    TCadPoint c, d;
                    Line(before, false, c, d);
                    Place(e->soed1, Cross(a, b, c, d));
                }
                if (const TQXElem *after = e->soed2->elem2; HasEnds(after)) {
                    TCadPoint c, d;
                    Line(after, false, c, d);
                    Place(e->soed2, Cross(a, b, c, d));
                }
                e->selected = true;
            }
        }
    }

    // Takes the joints the first pass did not move. Corners are shifted here just for contours
    // without a parent.
    void SecondPass(TQXKontur &k)
    {
        for (const auto &owned : k.soeds) {
            TQXSoed *j = owned.get();
            const bool corner = j->tip_soed == TQXSoed::TipCorner;
            if (!(j->tip_soed == TQXSoed::TipT || j->tip_soed == TQXSoed::TipPoint ||
                  (corner && !k.parent_kontur)))
                continue;
            if (moved_.contains(j))
                continue;
            TQXElem *i = AsElem(j->elem1);
            TQXElem *host = j->elem2;
            const double ja = A(Was(j));
            if (!Same(ja, pos_))
                continue;
            if (corner) {
                Shift(j);
                continue;
            }
            if (!HasEnds(i) || !HasEnds(host))
                continue;
            // At the overall edge the roles swap: the host moves and the bar ending on it keeps
            // its line. An upright at x = 500 under a top bar raised from 1000 to 1100 gets its
            // joint at (500, 1100). Elsewhere a crossbar at y = 600 shifted by 50 slides its joint
            // along the host to y = 650.
            const bool edge = Same(pos_, max_);
            if (!Straight(host)) {
                OntoArc(j, host);
            } else {
                // The bar that ends here moves with the line; the joint
                // slides along its host.
                TCadPoint a, b, c, d;
                Line(edge ? host : i, true, a, b);
                Line(edge ? i : host, false, c, d);
                Place(j, Cross(a, b, c, d));
            }
            if (!edge) {
                i->selected = true;
                host->selected = true;
            }
        }
    }

    TQXIzd &izd_;
    bool vert_;
    // Where the moving line was before the edit, on the measured axis; d_ is its signed shift.
    double pos_;
    double d_;
    // The far edge on the measured axis: of the whole product for Run, of one filling when glazing
    // bars are edited alone.
    double max_;
    // Holds the contours' own joints, not those between contours. It is filled once in the
    // constructor and must stay unchanged, since the passes compute from it.
    QHash<const TQXSoed *, TCadPoint> before_;
    QSet<const TQXSoed *> moved_;
    QSet<const TQXSoed *> done_;
};

} // namespace

QString RazmerText(double value)
{
    return QLocale().toString(value, 'g', 15);
}

void ARazmerEdit(TEditorCtl &ctl, int index)
{
    if (!ctl.FIzd || index < 0 || index >= ctl.FIzd->razmer_lines.size() || !ctl.geom_dialogs)
        return;
    TQXIzd &izd = *ctl.FIzd;
    const TRazmerLine entry = izd.razmer_lines.at(index);
    const QString old = RazmerText(entry.razmer);
    QString text = old;
    if (!ctl.geom_dialogs->Razmer(text))
        return;
    double n = 0;
    // Text that is not a number falls back to the old text and so ends as no change. Comparing
    // texts rather than numbers keeps the rounding to 15 digits from passing for an edit.
    if (!ReadDlgNumber(text, n))
        text = old;
    if (text == old)
        return;

    TEditScope scope(ctl);
    const bool vert = entry.vid == 1;
    // The uppermost (rightmost) stretch of a chain that does not start at 0
    // keeps the edge: its lower (left) line moves the other way.
    const auto change = [&](double max, double &pos) {
        // In a chain ending at 2000, the last stretch of 600 changed to 700 gives pos = 1400 and a
        // shift of -100, so the edge stays at 2000. A stretch from 0 to 1400 changed to 1500 moves
        // the line at 1400 by +100. For the overall size pos equals razmer, and the edge itself
        // moves.
        if (entry.pos == max && entry.pos != entry.razmer) {
            pos = entry.pos - entry.razmer;
            return entry.razmer - n;
        }
        pos = entry.pos;
        return n - entry.razmer;
    };

    if (ctl.FPickMode == PickRskl) {
        for (const auto &k : izd.konturs)
            for (const auto &z : k->zapolns) {
                if (!z->has_rskl)
                    continue;
                const QList<TCadPoint> &outline = z->light_outline.isEmpty() ? z->glass_outline : z->light_outline;
                // The far edge is found for each filling separately, because its glazing bar
                // dimensions end at its own outline. The flag lets the first point set the value,
                // so outlines with negative coordinates work too.
                double top = 0;
                bool first = true;
                for (const TCadPoint &p : outline) {
                    const double a = vert ? p.y : p.x;
                    top = first ? a : std::max(top, a);
                    first = false;
                }
                double pos = 0;
                const double d = change(RoundToStep(top, 0.01), pos);
                Edit(izd, vert, pos, d, top).MoveRskl(*z, false);
                if (vert)
                    z->Recalc(true);
            }
    } else {
        const double max = vert ? izd.maxY : izd.maxX;
        double pos = 0;
        const double d = change(max, pos);
        Edit edit(izd, vert, pos, d, max);
        edit.Run();
        if (ctl.DimMode == 4)
            for (const auto &k : izd.konturs)
                for (const auto &z : k->zapolns)
                    edit.MoveRskl(*z, true);
    }

    // The passes leave bars selected as marks, and these must not remain as the user's selection.
    izd.ClearSelection();
    scope.Commit(msg(MsgId::EditorMoveImpossible));
    ctl.FIzd->ClearSelection();
}
