#pragma once

// Inserting a contour into a filling: "Вставить створку" (AZStvIns) puts a
// contour along the first selected filling's bounding bars and opens the
// fittings dialog that makes it a sash; the hidden "Вставить контур"
// (AZKonturIns) only inserts the contour.

class TEditorCtl;
class TQXZapoln;

void AZStvInsExecute(TEditorCtl &ctl);
void AZKonturInsExecute(TEditorCtl &ctl);

// Replaces the filling by a contour of its own, recalculates and pushes a
// snapshot. A product left invalid goes back to its state before, with
// "Невозможно вставить контур"; the result is then false.
bool InsertKonturInZapoln(TEditorCtl &ctl, TQXZapoln *zapoln);
