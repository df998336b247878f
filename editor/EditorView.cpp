/*
 * Holds the view's arithmetic apart from widget and GL: text height, extent and scale, wheel and
 * drag steps, click tolerance, grid step and angle snapping. The functions keep no state; callers
 * pass in the current values and store the results.
 */
#include "editor/EditorView.h"

#include "model/Geometry.h"

#include <algorithm>
#include <cmath>

double RoundEven(double value)
{
    // The default rounding mode rounds halves to even.
    return std::nearbyint(value);
}

double DimTextHeightFor(double dx, double dy, int w, int h, int percent)
{
    const double m = std::max(dx, dy);
    const double s = std::max(w, h);
    if (s <= 0)
        return 0;
    // The scale is rounded to tenths before the percentage is applied. For 1400 by 1200 units in
    // 800 by 600 pixels at 5 percent, 17.5 rounds to 18, the scale is 1.8 and the height 9.
    return RoundEven(10 * (RoundEven(10 * m / s) / 10) * percent) / 10;
}

TViewExtent ViewExtentFor(double dx, double dy, int horz_levels, int vert_levels,
                          double dim_text_height, int w, int h, int level_line_mode,
                          int sketch_font_height)
{
    TViewExtent e;
    const double t = 7 * dim_text_height;
    e.band_y = t * (horz_levels + 1 + 1.1);
    e.band_x = t * 1.1;
    e.view_w = dx + t * (vert_levels + 1 + 2.2);
    e.view_h = dy + t * (horz_levels + 1 + 2.2);
    if (w <= 0 || h <= 0)
        return e;
    // The tighter direction sets the scale and the other is centred. A 2000 by 1000 view in 800 by
    // 600 pixels gives 2.5 units per pixel, origin_x 0 and origin_y 250.
    if (e.view_w / e.view_h > double(w) / h)
        e.units_per_pixel = e.view_w / w;
    else
        e.units_per_pixel = e.view_h / h;
    e.origin_x = w * e.units_per_pixel / 2 - e.view_w / 2;
    e.origin_y = h * e.units_per_pixel / 2 - e.view_h / 2;
    if (level_line_mode == 1 || level_line_mode == 2) {
        e.origin_x += 2.0 * sketch_font_height;
        e.origin_y += 2.0 * sketch_font_height;
    }
    return e;
}

double TurnedViewPanX(const TViewExtent &extent, double zoom, bool view_3d)
{
    if (view_3d || zoom == 0)
        return 0;
    return (2 * extent.band_x - extent.view_w) / zoom;
}

double WheelAngle(double angle, bool wheel_down)
{
    if (wheel_down) {
        angle += 10;
        // Passing the limit jumps to the opposite end instead of keeping the remainder: 180 goes
        // to -180, not -170.
        if (angle > 180)
            angle = -180;
    } else {
        angle -= 10;
        if (angle < -180)
            angle = 180;
    }
    return angle;
}

double WheelZoom(double zoom, bool wheel_down)
{
    return zoom * (wheel_down ? 1.05 : 0.95);
}

void PanFor(double start_pan_x, double start_pan_y, double start_x, double start_y, int x, int y,
            double &pan_x, double &pan_y)
{
    pan_x = start_pan_x + 2 * (x - start_x);
    // The y difference is reversed because widget coordinates grow downwards.
    pan_y = start_pan_y + 2 * (start_y - y);
}

bool InClickBox(int down_x, int down_y, int x, int y)
{
    // The bounds are strict, so a move of 2 pixels is still a click and one of 3 is not.
    return down_x - 3 < x && x < down_x + 3 && down_y - 3 < y && y < down_y + 3;
}

bool ParseGridStep(const QString &text, int &step)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // A step of 0 or below draws no grid lines at all.
    if (!ok || value <= 0)
        return false;
    step = value;
    return true;
}

void SnapTo15Degrees(double sx, double sy, double &cx, double &cy)
{
    const TCadPoint s{float(sx), float(sy), 0};
    const TCadPoint c{float(cx), float(cy), 0};
    const double length = std::hypot(cx - sx, cy - sy);
    const int degrees = VectorAngleDeg(s, c) % 360;
    // An angle of 52 degrees gives 3.47 steps, rounds to 3 and becomes 45; the line keeps its
    // length.
    const double snapped = RoundEven(degrees / 15.0) * 15 * M_PI / 180;
    cx = sx + length * std::cos(snapped);
    cy = sy + length * std::sin(snapped);
}

double GridSpacingFor(int step, double span)
{
    const double lines = span / step;
    // Widens by a whole factor, so the lines drawn still fall on multiples of the step. The step
    // must be positive, which ParseGridStep ensures for typed text.
    return lines > MaxGridLines ? step * std::ceil(lines / MaxGridLines) : step;
}
