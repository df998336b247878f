#pragma once

// The rows of a filling: for each of its layers the lines of the first
// cached filling element that fits the layer and the filling's size (glass,
// spacer frames, gas, sealant and the like), by piece, along the edges or by
// area.

class TQXZapoln;

// Appends the filling's rows to its (emptied) list and sets its rsh_ok:
// false when some layer found no filling element. Returns 0.
double CalcZapolnSpec(TQXZapoln &zapoln);
