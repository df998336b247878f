#pragma once

// Smaller geometry commands: "Разделение по уровню" marks a common level on
// the selected elements with division points, "Уровнять" and "Уровнять 2"
// equalise openings by the light opening or by the imposts, "Отразить"
// mirrors the product and "Развернуть" turns the view.

class TEditorCtl;
class TObjectCmdDialogs;
class TQXElem;

void ASplitLevelExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs);
// A division point where the line through (x1, y1) and (x2, y2) crosses the
// element's line; its index in the contour's joints, or -1 when the line
// misses the element between its ends (no point is added there).
int AddLevelSoed(TQXElem *elem, double x1, double y1, double x2, double y2);
void ASinhronizeExecute(TEditorCtl &ctl);
void ASinhronize2Execute(TEditorCtl &ctl);
void AMirrorExecute(TEditorCtl &ctl);
// Turns a front view by 180 degrees with the pan that keeps the product in
// view (TurnedViewPanX), and a turned view back to the front without a pan.
void ARotate180Execute(TEditorCtl &ctl, double turned_pan_x);
