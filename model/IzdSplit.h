#pragma once

// Copying a product and splitting a filling by a straight impost. The editor
// tries each impost on a copy first: it splits the copy's matching fillings,
// recalculates the copy and keeps the split only when the copy's geometry
// stays valid. The copy therefore keeps every id of its source.

#include "model/Geometry.h"
#include "model/ZapolnOutline.h"

#include <memory>
#include <vector>

class TQXElem;
class TQXIzd;
class TQXZapoln;

// A deep copy of the product, calculating with the source's engine: its
// reference records looked up again in the current cache by id, its parameters without blank lines, its contours,
// joints, elements, fillings and glazing bars with their ids and links.
// Values the recalculation produces are not copied; the caller recalculates
// the copy.
std::unique_ptr<TQXIzd> CopyIzd(const TQXIzd &source);

// The nearest crossings, from the middle of the line (x1, y1)-(x2, y2), of
// the rays towards either end with the elements. True when both rays meet an
// element and at different points.
bool FindLineCrossings(const std::vector<TQXElem *> &elements, TCadPoint &cross1, double x1,
                       double y1, double x2, double y2, TCadPoint &cross2);

// The filling's bounding elements in the order of its element-filling
// joints, each with the corner or T-joint it shares with the next one. At
// the last position the search takes the first joint that closes the ring,
// or with last_wins every such joint in turn, so that the last one in the
// contour's joint order stays. False when no ring closes.
bool FillingCorners(const TQXZapoln &zapoln, bool last_wins, std::vector<TArrTempElem> &list);

// Splits the filling by an impost along the line through (x1, y1) and
// (x2, y2): a new impost between two new T-joints, and two new fillings of
// the old one's type and layers in its place, both selected. id_mat 0 takes
// the system's impost material and the product colour. False, with nothing
// changed, when the line does not cut two sides of the filling.
bool SplitZapolnByImpost(TQXZapoln *zapoln, int id_mat, int id_color, double x1, double y1,
                         double x2, double y2);
