#pragma once

// "Разделить": a side element of a contour is cut in two at its middle; a
// contour-to-contour joint between two frames is replaced by a connector (a
// frame of one element with two free ends between them); accessories are cut
// where an adjoining contour begins and ends.

class TEditorCtl;

void AInsSoedExecute(TEditorCtl &ctl);
// Only an element between two corners that borders a filling is cut.
void SplitElem(TEditorCtl &ctl, int id_elem);
// Only a contour-to-contour joint between two frames, with at most two
// objects selected.
void InsertConnector(TEditorCtl &ctl, int id_soed);
