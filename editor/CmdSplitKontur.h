#pragma once

// Cutting a frame that holds one filling into two frames along a straight
// line: the two bars the line crosses are cut there, a new bar is laid along
// the line in each new frame and the two are joined by a contour-to-contour
// joint.

#include "model/ZapolnOutline.h"

#include <vector>

class TEditorCtl;
class TQXElem;
class TQXKontur;
struct TCadPoint;

// The entry from the division commands with one element selected: asks for
// the line (for horizontal division across the middle of the contour's
// height, for vertical across the middle of its width) and cuts the contour.
void SplitKonturByElem(TEditorCtl &ctl, bool vert);

// Cuts the frame along the line (x1, y1)-(x2, y2), recalculates and pushes a
// snapshot. A sash, a frame holding sashes or a frame without exactly one
// filling is left alone; a line that does not cross two of its bars shows
// "Ошибка поиска элементов" and changes nothing.
void SplitKonturByLine(TEditorCtl &ctl, TQXKontur *kontur, double x1, double y1, double x2,
                       double y2);

// Whether p lies on the filling's stretch of e: between the chain joints at
// either end of e's row, inclusive. False when e has no row.
bool CrossWithinChain(const TCadPoint &p, const TQXElem *e, const std::vector<TArrTempElem> &chain);

// Whether n runs parallel to o and its projection onto o's line overlaps o.
bool ElemsOverlap(const TQXElem *o, const TQXElem *n);
