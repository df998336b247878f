#pragma once

// "Раздвижка": replaces a selected rectangular filling by a row of equally
// wide sliding sashes standing side by side, each a four-element sash with
// its own filling, joined to its neighbours and to the filling's sides by
// contour-to-contour joints.

class TEditorCtl;
class TObjectCmdDialogs;

void AInsRazdvExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs);
