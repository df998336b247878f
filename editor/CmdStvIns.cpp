/*
 * Puts a contour into the first selected filling and, for a sash, goes on to the fittings dialog.
 * Both commands go through InsertKonturInZapoln, whose edit scope either commits the insertion or
 * puts the product back.
 */
#include "editor/CmdStvIns.h"

#include "core/Messages.h"
#include "editor/CmdGeomDialogs.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"
#include "model/StvInsert.h"

namespace {

// The first selected filling in product order.
TQXZapoln *FirstSelectedZapoln(const TQXIzd &izd)
{
    for (const auto &k : izd.konturs)
        for (const auto &z : k->zapolns)
            if (z->selected)
                return z.get();
    return nullptr;
}

} // namespace

// After a false result the product may have been rebuilt from the scope's copy, so zapoln and
// other pointers into the product must not be used again.
bool InsertKonturInZapoln(TEditorCtl &ctl, TQXZapoln *zapoln)
{
    TEditScope scope(ctl);
    if (!InsertStvInZapoln(zapoln)) {
        scope.Discard(msg(MsgId::EditorCannotInsertContour));
        return false;
    }
    return scope.Commit(msg(MsgId::EditorCannotInsertContour));
}

void AZStvInsExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    TQXZapoln *z = FirstSelectedZapoln(*ctl.FIzd);
    if (!z)
        return;
    ctl.FIzd->ClearSelection();
    // A refused insertion leaves no new contour: the fittings dialog then
    // has nothing of this command's to open for.
    if (!InsertKonturInZapoln(ctl, z))
        return;
    // The contour is looked up afresh at the end of the list, and its first filling is selected so
    // that PropFurn opens with that filling as the selection.
    const TQXKontur *last = ctl.FIzd->konturs.empty() ? nullptr : ctl.FIzd->konturs.back().get();
    if (last && !last->zapolns.empty())
        last->zapolns.front()->selected = true;
    ctl.UpdateSelection();
    ctl.RefreshAfterSelect();
    if (ctl.geom_dialogs)
        ctl.geom_dialogs->PropFurn(ctl);
}

void AZKonturInsExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    if (TQXZapoln *z = FirstSelectedZapoln(*ctl.FIzd))
        InsertKonturInZapoln(ctl, z);
}
