/*
 * Turns a press of Delete into one removal. The selection is first classified by what it consists
 * of, and the matching routine then checks whether the removal is possible, opens an edit scope,
 * unlinks and removes the objects and commits. Refusals come before the scope opens, so they leave
 * the product untouched. Where a removal opens up a space or joins two, the surviving joints are
 * hung on a new filling, and leftovers that lost a bar or an anchor are cleared before the commit.
 */
#include "editor/CmdDelete.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "editor/EditorPick.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <exception>

namespace {

// What a press acts on. Impost is also the answer for a mixed or empty selection, and
// ADelElemExecute then tests the element itself.
enum class DelKind { Fillings, Accessories, Joints, Impost, Contour };

// Removes what a removal left without its objects: product-level
// contour-to-contour joints and accessory anchors that lost a bar, then
// accessories that lost an anchor.
void DropOrphans(TQXIzd &izd)
{
    for (std::size_t i = izd.soeds.size(); i-- > 0;) {
        TQXSoed *s = izd.soeds[i].get();
        if ((s->tip_soed == TQXSoed::TipKontur || s->tip_soed == TQXSoed::TipAks) && (!s->elem1 || !s->elem2))
            izd.RemoveSoed(s);
    }
    for (std::size_t i = izd.akss.size(); i-- > 0;) {
        TQXAks *a = izd.akss[i].get();
        if (!a->soed1 || !a->soed2)
            izd.RemoveAks(a);
    }
}

bool Owns(const TQXKontur *k, const TCadObject *o)
{
    return o && o->vid == TCadObject::VidElem && static_cast<const TQXElem *>(o)->kontur == k;
}

// A kind is returned when the whole selection consists of it. With elements alone the contour
// decides: four selected of a contour's four give Contour, three of four give Impost.
DelKind Classify(TEditorCtl &ctl)
{
    const TSelCounts &c = ctl.Counts();
    const int total = c.Total();
    if (c.zapoln > 0 && c.zapoln == total)
        return DelKind::Fillings;
    if (c.aks > 0 && c.aks == total)
        return DelKind::Accessories;
    if (c.soed > 0 && c.soed == total)
        return DelKind::Joints;
    if (c.elem > 0 && c.elem == total) {
        const TQXKontur *k = nullptr;
        bool one = true;
        TCadObject *first = nullptr;
        for (int id : ctl.Selection()) {
            TCadObject *o = ctl.FIzd->FindObjectById(id);
            if (!o || o->vid != TCadObject::VidElem)
                continue;
            if (!first)
                first = o;
            const TQXKontur *ek = static_cast<TQXElem *>(o)->kontur;
            if (k && ek != k)
                one = false;
            k = ek;
        }
        if (one && k && int(k->elems.size()) == c.elem)
            return DelKind::Contour;
        // The Impost case deletes the element named here, so the first selected element takes the
        // place of whatever was picked before.
        ctl.FDragElemObj = first ? first->id : 0;
    }
    return DelKind::Impost;
}

void DeleteAccessories(TEditorCtl &ctl)
{
    TQXIzd &izd = *ctl.FIzd;
    TEditScope scope(ctl);
    // The index stays put after a removal because the next accessory has moved into that place.
    for (std::size_t i = 0; i < izd.akss.size();) {
        TQXAks *a = izd.akss[i].get();
        if (!a->selected) {
            ++i;
            continue;
        }
        // Held until the end of the pass, since its anchors are still read after it has left the
        // product.
        std::unique_ptr<TQXAks> gone = izd.RemoveAks(a);
        for (TQXSoed *anchor : {gone->soed1, gone->soed2}) {
            // An anchor another accessory still lies on stays.
            if (!anchor || anchor->tip_soed != TQXSoed::TipAks)
                continue;
            const bool used = std::any_of(izd.akss.cbegin(), izd.akss.cend(), [anchor](const auto &other) {
                return other->soed1 == anchor || other->soed2 == anchor;
            });
            if (!used)
                izd.RemoveSoed(anchor);
        }
    }
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

// False after a refusal message.
bool DeleteInnerKontur(TEditorCtl &ctl, TQXKontur *k)
{
    TQXIzd &izd = *ctl.FIzd;
    TQXKontur *parent = k->parent_kontur;
    // Each contour joint that touches the contour must run from its own element to one of the
    // parent's; these will border the new filling. A joint to a third contour refuses the deletion
    // while nothing has changed yet.
    std::vector<TQXSoed *> reused;
    for (const auto &s : izd.soeds) {
        if (s->tip_soed != TQXSoed::TipKontur)
            continue;
        const bool touches = Owns(k, s->elem1) || Owns(k, s->elem2);
        if (!touches)
            continue;
        if (Owns(k, s->elem1) && Owns(parent, s->elem2)) {
            reused.push_back(s.get());
            continue;
        }
        ShowError(msg(MsgId::EditorSlidingSashDelete));
        return false;
    }
    TEditScope scope(ctl);
    std::vector<std::unique_ptr<TQXSoed>> taken;
    for (TQXSoed *s : reused)
        taken.push_back(izd.RemoveSoed(s));
    izd.RemoveKontur(k);

    TQXZapoln *z = parent->AddZapoln(std::make_unique<TQXZapoln>(izd.zapoln, &izd, parent, 0));
    for (auto &s : taken) {
        // The second end already names the parent's bar, so the kind and the first end are what
        // turns a contour joint into a filling border.
        s->tip_soed = TQXSoed::TipZapoln;
        s->elem1 = z;
        s->ClearCalc();
        // The parent takes ownership and the filling keeps a plain pointer, which must be read
        // before the move empties s.
        TQXSoed *raw = s.get();
        parent->AddSoed(std::move(s));
        z->AddSoed(raw);
    }
    DropOrphans(izd);
    scope.Commit(msg(MsgId::EditorActionImpossible));
    return true;
}

// Removes a contour without a parent together with its joints to other contours and the
// accessories anchored on it. Nothing fills its place.
bool DeleteFrame(TEditorCtl &ctl, TQXKontur *k)
{
    TQXIzd &izd = *ctl.FIzd;
    TEditScope scope(ctl);
    for (std::size_t i = izd.soeds.size(); i-- > 0;) {
        TQXSoed *s = izd.soeds[i].get();
        if (s->tip_soed == TQXSoed::TipKontur && (Owns(k, s->elem1) || Owns(k, s->elem2)))
            izd.RemoveSoed(s);
    }
    for (std::size_t i = izd.akss.size(); i-- > 0;) {
        TQXAks *a = izd.akss[i].get();
        // Either anchor can tie the accessory to the contour: a corner joint of it or an anchor
        // lying on one of its bars. The accessory is removed after both were looked at, so it goes
        // once.
        bool goes = false;
        for (TQXSoed *anchor : {a->soed1, a->soed2}) {
            if (!anchor)
                continue;
            if (anchor->tip_soed == TQXSoed::TipCorner && anchor->kontur == k)
                goes = true;
            if (anchor->tip_soed == TQXSoed::TipAks && (Owns(k, anchor->elem1) || Owns(k, anchor->elem2))) {
                goes = true;
                izd.RemoveSoed(anchor);
            }
        }
        if (goes)
            izd.RemoveAks(a);
    }
    izd.RemoveKontur(k);
    DropOrphans(izd);
    scope.Commit(msg(MsgId::EditorActionImpossible));
    return true;
}

// False after a refusal message.
bool DeleteKontur(TEditorCtl &ctl)
{
    TQXIzd &izd = *ctl.FIzd;
    TQXKontur *k = nullptr;
    // The test for elements matters because all_of is true for an empty contour. The first fully
    // selected contour is taken.
    for (const auto &kk : izd.konturs)
        if (!kk->elems.empty() &&
            std::all_of(kk->elems.cbegin(), kk->elems.cend(), [](const auto &e) { return e->selected; })) {
            k = kk.get();
            break;
        }
    if (!k)
        return true;
    // A contour that holds others would leave them without their parent.
    for (const auto &kk : izd.konturs)
        if (kk->parent_kontur == k) {
            ShowMessage(msg(MsgId::EditorParentContourDelete));
            return false;
        }
    if (k->parent_kontur)
        return DeleteInnerKontur(ctl, k);
    if (izd.konturs.size() == 1) {
        ShowMessage(msg(MsgId::EditorLastContourDelete));
        return false;
    }
    return DeleteFrame(ctl, k);
}

} // namespace

void ADelElemExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    ctl.UpdateSelection();
    const DelKind kind = Classify(ctl);
    if (ctl.FPickMode == PickRskl)
        return;
    // Cleared by a refused contour deletion, which then leaves the zoom alone.
    bool finish = true;
    try {
        switch (kind) {
        case DelKind::Fillings:
            // Fillings are not deleted; the press still counts as an edit.
            TEditScope(ctl).Commit();
            break;
        case DelKind::Accessories:
            DeleteAccessories(ctl);
            break;
        case DelKind::Joints:
            if (ctl.FDragSoed1)
                DeleteSoed(ctl, ctl.FDragSoed1);
            break;
        case DelKind::Impost:
            // Deleted only when both ends are T-joints; a frame bar with corners is passed over
            // without a message.
            if (const TCadObject *o = ctl.FIzd->FindObjectById(ctl.FDragElemObj);
                o && o->vid == TCadObject::VidElem) {
                const auto *e = static_cast<const TQXElem *>(o);
                if (e->soed1 && e->soed2 && e->soed1->tip_soed == TQXSoed::TipT &&
                    e->soed2->tip_soed == TQXSoed::TipT)
                    DeleteImpost(ctl, e->id);
            }
            break;
        case DelKind::Contour:
            finish = DeleteKontur(ctl);
            break;
        }
    } catch (const std::exception &) {
        // The command's scope has put the product back.
        ShowMessage(msg(MsgId::EditorDeleteError));
        return;
    }
    if (finish && ctl.settings.auto_zoom)
        ctl.AutoZoom();
}

void DeleteImpost(TEditorCtl &ctl, int id_elem)
{
    TQXIzd &izd = *ctl.FIzd;
    TCadObject *o = izd.FindObjectById(id_elem);
    if (!o || o->vid != TCadObject::VidElem)
        return;
    auto *e = static_cast<TQXElem *>(o);
    TQXKontur *k = e->kontur;
    if (!k)
        return;
    // Another impost ends on this one.
    for (const auto &s : k->soeds)
        if (s->tip_soed == TQXSoed::TipT && s->elem2 == e)
            return;
    // An impost separates two fillings and each has a joint on it. Those joints lead to the
    // fillings to merge; finding fewer than two, or the same filling twice, ends in the message.
    TQXSoed *j1 = nullptr;
    TQXSoed *j2 = nullptr;
    for (const auto &s : k->soeds)
        if (s->tip_soed == TQXSoed::TipZapoln && s->elem2 == e) {
            if (!j1)
                j1 = s.get();
            else if (!j2)
                j2 = s.get();
        }
    auto *z1 = j1 && j1->elem1 && j1->elem1->vid == TCadObject::VidZapoln ? static_cast<TQXZapoln *>(j1->elem1)
                                                                           : nullptr;
    auto *z2 = j2 && j2->elem1 && j2->elem1->vid == TCadObject::VidZapoln ? static_cast<TQXZapoln *>(j2->elem1)
                                                                           : nullptr;
    if (!z1 || !z2 || z1 == z2) {
        ShowMessage(msg(MsgId::EditorFillingSearchError));
        return;
    }

    TEditScope scope(ctl);
    TQXZapoln *z3 = k->AddZapoln(std::make_unique<TQXZapoln>(izd.zapoln, &izd, k, 0));
    const auto at1 = std::find(z1->soeds.begin(), z1->soeds.end(), j1) - z1->soeds.begin();
    const auto at2 = std::find(z2->soeds.begin(), z2->soeds.end(), j2) - z2->soeds.begin();
    const std::vector<TQXSoed *> s1 = z1->soeds;
    const std::vector<TQXSoed *> s2 = z2->soeds;
    // Both joints on the impost are left out. With the impost at index 2 of four and index 1 of
    // four, the pieces are two, one, one and two joints, six together.
    std::vector<TQXSoed *> merged(s1.begin(), s1.begin() + at1);
    merged.insert(merged.end(), s2.begin(), s2.begin() + at2);
    merged.insert(merged.end(), s1.begin() + at1 + 1, s1.end());
    merged.insert(merged.end(), s2.begin() + at2 + 1, s2.end());
    for (TQXSoed *s : merged) {
        s->elem1 = z3;
        z3->AddSoed(s);
    }

    k->RemoveZapoln(z1);
    k->RemoveZapoln(z2);
    TQXSoed *end1 = e->soed1;
    TQXSoed *end2 = e->soed2;
    k->RemoveSoed(end1);
    k->RemoveSoed(end2);
    k->RemoveElem(e);
    k->RemoveSoed(j1);
    k->RemoveSoed(j2);

    // The bars the impost ended on now border the filling once from each side.
    std::vector<const TCadObject *> seen;
    // Walks a copy, since removals may change the filling's list. Two four-sided fillings split by
    // an upright impost bring six joints, top and bottom twice each; dropping the repeats leaves
    // four.
    for (TQXSoed *s : std::vector<TQXSoed *>(z3->soeds)) {
        if (std::find(seen.begin(), seen.end(), s->elem2) != seen.end())
            k->RemoveSoed(s);
        else
            seen.push_back(s->elem2);
    }
    DropOrphans(izd);
    for (TQXSoed *s : z3->soeds)
        s->Recalc(false);
    z3->Recalc(false);
    ctl.FDragElemObj = 0;
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void DeleteSoed(TEditorCtl &ctl, int id_soed)
{
    TQXIzd &izd = *ctl.FIzd;
    TCadObject *o = izd.FindObjectById(id_soed);
    if (!o || o->vid != TCadObject::VidSoed)
        return;
    auto *j = static_cast<TQXSoed *>(o);
    TQXKontur *k = j->kontur;
    if (!k)
        return;
    if (j->tip_soed == TQXSoed::TipPoint) {
        TEditScope scope(ctl);
        k->RemoveSoed(j);
        ctl.FDragSoed1 = 0;
        scope.Commit(msg(MsgId::EditorActionImpossible));
        return;
    }
    if (j->tip_soed != TQXSoed::TipCorner)
        return;
    // The first end of a joint can be a filling, hence the test of its kind. In a corner e1 ends
    // at the joint and survives; e2 begins there and is removed.
    auto *e1 = j->elem1 && j->elem1->vid == TCadObject::VidElem ? static_cast<TQXElem *>(j->elem1) : nullptr;
    TQXElem *e2 = j->elem2;
    TQXZapoln *z = nullptr;
    TQXSoed *q = nullptr;
    // Looks for a filling bordered by both bars. Its joint with e2 is remembered in q because it
    // has to go along with e2.
    if (e1 && e2)
        for (const auto &zz : k->zapolns) {
            TQXSoed *p = nullptr;
            TQXSoed *qq = nullptr;
            for (TQXSoed *s : zz->soeds) {
                if (s->elem2 == e1)
                    p = s;
                if (s->elem2 == e2)
                    qq = s;
            }
            if (p && qq) {
                z = zz.get();
                q = qq;
                break;
            }
        }
    // Without a separate far end there is nothing to stretch e1 to.
    if (!z || !e2->soed2 || e2->soed2 == j) {
        ShowMessage(msg(MsgId::EditorJointDeleteError));
        return;
    }
    TEditScope scope(ctl);
    // With e1 running from A to B and e2 from B to C, e1 now runs from A to C and the corner B
    // disappears.
    TQXSoed *far_end = e2->soed2;
    e1->soed2 = far_end;
    far_end->elem1 = e1;
    far_end->ClearCalc();
    k->RemoveSoed(j);
    k->RemoveSoed(q);
    k->RemoveElem(e2);
    ctl.FDragSoed1 = 0;
    DropOrphans(izd);
    scope.Commit(msg(MsgId::EditorActionImpossible));
}
