/*
 * Cuts a frame with a single filling into two frames along a line. SplitKonturByElem proposes a
 * line through the middle of the picked bar's contour and lets the user correct it;
 * SplitKonturByLine does the work. It looks for two bars the line crosses, empties the contour
 * into pools and walks round the filling's chain, handing bars and joints to one frame or the
 * other and changing sides at each cut. The two new bars along the line are closed after the walk,
 * when both cuts exist. Fillings, clean-up and the return of joint settings follow in that order.
 */
#include "editor/CmdSplitKontur.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdGeomDialogs.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/ElemEnds.h"
#include "model/IzdOps.h"
#include "model/IzdSplit.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SpecEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>

using elemends::End;
using elemends::HasEnds;
using elemends::Start;

namespace {

TCadPoint Sub(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

// Where p lands on the line AB when it moves along dir.
TCadPoint ProjectAlong(const TCadPoint &p, const TCadPoint &dir, const TCadPoint &a, const TCadPoint &b)
{
    TCadPoint out;
    LinesCross(a.x, a.y, b.x, b.y, p.x, p.y, double(p.x) + dir.x, double(p.y) + dir.y, out);
    out.z = 0;
    return out;
}

// C and D projected onto the line AB along the normal of CD lie both at
// least |AB| from A, or both at most.
bool ProjectionsOnSameSide(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c, const TCadPoint &d)
{
    TCadPoint normal;
    RotatePointDeg(Sub(d, c), 90, normal);
    const double len = DistanceXY(a, b);
    const double dc = DistanceXY(ProjectAlong(c, normal, a, b), a);
    const double dd = DistanceXY(ProjectAlong(d, normal, a, b), a);
    return (dc >= len && dd >= len) || (dc <= len && dd <= len);
}

// Height of an arc over its chord: r = 1000 and a chord of 1200 give 1000 - 800 = 200, or -200
// when sign_of is negative. The lower bound of 0 keeps a chord slightly longer than the diameter
// from yielding NaN.
double ArcHeight(double sign_of, double r, double chord)
{
    const double h = r - std::sqrt(std::max(0.0, r * r - chord * chord / 4));
    return sign_of < 0 ? -h : h;
}

// Moves the object out and leaves an empty slot behind, so the pool keeps its length and
// DropLeftovers can tell what was not taken. An object that is absent or already taken gives null.
template <typename T>
std::unique_ptr<T> Take(std::vector<std::unique_ptr<T>> &pool, const T *object)
{
    for (auto &p : pool)
        if (p.get() == object)
            return std::move(p);
    return nullptr;
}

// The two pointers serve as keys for comparison and are not followed, so they may outlive the
// objects they named.
struct Remembered
{
    const TCadObject *elem1 = nullptr;
    const TQXElem *elem2 = nullptr;
    TQXSpr_Rsh_Pril_Zag pril;
};

// Frame material of a side by the bar's direction.
const TQXSpr_Mat &FrameMaterial(const TQXSpr_Sys &sys, int alp)
{
    if (alp >= 315 || alp <= 45)
        return sys.rama3;
    if (alp <= 135)
        return sys.rama2;
    if (alp <= 225)
        return sys.rama1;
    return sys.rama4;
}

// The bars of a filling that the line from (x1, y1) to (x2, y2) crosses: the
// first and the last in the filling's order, with the points where it crosses.
struct TCrossedBars
{
    TQXElem *e1 = nullptr;
    TQXElem *e2 = nullptr;
    TCadPoint p1, p2;
};

TCrossedBars FindCrossedBars(const TQXZapoln &z, const std::vector<TArrTempElem> &chain, double x1, double y1,
                             double x2, double y2)
{
    TCrossedBars found;
    const TCadPoint l1{float(x1), float(y1), 0};
    const TCadPoint l2{float(x2), float(y2), 0};
    for (const TQXSoed *s : z.soeds) {
        TQXElem *e = s->elem2;
        if (!HasEnds(e))
            continue;
        TCadPoint p;
        // This crosses the full lines, so the point may lie beyond the bar's ends; the check
        // against the chain decides whether it counts.
        LinesCross(x1, y1, x2, y2, e->soed1->x, e->soed1->y, e->soed2->x, e->soed2->y, p);
        p.z = 0;
        bool crossed = false;
        if (e->h == 0) {
            crossed = CrossWithinChain(p, e, chain);
        } else {
            // The arc's centre and radius must be up to date before they are used. The sign of h
            // decides which end is passed first.
            e->CalcArc();
            const TCadPoint a = e->h > 0 ? End(e) : Start(e);
            const TCadPoint b = e->h > 0 ? Start(e) : End(e);
            crossed = ArcLineCross(a, b, e->arc_centre.x, e->arc_centre.y, e->r, l1, l2, p);
            p.z = 0;
        }
        if (!crossed)
            continue;
        // With more than two crossings the first stays in e1 and later ones replace e2.
        if (!found.e1) {
            found.e1 = e;
            found.p1 = p;
        } else {
            found.e2 = e;
            found.p2 = p;
        }
    }
    return found;
}

// Joints and bars of the old frame that belong to neither piece (division
// points) leave the product cleanly.
void DropLeftovers(TQXKontur &k, std::vector<std::unique_ptr<TQXSoed>> &soeds,
                   std::vector<std::unique_ptr<TQXElem>> &elems)
{
    // Empty slots are pieces already handed over. The others are put back into the contour first,
    // so that they leave through its own remove methods.
    for (auto &s : soeds)
        if (s) {
            TQXSoed *raw = s.get();
            k.AddSoed(std::move(s));
            k.RemoveSoed(raw);
        }
    for (auto &e : elems)
        if (e) {
            TQXElem *raw = e.get();
            k.AddElem(std::move(e));
            k.RemoveElem(raw);
        }
}

// A joint at a bar that a joint had before the split takes that joint's
// connection settings when it has none of its own.
void RestoreJointSettings(TQXIzd &izd, const std::vector<Remembered> &remembered)
{
    // One shared object is enough for a match, so a joint to a newly cut piece finds its settings
    // through the uncut bar on its other side. Once a named setting is copied, later entries no
    // longer replace it.
    for (const Remembered &r : remembered)
        for (const auto &x : izd.soeds)
            if ((x->elem1 == r.elem1 || x->elem1 == r.elem2 || x->elem2 == r.elem1 || x->elem2 == r.elem2) &&
                x->SprRshPrilZag.name.isEmpty())
                x->SprRshPrilZag = r.pril;
}

} // namespace

bool CrossWithinChain(const TCadPoint &p, const TQXElem *e, const std::vector<TArrTempElem> &chain)
{
    const std::size_t n = chain.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (chain[i].elem != e)
            continue;
        // A row holds a bar and the joint at its end, so the bar starts at the joint of the row
        // before; for row 0 of 4 that is row 3.
        const TQXSoed *from = chain[(i + n - 1) % n].soed;
        const TQXSoed *to = chain[i].soed;
        return from && to && Between(from->x, to->x, p.x) && Between(from->y, to->y, p.y);
    }
    return false;
}

// Bars must be parallel, in the same or in opposite directions; how far apart they lie is not
// tested.
bool ElemsOverlap(const TQXElem *o, const TQXElem *n)
{
    if (!HasEnds(o) || !HasEnds(n))
        return false;
    const TCadPoint os = Start(o), oe = End(o), ns = Start(n), ne = End(n);
    const TCadPoint v = Sub(ns, ne);
    const double angle = AngleBetween(Sub(oe, os), v);
    if (angle != 0 && angle != 180)
        return false;
    TCadPoint across;
    RotatePointDeg(v, 90, across);
    const TCadPoint ps = ProjectAlong(ns, across, os, oe);
    const TCadPoint pe = ProjectAlong(ne, across, os, oe);
    if (Between(os.x, oe.x, ps.x) && Between(os.y, oe.y, ps.y))
        return true;
    // The start of n missed o, so the total lengths are compared with the span of both. For o from
    // 0 to 1000 and n from 1400 back to 800, 1000 + 600 exceeds 1400 and they overlap; with n from
    // 1400 back to 1000 the two values are equal and they merely touch.
    const double w = std::hypot(std::max({os.x, oe.x, ps.x, pe.x}) - std::min({os.x, oe.x, ps.x, pe.x}),
                                std::max({os.y, oe.y, ps.y, pe.y}) - std::min({os.y, oe.y, ps.y, pe.y}));
    return DistanceXY(os, oe) + DistanceXY(ns, ne) > w;
}

void SplitKonturByElem(TEditorCtl &ctl, bool vert)
{
    TCadObject *picked = nullptr;
    for (int id : ctl.Selection())
        if (TCadObject *o = ctl.FIzd->FindObjectById(id); o && o->selected && o->vid == TCadObject::VidElem) {
            picked = o;
            break;
        }
    if (!picked || !ctl.geom_dialogs)
        return;
    auto *e = static_cast<TQXElem *>(picked);
    TQXKontur *k = e->kontur;
    if (!k)
        return;
    // The first outline point sets the limits; starting from 0 would stretch the box to the
    // origin.
    bool first = true;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    for (const auto &el : k->elems)
        for (const TCadPoint &p : el->outline) {
            if (first) {
                x_min = x_max = p.x;
                y_min = y_max = p.y;
                first = false;
            }
            x_min = std::min<double>(x_min, p.x);
            x_max = std::max<double>(x_max, p.x);
            y_min = std::min<double>(y_min, p.y);
            y_max = std::max<double>(y_max, p.y);
        }
    double x1, y1, x2, y2;
    if (vert) {
        // The proposed line lies on whole numbers: a contour from 0 to 1500 is offered a cut at
        // 750.
        x1 = x2 = std::nearbyint((x_max + x_min) / 2);
        y1 = std::nearbyint(y_min);
        y2 = std::nearbyint(y_max);
    } else {
        x1 = std::nearbyint(x_min);
        x2 = std::nearbyint(x_max);
        y1 = y2 = std::nearbyint((y_max + y_min) / 2);
    }
    // The id is kept instead of the pointer, because the bar is looked up again after the split,
    // in whatever product the controller then holds.
    const int id = e->id;
    if (!ctl.geom_dialogs->Koord(x1, y1, x2, y2))
        return;
    SplitKonturByLine(ctl, k, x1, y1, x2, y2);
    if (TCadObject *o = ctl.FIzd->FindObjectById(id))
        o->selected = false;
    if (ctl.panels && ctl.shown)
        ctl.panels->RefreshOIZag();
}

void SplitKonturByLine(TEditorCtl &ctl, TQXKontur *k, double x1, double y1, double x2, double y2)
{
    TQXIzd &izd = *ctl.FIzd;
    // Taken before the joints change; RestoreJointSettings reads it at the end.
    std::vector<Remembered> remembered;
    for (const auto &s : izd.soeds)
        remembered.push_back({s->elem1, s->elem2, s->SprRshPrilZag});

    // Just a frame without a parent, with one filling and without contours nested in it can be
    // divided. Such cases return silently, before a scope is opened.
    if (!k || k->parent_kontur || k->zapolns.size() != 1)
        return;
    for (const auto &other : izd.konturs)
        if (other->parent_kontur == k)
            return;
    TQXZapoln *z = k->zapolns.front().get();

    std::vector<TArrTempElem> chain;
    const bool closed = FillingCorners(*z, false, chain);

    TCrossedBars crossed;
    if (closed)
        crossed = FindCrossedBars(*z, chain, x1, y1, x2, y2);
    TQXElem *const e1 = crossed.e1;
    TQXElem *const e2 = crossed.e2;
    const TCadPoint p1 = crossed.p1;
    const TCadPoint p2 = crossed.p2;
    if (!e1 || !e2) {
        ShowMessage(msg(MsgId::EditorElementSearchError));
        return;
    }

    TEditScope scope(ctl);
    const std::vector<TQXSoed *> edges = z->soeds;
    for (TQXSoed *edge : edges)
        k->RemoveSoed(edge);
    // The removed filling is kept to the end of the function because both new fillings copy its
    // order data and layers.
    const std::unique_ptr<TQXZapoln> old = k->RemoveZapoln(z);
    TQXKontur *k2 = izd.AddKontur(std::make_unique<TQXKontur>(nullptr, &izd, 0, 0, 0, 1, 0));
    // The contour's joints and bars wait here until the walk below hands
    // them to one of the two frames; what is left over is freed.
    std::vector<std::unique_ptr<TQXSoed>> soed_pool;
    std::vector<std::unique_ptr<TQXElem>> elem_pool;
    std::swap(soed_pool, k->soeds);
    std::swap(elem_pool, k->elems);
    // This joint will connect the two new bars along the cut; the walk fills in its elem1 and
    // elem2.
    auto line_joint = std::make_unique<TQXSoed>(TQXSoed::TipKontur, x1, y1, 0, &izd, nullptr, 0);
    line_joint->x2 = float(x2);
    line_joint->y2 = float(y2);
    TQXSoed *j = izd.AddSoed(std::move(line_joint));

    TQXKontur *current = k;
    TQXKontur *other = k2;
    TQXElem *line1 = nullptr, *line2 = nullptr;
    TQXSoed *corner1 = nullptr, *corner2 = nullptr;
    // With a chain A, B, C, D cut at B and D, the first frame gets A, the start of B, a line bar
    // and the end of D; the second gets the end of B, C, the start of D and the other line bar.
    for (const TArrTempElem &row : chain) {
        TQXElem *t = row.elem;
        TQXSoed *g = row.soed;
        if (t != e1 && t != e2) {
            if (auto owned = Take(elem_pool, t))
                current->AddElem(std::move(owned));
            if (auto owned = Take(soed_pool, g))
                current->AddSoed(std::move(owned));
            continue;
        }
        const TCadPoint p = t == e1 ? p1 : p2;
        auto cut = std::make_unique<TQXSoed>(TQXSoed::TipCorner, p.x, p.y, 0, &izd, current, 0);
        TQXSoed *s = cut.get();
        current->AddSoed(std::move(cut));
        // The old bar stays in the current frame and now ends at the cut. The line bar starts
        // there and has no end yet, as the second cut may still lie ahead.
        t->soed2 = s;
        current->AddElem(Take(elem_pool, t));
        TQXElem *line = current->AddElem(
            std::make_unique<TQXElem>(t->mat, t->color, s, nullptr, &izd, current, 0, 0));
        line->sys_profil = t->sys_profil;
        s->elem1 = t;
        s->elem2 = line;
        if (!j->elem1)
            j->elem1 = line;
        else
            j->elem2 = line;
        const double r = t->r;
        const bool arc = t->h != 0;
        // Radius and arc flag are saved above because the height changes here. The shorter chord
        // needs a smaller height, with the sign kept.
        if (arc)
            t->h = ArcHeight(t->h, r, DistanceXY(Start(t), s->Point()));

        // Each frame gets its own corner at the same point, so the two frames share no joint.
        auto far = std::make_unique<TQXSoed>(TQXSoed::TipCorner, p.x, p.y, 0, &izd, other, 0);
        TQXSoed *s2 = far.get();
        other->AddSoed(std::move(far));
        TQXElem *n = other->AddElem(std::make_unique<TQXElem>(t->mat, t->color, s2, g, &izd, other, 0, 0));
        n->sys_profil = t->sys_profil;
        s2->elem2 = n;
        // The old end joint goes to the other frame along with the new piece; the bar that starts
        // there stays its elem2.
        g->elem1 = n;
        if (auto owned = Take(soed_pool, g))
            other->AddSoed(std::move(owned));
        if (arc) {
            n->r = r;
            n->arc_centre = t->arc_centre;
            n->h = ArcHeight(t->h, r, DistanceXY(s2->Point(), g->Point()));
        }

        // The contour-to-contour joints of the cut bar are given to its new
        // piece where the piece still runs beside the other bar.
        const std::size_t present = izd.soeds.size();
        for (std::size_t i = 0; i < present; ++i) {
            TQXSoed *a = izd.soeds[i].get();
            if (a->tip_soed != TQXSoed::TipKontur)
                continue;
            TQXElem *first = nullptr;
            TQXElem *second = nullptr;
            // The new piece takes the side of the joint that the cut bar had. The existing joint
            // stays with the cut bar and is left to RemoveInvalidKonturSoeds.
            if (a->elem1 == t && ElemsOverlap(a->elem2, n)) {
                first = n;
                second = a->elem2;
            } else if (a->elem2 == t && a->elem1 && a->elem1->vid == TCadObject::VidElem &&
                       ElemsOverlap(static_cast<TQXElem *>(a->elem1), n)) {
                first = static_cast<TQXElem *>(a->elem1);
                second = n;
            } else {
                continue;
            }
            if (!ProjectionsOnSameSide(Start(first), End(first), Start(second), End(second)))
                continue;
            // The stretch is copied but not the connection settings; RestoreJointSettings supplies
            // those later.
            auto pril = std::make_unique<TQXSoed>(TQXSoed::TipKontur, a->x, a->y, 0, &izd, nullptr, 0);
            pril->x2 = a->x2;
            pril->y2 = a->y2;
            pril->elem1 = first;
            pril->elem2 = second;
            izd.AddSoed(std::move(pril));
        }

        // The corner kept here belongs to the opposite frame from the line bar made at the same
        // cut.
        if (!line1) {
            line1 = line;
            corner1 = s2;
        } else {
            line2 = line;
            corner2 = s2;
        }
        // After a cut the chain continues in the other frame; the second cut brings it back to the
        // first.
        std::swap(current, other);
    }

    if (!line1 || !line2 || !corner1 || !corner2) {
        // A bar without an end joint cannot stay in the product.
        scope.Discard(msg(MsgId::EditorCleanupError));
        return;
    }
    // The ends are linked crosswise: the line bar begun at the first cut ends at the corner its
    // frame received at the second cut, and the other way round.
    line1->soed2 = corner2;
    corner2->elem1 = line1;
    line2->soed2 = corner1;
    corner1->elem1 = line2;
    for (TQXElem *line : {line1, line2}) {
        // The angle can be computed now that both ends are set, and the choice of material depends
        // on it. Until here the line bars carried the material of the bar they branched from.
        line->CalcAngle();
        const TQXSpr_Mat &mat = FrameMaterial(izd.sys, line->alp_gor);
        line->mat = mat;
        line->w_mat = mat.h_prof;
        line->color = izd.engine ? izd.engine->GetMatColor(mat, izd.color) : izd.color;
    }

    for (TQXKontur *c : {k, k2}) {
        TQXZapoln *f = c->AddZapoln(std::make_unique<TQXZapoln>(old->zapoln_zag, &izd, c, 0));
        // The joints between filling and bars are built anew for the cut halves, untouched bars
        // and line bar alike, since the old ones were removed before the walk.
        for (const auto &e : c->elems) {
            auto edge = std::make_unique<TQXSoed>(TQXSoed::TipZapoln, 0, 0, 0, &izd, c, 0);
            edge->elem1 = f;
            edge->elem2 = e.get();
            f->AddSoed(edge.get());
            c->AddSoed(std::move(edge));
        }
        f->zapoln_zag = old->zapoln_zag;
        f->layers = old->layers;
    }

    DropLeftovers(*k, soed_pool, elem_pool);
    RemoveInvalidKonturSoeds(izd);
    // Runs after the clean-up, so settings go just to joints that remain.
    RestoreJointSettings(izd, remembered);

    // Two frames built anew settle on each other in a second pass.
    ctl.RshIzd();
    scope.Commit(msg(MsgId::EditorBadSplitParams));
}
