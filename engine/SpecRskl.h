#pragma once

// The rows of a filling's glazing bars: each bar's system-profile lines (the
// bar itself and what its profile attaches to it) and each glazing-bar
// joint's setting lines (connectors and end pieces).

class TQXRsklElem;
class TQXRsklSoed;

// Append the object's rows to its (emptied) list; return 0.
double CalcRsklElemSpec(TQXRsklElem &bar);
double CalcRsklSoedSpec(TQXRsklSoed &soed);
