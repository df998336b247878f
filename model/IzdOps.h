#pragma once

// Geometric operations on a whole product that the editor and the product
// scripts call: mirroring, the overlap test of two frames, coupling frames
// moved against each other, selecting coupled bars and the T-joint move test.
// None of them touches the database.

#include "model/Geometry.h"

class TQXElem;
class TQXIzd;
class TQXKontur;
class TQXSoed;

// Mirrors the product left to right about its right edge: it is
// recalculated first, and its x maximum is the mirror line. Nothing is
// recalculated afterwards; the caller does that.
void Mirror(TQXIzd &izd);

// Whether a corner of one frame lies inside the other's corner polygon
// without lying on the line of one of the other's bars.
bool KontursOverlap(const TQXKontur &a, const TQXKontur &b);

// Adds the missing contour-to-contour joints between the bars of the
// element's frame and the parallel bars of the other frames that already
// share such a joint, lie within its gap and run beside each other.
void AddPrilSoeds(TQXIzd &izd, TQXElem *elem);

// Removes the contour-to-contour joints whose bars no longer lie beside each
// other (after a frame moved or was split).
void RemoveInvalidKonturSoeds(TQXIzd &izd);

// Spreads the selection of e across the contour-to-contour joints, bringing
// each joint on the way up to date.
void SelectLinkedElems(TQXIzd &izd, TQXElem *e);

// Whether a T-joint may move to p: the line from its bar's far end to p must
// meet the host's line between the host's ends, away from the far end. Other
// joints may always move.
bool CanMoveTSoed(const TQXSoed &soed, const TCadPoint &p);
