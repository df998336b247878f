#include "model/Geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Intermediate results are kept in extended precision and only stored back as
// float or double, as the outlines and stored products were computed.
using ext = long double;

constexpr ext Pi = 3.141592653589793238462643383279502884L;
constexpr ext RadPerDeg = Pi / 180;
constexpr ext DegPerRad = 180 / Pi;
// Relative size of a discriminant that rounding can fake: that of the
// coefficients, and that of points lying far from the circle they touch.
constexpr ext TouchTolerance = 1e-10L;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Round half to even (the default rounding mode, which the program never changes).
ext Round(ext v)
{
    return std::nearbyint(v);
}

TCadPoint Diff(const TCadPoint &a, const TCadPoint &b)
{
    return {static_cast<float>(ext(a.x) - b.x), static_cast<float>(ext(a.y) - b.y), 0};
}

TCadPoint Diff(const TCadPoint &a, double bx, double by)
{
    return {static_cast<float>(ext(a.x) - bx), static_cast<float>(ext(a.y) - by), 0};
}

double Dist(ext x1, ext y1, ext x2, ext y2)
{
    return static_cast<double>(std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)));
}

TCadPoint NoPoint()
{
    return {static_cast<float>(NaN), static_cast<float>(NaN), 0};
}

bool IsNoPoint(const TCadPoint &p)
{
    return std::isnan(p.x);
}

// Foot of the perpendicular from (x, y) onto the line BC: the crossing of BC
// with the line through (x, y) along BC turned by +90 degrees.
TCadPoint Foot(double x, double y, const TCadPoint &b, const TCadPoint &c)
{
    TCadPoint n = Diff(c, b);
    RotatePointDeg(n, 90, n);
    return LinesCrossPoint(b.x, b.y, c.x, c.y, x, y, ext(x) + n.x, ext(y) + n.y);
}

// Steps shared by the arc crossings: the two points where the line P1P2 (or a
// ray along it) meets the circle, q1 ahead along P1->P2 and q2 behind. False
// when the centre lies further than r to the left of the line or the foot
// lies further than r from the centre.
bool LineMeetsCircle(const TCadPoint &p1, const TCadPoint &p2, double cx, double cy, double r,
                     TCadPoint &q1, TCadPoint &q2)
{
    const ext dx = ext(p2.x) - p1.x;
    const ext dy = ext(p2.y) - p1.y;
    const double d = static_cast<double>((dx * (cy - ext(p1.y)) - dy * (cx - ext(p1.x))) /
                                         std::sqrt(dx * dx + dy * dy));
    if (d > r)
        return false;
    const TCadPoint f = Foot(cx, cy, p1, p2);
    const double toFoot = Dist(cx, cy, f.x, f.y);
    if (r < toFoot)
        return false;
    const double h = static_cast<double>(std::sqrt(ext(r) * r - ext(toFoot) * toFoot));
    TCadPoint along;
    ScaleToLength(Diff(p2, p1), h, along);
    TCadPoint back;
    ScaleToLength(Diff(p1, p2), h, back);
    q1 = PointAdd(f, along);
    q2 = PointAdd(f, back);
    return true;
}

TCadPoint RoundedPoint(const TCadPoint &p)
{
    return {static_cast<float>(Round(p.x)), static_cast<float>(Round(p.y)), p.z};
}

// Within 0.2 degree of straight ahead.
bool Ahead(double angle)
{
    return angle <= 0.2 || angle >= 359.8;
}

struct Turn
{
    ext c;
    ext s;
};

// The library's sine and cosine at run time, even of a constant the compiler
// sees (it would fold one to its own rounding).
Turn TurnOf(double angle)
{
    const volatile ext a = angle;
    return {std::cos(ext(a)), std::sin(ext(a))};
}

void Rotate(const TCadPoint &v, const Turn &t, TCadPoint &out)
{
    const float x = static_cast<float>(v.x * t.c - v.y * t.s);
    const float y = static_cast<float>(v.x * t.s + v.y * t.c);
    out.x = x;
    out.y = y;
}

double DegToRad(double angle)
{
    return static_cast<double>(angle * RadPerDeg);
}

} // namespace

TCadPoint PointAdd(const TCadPoint &a, const TCadPoint &b)
{
    return {static_cast<float>(ext(a.x) + b.x), static_cast<float>(ext(a.y) + b.y), 0};
}

void ScaleToLength(const TCadPoint &v, double length, TCadPoint &out)
{
    const ext len = std::sqrt(ext(v.x) * v.x + ext(v.y) * v.y);
    const float x = static_cast<float>(v.x / len * length);
    const float y = static_cast<float>(v.y / len * length);
    out.x = x;
    out.y = y;
}

void RotatePointRad(const TCadPoint &v, double angle, TCadPoint &out)
{
    Rotate(v, TurnOf(angle), out);
}

void RotatePointDeg(const TCadPoint &v, double angle, TCadPoint &out)
{
    // A recalculation turns by a handful of angles (the quarter turns of the
    // normals, the cut angles of the bars) thousands of times: the
    // extended-precision sine and cosine of the last few, keyed by the
    // angle's bits (a turn by -0 is not one by +0 to the last bit).
    struct Known
    {
        std::uint64_t bits;
        Turn turn;
    };
    constexpr std::size_t Remembered = 8;
    thread_local std::array<Known, Remembered> known{};
    thread_local std::size_t count = 0;
    thread_local std::size_t next = 0;
    const auto bits = std::bit_cast<std::uint64_t>(angle);
    for (std::size_t i = 0; i < count; ++i)
        if (known[i].bits == bits) {
            Rotate(v, known[i].turn, out);
            return;
        }
    const Turn turn = TurnOf(DegToRad(angle));
    known[next] = {bits, turn};
    next = (next + 1) % Remembered;
    count = std::min(count + 1, Remembered);
    Rotate(v, turn, out);
}

double VectorLength(const TCadPoint &v)
{
    return static_cast<double>(std::sqrt(ext(v.x) * v.x + ext(v.y) * v.y));
}

double Distance(const TCadPoint &a, const TCadPoint &b)
{
    return Dist(a.x, a.y, b.x, b.y);
}

double DistanceXY(const TCadPoint &a, const TCadPoint &b)
{
    return Dist(a.x, a.y, b.x, b.y);
}

bool Between(double a, double b, double v)
{
    return (a <= v && v <= b) || (b <= v && v <= a);
}

bool StrictlyBetween(double v, double a, double b)
{
    return std::fmin(a, b) < v && v < std::fmax(a, b);
}

double RoundToStep(double v, double step)
{
    if (step == 0)
        return v;
    return static_cast<double>(Round(ext(v) / step) * step);
}

double TriangleArea(double x1, double y1, double x2, double y2, double x3, double y3)
{
    const ext a = Dist(x1, y1, x2, y2);
    const ext b = Dist(x2, y2, x3, y3);
    const ext c = Dist(x3, y3, x1, y1);
    const ext s = (a + b + c) / 2;
    // Three points on one line can leave the product a hair below zero; their
    // area is 0, not NaN.
    const ext product = s * (s - a) * (s - b) * (s - c);
    return product > 0 ? static_cast<double>(std::sqrt(product)) : 0.0;
}

double PointLineDistance(double x, double y, double x1, double y1, double x2, double y2)
{
    return static_cast<double>(2 * ext(TriangleArea(x, y, x1, y1, x2, y2)) / Dist(x1, y1, x2, y2));
}

TCadPoint PerpendicularFoot(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c)
{
    return Foot(a.x, a.y, b, c);
}

TCadPoint VectorToLine(double x, double y, double x1, double y1, double x2, double y2)
{
    const TCadPoint p1{static_cast<float>(x1), static_cast<float>(y1), 0};
    const TCadPoint p2{static_cast<float>(x2), static_cast<float>(y2), 0};
    const TCadPoint f = Foot(x, y, p1, p2);
    return Diff(f, x, y);
}

TCadPoint LinesCrossPoint(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4)
{
    const ext dx12 = ext(x2) - x1;
    const ext dy12 = ext(y2) - y1;
    const ext dx34 = ext(x4) - x3;
    const ext dy34 = ext(y4) - y3;
    const ext x = (dx34 * y1 * dx12 - dx34 * x1 * dy12 - dx34 * dx12 * y3 + dx12 * x3 * dy34) /
                  (dx12 * dy34 - dx34 * dy12);
    const ext y = (dy34 * x1 * dy12 - dy34 * y1 * dx12 - dy34 * dy12 * x3 + dy12 * y3 * dx34) /
                  (dy12 * dx34 - dy34 * dx12);
    return {static_cast<float>(x), static_cast<float>(y), 0};
}

void LinesCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                double y4, TCadPoint &out)
{
    out = LinesCrossPoint(x1, y1, x2, y2, x3, y3, x4, y4);
}

int PointSide(const TCadPoint &a, const TCadPoint &b, const TCadPoint &p)
{
    // The sign of the cross product rounded half to even, decided without an
    // integer conversion so that large coordinates cannot overflow it.
    const ext cross = (ext(b.x) - a.x) * (ext(p.y) - a.y) - (ext(b.y) - a.y) * (ext(p.x) - a.x);
    if (cross > 0.5L)
        return 1;
    if (cross < -0.5L)
        return -1;
    return 0;
}

double AngleBetween(const TCadPoint &v1, const TCadPoint &v2)
{
    const double len1 = VectorLength(v1);
    const double len2 = VectorLength(v2);
    if (len1 == 0 || len2 == 0)
        return 0;
    const TCadPoint u{static_cast<float>(v1.x / len1), static_cast<float>(v1.y / len1), 0};
    const TCadPoint w{static_cast<float>(v2.x / len2), static_cast<float>(v2.y / len2), 0};
    const ext norm = ext(u.x) * u.x + ext(u.y) * u.y;
    double cosA = static_cast<double>((ext(u.x) * w.x + ext(u.y) * w.y) / norm);
    double sinA = static_cast<double>((ext(u.x) * w.y - ext(w.x) * u.y) / norm);
    if (cosA > 1)
        cosA = 1;
    if (cosA < -1)
        cosA = -1;
    if (sinA > 1)
        sinA = 1;
    if (sinA < -1)
        sinA = -1;

    if (cosA == 1 && sinA == 0)
        return 0;
    if (cosA == 0 && sinA == 1)
        return 90;
    if (cosA == -1 && sinA == 0)
        return 180;
    if (cosA == 0 && sinA == -1)
        return 270;
    if (cosA > 0 && sinA > 0)
        return static_cast<double>(std::acos(ext(cosA)) * DegPerRad);
    if (cosA < 0 && sinA > 0)
        return static_cast<double>(std::acos(ext(sinA)) * DegPerRad + 90);
    if (cosA < 0 && sinA < 0)
        return static_cast<double>(std::acos(-ext(cosA)) * DegPerRad + 180);
    if (cosA > 0 && sinA < 0)
        return static_cast<double>(std::acos(-ext(sinA)) * DegPerRad + 270);
    return 0;
}

double LinesAngle(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4)
{
    const TCadPoint v1{static_cast<float>(ext(x2) - x1), static_cast<float>(ext(y2) - y1), 0};
    const TCadPoint v2{static_cast<float>(ext(x4) - x3), static_cast<float>(ext(y4) - y3), 0};
    double a = AngleBetween(v1, v2);
    if (a < 0)
        a += 360;
    if (a > 90 && a <= 180)
        return 180 - a;
    if (a > 180 && a <= 270)
        return a - 180;
    if (a > 270 && a <= 360)
        return 360 - a;
    return a;
}

bool SameDirection(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c, const TCadPoint &d)
{
    const double angle = AngleBetween(Diff(b, a), Diff(d, c));
    return -0.01 < angle && angle < 0.01;
}

bool LinesParallel(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c, const TCadPoint &d)
{
    const double angle = LinesAngle(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
    return -0.1 < angle && angle < 0.1;
}

int VectorAngleDeg(const TCadPoint &p1, const TCadPoint &p2)
{
    const float dx = static_cast<float>(ext(p2.x) - p1.x);
    const float dy = static_cast<float>(ext(p2.y) - p1.y);
    const auto atanDeg = [](ext v) { return static_cast<int>(Round(std::atan(v) * DegPerRad)); };
    if (dx > 0 && dy > 0)
        return atanDeg(ext(dy) / dx);
    if (dx < 0 && dy >= 0)
        return atanDeg(-ext(dx) / dy) + 90;
    if (dx < 0 && dy < 0)
        return atanDeg(ext(dy) / dx) + 180;
    if (dx > 0 && dy < 0)
        return atanDeg(-ext(dx) / dy) + 270;
    if (dx == 0 && dy > 0)
        return 90;
    if (dx == 0 && dy < 0)
        return 270;
    return 0;
}

int AngleToSide(double angle)
{
    if (angle <= 45 || angle >= 315)
        return 3;
    if (angle <= 135)
        return 2;
    if (angle <= 225)
        return 1;
    return 4;
}

int SolveQuadratic(double a, double b, double c, double &x1, double &x2)
{
    // A discriminant that is negative by no more than the rounding of the
    // coefficients is a double root: a line that touches a circle still meets
    // it. Beyond that there is no real root.
    const ext bb = ext(b) * b;
    const ext ac4 = 4 * ext(a) * c;
    double d = static_cast<double>(bb - ac4);
    if (d < 0 && -d <= TouchTolerance * std::max(bb, std::fabs(ac4)))
        d = 0;
    if (d == 0) {
        x1 = static_cast<double>(-ext(b) / 2 / a);
        return 1;
    }
    if (d > 0) {
        const ext root = std::sqrt(ext(d));
        x1 = static_cast<double>((-ext(b) + root) / 2 / a);
        x2 = static_cast<double>((-ext(b) - root) / 2 / a);
        return 2;
    }
    return 0;
}

bool LineCircleCross(double &x, double &y, double cx, double cy, double r, double x1, double y1,
                     double x2, double y2, double px, double py)
{
    const double k1 = static_cast<double>(ext(x2) - x1);
    const double k2 = static_cast<double>(ext(y1) - y2);
    const double k3 = static_cast<double>(ext(x1) * y2 - ext(x2) * y1);

    if (k1 == 0) {
        // Parallel to the y axis: the squared half-chord is taken in whole units,
        // which lets a line that touches the circle within rounding find it.
        const double lineX = static_cast<double>(-ext(k3) / k2);
        const ext t = Round(ext(r) * r - (ext(lineX) - cx) * (ext(lineX) - cx));
        if (!(t >= 0))
            return false;
        const ext half = std::sqrt(t);
        const double yUp = static_cast<double>(cy + half);
        const double yDown = static_cast<double>(cy - half);
        x = lineX;
        y = Dist(lineX, yUp, px, py) < Dist(lineX, yDown, px, py) ? yUp : yDown;
        return true;
    }

    // The line is taken relative to the centre: the coefficients then scale
    // with the radius and the line's distance, not with how far the circle lies
    // from the origin, and a touching line is not lost to cancellation.
    const ext ek1 = k1;
    const ext ek2 = k2;
    const ext ek3 = (ext(x1) - cx) * (ext(y2) - cy) - (ext(x2) - cx) * (ext(y1) - cy);
    const double qa = static_cast<double>(ek2 * ek2 + ek1 * ek1);
    const double qb = static_cast<double>(2 * ek2 * ek3);
    const double qc = static_cast<double>(ek3 * ek3 - ext(r) * r * ek1 * ek1);
    double root1 = 0;
    double root2 = 0;
    const int roots = SolveQuadratic(qa, qb, qc, root1, root2);
    if (roots == 0)
        return false;
    const auto xOf = [&](double rx) { return static_cast<double>(ext(rx) + cx); };
    const auto yOf = [&](double rx) { return static_cast<double>((-ek2 * rx - ek3) / ek1 + cy); };
    const double xa = xOf(root1);
    const double ya = yOf(root1);
    if (roots == 1) {
        x = xa;
        y = ya;
        return true;
    }
    const double xb = xOf(root2);
    const double yb = yOf(root2);
    if (Dist(xa, ya, px, py) < Dist(xb, yb, px, py)) {
        x = xa;
        y = ya;
    } else {
        x = xb;
        y = yb;
    }
    return true;
}

bool CirclesCross(TCadPoint &p, TCadPoint &q, double x1, double y1, double x2, double y2, double r1,
                  double r2)
{
    const double b = static_cast<double>(-2 * (ext(x2) - x1));
    const double c = static_cast<double>(-2 * (ext(y2) - y1));
    const double m = static_cast<double>(ext(r1) * r1 + (ext(x2) - x1) * (ext(x2) - x1) +
                                         (ext(y2) - y1) * (ext(y2) - y1) - ext(r2) * r2);
    const double s = static_cast<double>(ext(b) * b + ext(c) * c);
    const ext mm = ext(m) * m;
    const ext sr = ext(s) * r1 * r1;
    if (mm > sr)
        return false;
    const double u = static_cast<double>(-ext(b) * m / s);
    const double v = static_cast<double>(-ext(c) * m / s);
    if (std::fabs(mm - sr) < 0.01L) {
        p = {static_cast<float>(ext(x1) + u), static_cast<float>(ext(y1) + v), 0};
        return true;
    }
    const double h = static_cast<double>(std::sqrt((ext(r1) * r1 - mm / s) / s));
    p = {static_cast<float>(ext(x1) + u + ext(c) * h), static_cast<float>(ext(y1) + v - ext(b) * h),
         0};
    q = {static_cast<float>(ext(x1) + u - ext(c) * h), static_cast<float>(ext(y1) + v + ext(b) * h),
         0};
    return true;
}

bool RaySegmentCross(TCadPoint &p, double x1, double y1, double x2, double y2, double x3, double y3,
                     double x4, double y4)
{
    const TCadPoint cross = LinesCrossPoint(x1, y1, x2, y2, x3, y3, x4, y4);
    if (!Between(x3, x4, cross.x) || !Between(y3, y4, cross.y))
        return false;
    const TCadPoint dir{static_cast<float>(ext(x2) - x1), static_cast<float>(ext(y2) - y1), 0};
    const TCadPoint toCross = Diff(cross, x1, y1);
    if (VectorLength(dir) == 0 || VectorLength(toCross) == 0)
        return false;
    const ext angle = Round(AngleBetween(dir, toCross));
    if (angle != 0 && angle != 360)
        return false;
    p = cross;
    return true;
}

bool SegmentsCrossInside(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, TCadPoint &p)
{
    const TCadPoint cross = LinesCrossPoint(x1, y1, x2, y2, x3, y3, x4, y4);
    const auto inside = [](double v, double a, double b) {
        return a == b || StrictlyBetween(v, a, b);
    };
    if (!inside(cross.x, x1, x2) || !inside(cross.y, y1, y2) || !inside(cross.x, x3, x4) ||
        !inside(cross.y, y3, y4))
        return false;
    p = cross;
    return true;
}

bool SegmentsCross(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                   double y4, TCadPoint &p)
{
    TCadPoint cross = LinesCrossPoint(x1, y1, x2, y2, x3, y3, x4, y4);
    const auto snap = [](auto &v) {
        if (-0.0001 < v && v < 0.0001)
            v = 0;
    };
    snap(cross.x);
    snap(cross.y);
    for (double *v : {&x1, &y1, &x2, &y2, &x3, &y3, &x4, &y4})
        snap(*v);
    const auto within = [](double v, double a, double b) { return a == b || Between(a, b, v); };
    if (!within(cross.x, x1, x2) || !within(cross.y, y1, y2) || !within(cross.x, x3, x4) ||
        !within(cross.y, y3, y4))
        return false;
    p = cross;
    return true;
}

bool PointInPolygon(const TCadPoint &q, std::span<const TCadPoint> vertices)
{
    const std::size_t count = vertices.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TCadPoint &start = vertices[i];
        const TCadPoint &end = vertices[(i + 1) % count];
        if (PointSide(q, start, end) != 0)
            continue;
        if ((start.x <= q.x && q.x <= end.x && start.y <= q.y && q.y <= end.y) ||
            (end.x <= q.x && q.x <= start.x && end.y <= q.y && q.y <= start.y))
            return true;
    }
    // The far point is an odd direction so that the ray seldom runs through a
    // vertex of a drawn outline.
    const double farX = -515;
    const double farY = -485;
    int crossings = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TCadPoint &start = vertices[i];
        const TCadPoint &end = vertices[(i + 1) % count];
        TCadPoint hit;
        if (RaySegmentCross(hit, q.x, q.y, farX, farY, start.x, start.y, end.x, end.y))
            ++crossings;
    }
    return crossings % 2 == 1;
}

double SegmentsOverlap(const TCadPoint &a, const TCadPoint &b, const TCadPoint &c,
                       const TCadPoint &d, TCadPoint &first, TCadPoint &second)
{
    TCadPoint found1 = NoPoint();
    TCadPoint found2 = NoPoint();
    const TCadPoint ab = Diff(b, a);
    TCadPoint n1;
    RotatePointDeg(ab, 90, n1);
    TCadPoint n2;
    RotatePointDeg(ab, -90, n2);

    const auto take = [&](const TCadPoint &point) {
        if (IsNoPoint(found1))
            found1 = point;
        else if (IsNoPoint(found2))
            found2 = point;
        else
            return;
        if (!IsNoPoint(found2) &&
            RoundToStep(found2.x, 0.00001) == RoundToStep(found1.x, 0.00001) &&
            RoundToStep(found2.y, 0.00001) == RoundToStep(found1.y, 0.00001))
            found2 = NoPoint();
    };
    // A probe across each end of one segment, as long as AB on either side,
    // against the other segment.
    const auto probe = [&](const TCadPoint &through, const TCadPoint &from, const TCadPoint &to) {
        const TCadPoint s = PointAdd(through, n1);
        const TCadPoint e = PointAdd(through, n2);
        TCadPoint hit;
        if (SegmentsCross(s.x, s.y, e.x, e.y, from.x, from.y, to.x, to.y, hit))
            take(hit);
    };
    probe(a, c, d);
    probe(b, c, d);
    probe(c, a, b);
    probe(d, a, b);

    if (IsNoPoint(found1))
        return 0;
    first = found1;
    second = found2;
    return Distance(found1, found2);
}

double ArcRadius(double chord, double height)
{
    // (c²/4 + h²) / (2h) as c²/(8h) + h/2: two positive terms, so a flat arc
    // keeps every digit that Heron's formula would cancel away.
    const ext c = chord;
    const ext h = std::fabs(ext(height));
    return static_cast<double>(c * c / (8 * h) + h / 2);
}

void ArcCentreByHeight(const TCadPoint &a, const TCadPoint &b, double h, TCadPoint &centre,
                       double &radius)
{
    if (h == 0) {
        centre = {0, 0, 0};
        radius = 0;
        return;
    }
    const ext dx = ext(b.x) - a.x;
    const ext dy = ext(b.y) - a.y;
    const ext chord = std::sqrt(dx * dx + dy * dy);
    radius = ArcRadius(static_cast<double>(chord), h);
    // The unit normal to the left of A->B; the centre lies below the top of
    // the arc by the radius, on the side away from the height.
    const ext nx = -dy / chord;
    const ext ny = dx / chord;
    const ext offset = ext(h) - (h > 0 ? ext(radius) : -ext(radius));
    centre = {static_cast<float>((ext(a.x) + b.x) / 2 + nx * offset),
              static_cast<float>((ext(a.y) + b.y) / 2 + ny * offset), 0};
}

bool ArcLineCross(const TCadPoint &a, const TCadPoint &b, double cx, double cy, double r,
                  const TCadPoint &p1, const TCadPoint &p2, TCadPoint &p)
{
    TCadPoint q1;
    TCadPoint q2;
    if (!LineMeetsCircle(p1, p2, cx, cy, r, q1, q2))
        return false;
    const TCadPoint fromCentre = Diff(a, cx, cy);
    const double span = AngleBetween(fromCentre, Diff(b, cx, cy));
    bool found = false;
    if (AngleBetween(fromCentre, Diff(q1, cx, cy)) < span) {
        p = q1;
        found = true;
    }
    if (AngleBetween(fromCentre, Diff(q2, cx, cy)) < span) {
        p = q2;
        found = true;
    }
    return found;
}

bool ArcLineCrossRounded(const TCadPoint &a, const TCadPoint &b, double cx, double cy, double r,
                         const TCadPoint &p1, const TCadPoint &p2, TCadPoint &p)
{
    TCadPoint q1;
    TCadPoint q2;
    if (!LineMeetsCircle(p1, p2, cx, cy, r, q1, q2))
        return false;
    q1 = RoundedPoint(q1);
    q2 = RoundedPoint(q2);
    const TCadPoint fromCentre = Diff(a, cx, cy);
    const double span = AngleBetween(fromCentre, Diff(b, cx, cy));
    const double a1 = AngleBetween(fromCentre, Diff(q1, cx, cy));
    const double a2 = AngleBetween(fromCentre, Diff(q2, cx, cy));
    const TCadPoint dir = Diff(p2, p1);

    if (a1 >= span || a2 >= span) {
        const TCadPoint p1r = RoundedPoint(p1);
        const double g1 = AngleBetween(dir, Diff(q1, p1r));
        const double g2 = AngleBetween(dir, Diff(q2, p1r));
        if (span < a1 || !Ahead(g1)) {
            if (!(span >= a2 && Ahead(g2)))
                return false;
            p = q2;
        } else {
            p = q1;
        }
        return true;
    }
    if (Ahead(AngleBetween(dir, Diff(q1, p1))))
        p = q1;
    else if (Ahead(AngleBetween(dir, Diff(q2, p1))))
        p = q2;
    else
        return false;
    return true;
}

bool ArcLineCrossOnLine(const TCadPoint &p1, const TCadPoint &p2, const TCadPoint &a,
                        const TCadPoint &b, double cx, double cy, double r, TCadPoint &p)
{
    TCadPoint found;
    if (!ArcLineCrossRounded(a, b, cx, cy, r, p1, p2, found))
        return false;
    const ext angle = Round(AngleBetween(Diff(p2, p1), Diff(found, p1)));
    if (angle != 0 && angle != 180 && angle != 360)
        return false;
    p = found;
    return true;
}

bool ArcRayCross(const TCadPoint &s, const TCadPoint &e, const TCadPoint &o, const TCadPoint &t,
                 double cx, double cy, double r, TCadPoint &p)
{
    TCadPoint q1;
    TCadPoint q2;
    if (!LineMeetsCircle(o, t, cx, cy, r, q1, q2))
        return false;
    // A point just past the start along the arc tells on which side of the
    // chord SE the arc runs.
    TCadPoint past = Diff(s, cx, cy);
    RotatePointDeg(past, 5, past);
    past = {static_cast<float>(past.x + ext(cx)), static_cast<float>(past.y + ext(cy)), 0};
    const int arcSide = PointSide(s, e, past);
    const int side1 = PointSide(s, e, q1);
    const int side2 = PointSide(s, e, q2);

    bool found = false;
    TCadPoint result;
    if (side1 == arcSide && SameDirection(o, t, o, q1)) {
        result = q1;
        found = true;
    }
    if (side2 == arcSide && SameDirection(o, t, o, q2)) {
        result = q2;
        found = true;
    }
    if (side1 == side2 && found) {
        const int rayStartSide = PointSide(s, o, t);
        if (PointSide(s, o, q1) == rayStartSide && SameDirection(o, t, o, q1))
            result = q1;
        if (PointSide(s, o, q2) == rayStartSide && SameDirection(o, t, o, q2))
            result = q2;
    }
    if (found) {
        p.x = result.x;
        p.y = result.y;
    }
    return found;
}
