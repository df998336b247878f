/*
 * Checks how TriangulatePolygon splits an outline into ears and a remainder, and which points
 * PointInTriangle counts as inside. The helpers turn short coordinate lists into polygons, point
 * lists and triangles, so that each case compares whole results. An ear is expected as its own
 * corner, then the next vertex, then the previous one. Ears are added to the caller's list, while
 * the remainder replaces what the caller passed in.
 */
#include "model/Triangulate.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace {

Poligon Outline(std::initializer_list<std::pair<float, float>> points)
{
    Poligon p;
    for (const auto &[x, y] : points)
        p.vertices.append({x, y, 0, false, false});
    return p;
}

// Drops the two flags of each vertex, so remainders are compared by position alone.
QList<TCadPoint> Points(const Poligon &p)
{
    QList<TCadPoint> out;
    for (const PoligonVertex &v : p.vertices)
        out.append({v.x, v.y, v.z});
    return out;
}

Triangle Tri(std::pair<float, float> a, std::pair<float, float> b, std::pair<float, float> c)
{
    return {TCadPoint{a.first, a.second, 0}, TCadPoint{b.first, b.second, 0},
            TCadPoint{c.first, c.second, 0}};
}

} // namespace

// The outline is an arrowhead with its reflex corner at (1, 1). Once the ear at (0, 0) is cut, the
// three vertices left are convex and go to the remainder, not to the triangles.
TEST(Triangulate, ClockwiseQuadLosesOneEar)
{
    const Poligon quad = Outline({{0, 0}, {1, 3}, {2, 0}, {1, 1}});
    Triangles triangles;
    Poligon rest;
    TriangulatePolygon(quad, triangles, rest);
    ASSERT_EQ(triangles.size(), 1);
    EXPECT_EQ(triangles[0], Tri({0, 0}, {1, 3}, {1, 1}));
    EXPECT_EQ(Points(rest), Points(Outline({{1, 3}, {2, 0}, {1, 1}})));
    EXPECT_EQ(quad, Outline({{0, 0}, {1, 3}, {2, 0}, {1, 1}})) << "the input is not changed";
}

// A convex outline is not cut further, so a caller has to use the remainder as well as the
// triangles to cover the whole area.
TEST(Triangulate, ConvexClockwiseOutlinesAndTrianglesStayWhole)
{
    const Poligon shapes[] = {
        Outline({{0, 0}, {5, 10}, {10, 0}}),
        Outline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}),
        Outline({{0, 0}, {0, 10}, {5, 15}, {10, 10}, {10, 0}}),
    };
    for (const Poligon &shape : shapes) {
        Triangles triangles;
        Poligon rest;
        TriangulatePolygon(shape, triangles, rest);
        EXPECT_TRUE(triangles.isEmpty());
        EXPECT_EQ(Points(rest), Points(shape));
    }
}

TEST(Triangulate, CounterClockwiseConvexOutlineEndsEmpty)
{
    Triangles triangles;
    // Starts with a stray vertex to show that the old content is cleared even when nothing is
    // produced.
    Poligon rest = Outline({{9, 9}});
    TriangulatePolygon(Outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), triangles, rest);
    EXPECT_TRUE(triangles.isEmpty());
    EXPECT_TRUE(rest.vertices.isEmpty());
}

TEST(Triangulate, StuckClippingKeepsTheEarsCutBefore)
{
    // Counter-clockwise with one notch: the notch corner counts as convex and
    // is cut; the counter-clockwise square left has no convex corner.
    Triangles triangles{Tri({7, 7}, {8, 8}, {9, 7})};
    Poligon rest;
    TriangulatePolygon(Outline({{0, 0}, {10, 0}, {10, 10}, {5, 3}, {0, 10}}), triangles, rest);
    ASSERT_EQ(triangles.size(), 2) << "ears are appended after the caller's entries";
    EXPECT_EQ(triangles[0], Tri({7, 7}, {8, 8}, {9, 7}));
    EXPECT_EQ(triangles[1], Tri({5, 3}, {0, 10}, {10, 10}));
    EXPECT_TRUE(rest.vertices.isEmpty());
}

TEST(Triangulate, VertexInsideBlocksTheEarButOneOnItsEdgeDoesNot)
{
    // (1, 3) lies inside the candidates at (0, 0) and (0, 10); the first ear is
    // at (10, 10).
    Triangles blocked;
    Poligon rest;
    TriangulatePolygon(Outline({{0, 0}, {0, 10}, {10, 10}, {1, 3}, {10, 0}}), blocked, rest);
    ASSERT_FALSE(blocked.isEmpty());
    EXPECT_EQ(blocked[0], Tri({10, 10}, {1, 3}, {0, 10}));

    // (5, 5) lies on the edge of the candidate at (0, 0) and later on the edge
    // of the one at (0, 10).
    Triangles onEdge;
    // The same remainder is passed again without clearing; the second call has to replace the
    // first result.
    TriangulatePolygon(Outline({{0, 0}, {0, 10}, {10, 10}, {5, 5}, {10, 0}}), onEdge, rest);
    ASSERT_EQ(onEdge.size(), 2);
    EXPECT_EQ(onEdge[0], Tri({0, 0}, {0, 10}, {10, 0}));
    EXPECT_EQ(onEdge[1], Tri({0, 10}, {10, 10}, {10, 0}));
    EXPECT_EQ(Points(rest), Points(Outline({{10, 10}, {5, 5}, {10, 0}})));
}

TEST(Triangulate, PointInTriangleIsStrict)
{
    const TCadPoint a{0, 0, 0};
    const TCadPoint b{10, 0, 0};
    const TCadPoint c{0, 10, 0};
    EXPECT_TRUE(PointInTriangle(a, b, c, {2, 2, 0}));
    EXPECT_FALSE(PointInTriangle(a, b, c, {5, 5, 0})) << "on an edge";
    EXPECT_FALSE(PointInTriangle(a, b, c, {0, 0, 0})) << "a corner";
    EXPECT_FALSE(PointInTriangle(a, b, c, {8, 8, 0}));
    // Swapping b and c reverses the winding, so even (2, 2) is rejected. The ears expected above
    // are wound clockwise too.
    EXPECT_FALSE(PointInTriangle(a, c, b, {2, 2, 0})) << "clockwise triangles hold nothing";
}
