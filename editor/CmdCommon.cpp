/*
 * Closes an object command: the product is recalculated and then either kept with a snapshot or
 * undone with a message, and both ways end in the same refresh of selection and view.
 */
#include "editor/CmdCommon.h"

#include "core/MsgBox.h"
#include "editor/EditorCtl.h"
#include "model/QXAks.h"
#include "model/QXIzd.h"
#include "model/QXSoed.h"

bool FinishCommand(TEditorCtl &ctl, const QString &invalid_message)
{
    ctl.RshIzd();
    // The test comes after the calculation so that it judges the changed product.
    if (!ctl.FIzd->IsGeometryValid()) {
        DiscardCommand(ctl, invalid_message);
        return false;
    }
    ctl.AddInUndo();
    RefreshAfterCommand(ctl);
    return true;
}

void DiscardCommand(TEditorCtl &ctl, const QString &message)
{
    ctl.AddInUndo();
    ctl.Undo();
    ShowMessage(message);
    RefreshAfterCommand(ctl);
}

void RefreshAfterCommand(TEditorCtl &ctl)
{
    ctl.UpdateSelection();
    ctl.RefreshAfterSelect();
    if (ctl.panels && ctl.shown)
        ctl.panels->RefreshOIZag();
    if (ctl.repaint)
        ctl.repaint();
}

void DropOrphans(TQXIzd &izd)
{
    // Counting down keeps the indices still to be visited unchanged when an entry is removed.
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
