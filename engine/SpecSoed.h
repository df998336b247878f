#pragma once

// The rows of a joint from the calculation header its recalculation chose:
// corner, T-joint, free-end and division-point parts from its joint header,
// beads and seals along a filling's edge from its filling header, and the
// parts that couple two contours from its adjacency header. Accessory
// anchors have none.

class TQXSoed;

// Appends the joint's rows to its (emptied) list; returns 0.
double CalcSoedSpec(TQXSoed &soed);
