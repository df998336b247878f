#pragma once

// Editing a dimension of the drawing: the user types a new size for the
// dimension he pressed, and the line of the construction at which the
// dimension ends moves (every joint on it, the bars along it, the T-joints of
// bars that end on it), so that the neighbouring dimension of the chain takes
// up the difference. Only an overall dimension changes the overall size.

#include <QString>

class TEditorCtl;
class TQXIzd;

// Asks for the new size of the product's dimension at this index of its
// dimension list and changes the product: recalculated and one snapshot, or
// "Перемещение невыполнимо" and no change when the result is invalid.
void ARazmerEdit(TEditorCtl &ctl, int index);

// The size as the dialog shows it: the user's number format, up to 15
// significant digits.
QString RazmerText(double value);
