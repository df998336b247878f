/*
 * Carries out the editor's commands on the accessories of the current product: adding them to
 * selected bars, splitting one, joining two, and marking or removing entries picked in a list; one
 * more command sets a kontur's id_mosk and mosk_params. A command checks its input and asks any
 * dialog before it opens a TEditScope, then changes the model and ends with Commit. SplitAks
 * expects FIzd to be set; the others return without it.
 */
#include "editor/CmdAks.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdObjectDialogs.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/Geometry.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

namespace {

TCadPoint PointOf(const TQXSoed *s)
{
    return {s->x, s->y, 0};
}

TQXElem *AsElem(TCadObject *o)
{
    return o && o->vid == TCadObject::VidElem ? static_cast<TQXElem *>(o) : nullptr;
}

// Takes the entries' selection into the accessories' flags; false when no
// entry is selected.
bool TakeEntries(TQXIzd &izd, const QList<bool> &entries)
{
    if (!entries.contains(true))
        return false;
    // Entry i stands for akss[i]; accessories past the end of the list are deselected, so a single
    // true entry with three accessories selects the first only.
    for (std::size_t i = 0; i < izd.akss.size(); ++i)
        izd.akss[i]->selected = entries.value(qsizetype(i), false);
    return true;
}

} // namespace

void AAddAksExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs)
{
    if (!ctl.FIzd || !ctl.right_aks)
        return;
    TQXIzd &izd = *ctl.FIzd;
    std::vector<TQXElem *> chosen;
    for (const auto &k : izd.konturs)
        for (const auto &e : k->elems)
            if (e->selected)
                chosen.push_back(e.get());
    if (chosen.empty()) {
        ShowMessage(msg(MsgId::EditorNothingSelected));
        return;
    }
    TSelectAksAnswer answer;
    if (dialogs.SelectAks(izd, answer)) {
        TEditScope scope(ctl);
        const TQXSpr_Color color = GetSprColorById(answer.id_color);
        for (TQXElem *e : chosen) {
            // The accessory runs from the bar's soed2 to its soed1, against the bar's own
            // direction; SplitAks finds the bar by this reversal.
            auto aks = std::make_unique<TQXAks>(answer.id_nabor, e->soed2, e->soed1, &izd, 0, answer.el1,
                                                answer.el2, 0, color);
            aks->params = answer.params;
            aks->is_front = !answer.chk_stor;
            aks->w_mat_x = answer.w_mat_x;
            izd.AddAks(std::move(aks));
        }
        izd.ClearSelection();
        scope.Commit(msg(MsgId::EditorActionImpossible));
    }
    if (ctl.repaint)
        ctl.repaint();
}

void SplitAks(TEditorCtl &ctl, int id_aks)
{
    TQXIzd &izd = *ctl.FIzd;
    TCadObject *o = izd.FindObjectById(id_aks);
    if (!o || o->vid != TCadObject::VidAks)
        return;
    auto *a = static_cast<TQXAks *>(o);
    // The bar under the accessory has the same ends in reverse order; the check of soed1 keeps
    // missing ends from matching each other.
    TQXElem *e = nullptr;
    for (const auto &k : izd.konturs)
        for (const auto &el : k->elems)
            if (a->soed1 && el->soed2 == a->soed1 && el->soed1 == a->soed2)
                e = el.get();
    // The adjoining bar shares a TipKontur soed with this one, and the konturs of both have the
    // same parent. With several, the last found is taken.
    TQXElem *other = nullptr;
    if (e)
        for (const auto &s : izd.soeds) {
            if (s->tip_soed != TQXSoed::TipKontur)
                continue;
            TQXElem *e1 = AsElem(s->elem1);
            TQXElem *e2 = s->elem2;
            if (!e1 || !e2 || (e1 != e && e2 != e) || !e1->kontur || !e2->kontur ||
                e1->kontur->parent_kontur != e2->kontur->parent_kontur)
                continue;
            other = e1 == e ? e2 : e1;
        }
    if (!e || !other || !other->soed1 || !other->soed2) {
        ShowMessage(msg(MsgId::EditorAccessoryOneElement));
        return;
    }
    // The neighbours of the adjoining bar: the one ending at its start and
    // the one starting at its end.
    TQXElem *prev = nullptr;
    TQXElem *next = nullptr;
    for (const auto &el : other->kontur->elems) {
        if (el->soed2 == other->soed1)
            prev = el.get();
        if (el->soed1 == other->soed2)
            next = el.get();
    }
    if (!prev || !next || !prev->soed1 || !prev->soed2 || !next->soed1 || !next->soed2) {
        ShowMessage(msg(MsgId::EditorAccessoryOneElement));
        return;
    }
    const bool is_front = a->is_front;
    const QStringList params = a->params;
    const double w_mat_x = a->w_mat_x, w_mat = a->w_mat, w1 = a->w1, w2 = a->w2;
    const int id_nabor = a->aks_nabor.id_nabor;
    const TQXSpr_Color color = a->color;
    const double l1 = a->l1, l2 = a->l2;
    const TCadPoint es = PointOf(e->soed1), ee = PointOf(e->soed2);

    // Adds the piece between near_end and the point where the line of side crosses the line of the
    // accessory's bar. For a bar from (0, 0) to (1000, 0) and near_end at 1000, a crossing at x =
    // 600 leaves 400 and gives a piece; one at 950 leaves 50, not over 100, and gives none.
    auto piece = [&](TQXElem *side, TQXSoed *near_end, bool at_end) {
        TCadPoint p;
        LinesCross(side->soed1->x, side->soed1->y, side->soed2->x, side->soed2->y, es.x, es.y, ee.x, ee.y, p);
        if (!(DistanceXY(p, PointOf(near_end)) > 100))
            return;
        auto anchor = std::make_unique<TQXSoed>(TQXSoed::TipAks, p.x, p.y, 0, &izd, nullptr, 0);
        anchor->elem1 = side;
        anchor->elem2 = e;
        TQXSoed *q = izd.AddSoed(std::move(anchor));
        // Both pieces keep the direction of the accessory being split: the first starts at the
        // bar's soed2, the second ends at its soed1.
        auto aks = at_end ? std::make_unique<TQXAks>(id_nabor, near_end, q, &izd, 0, 0, l2, 0, color)
                          : std::make_unique<TQXAks>(id_nabor, q, near_end, &izd, 0, l1, 0, 0, color);
        aks->is_front = is_front;
        aks->params = params;
        aks->w_mat_x = w_mat_x;
        aks->w_mat = w_mat;
        aks->w1 = w1;
        aks->w2 = w2;
        izd.AddAks(std::move(aks));
    };
    TEditScope scope(ctl);
    piece(prev, e->soed2, true);
    piece(next, e->soed1, false);
    izd.RemoveAks(a);
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void ALinkElemExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    TQXIzd &izd = *ctl.FIzd;
    std::vector<TQXAks *> selected;
    for (const auto &a : izd.akss)
        if (a->selected)
            selected.push_back(a.get());
    if (selected.size() != 2) {
        ShowMessage(msg(MsgId::EditorSelectTwoAccessories));
        return;
    }
    TQXAks *q = selected.front();
    TQXAks *p = selected.back();
    if (!q->soed1 || !q->soed2 || !p->soed1 || !p->soed2)
        return;
    // The two ends farthest apart become the ends of the joined accessory. On one line, q from 0
    // to 400 and p from 600 to 1000 give 600, 1000, 600 and 200, so q takes p's soed2 and spans 0
    // to 1000.
    const double d[4] = {DistanceXY(PointOf(q->soed1), PointOf(p->soed1)),
                         DistanceXY(PointOf(q->soed1), PointOf(p->soed2)),
                         DistanceXY(PointOf(q->soed2), PointOf(p->soed2)),
                         DistanceXY(PointOf(q->soed2), PointOf(p->soed1))};
    const double m = std::max({d[0], d[1], d[2], d[3]});
    TEditScope scope(ctl);
    // Exact comparison works because m is a copy of one of the four; on a tie the earlier pair
    // wins.
    if (d[0] == m)
        q->soed2 = p->soed1;
    else if (d[1] == m)
        q->soed2 = p->soed2;
    else if (d[2] == m)
        q->soed1 = p->soed2;
    else
        q->soed1 = p->soed1;
    izd.RemoveAks(p);
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void ASelectMoskExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs)
{
    if (!ctl.FIzd)
        return;
    TQXZapoln *z = nullptr;
    for (const auto &k : ctl.FIzd->konturs)
        for (const auto &zz : k->zapolns)
            if (zz->selected)
                z = zz.get();
    if (!z || !z->kontur || !z->kontur->is_stv)
        return;
    // The id, not the pointer, is carried over the dialog, and the kontur is looked up again
    // afterwards.
    const int id_kontur = z->kontur->id;
    // Copies for the dialog to edit, so cancelling leaves the kontur as it was.
    int id_mosk = z->kontur->id_mosk;
    QStringList params = z->kontur->mosk_params;
    if (!dialogs.SelectMosk(*ctl.FIzd, id_mosk, params)) {
        if (ctl.repaint)
            ctl.repaint();
        return;
    }
    TCadObject *k = ctl.FIzd->FindObjectById(id_kontur);
    if (!k || k->vid != TCadObject::VidKontur)
        return;
    TEditScope scope(ctl);
    static_cast<TQXKontur *>(k)->id_mosk = id_mosk;
    static_cast<TQXKontur *>(k)->mosk_params = params;
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void AksListBind(TEditorCtl &ctl, const QList<bool> &entries, bool bind)
{
    if (!ctl.FIzd || !TakeEntries(*ctl.FIzd, entries))
        return;
    TEditScope scope(ctl);
    // Unbinding only sets is_del: the accessory stays in the list, and binding it clears the flag
    // again.
    for (const auto &a : ctl.FIzd->akss)
        if (a->selected)
            a->is_del = !bind;
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void AksListDelete(TEditorCtl &ctl, const QList<bool> &entries)
{
    if (!ctl.FIzd || !TakeEntries(*ctl.FIzd, entries))
        return;
    TQXIzd &izd = *ctl.FIzd;
    TEditScope scope(ctl);
    // Backwards, because a removal shifts later entries down: with 1 and 2 selected, removing 1
    // first would move 2 into its place and the loop would pass over it.
    for (std::size_t i = izd.akss.size(); i-- > 0;)
        if (izd.akss[i]->selected)
            izd.RemoveAks(izd.akss[i].get());
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void AksListDeleteAll(TEditorCtl &ctl, int entry_count)
{
    // A negative count must stop here, as the cast below would turn it into a huge size.
    if (!ctl.FIzd || entry_count <= 0)
        return;
    TQXIzd &izd = *ctl.FIzd;
    // Only accessories that have an entry go: three entries with five accessories remove the first
    // three.
    const std::size_t n = std::min(izd.akss.size(), std::size_t(entry_count));
    TEditScope scope(ctl);
    for (std::size_t i = n; i-- > 0;)
        izd.RemoveAks(izd.akss[i].get());
    scope.Commit(msg(MsgId::EditorActionImpossible));
}
