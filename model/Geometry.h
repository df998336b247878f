#pragma once

// Plane geometry of the model: millimetres, y up, angles in degrees counted
// counter-clockwise. Points are single precision; every routine works in
// extended precision inside and stores its results back as float (points) or
// double. Case decisions compare exactly; the few tolerances are the ones the
// routines name. Floating-point exceptions are masked, so degenerate input
// gives infinities or NaN, and NaN coordinates stand for "no point".

#include <span>

struct TCadPoint
{
    float x = 0;
    float y = 0;
    float z = 0;

    bool operator==(const TCadPoint &) const = default;
};

// A + B with z = 0.
TCadPoint PointAdd(const TCadPoint &a, const TCadPoint &b);
// v scaled to the given length (a negative length turns it round); out.z is
// left as it was. out may be v itself.
void ScaleToLength(const TCadPoint &v, double length, TCadPoint &out);
// v turned counter-clockwise; out.z is left as it was. out may be v itself.
void RotatePointRad(const TCadPoint &v, double angle, TCadPoint &out);
void RotatePointDeg(const TCadPoint &v, double angle, TCadPoint &out);

double VectorLength(const TCadPoint &v);
double Distance(const TCadPoint &a, const TCadPoint &b);
double DistanceXY(const TCadPoint &a, const TCadPoint &b);

// v between a and b inclusive, the bounds in either order.
bool Between(double a, double b, double v);
// min(a, b) < v < max(a, b).
bool StrictlyBetween(double v, double a, double b);
// Round(v / step) * step with ties to even; v itself for step 0.
double RoundToStep(double v, double step);

// Unsigned area by Heron's formula from the three side lengths.
double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3);
// Distance of (x, y) from the line through (x1, y1) and (x2, y2).
double PointLineDistance(double x, double y, double x1, double y1, double x2, double y2);
// Foot of the perpendicular from A onto the line BC.
TCadPoint PerpendicularFoot(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c);
// The foot of (x, y) on the line through (x1, y1) and (x2, y2), minus (x, y).
TCadPoint VectorToLine(double x, double y, double x1, double y1, double x2, double y2);

// Crossing of the infinite lines (x1, y1)-(x2, y2) and (x3, y3)-(x4, y4), z = 0;
// parallel lines give infinities or NaN.
TCadPoint LinesCrossPoint(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4);
void LinesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                double y4, TCadPoint &out);

// Side of P against the line A->B: 1 left, -1 right, 0 on it, where "on" means
// the cross product (B - A) x (P - A) rounds to 0 (within 0.5).
int PointSide(const TCadPoint &a, const TCadPoint &b, const TCadPoint &p);

// Counter-clockwise angle from v1 to v2 in degrees, 0 <= angle < 360; 0 when
// either vector has length 0.
double AngleBetween(const TCadPoint &v1, const TCadPoint &v2);
// Acute angle between the lines P1P2 and P3P4, 0 to 90 degrees.
double LinesAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4);
// B - A and D - C point the same way within 0.01 degree (counter-clockwise only).
bool SameDirection(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c, const TCadPoint &d);
// AB and CD are parallel within 0.1 degree.
bool LinesParallel(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c, const TCadPoint &d);
// Direction of P2 - P1 in whole degrees, 0 to 360 inclusive.
int VectorAngleDeg(const TCadPoint &p1, const TCadPoint &p2);
// Side code of a direction: 3 right-pointing, 2 up, 1 left, 4 down.
int AngleToSide(double angle);

// Real roots of a*x^2 + b*x + c: 0, 1 (into x1) or 2 (x1 with +sqrt, x2 with -sqrt).
// A discriminant negative within the rounding of the coefficients counts as 0,
// one double root.
int SolveQuadratic(double a, double b, double c, double &x1, double &x2);

// Crossing of the line through (x1, y1), (x2, y2) with the circle about (cx, cy);
// of two crossings the one nearer to (px, py). False when the line misses.
bool LineCircleCross(double &x, double &y, double cx, double cy, double r, double x1, double y1,
                     double x2, double y2, double px, double py);
// Crossings of two circles. Touching (within 0.01 of the squared test) gives one
// point in p and leaves q alone. False when the circles do not meet.
bool CirclesCross(TCadPoint &p, TCadPoint &q, double x1, double y1, double x2, double y2, double r1,
                  double r2);
// Crossing of the ray from (x1, y1) through (x2, y2) with the segment
// (x3, y3)-(x4, y4), its ends included.
bool RaySegmentCross(TCadPoint &p, double x1, double y1, double x2, double y2, double x3, double y3,
                     double x4, double y4);
// Crossing of the segments P1P2 and P3P4, ends included; coordinates within
// 0.0001 of 0 count as 0. The point is written only when they cross.
bool SegmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                   double y4, TCadPoint &p);
// Crossing strictly inside both segments (a coordinate range whose ends are
// equal is not tested). The point is written only when they cross.
bool SegmentsCrossInside(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, TCadPoint &p);
// Q inside the closed polygon or on its outline (an edge counts only where it
// runs the same way in x and y; elsewhere the ray test decides).
bool PointInPolygon(const TCadPoint &q, std::span<const TCadPoint> vertices);
// Common stretch of two parallel segments AB and CD: its length, its ends in
// first and second. 0 (outputs untouched) when there is none; NaN when only one
// end was found.
double SegmentsOverlap(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c,
                       const TCadPoint &d, TCadPoint &first, TCadPoint &second);
// Radius of the circular arc that rises the given height (either sign) above
// a chord, in a form that stays exact for flat arcs.
double ArcRadius(double chord, double height);
// The circle through A and B whose arc rises h above the chord's midpoint
// (to the left of A->B for h > 0); centre (0, 0) and radius 0 for h = 0, a
// NaN centre for coincident A and B.
void ArcCentreByHeight(const TCadPoint &a, const TCadPoint &b, double h, TCadPoint &centre,
                       double &radius);
// Crossing of the line P1P2 with the arc running counter-clockwise from A to B
// about (cx, cy). When both crossings lie on the arc, the one on P1's side wins.
bool ArcLineCross(const TCadPoint &a, const TCadPoint &b, double cx, double cy, double r,
                  const TCadPoint &p1, const TCadPoint &p2, TCadPoint &p);
// The same in whole units, taking the crossing that lies ahead along P1->P2
// (within 0.2 degree).
bool ArcLineCrossRounded(const TCadPoint &a, const TCadPoint &b, double cx, double cy, double r,
                         const TCadPoint &p1, const TCadPoint &p2, TCadPoint &p);
// ArcLineCrossRounded, accepted when the point lies on the line P1P2 either way.
bool ArcLineCrossOnLine(const TCadPoint &p1, const TCadPoint &p2, const TCadPoint &a,
                        const TCadPoint &b, double cx, double cy, double r, TCadPoint &p);
// Crossing of the ray from O through T with the arc from S to E about (cx, cy).
// Only p.x and p.y are written.
bool ArcRayCross(const TCadPoint &s, const TCadPoint &e, const TCadPoint &o, const TCadPoint &t,
                 double cx, double cy, double r, TCadPoint &p);
