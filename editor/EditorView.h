#pragma once

// The arithmetic of the editor's view: how large the dimension digits are, how
// much room the dimension bands take, where the product sits in the drawing
// area, and the small rules of the wheel, the grid and the pan. Plain
// functions, so that the view and the picking pass share them and tests can
// check them without a display.

#include <QString>

// Rounds to the nearest integer, halves to the even one.
double RoundEven(double value);

// Height unit of the dimension digits for a product of dx by dy model units
// shown in a drawing area of w by h pixels, with the text size in percent:
// round(10 x (round(10 x m / S) / 10) x percent) / 10, m the larger product
// side, S the larger area side.
double DimTextHeightFor(double dx, double dy, int w, int h, int percent);

// The product-dependent part of the projection.
struct TViewExtent
{
    double band_x = 0;   // room of the vertical dimension bands, on the left
    double band_y = 0;   // room of the horizontal bands, at the bottom
    double view_w = 0;   // model extent that must be visible
    double view_h = 0;
    double origin_x = 0; // centring of that extent in the drawing area
    double origin_y = 0;
    double units_per_pixel = 0;
};

// The extent of a product of dx by dy with its highest horizontal and vertical
// dimension-chain levels (-1 for none), in a w by h pixel area. With level
// lines on (level_line_mode 1 or 2) the product moves right and up by two
// sketch font heights.
TViewExtent ViewExtentFor(double dx, double dy, int horz_levels, int vert_levels,
                          double dim_text_height, int w, int h, int level_line_mode,
                          int sketch_font_height);

// The pan that keeps the product in view once "Развернуть" has turned the
// view by 180 degrees. In 2D the turn mirrors about the projection's origin,
// which would leave the product beside the drawing area: the pan puts it
// back, mirrored about the middle of the extent. The 3D camera circles the
// product's middle, which needs no pan.
double TurnedViewPanX(const TViewExtent &extent, double zoom, bool view_3d);

// The angle a click on "3D" turns a front view to, so that the product shows
// its depth; a view already turned keeps its angle.
constexpr double View3DAngle = 30;

// The view angle after a Ctrl-wheel turn: down adds 10 degrees, up takes 10
// away, and the angle wraps into -180..180.
double WheelAngle(double angle, bool wheel_down);
// The zoom after a plain wheel turn.
double WheelZoom(double zoom, bool wheel_down);

// The pan after moving from the press point: two model units per pixel,
// whatever the zoom; y counts upward in the model and downward on screen.
void PanFor(double start_pan_x, double start_pan_y, double start_x, double start_y, int x, int y,
            double &pan_x, double &pan_y);

// Whether a point lies in the 3-pixel box around the press point, where a
// right-button move still counts as a click (the popup opens).
bool InClickBox(int down_x, int down_y, int x, int y);

// The grid step an edit's text gives: a whole number above 0; false for
// anything else.
bool ParseGridStep(const QString &text, int &step);
// The spacing of the grid lines drawn over a product whose larger side is
// span: the step itself, or the least multiple of it that keeps the lines
// a side to MaxGridLines, so a fine grid over a large product stays drawable.
constexpr double MaxGridLines = 500;
double GridSpacingFor(int step, double span);

// The direction of a line preview from (sx, sy) to (cx, cy) snapped to 15
// degrees, keeping the distance; the end point comes back in cx, cy.
void SnapTo15Degrees(double sx, double sy, double &cx, double &cy);
