#pragma once

// The end every object command shares: the full calculation, then one undo
// snapshot; a product whose geometry fails its test is thrown away by pushing
// its snapshot and undoing it at once, so that the product on screen is the
// one before the command.

#include <QString>

class TEditorCtl;
class TQXIzd;

// True when the change stays; false, after `invalid_message`, when it was
// thrown away.
bool FinishCommand(TEditorCtl &ctl, const QString &invalid_message);
// Throws the current (changed) product away as FinishCommand does, after
// `message`.
void DiscardCommand(TEditorCtl &ctl, const QString &message);
// Refreshes the selection, the command states, the inspector header and the view.
void RefreshAfterCommand(TEditorCtl &ctl);

// Removes what a removal left without its objects: product-level
// contour-to-contour joints and accessory anchors that lost a bar, then
// accessories that lost an anchor.
void DropOrphans(TQXIzd &izd);
