#pragma once

// The rows of a profile element: the lines of its system profile (the bar
// itself, reinforcement, seals, screws and the like), each for the bar's cut
// length with the allowances its end joints prescribe, or piece by piece
// when division points cut the bar.

class TQXElem;

// Appends the element's rows to its (emptied) list; returns 0.
double CalcElemSpec(TQXElem &elem);
