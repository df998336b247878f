#pragma once

// Equalising the openings of a product: moving imposts, connectors and sash
// sides so that the selected openings become equal, and the range over which
// a horizontal impost may move. The operations only move joints; the caller
// recalculates the product when they succeed. A failed equalisation leaves
// every joint where it was.
//
// The openings are measured by their light openings (the visible opening
// along the profiles' inner faces) as the fillings' last recalculation left
// their light outlines.

#include <vector>

class TCadObject;
class TQXElem;
class TQXIzd;

// By what the selection holds: two or more fillings get equal light widths
// and heights; one impost with one frame or sash bar is lined up with that
// bar; two or more sash bars get equal sash widths; two or more imposts are
// lined up with the last of them. False for any other selection.
bool EqualizeLightOpenings(TQXIzd &izd, const std::vector<TCadObject *> &objects);

// Places the separators between the product's selected fillings at equal
// steps between the outer boundaries of the group, side by side and one above
// the other. False when the first two fillings of a direction have no
// separator between them.
bool EqualizeByImposts(TQXIzd &izd);

// For a horizontal impost that starts at a T-joint: how far it may move up
// (above) and down (below) before it passes the ends of the bars it lies on.
// Anything else leaves above and below untouched.
void GetImpostVertRange(const TQXElem *host_start, const TQXElem *host_end, const TQXElem *impost,
                        double &above, double &below);
