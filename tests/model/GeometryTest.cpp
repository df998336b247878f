/*
 * Pins down the results of free functions for plane geometry: angles, rounding, distances, turns,
 * and the crossings of lines, circles, arcs and polygons. Inputs are small figures whose answers
 * can be worked by hand, such as 3-4-5 triangles, or values placed just to either side of a
 * rounding limit. Where a function reports through output parameters, many tests preset these to a
 * marker, so that a written result can be told from one left alone. Exact comparison serves where
 * the result comes out exact, a tolerance where sines, roots or floats round. The tests share no
 * changing objects of their own, though RotatePointDeg remembers angles from one call to the next.
 */
#include "model/Geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

TCadPoint P(float x, float y)
{
    return {x, y, 0};
}

// Held exactly by a float and expected as a computed coordinate nowhere below, so finding it in an
// output means that nothing was written there.
constexpr float Sentinel = 777;

// Start value for output points. Comparing with it after a call that returns false shows that the
// failed call left the caller's point as it was.
TCadPoint Untouched()
{
    return {Sentinel, Sentinel, Sentinel};
}

constexpr double Pi = 3.14159265358979323846;

} // namespace

TEST(Geometry, AngleBetweenAxisCasesAreExactAndQuadrantsFollow)
{
    struct Case
    {
        TCadPoint v1, v2;
        double angle;
    };
    // The angle runs counter-clockwise from v1 to v2 and stays below 360: from (0, 1) at 90
    // degrees to (1, 0) at 0 degrees is -90, reported as 270. A zero vector on either side gives
    // 0. These cases must come out without any rounding error, hence EXPECT_EQ below.
    const Case exact[] = {
        {P(1, 0), P(1, 0), 0},    {P(1, 0), P(0, 1), 90},   {P(1, 0), P(-1, 0), 180},
        {P(1, 0), P(0, -1), 270}, {P(0, 1), P(1, 0), 270},  {P(0, 0), P(1, 0), 0},
        {P(1, 0), P(0, 0), 0},    {P(3, 0), P(0, -7), 270}, {P(-2, 0), P(5, 0), 180},
    };
    for (const Case &c : exact)
        EXPECT_EQ(AngleBetween(c.v1, c.v2), c.angle)
            << c.v1.x << "," << c.v1.y << " -> " << c.v2.x << "," << c.v2.y;

    // Slanted vectors go through rounded floats and an arc function, so they get a tolerance. The
    // pair (1, 1) to (1, 0) turns by -45 and wraps to 315.
    const Case quadrants[] = {
        {P(1, 0), P(1, 1), 45},
        {P(1, 0), P(-1, 1), 135},
        {P(1, 0), P(-1, -1), 225},
        {P(1, 0), P(1, -1), 315},
        {P(0, 1), P(-1, 0), 90},
        {P(1, 1), P(1, 0), 315},
        {P(1, 0), P(1, std::sqrt(3.0f)), 60},
    };
    for (const Case &c : quadrants)
        EXPECT_NEAR(AngleBetween(c.v1, c.v2), c.angle, 1e-4) << c.v2.x << "," << c.v2.y;
}

TEST(Geometry, SameDirectionCountsOnlyCounterClockwiseDeviation)
{
    // A deviation of 0.005 degrees. Over a length of 1000 it moves y by about 0.087, while x still
    // rounds to 1000 as a float, so ccw and cw differ from east in y alone.
    const double a = 0.005 * Pi / 180;
    const TCadPoint o = P(0, 0);
    const TCadPoint east = P(1000, 0);
    const TCadPoint ccw = P(float(1000 * std::cos(a)), float(1000 * std::sin(a)));
    const TCadPoint cw = P(float(1000 * std::cos(a)), float(-1000 * std::sin(a)));
    EXPECT_TRUE(SameDirection(o, east, o, east));
    // Neither the position nor the length of the second line matters, just its direction.
    EXPECT_TRUE(SameDirection(o, east, P(5, 5), P(25, 5)));
    EXPECT_TRUE(SameDirection(o, east, o, ccw));
    EXPECT_FALSE(SameDirection(o, east, o, cw)) << "an angle just below 360 does not count";
    EXPECT_FALSE(SameDirection(o, east, east, o));
}

TEST(Geometry, LinesAngleFoldsIntoZeroToNinety)
{
    // Each call passes two lines as x1, y1, x2, y2. The raw angle between directions may be
    // anything up to 360; folding makes it the angle between undirected lines, so 135, 225 and 315
    // all become 45.
    EXPECT_NEAR(LinesAngle(0, 0, 1, 0, 0, 0, 1, 1), 45, 1e-4);
    EXPECT_NEAR(LinesAngle(0, 0, 1, 0, 0, 0, -1, 1), 45, 1e-4);  // 135
    EXPECT_NEAR(LinesAngle(0, 0, 1, 0, 0, 0, -1, -1), 45, 1e-4); // 225
    EXPECT_NEAR(LinesAngle(0, 0, 1, 0, 0, 0, 1, -1), 45, 1e-4);  // 315
    EXPECT_EQ(LinesAngle(0, 0, 1, 0, 5, 5, 0, 5), 0);            // opposite directions
    EXPECT_EQ(LinesAngle(0, 0, 1, 0, 0, 0, 0, 1), 90);
    EXPECT_TRUE(LinesParallel(P(0, 0), P(10, 0), P(10, 3), P(0, 3)));
    // A rise of 1 over 100 is about 0.57 degrees, already too much to count as parallel.
    EXPECT_FALSE(LinesParallel(P(0, 0), P(100, 0), P(0, 3), P(100, 4)));
}

TEST(Geometry, VectorAngleDegRoundsBeforeTheQuadrantOffset)
{
    struct Case
    {
        TCadPoint to;
        int angle;
    };
    // The angle within a quadrant is rounded to whole degrees first and the quadrant's 90, 180 or
    // 270 added afterwards. That is why 360 can be returned as well as 0, and callers must not
    // expect a range that ends at 359. A zero vector gives 0.
    const Case cases[] = {
        {P(1, 1), 45},   {P(-1, 0), 180},    {P(0, 0), 0},    {P(1, 0), 0},
        {P(0, 1), 90},   {P(0, -1), 270},    {P(-1, 1), 135}, {P(-1, -1), 225},
        {P(1, -1), 315}, {P(1000, -1), 360}, // just below the x axis: 89.94 rounds to 90, plus 270
        {P(2, 1), 27},                       // 26.57
    };
    for (const Case &c : cases)
        EXPECT_EQ(VectorAngleDeg(P(0, 0), c.to), c.angle) << c.to.x << "," << c.to.y;
    // The first point is the origin of the vector: (11, 11) less (10, 10) is (1, 1), hence 45.
    EXPECT_EQ(VectorAngleDeg(P(10, 10), P(11, 11)), 45);
}

TEST(Geometry, AngleToSideBoundaries)
{
    // Each side owns a sector, and the limits are shared out unevenly: side 3 takes 315 to 360 and
    // 0 to 45 with both limits, side 2 ends at 135 inclusive, side 1 at 225 inclusive, and side 4
    // gets what lies strictly between 225 and 315.
    const std::pair<double, int> cases[] = {{0, 3},     {45, 3},  {45.5, 2}, {90, 2},    {135, 2},
                                            {135.1, 1}, {180, 1}, {225, 1},  {225.1, 4}, {270, 4},
                                            {314.9, 4}, {315, 3}, {360, 3}};
    for (const auto &[angle, side] : cases)
        EXPECT_EQ(AngleToSide(angle), side) << angle;
}

TEST(Geometry, RoundingAndRanges)
{
    // 12.34 / 0.5 is 24.68, which rounds to 25 steps, or 12.5.
    EXPECT_DOUBLE_EQ(RoundToStep(12.34, 0.5), 12.5);
    EXPECT_EQ(RoundToStep(2.5, 1), 2) << "ties to even";
    EXPECT_EQ(RoundToStep(3.5, 1), 4);
    EXPECT_EQ(RoundToStep(-2.5, 1), -2);
    // A step of 0 means no rounding: the value comes back unchanged instead of being divided by
    // zero.
    EXPECT_EQ(RoundToStep(7.3, 0), 7.3);

    // Between takes the two limits first, in either order, and the value last; both limits count
    // as inside.
    EXPECT_TRUE(Between(1, 5, 1));
    EXPECT_TRUE(Between(5, 1, 5));
    EXPECT_TRUE(Between(5, 1, 3));
    EXPECT_FALSE(Between(5, 1, 5.0001));
    // NaN fails every ordered comparison, so it lies in no range.
    EXPECT_FALSE(Between(1, 5, std::numeric_limits<double>::quiet_NaN()));
    // The argument order differs from Between: here the value comes first and the limits follow,
    // again in either order. A value equal to a limit is outside, so an empty range such as 1 to 1
    // holds nothing.
    EXPECT_TRUE(StrictlyBetween(3, 5, 1));
    EXPECT_FALSE(StrictlyBetween(5, 5, 1));
    EXPECT_FALSE(StrictlyBetween(1, 1, 1));
}

TEST(Geometry, PointSideRoundsTheCrossProductHalfToEven)
{
    const TCadPoint a = P(0, 0);
    const TCadPoint b = P(10, 0);
    // The sign comes from the cross product of a to b with a to the point: 10 * 1 = 10 gives 1 for
    // a point on the left, and -10 gives -1 on the right. Rounding it to a whole number first
    // makes points very near the line count as on it.
    EXPECT_EQ(PointSide(a, b, P(5, 1)), 1);
    EXPECT_EQ(PointSide(a, b, P(5, -1)), -1);
    EXPECT_EQ(PointSide(a, b, P(5, 0.04f)), 0); // 0.4
    EXPECT_EQ(PointSide(a, b, P(5, 0.06f)), 1); // 0.6
    EXPECT_EQ(PointSide(a, b, P(5, -0.06f)), -1);
    // With a base of 4 the product 4 * 0.125 is exactly 0.5 in binary, so the tie itself is tested
    // and not a value close to it.
    const TCadPoint b4 = P(4, 0);
    EXPECT_EQ(PointSide(a, b4, P(1, 0.125f)), 0) << "0.5 rounds to even";
    EXPECT_EQ(PointSide(a, b4, P(1, -0.125f)), 0);
    EXPECT_EQ(PointSide(a, b4, P(1, 0.1875f)), 1); // 0.75
    EXPECT_EQ(PointSide(a, b4, P(1, -0.1875f)), -1);
    // A cross product beyond 32 bits keeps its sign (2.5e9 here).
    EXPECT_EQ(PointSide(a, P(50000, 0), P(0, 50000)), 1);
    EXPECT_EQ(PointSide(a, P(50000, 0), P(0, -50000)), -1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN coordinates yield 0, the same answer as for a point on the line; a caller that must tell
    // them apart has to check beforehand.
    EXPECT_EQ(PointSide(a, b, P(nan, nan)), 0);
}

TEST(Geometry, DistancesAreaAndFeet)
{
    EXPECT_EQ(VectorLength(P(3, 4)), 5);
    EXPECT_EQ(Distance(P(1, 1), P(4, 5)), 5);
    EXPECT_EQ(DistanceXY({1, 1, 9}, {4, 5, -9}), 5) << "z takes no part";
    EXPECT_DOUBLE_EQ(TriangleArea(0, 0, 4, 0, 0, 3), 6);
    // The point comes first, then the two points of the line.
    EXPECT_DOUBLE_EQ(PointLineDistance(3, 5, 0, 0, 10, 0), 5);

    // Three points on one line leave Heron's product a hair below zero here;
    // the area and the distance are 0, not NaN.
    EXPECT_EQ(TriangleArea(0.1, 0.3, 0.8, 2.4, 0.45, 1.35), 0);
    EXPECT_EQ(PointLineDistance(0.45, 1.35, 0.1, 0.3, 0.8, 2.4), 0);

    EXPECT_EQ(PerpendicularFoot(P(5, 5), P(0, 0), P(10, 0)), P(5, 0));
    // The line is y = x. Projecting (0, 10) on it gives 100 / 200 = half of the way to (10, 10),
    // so the foot is (5, 5).
    const TCadPoint foot = PerpendicularFoot(P(0, 10), P(0, 0), P(10, 10));
    EXPECT_NEAR(foot.x, 5, 1e-5);
    EXPECT_NEAR(foot.y, 5, 1e-5);
    // The vector leads from the point to its foot, (5, 0) less (5, 5), and not the other way
    // round.
    EXPECT_EQ(VectorToLine(5, 5, 0, 0, 10, 0), P(0, -5));
}

TEST(Geometry, VectorHelpersLeaveZAlone)
{
    // The 42 in z must survive the calls below, which write x and y alone.
    TCadPoint out{0, 0, 42};
    // (3, 4) has length 5, so a target of 10 doubles it. The negative length further down turns
    // the vector round: the factor is -5 / 5 = -1.
    ScaleToLength(P(3, 4), 10, out);
    EXPECT_EQ(out, (TCadPoint{6, 8, 42}));
    ScaleToLength(P(3, 4), -5, out);
    EXPECT_EQ(out, (TCadPoint{-3, -4, 42}));

    TCadPoint v{2, 0, 7};
    // Input and output are the same point. Both new coordinates have to be worked out before
    // either is stored; with x overwritten first, y would become about 0 instead of 2.
    RotatePointDeg(v, 90, v);
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 7);
    RotatePointRad(P(1, 0), Pi, out);
    EXPECT_FLOAT_EQ(out.x, -1);
    EXPECT_EQ(out.z, 42);

    // Unlike the helpers above, the sum does not keep or add z but sets it to 0: 3 and 6 do not
    // give 9.
    EXPECT_EQ(PointAdd({1, 2, 3}, {4, 5, 6}), (TCadPoint{5, 7, 0}));
}

// Turns by angles met before take the same extended-precision sine and
// cosine as a first turn: stored outlines keep every bit, signed zeros too.
TEST(Geometry, RepeatedTurnsAreTheGeneralTurnToTheBit)
{
    // The negative zeros are there for the comparison by bits: turned by 0 and by -0.0, (7, -0)
    // can give y values that differ in nothing but the sign of zero.
    const TCadPoint vectors[] = {P(1, 0),       P(0.1f, 0.3f),   P(-1234.567f, 89.125f), P(3e-7f, -2.5e6f),
                                 P(1000, 1400), P(0, 5),         P(-0.0f, -3),           P(7, -0.0f)};
    // More angles than are remembered, each met again after others.
    const double angles[] = {90, -90, 45, -45, 90, 0, -0.0, 135, 30, -60, 12.5, 179.9, 270, -45, 45, -0.0, 0,
                             90, 1e-9, -90, 360, 45};
    // Degrees are converted with pi in long double, and the product is rounded to double once,
    // below. Converting in plain double could land on a neighbouring value and change the last bit
    // of the result.
    constexpr long double radPerDeg = 3.141592653589793238462643383279502884L / 180;
    for (const double degrees : angles) {
        // The volatile store forces the product down to a real double. Kept in a wider register,
        // the radians could differ from those a function receives as a double argument.
        volatile double through = static_cast<double>(degrees * radPerDeg);
        const double radians = through;
        for (const TCadPoint &v : vectors) {
            // The same turn is made twice, through the function that remembers angles and through
            // the general one given radians.
            TCadPoint remembered{0, 0, 0};
            TCadPoint general{0, 0, 0};
            RotatePointDeg(v, degrees, remembered);
            RotatePointRad(v, radians, general);
            // Bits are compared because == treats 0 and -0 as equal and would hide a lost sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(remembered.x), std::bit_cast<std::uint32_t>(general.x))
                << degrees << " " << v.x << "," << v.y;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(remembered.y), std::bit_cast<std::uint32_t>(general.y))
                << degrees << " " << v.x << "," << v.y;
        }
    }
}

TEST(Geometry, LinesCross)
{
    EXPECT_EQ(LinesCrossPoint(0, 0, 10, 10, 0, 10, 10, 0), P(5, 5));
    // A vertical line has no finite slope. It is tried as the first line here and as the second in
    // the next check, so that both positions are covered.
    EXPECT_EQ(LinesCrossPoint(3, -5, 3, 5, -1, 2, 8, 2), P(3, 2));
    EXPECT_EQ(LinesCrossPoint(-1, 2, 8, 2, 3, -5, 3, 5), P(3, 2));
    TCadPoint out{1, 1, 1};
    // The lines are y = x / 2 and y = 2 - x / 2, which meet at x = 2, y = 1.
    LinesCross(0, 0, 4, 2, 0, 2, 4, 0, out);
    EXPECT_EQ(out, P(2, 1));
    // The point is returned without a status, so for parallel lines the non-finite coordinates are
    // what tells the caller that there is no crossing.
    const TCadPoint parallel = LinesCrossPoint(0, 0, 10, 0, 0, 1, 10, 1);
    EXPECT_FALSE(std::isfinite(parallel.x));
    EXPECT_FALSE(std::isfinite(parallel.y));
}

TEST(Geometry, SolveQuadraticHasNoRootForANegativeDiscriminant)
{
    double x1 = -99;
    double x2 = -99;
    // The discriminant is 9 - 8 = 1. The root with the plus sign, (3 + 1) / 2 = 2, goes to x1 and
    // the other, 1, to x2.
    EXPECT_EQ(SolveQuadratic(1, -3, 2, x1, x2), 2);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(x2, 1);
    x2 = -99;
    // With a discriminant of 0 the count is 1 and x2 keeps its old value, so callers must look at
    // the count before reading x2.
    EXPECT_EQ(SolveQuadratic(1, 2, 1, x1, x2), 1);
    EXPECT_EQ(x1, -1);
    EXPECT_EQ(x2, -99);
    x1 = -99;
    EXPECT_EQ(SolveQuadratic(1, 0, 1, x1, x2), 0);
    EXPECT_EQ(x1, -99);
}

TEST(Geometry, DiscriminantWithinRoundingIsADoubleRoot)
{
    double x1 = -99;
    double x2 = -99;
    // The discriminant is about -4e-12. Against b * b = 4 that is mere rounding, so it counts as 0
    // and gives the double root -1.
    EXPECT_EQ(SolveQuadratic(1, 2, 1 + 1e-12, x1, x2), 1);
    EXPECT_DOUBLE_EQ(x1, -1);
    // Here the discriminant is about -40, far from 0 in absolute terms but tiny beside b * b =
    // 4e12. A fixed limit would refuse this root.
    EXPECT_EQ(SolveQuadratic(1e6, 2e6, 1e6 * (1 + 1e-11), x1, x2), 1) << "relative to the coefficients";
    EXPECT_EQ(SolveQuadratic(1, 2, 1 + 1e-3, x1, x2), 0) << "beyond rounding";
}

// Lines touching circles at every slanted angle each find their touching
// point, whatever the rounding of the discriminant; the same line a
// hundredth of a millimetre further out misses.
TEST(Geometry, LineCircleCrossFindsSlantedTangents)
{
    struct Circle
    {
        double cx, cy, r;
    };
    // Radii run from 0.75 to 12000 and most centres lie off the origin, because large coordinates
    // lose more digits when squared and subtracted.
    const Circle circles[] = {{0, 0, 5},           {500, 1500, 625}, {1234.5, -250, 2000},
                              {3000, 2000, 80},    {-7.25, 3.5, 0.75}, {25000, 18000, 12000}};
    // Misses are counted and checked once at the end, which gives one figure for all circles and
    // angles instead of a failure for each.
    int missed = 0;
    for (const Circle &c : circles)
        for (int deg = 1; deg < 180; ++deg) {
            // At 90 degrees the tangent is horizontal, not slanted; the next test has that case.
            // Angles 0 and 180, where it is vertical, lie outside the loop.
            if (deg == 90)
                continue;
            const double a = deg * std::numbers::pi / 180;
            const double ux = std::cos(a);
            const double uy = std::sin(a);
            // Through the point at distance r + out along the angle, square to it.
            const auto cross = [&](double out, double &x, double &y) {
                // The touching point itself, when out is 0. The line runs 300 to each side of it
                // along (-uy, ux), and the same point is passed as the one to be near.
                const double tx = c.cx + (c.r + out) * ux;
                const double ty = c.cy + (c.r + out) * uy;
                return LineCircleCross(x, y, c.cx, c.cy, c.r, tx - 300 * uy, ty + 300 * ux,
                                       tx + 300 * uy, ty - 300 * ux, tx, ty);
            };
            double x = 0;
            double y = 0;
            if (!cross(0, x, y)) {
                ++missed;
                continue;
            }
            // The tolerance grows with the circle: 0.012 for a radius of 12000, 7.5e-7 for 0.75.
            EXPECT_NEAR(x, c.cx + c.r * ux, 1e-6 * c.r) << deg << " degrees, radius " << c.r;
            EXPECT_NEAR(y, c.cy + c.r * uy, 1e-6 * c.r) << deg << " degrees, radius " << c.r;
            EXPECT_FALSE(cross(0.01, x, y)) << deg << " degrees, radius " << c.r;
        }
    EXPECT_EQ(missed, 0);
}

TEST(Geometry, LineCircleCross)
{
    // px and py pick between two crossings: the one nearer to that point is returned in x and y.
    struct Case
    {
        const char *what;
        double x1, y1, x2, y2, px, py;
        bool found;
        double x, y;
    };
    // Circle about (0, 0) with radius 5.
    const Case cases[] = {
        // Parallel to the y axis: the squared half-chord is rounded to whole units.
        {"vertical tangent", 5, -10, 5, 10, 5, 3, true, 5, 0},
        {"vertical within rounding outside", 5.04, -10, 5.04, 10, 0, 0, true, 5.04, 0},
        {"vertical within rounding inside", 4.95, -10, 4.95, 10, 0, 0, true, 4.95, 0},
        {"vertical miss", 5.05, -10, 5.05, 10, 0, 0, false, 0, 0},
        {"vertical nearer top", 3, -10, 3, 10, 3, 10, true, 3, 4},
        {"vertical nearer bottom", 3, -10, 3, 10, 3, -10, true, 3, -4},
        {"vertical tie takes the lower", 3, -10, 3, 10, 3, 0, true, 3, -4},
        // Any other line goes through the quadratic.
        {"horizontal nearer right", -10, 3, 10, 3, 10, 3, true, 4, 3},
        {"horizontal nearer left", -10, 3, 10, 3, -10, 3, true, -4, 3},
        {"horizontal tie takes the second root", -10, 3, 10, 3, 0, 3, true, -4, 3},
        {"horizontal tangent", -10, 5, 10, 5, 0, 0, true, 0, 5},
        {"horizontal miss", -10, 6, 10, 6, 0, 6, false, 0, 0},
        {"far miss", -10, 100, 10, 101, 0, 100, false, 0, 0},
        {"diagonal", 0, 0, 1, 1, 10, 10, true, 5 / std::sqrt(2.0), 5 / std::sqrt(2.0)},
    };
    // For vertical lines the rounding decides at half a unit: at x = 5.04 the squared half-chord
    // is 25 - 25.4016 = -0.4, which rounds to 0 and touches; at 5.05 it is -0.5025, rounds to -1
    // and misses; at 4.95 it is 0.4975 and shrinks to a single touching point.
    for (const Case &c : cases) {
        double x = -99;
        double y = -99;
        EXPECT_EQ(LineCircleCross(x, y, 0, 0, 5, c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.found)
            << c.what;
        if (c.found) {
            EXPECT_NEAR(x, c.x, 1e-9) << c.what;
            EXPECT_NEAR(y, c.y, 1e-9) << c.what;
        } else {
            EXPECT_EQ(x, -99) << c.what;
        }
    }
    double x = 0;
    double y = 0;
    // The line passes 3 left of the centre, so the half-chord is 4 and the crossings are at y =
    // 196 and 204. The point (97, 300) selects the upper one.
    EXPECT_TRUE(LineCircleCross(x, y, 100, 200, 5, 97, 0, 97, 1, 97, 300))
        << "centre off the origin";
    EXPECT_DOUBLE_EQ(x, 97);
    EXPECT_DOUBLE_EQ(y, 204);
}

TEST(Geometry, CirclesCross)
{
    TCadPoint p = Untouched();
    TCadPoint q = Untouched();
    EXPECT_TRUE(CirclesCross(p, q, 0, 0, 10, 0, 5, 5)) << "touching from outside";
    EXPECT_EQ(p, P(5, 0));
    EXPECT_EQ(q, Untouched()) << "one point when they touch";

    // Centres 8 apart with radii 5 give a midpoint 4 along and an offset of sqrt(25 - 16) = 3 to
    // each side.
    EXPECT_TRUE(CirclesCross(p, q, 0, 0, 8, 0, 5, 5));
    EXPECT_EQ(p, P(4, 3));
    EXPECT_EQ(q, P(4, -3));
    // The order of the results follows the direction from the first centre to the second: p is on
    // its left, q on its right. Going up, left means the smaller x.
    EXPECT_TRUE(CirclesCross(p, q, 10, 20, 10, 28, 5, 5));
    EXPECT_EQ(p, P(7, 24));
    EXPECT_EQ(q, P(13, 24));

    p = Untouched();
    EXPECT_FALSE(CirclesCross(p, q, 0, 0, 11, 0, 5, 5)) << "apart";
    EXPECT_FALSE(CirclesCross(p, q, 0, 0, 1, 0, 5, 1)) << "one inside the other";
    EXPECT_EQ(p, Untouched());
}

TEST(Geometry, RaySegmentCross)
{
    // The second point only gives the ray its direction; crossings at x = 5 lie far beyond it. The
    // segment's ends count, the ray's own start does not.
    struct Case
    {
        const char *what;
        double x3, y3, x4, y4;
        bool found;
    };
    // Ray from (0, 0) through (1, 0).
    const Case cases[] = {
        {"ahead", 5, -1, 5, 1, true},     {"at the segment's end", 5, 0, 5, 2, true},
        {"behind", -5, -1, -5, 1, false}, {"beside the segment", 5, 1, 5, 3, false},
        {"parallel", 0, 1, 10, 1, false}, {"through the start", 0, -1, 0, 1, false},
    };
    for (const Case &c : cases) {
        TCadPoint p = Untouched();
        EXPECT_EQ(RaySegmentCross(p, 0, 0, 1, 0, c.x3, c.y3, c.x4, c.y4), c.found) << c.what;
        EXPECT_EQ(p, c.found ? P(5, 0) : Untouched()) << c.what;
    }
}

TEST(Geometry, SegmentsCrossIncludesEndsAndSnapsTinyCoordinates)
{
    // The two flags are the answers of two functions for the same segments: cross accepts a
    // meeting at an end, inside demands that neither segment merely touches there.
    struct Case
    {
        const char *what;
        double x1, y1, x2, y2, x3, y3, x4, y4;
        bool cross, inside;
    };
    // The last two cases enclose the snapping limit. Snapped to 0, the vertical segment stands on
    // the end of the horizontal one, so it crosses but not inside; at -0.0002 it stays left of it
    // and does not meet it at all.
    const Case cases[] = {
        {"crossing", 0, 0, 10, 10, 0, 10, 10, 0, true, true},
        {"at an end", 0, 0, 10, 0, 10, -5, 10, 5, true, false},
        {"short of it", 0, 0, 4, 0, 5, -5, 5, 5, false, false},
        {"axis-parallel ranges with equal ends", 5, -5, 5, 5, 0, 0, 10, 0, true, true},
        {"-0.00005 counts as 0", -0.00005, -5, -0.00005, 5, 0, 0, 10, 0, true, false},
        {"-0.0002 does not", -0.0002, -5, -0.0002, 5, 0, 0, 10, 0, false, false},
    };
    for (const Case &c : cases) {
        TCadPoint p = Untouched();
        EXPECT_EQ(SegmentsCross(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, p), c.cross)
            << c.what;
        if (!c.cross) {
            EXPECT_EQ(p, Untouched()) << c.what;
        }
        TCadPoint q = Untouched();
        EXPECT_EQ(SegmentsCrossInside(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, q), c.inside)
            << c.what;
    }
    TCadPoint p;
    // ASSERT ends the test on failure, since without a crossing there is no point to compare.
    ASSERT_TRUE(SegmentsCross(-0.00005, -5, -0.00005, 5, 0, 0, 10, 0, p));
    EXPECT_EQ(p, P(0, 0)) << "the crossing point is snapped too";
}

TEST(Geometry, PointInPolygon)
{
    // Corners are listed once each; the edge from the last back to the first is implied.
    const std::vector<TCadPoint> unit{P(0, 0), P(1, 0), P(1, 1), P(0, 1)};
    EXPECT_TRUE(PointInPolygon(P(0.5f, 0.5f), unit));
    EXPECT_TRUE(PointInPolygon(P(0.5f, 0), unit)) << "on an edge";
    EXPECT_TRUE(PointInPolygon(P(1, 1), unit)) << "a corner";
    EXPECT_FALSE(PointInPolygon(P(2, 0.5f), unit));
    EXPECT_FALSE(PointInPolygon(P(-0.5f, -0.5f), unit));

    const std::vector<TCadPoint> frame{P(0, 0), P(1000, 0), P(1000, 1000), P(0, 1000)};
    EXPECT_TRUE(PointInPolygon(P(500, 0), frame));
    EXPECT_TRUE(PointInPolygon(P(1000, 300), frame));
    // Points on the outline count as inside, but that allowance is narrower than 0.0004 even on an
    // outline 1000 long.
    EXPECT_FALSE(PointInPolygon(P(500, -0.0004f), frame)) << "near the outline but outside";
    EXPECT_FALSE(PointInPolygon(P(1500, 500), frame));

    // An L shape: the notch is outside.
    const std::vector<TCadPoint> l{P(0, 0),   P(100, 0),  P(100, 40),
                                   P(40, 40), P(40, 100), P(0, 100)};
    // One point in each arm of the L, then one in the notch, which is within the bounding box and
    // still outside.
    EXPECT_TRUE(PointInPolygon(P(20, 80), l));
    EXPECT_TRUE(PointInPolygon(P(80, 20), l));
    EXPECT_FALSE(PointInPolygon(P(80, 80), l));
    // On the falling edge of a triangle the same-orientation test finds
    // nothing and the ray decides.
    const std::vector<TCadPoint> tri{P(0, 0), P(10, 0), P(0, 10)};
    EXPECT_TRUE(PointInPolygon(P(5, 5), tri));
    // A polygon without corners contains nothing.
    EXPECT_FALSE(PointInPolygon(P(5, 5), std::vector<TCadPoint>{}));
}

TEST(Geometry, SegmentsOverlap)
{
    TCadPoint first = Untouched();
    TCadPoint second = Untouched();
    // The shared stretch runs from 4 to 10, hence 6. The first segment's end is reported before
    // the second segment's start, so the points need not follow the segments' direction.
    EXPECT_DOUBLE_EQ(SegmentsOverlap(P(0, 0), P(10, 0), P(4, 0), P(20, 0), first, second), 6);
    EXPECT_EQ(first, P(10, 0));
    EXPECT_EQ(second, P(4, 0));

    EXPECT_DOUBLE_EQ(SegmentsOverlap(P(0, 0), P(10, 0), P(0, 0), P(10, 0), first, second), 10);
    EXPECT_EQ(first, P(0, 0));
    EXPECT_EQ(second, P(10, 0));

    // Parallel at a distance: the ends are found on both lines.
    EXPECT_NEAR(SegmentsOverlap(P(0, 0), P(10, 0), P(5, 1), P(15, 1), first, second),
                std::sqrt(26.0), 1e-6);
    // (10, 0) is carried over to the line y = 1 and (5, 1) down to y = 0. The length is measured
    // between these two, 5 along and 1 across, so it is sqrt(26) and not 5.
    EXPECT_EQ(first, P(10, 1));
    EXPECT_EQ(second, P(5, 0));

    first = Untouched();
    second = Untouched();
    EXPECT_EQ(SegmentsOverlap(P(0, 0), P(10, 0), P(20, 0), P(30, 0), first, second), 0);
    EXPECT_EQ(first, Untouched());
    EXPECT_EQ(second, Untouched());

    // Touching end to end: one point, the duplicate dropped, the length NaN.
    EXPECT_TRUE(std::isnan(SegmentsOverlap(P(0, 0), P(10, 0), P(10, 0), P(20, 0), first, second)));
    EXPECT_EQ(first, P(10, 0));
    // NaN is unequal even to itself, so these need isnan. The NaN length also differs from the 0
    // for segments that lie apart.
    EXPECT_TRUE(std::isnan(second.x));
    EXPECT_TRUE(std::isnan(second.y));
}

TEST(Geometry, ArcCentreByHeight)
{
    struct Case
    {
        TCadPoint a, b;
        double h;
        TCadPoint centre;
        double radius;
    };
    // With chord c and height h the radius is (c * c / 4 + h * h) / (2h): (25 + 4) / 4 = 7.25 for
    // the chord of 10. The centre is 7.25 - 2 = 5.25 from the chord, to the right of a to b when h
    // is positive and to the left when it is negative. At h = 1 on a chord of 2 both signs give
    // the midpoint.
    const Case cases[] = {
        {P(0, 0), P(2, 0), 1, P(1, 0), 1},          {P(0, 0), P(2, 0), -1, P(1, 0), 1},
        {P(0, 0), P(10, 0), 2, P(5, -5.25f), 7.25}, {P(0, 0), P(10, 0), -2, P(5, 5.25f), 7.25},
        {P(10, 0), P(0, 0), 2, P(5, 5.25f), 7.25},  {P(0, 0), P(0, 10), 2, P(5.25f, 5), 7.25},
    };
    for (const Case &c : cases) {
        TCadPoint centre = Untouched();
        double radius = -1;
        ArcCentreByHeight(c.a, c.b, c.h, centre, radius);
        EXPECT_NEAR(radius, c.radius, 1e-5);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-5);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-5);
        EXPECT_EQ(centre.z, 0);
    }
    TCadPoint centre = Untouched();
    double radius = -1;
    // A nearly flat arc keeps its radius: (c²/4 + h²) / (2h) with nothing
    // cancelled.
    ArcCentreByHeight(P(0, 1500), P(1000, 1500), 0.001, centre, radius);
    EXPECT_NEAR(radius, 125000000.0005, 1e-3);
    EXPECT_NEAR(centre.x, 500, 1e-3);
    // Floats of this size are 8 apart, which sets the tolerance; the radius is a double and can be
    // checked far more closely.
    EXPECT_NEAR(centre.y, 1500 - 125000000, 8) << "as near as a float holds it";
    // The radius is positive whatever the sign of the height.
    EXPECT_DOUBLE_EQ(ArcRadius(1000, -0.001), 125000000.0005);
    EXPECT_DOUBLE_EQ(ArcRadius(1000, 250), 625);

    // Height 0 means a straight chord. A radius of 0 marks it, and the centre is then no usable
    // point.
    ArcCentreByHeight(P(3, 3), P(9, 9), 0, centre, radius);
    EXPECT_EQ(centre, P(0, 0));
    EXPECT_EQ(radius, 0);
}

TEST(Geometry, ArcLineCross)
{
    // Upper half of the circle about (0, 0) with radius 5, counter-clockwise.
    const TCadPoint a = P(5, 0);
    const TCadPoint b = P(-5, 0);
    TCadPoint p = Untouched();
    EXPECT_TRUE(ArcLineCross(a, b, 0, 0, 5, P(-10, 3), P(10, 3), p));
    EXPECT_EQ(p, P(-4, 3)) << "both on the arc: the second wins";
    // The vertical line meets the circle at (3, 4) and (3, -4); just the first is on the upper
    // half.
    EXPECT_TRUE(ArcLineCross(a, b, 0, 0, 5, P(3, -10), P(3, 10), p));
    EXPECT_EQ(p, P(3, 4));
    p = Untouched();
    EXPECT_FALSE(ArcLineCross(a, b, 0, 0, 5, P(-10, -3), P(10, -3), p)) << "crosses the other half";
    EXPECT_FALSE(ArcLineCross(a, b, 0, 0, 5, P(-10, -6), P(10, -6), p))
        << "centre more than r to the left";
    // The same line run backwards has the centre on its right, so it must be turned down by a
    // different check from the one before.
    EXPECT_FALSE(ArcLineCross(a, b, 0, 0, 5, P(10, -6), P(-10, -6), p)) << "foot more than r away";
    EXPECT_EQ(p, Untouched());
}

TEST(Geometry, ArcLineCrossRoundedTakesTheCrossingAhead)
{
    const TCadPoint half1 = P(5, 0);
    const TCadPoint half2 = P(-5, 0);
    const TCadPoint quarter = P(0, 5);
    struct Case
    {
        const char *what;
        TCadPoint arcEnd, p1, p2;
        bool found;
        TCadPoint p;
    };
    // Results are in whole units. At y = 2.5 the crossing is (4.33, 2.5) and becomes (4, 2) by
    // ties to even; at y = 2.6 it is (4.27, 2.6) and becomes (4, 3). When both crossings are on
    // the arc and ahead, the one further along the line is taken.
    const Case cases[] = {
        {"both on the arc, first ahead", half2, P(-10, 3), P(10, 3), true, P(4, 3)},
        {"both on the arc, reversed", half2, P(10, 3), P(-10, 3), true, P(-4, 3)},
        {"whole units, ties to even", half2, P(-1000, 2.5f), P(1000, 2.5f), true, P(4, 2)},
        {"ahead of the rounded start", quarter, P(-10, 2.6f), P(10, 2.6f), true, P(4, 3)},
        {"one on the arc, ahead", quarter, P(-10, 3), P(10, 3), true, P(4, 3)},
        {"the other on the arc, ahead", quarter, P(10, 3), P(-10, 3), true, P(4, 3)},
        {"the one on the arc lies behind", quarter, P(0, 3), P(-10, 3), false, P(0, 0)},
        {"both behind", half2, P(10, 3), P(20, 3), false, P(0, 0)},
    };
    for (const Case &c : cases) {
        TCadPoint p = Untouched();
        EXPECT_EQ(ArcLineCrossRounded(half1, c.arcEnd, 0, 0, 5, c.p1, c.p2, p), c.found) << c.what;
        EXPECT_EQ(p, c.found ? c.p : Untouched()) << c.what;
    }

    TCadPoint p = Untouched();
    EXPECT_TRUE(ArcLineCrossOnLine(P(-10, 3), P(10, 3), half1, quarter, 0, 0, 5, p));
    EXPECT_EQ(p, P(4, 3));
    p = Untouched();
    // ArcLineCrossRounded accepts these same points above. This variant also compares directions:
    // from (-10, 2.6) to the rounded (4, 3) the line rises 0.4 over 14, about 1.6 degrees, where
    // it should be level.
    EXPECT_FALSE(ArcLineCrossOnLine(P(-10, 2.6f), P(10, 2.6f), half1, quarter, 0, 0, 5, p))
        << "rounding moved the point 2 degrees off the line";
    EXPECT_EQ(p, Untouched());
}

TEST(Geometry, ArcRayCross)
{
    // Upper half of the circle about (0, 0) with radius 5, from S to E.
    const TCadPoint s = P(5, 0);
    const TCadPoint e = P(-5, 0);
    TCadPoint p = Untouched();
    EXPECT_TRUE(ArcRayCross(s, e, P(0, 0), P(0, 1), 0, 0, 5, p));
    EXPECT_EQ(p, (TCadPoint{0, 5, Sentinel})) << "only x and y are written";
    // The fourth argument is a second point on the ray, not a direction: through (-1, 0) and (0,
    // 1) the line is y = x + 1, which meets the circle at (3, 4).
    EXPECT_TRUE(ArcRayCross(s, e, P(-1, 0), P(0, 1), 0, 0, 5, p));
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, 4, 1e-5);

    p = Untouched();
    // The line through these points does meet the upper half at (0, 5), but behind the start of
    // the ray.
    EXPECT_FALSE(ArcRayCross(s, e, P(0, 0), P(0, -1), 0, 0, 5, p))
        << "the ray points at the other half";
    EXPECT_FALSE(ArcRayCross(s, e, P(0, 6), P(1, 6), 0, 0, 5, p)) << "the line misses the circle";
    EXPECT_EQ(p, Untouched());
}
