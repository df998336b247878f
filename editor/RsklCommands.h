#pragma once

// The editor's glazing-bar commands: laying a layout, switching glazing-bar
// editing and its tools, deleting bars and layouts, splitting a bar, merging
// bars, turning a crossing into a node and aligning the bars of several
// fillings. Each works on the controller's product and selection, ends with
// the full calculation and one undo snapshot, and throws a result away that
// the product's geometry test refuses. WireRskl connects the window's
// actions and dialogs to them.

#include "core/Messages.h"
#include "model/QXTypesNSTR4.h"

#include <QList>

#include <memory>

class TEditorCtl;
class TFrmEDocAccCnt;
class TQXRsklElem;
class TQXZapoln;

// The spacer frame a layout must fit: for each filling its thickest frame
// layer (0 without one), the thinnest of these.
int RsklFrameThickness(const QList<TQXZapoln *> &fillings);
// The material of a star's bars: the glazing-bar system's impost material,
// else its first profile's.
TQXSpr_Mat RsklStarMaterial(const TQXSpr_Sys &sys);
// Direction in degrees of bar k (1..n) of a star over the sector a1..a2: the
// first at a1, the last at a2; a whole turn is shared out evenly, so that no
// two bars lie on each other.
double RsklStarAngle(int a1, int a2, int n, int k);

void ARasklNewExecute(TEditorCtl &ctl);
void ARasklEditExecute(TEditorCtl &ctl);
void ARasklLineExecute(TEditorCtl &ctl);
void ARsklStarExecute(TEditorCtl &ctl);
void ARasklDelExecute(TEditorCtl &ctl);
void ARsklDelAllExecute(TEditorCtl &ctl);
void ARasklElemSplitExecute(TEditorCtl &ctl);
// Shows the product's fillings in "Раскладка. Новый объект"; changes nothing.
void ARsklNewElemCoordExecute(TEditorCtl &ctl);

// Merges two parallel bars of one filling that meet end to end at a node
// into a new bar, which the caller appends to the filling; a and b and
// their shared node leave the filling. Null, with nothing changed, when the
// bars do not qualify.
std::unique_ptr<TQXRsklElem> UnionRsklElems(TQXRsklElem *a, TQXRsklElem *b);
void AUnionRsklElemExecute(TEditorCtl &ctl);
void ARsklSoedSplitExecute(TEditorCtl &ctl);
void AAlingRsklExecute(TEditorCtl &ctl);

// Connects the glazing-bar actions, the mouse leaving the view and the
// layout and star dialogs of the window.
void WireRskl(TFrmEDocAccCnt &window);
