#pragma once

// Small plane-vector arithmetic shared by the bar and joint calculations.
// Sums and scalings run in double and are stored back as float points.

#include "model/Geometry.h"

#include <cmath>
#include <numbers>

namespace elemvec {

inline TCadPoint Pt(double x, double y)
{
    return {static_cast<float>(x), static_cast<float>(y), 0};
}

inline TCadPoint Sub(const TCadPoint &a, const TCadPoint &b)
{
    return Pt(double(a.x) - b.x, double(a.y) - b.y);
}

inline TCadPoint Add(const TCadPoint &a, const TCadPoint &b)
{
    return Pt(double(a.x) + b.x, double(a.y) + b.y);
}

inline TCadPoint Mul(const TCadPoint &v, double k)
{
    return Pt(v.x * k, v.y * k);
}

inline TCadPoint Neg(const TCadPoint &v)
{
    return Pt(-double(v.x), -double(v.y));
}

inline TCadPoint Mid(const TCadPoint &a, const TCadPoint &b)
{
    return Pt((double(a.x) + b.x) / 2, (double(a.y) + b.y) / 2);
}

// Counter-clockwise by the angle in degrees; quarter turns are exact.
inline TCadPoint Rot(const TCadPoint &v, double degrees)
{
    if (degrees == 90)
        return Pt(-double(v.y), v.x);
    if (degrees == -90)
        return Pt(v.y, -double(v.x));
    TCadPoint out = v;
    RotatePointDeg(v, degrees, out);
    out.z = 0;
    return out;
}

// v scaled to the length (a negative one turns it round); the zero vector
// gives no point (NaN).
inline TCadPoint Scaled(const TCadPoint &v, double length)
{
    const double len = std::hypot(double(v.x), double(v.y));
    if (len == 0)
        return Pt(NAN, NAN);
    return Pt(v.x / len * length, v.y / len * length);
}

inline bool Finite(const TCadPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline bool Finite(double v)
{
    return std::isfinite(v);
}

// Sine of an angle in degrees, exactly 0 on the axis directions so that a cut
// along the bar is seen as one.
inline double SinDeg(double degrees)
{
    if (std::fmod(degrees, 180.0) == 0)
        return 0;
    return std::sin(degrees * std::numbers::pi / 180);
}

inline double TanDeg(double degrees)
{
    if (std::fmod(degrees, 180.0) == 0)
        return 0;
    return std::tan(degrees * std::numbers::pi / 180);
}

// Half to even to one decimal.
inline double Round1(double v)
{
    return std::nearbyint(v * 10) / 10;
}

// num / sin(degrees), or false when the sine is 0 or the result not finite.
inline bool DivBySin(double num, double degrees, double &out)
{
    const double s = SinDeg(degrees);
    if (s == 0)
        return false;
    const double v = num / s;
    if (!std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Crossing of the lines a1a2 and b1b2.
inline TCadPoint LineCross(const TCadPoint &a1, const TCadPoint &a2, const TCadPoint &b1,
                           const TCadPoint &b2)
{
    TCadPoint p;
    LinesCross(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, p);
    return p;
}

// Crossing of the line ab with the circle, the one nearer to ref.
inline bool CircleCross(const TCadPoint &a, const TCadPoint &b, const TCadPoint &centre,
                        double radius, const TCadPoint &ref, TCadPoint &out)
{
    double x = 0;
    double y = 0;
    if (!LineCircleCross(x, y, centre.x, centre.y, radius, a.x, a.y, b.x, b.y, ref.x, ref.y))
        return false;
    const TCadPoint p = Pt(x, y);
    if (!Finite(p))
        return false;
    out = p;
    return true;
}

} // namespace elemvec
