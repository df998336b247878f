#pragma once

// "Удалить" (key Delete): removes what the selection designates: a whole
// contour when all its elements are selected, an impost, a corner joint or
// division point, or accessories. Fillings cannot be deleted.

class TEditorCtl;

// In glazing-bar editing mode the glazing-bar deletion takes over: the
// caller runs it and this does nothing.
void ADelElemExecute(TEditorCtl &ctl);
// Removes an impost (both ends T-joints, no impost ending on it) and merges
// its two fillings into one of the product's filling type.
void DeleteImpost(TEditorCtl &ctl, int id_elem);
// Removes a corner joint by merging its two elements, or a division point.
void DeleteSoed(TEditorCtl &ctl, int id_soed);
