/*
 * Cuts the selected objects or puts a connector between them. AInsSoedExecute picks the action
 * from the kinds and number of selected objects and hands on ids, and SplitElem and
 * InsertConnector look the objects up again, since an earlier cut may have changed the model. Both
 * check their conditions before they open a TEditScope, so a refused object leaves no edit behind,
 * and each successful call is committed on its own.
 */
#include "editor/CmdSplitElem.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdAks.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/Geometry.h"
#include "model/IzdOps.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <cmath>

namespace {

TCadPoint PointOf(const TQXSoed *s)
{
    return {s->x, s->y, 0};
}

// Length of the stretch along which bar b runs beside bar a (straight chords).
double SideBySide(const TQXElem *a, const TQXElem *b)
{
    if (!a || !b || !a->soed1 || !a->soed2 || !b->soed1 || !b->soed2)
        return 0;
    const TCadPoint a1 = PointOf(a->soed1), a2 = PointOf(a->soed2);
    const TCadPoint b1 = PointOf(b->soed1), b2 = PointOf(b->soed2);
    if (!LinesParallel(a1, a2, b1, b2))
        return 0;
    const TCadPoint f1 = PerpendicularFoot(a1, b1, b2);
    const TCadPoint f2 = PerpendicularFoot(a2, b1, b2);
    TCadPoint p, q;
    const double overlap = SegmentsOverlap(f1, f2, b1, b2, p, q);
    // Zero instead of NaN matters to SplitElem: NaN would fail both of its comparisons, and a
    // joint beside nothing would be kept.
    return std::isfinite(overlap) ? overlap : 0;
}

TQXElem *AsElem(TCadObject *o)
{
    return o && o->vid == TCadObject::VidElem ? static_cast<TQXElem *>(o) : nullptr;
}

} // namespace

void AInsSoedExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    if (!ctl.UpdateSelection()) {
        ShowMessage(msg(MsgId::EditorSelectSplitObject));
        return;
    }
    const TSelCounts c = ctl.Counts();
    const int total = c.Total();
    const QList<int> selection = ctl.Selection();
    if (c.aks > 0 && c.aks == total) {
        for (int id : selection)
            SplitAks(ctl, id);
        return;
    }
    // Two selected bars mean the joint between them and are not cut themselves; the cut at the end
    // is reached with one bar or with three and more. The ids are collected first because
    // InsertConnector adds and removes joints in the list searched here.
    if (c.elem == 2 && total == 2) {
        const TCadObject *a = ctl.FIzd->FindObjectById(selection.value(0));
        const TCadObject *b = ctl.FIzd->FindObjectById(selection.value(1));
        QList<int> joints;
        for (const auto &s : ctl.FIzd->soeds)
            if ((s->elem1 == a && s->elem2 == b) || (s->elem1 == b && s->elem2 == a))
                joints.append(s->id);
        for (int id : joints)
            InsertConnector(ctl, id);
        return;
    }
    // A mixed selection does nothing. The one case still served is a single contour-to-contour
    // joint.
    if (c.elem == 0 || c.elem != total) {
        if (c.soed == 1 && total == 1) {
            const TCadObject *o = ctl.FIzd->FindObjectById(selection.value(0));
            if (o && o->vid == TCadObject::VidSoed && static_cast<const TQXSoed *>(o)->tip_soed == TQXSoed::TipKontur)
                InsertConnector(ctl, o->id);
        }
        return;
    }
    for (int id : selection)
        SplitElem(ctl, id);
}

void SplitElem(TEditorCtl &ctl, int id_elem)
{
    TQXIzd &izd = *ctl.FIzd;
    TQXElem *e = AsElem(izd.FindObjectById(id_elem));
    if (!e || !e->kontur || !e->soed1 || !e->soed2 || e->soed1->tip_soed != TQXSoed::TipCorner ||
        e->soed2->tip_soed != TQXSoed::TipCorner)
        return;
    TQXKontur *k = e->kontur;
    TQXZapoln *z = nullptr;
    for (const auto &s : k->soeds)
        if (s->tip_soed == TQXSoed::TipZapoln && s->elem2 == e && s->elem1 && s->elem1->vid == TCadObject::VidZapoln)
            z = static_cast<TQXZapoln *>(s->elem1);
    if (!z)
        return;
    // The place of the bar in the filling's list is needed later to insert the new half's joint
    // directly behind it.
    std::ptrdiff_t a = -1;
    for (std::size_t i = 0; i < z->soeds.size(); ++i)
        if (z->soeds[i]->elem2 == e)
            a = std::ptrdiff_t(i);
    if (a < 0)
        return;

    // The split point: the middle of the chord, or of the arc.
    const TCadPoint start = PointOf(e->soed1);
    const TCadPoint end = PointOf(e->soed2);
    TCadPoint m{(start.x + end.x) / 2, (start.y + end.y) / 2, 0};
    double half_h = 0;
    // The start radius is turned by half the arc's angle f, in the direction given by the sign of
    // h. Each half spans f / 2, so its height uses the cosine of f / 4: with f = 90 and a radius
    // of 1000 it is 1000 - 1000 * cos(22.5), about 76.1.
    if (e->h != 0) {
        const TCadPoint c = e->arc_centre;
        const TCadPoint sv{start.x - c.x, start.y - c.y, 0};
        const TCadPoint ev{end.x - c.x, end.y - c.y, 0};
        const double f = e->h > 0 ? AngleBetween(ev, sv) : AngleBetween(sv, ev);
        TCadPoint turned;
        RotatePointDeg(sv, e->h > 0 ? -f / 2 : f / 2, turned);
        m = {c.x + turned.x, c.y + turned.y, 0};
        const double radius = e->r;
        half_h = (e->h > 0 ? 1 : -1) * (radius - radius * std::cos(f / 4 * M_PI / 180));
    }

    TEditScope scope(ctl);
    TQXSoed *old_end = e->soed2;
    auto joint = std::make_unique<TQXSoed>(TQXSoed::TipCorner, m.x, m.y, 0, &izd, k, 0);
    TQXSoed *s = joint.get();
    // The new half keeps the bar's own colour: a half in another colour than
    // the bar it was cut from is not what the user split.
    auto half = std::make_unique<TQXElem>(e->mat, e->color, s, old_end, &izd, k, 0, 0);
    TQXElem *n = half.get();
    // The old bar keeps its start and now ends at the new corner; the new half runs from there to
    // the old end. The elem2 of the old end stays, since the bar that starts there is the same.
    e->soed2 = s;
    s->elem1 = e;
    s->elem2 = n;
    old_end->elem1 = n;
    n->sys_profil = e->sys_profil;
    n->w1 = e->w1;
    n->w2 = e->w2;
    n->w_mat = e->w_mat;
    n->h1 = e->h1;
    n->h2 = e->h2;
    n->h_mat = e->h_mat;
    if (e->h != 0) {
        // Both halves stay on the same circle, so radius and centre carry over and just the height
        // changes.
        e->h = half_h;
        n->h = half_h;
        n->r = e->r;
        n->arc_centre = e->arc_centre;
    }
    auto filling_joint = std::make_unique<TQXSoed>(TQXSoed::TipZapoln, 0, 0, 0, &izd, k, 0);
    TQXSoed *f = filling_joint.get();
    f->elem1 = z;
    f->elem2 = n;
    k->AddSoed(std::move(joint));
    k->AddSoed(std::move(filling_joint));
    k->AddElem(std::move(half));
    // The filling lists the halves in the order in which they follow each other. It holds a bare
    // pointer; the contour owns the joint.
    z->soeds.insert(z->soeds.begin() + a + 1, f);

    // Contour-to-contour joints of the bar go with the halves they run beside:
    // the half that still adjoins keeps its joint, the new half gets a copy.
    std::vector<TQXSoed *> before;
    for (const auto &p : izd.soeds)
        if (p->tip_soed == TQXSoed::TipKontur && (p->elem1 == e || p->elem2 == e))
            before.push_back(p.get());
    // The old bar is already shortened, so both tests measure halves. For a bar from 0 to 1000, a
    // neighbour along 0 to 400 keeps its joint with the old half, one along 600 to 1000 has it
    // replaced by a copy on the new half, and one along the whole length gets both. An overlap of
    // 1 or less does not count.
    for (TQXSoed *p : before) {
        const bool first = p->elem1 == e;
        TQXElem *other = first ? p->elem2 : AsElem(p->elem1);
        if (SideBySide(other, n) > 1) {
            auto copy = std::make_unique<TQXSoed>(TQXSoed::TipKontur, p->x, p->y, p->z, &izd, nullptr, 0);
            copy->x2 = p->x2;
            copy->y2 = p->y2;
            copy->z2 = p->z2;
            // The new half takes the side of the joint that the old bar had, so the order of the
            // pair is kept.
            copy->elem1 = first ? static_cast<TCadObject *>(n) : p->elem1;
            copy->elem2 = first ? p->elem2 : n;
            copy->SprRshPrilZag = p->SprRshPrilZag;
            izd.AddSoed(std::move(copy));
        }
        // Removal comes last because the copy reads its stretch and settings from this joint.
        if (SideBySide(other, e) <= 1)
            izd.RemoveSoed(p);
    }
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void InsertConnector(TEditorCtl &ctl, int id_soed)
{
    TQXIzd &izd = *ctl.FIzd;
    TCadObject *o = izd.FindObjectById(id_soed);
    if (!o || o->vid != TCadObject::VidSoed || ctl.Selection().size() > 2)
        return;
    auto *j = static_cast<TQXSoed *>(o);
    TQXElem *e1 = AsElem(j->elem1);
    TQXElem *e2 = j->elem2;
    if (j->tip_soed != TQXSoed::TipKontur || !e1 || !e2 || !e1->kontur || !e2->kontur ||
        e1->kontur->parent_kontur || e2->kontur->parent_kontur)
        return;

    TEditScope scope(ctl);
    auto connector = std::make_unique<TQXKontur>(nullptr, &izd, 0, 1, 0, 0, 0);
    TQXKontur *c = connector.get();
    auto p1 = std::make_unique<TQXSoed>(TQXSoed::TipFree, j->x, j->y, 0, &izd, c, 0);
    auto p2 = std::make_unique<TQXSoed>(TQXSoed::TipFree, j->x2, j->y2, 0, &izd, c, 0);
    auto bar = std::make_unique<TQXElem>(izd.sys.rama1, izd.color, p1.get(), p2.get(), &izd, c, 0, 0);
    TQXElem *l = bar.get();
    p1->elem1 = l;
    p2->elem1 = l;
    c->AddSoed(std::move(p1));
    c->AddSoed(std::move(p2));
    c->AddElem(std::move(bar));

    // One joint becomes two over the same stretch: first bar to connector, then connector to
    // second bar.
    TCadObject *firsts[2] = {e1, l};
    TQXElem *seconds[2] = {l, e2};
    for (int i = 0; i < 2; ++i) {
        auto s = std::make_unique<TQXSoed>(TQXSoed::TipKontur, j->x, j->y, 0, &izd, nullptr, 0);
        s->x2 = j->x2;
        s->y2 = j->y2;
        s->z2 = j->z2;
        s->elem1 = firsts[i];
        s->elem2 = seconds[i];
        s->Recalc(false);
        izd.AddSoed(std::move(s));
    }
    // The old joint may go just now, as its coordinates and bars were read up to this point.
    izd.RemoveSoed(j);
    izd.AddKontur(std::move(connector));

    l->selected = true;
    SelectLinkedElems(izd, l);
    for (const auto &k : izd.konturs)
        for (const auto &e : k->elems)
            e->selected = false;
    l->Recalc(false);
    scope.Commit(msg(MsgId::EditorActionImpossible));
}
