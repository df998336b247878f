/*
 * Checks the geometry that GlStrokeText builds for a text: strips, separate line pairs and points,
 * with vertices in drawing order. The first digit is centred at x = 3s, a digit moves the pen by
 * 3s and a separator by 2s, and the expected coordinates follow from that. The tests go from
 * single digits to vertex order, pen movement, line width and finally the extent of a whole text
 * at several sizes.
 */
#include "model/StrokeDigits.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using Kind = TStrokePrimitive::Kind;
using Pt = std::pair<double, double>;

// An absolute tolerance for size 1. The scaling test multiplies it by s, because rounding in float
// coordinates grows with their magnitude.
constexpr double Tol = 1e-5;

void ExpectAt(const TCadPoint &p, Pt expected)
{
    EXPECT_NEAR(p.x, expected.first, Tol);
    EXPECT_NEAR(p.y, expected.second, Tol);
    EXPECT_EQ(p.z, 0);
}

// The size assertion leaves only this function, not the calling test. Its purpose is to keep the
// loop from indexing past the end of the list.
void ExpectVertices(const TStrokePrimitive &prim, const std::vector<Pt> &expected)
{
    ASSERT_EQ(prim.vertices.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectAt(prim.vertices[qsizetype(i)], expected[i]);
    }
}

TEST(StrokeDigits, EveryDigitsPrimitives)
{
    // Drawn alone with s = 1, centred at x = 3. Arcs have a vertex every 18
    // degrees: 6 for a quarter, 11 for a half, 21 for a full turn.
    const struct
    {
        // As an example of the counts, the zero has 24 vertices: 11 for the upper half turn, 1 for
        // the line down the right side, 11 for the lower half turn and 1 to close at (2, 1). The 4
        // is the only digit made of separate segments, so its 6 vertices are 3 strokes.
        char digit;
        std::vector<std::pair<Kind, int>> primitives; // kind, vertex count
        Pt first;
        Pt last;
    } cases[] = {
        {'0', {{Kind::LineStrip, 24}}, {2, 1}, {2, 1}},
        {'1', {{Kind::LineStrip, 3}}, {2, 1}, {3, -2.5}},
        {'2', {{Kind::LineStrip, 14}}, {2, 1}, {4, -2.5}},
        {'3', {{Kind::LineStrip, 27}}, {2, 2}, {2, -2.5}},
        {'4', {{Kind::Lines, 6}}, {2, -1}, {3.5, -2.5}},
        {'5', {{Kind::LineStrip, 17}}, {4, 2}, {2, -2.5}},
        {'6', {{Kind::LineStrip, 25}, {Kind::LineStrip, 6}}, {3, 0}, {4, 2}},
        {'7', {{Kind::LineStrip, 4}}, {2, 1.5}, {3, -2.5}},
        {'8', {{Kind::LineStrip, 21}, {Kind::LineStrip, 25}}, {3, 2}, {3, 0}},
        {'9', {{Kind::LineStrip, 25}, {Kind::LineStrip, 6}}, {3, 2}, {2, -2.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.digit);
        const TStrokeText t = GlStrokeText(QString(QChar(c.digit)), 1);
        EXPECT_EQ(t.line_width, 1);
        // Must be fatal, since the loop below reads primitives by the expected count.
        ASSERT_EQ(t.primitives.size(), qsizetype(c.primitives.size()));
        for (size_t i = 0; i < c.primitives.size(); ++i) {
            const TStrokePrimitive &prim = t.primitives[qsizetype(i)];
            EXPECT_EQ(prim.kind, c.primitives[i].first);
            EXPECT_EQ(prim.vertices.size(), c.primitives[i].second);
            // Every digit stays in its cell: x from its centre − s to + s,
            // y from −2.5s to 2s.
            for (const TCadPoint &p : prim.vertices) {
                EXPECT_GE(p.x, 2 - Tol);
                EXPECT_LE(p.x, 4 + Tol);
                EXPECT_GE(p.y, -2.5 - Tol);
                EXPECT_LE(p.y, 2 + Tol);
            }
        }
        // The start comes from the first primitive and the end from the last one. For 6, 8 and 9
        // these are different strips, so the order of the strips is checked too.
        ExpectAt(t.primitives.first().vertices.first(), c.first);
        ExpectAt(t.primitives.last().vertices.last(), c.last);
    }
}

TEST(StrokeDigits, PiecesAndArcsInTheirOrder)
{
    const TStrokeText four = GlStrokeText(QStringLiteral("4"), 1);
    // Vertices are taken in pairs: the slanted stroke, the crossbar and the upright. The point (2,
    // -1) appears twice because separate segments cannot share an end.
    ExpectVertices(four.primitives[0], {{2, -1}, {3, 2}, {2, -1}, {4, -1}, {3.5, 0}, {3.5, -2.5}});
    ExpectVertices(GlStrokeText(QStringLiteral("7"), 1).primitives[0],
                   {{2, 1.5}, {2, 2}, {4, 2}, {3, -2.5}});

    // The zero's upper arc from −90°: (cx + sin a, 1 + cos a).
    const TStrokeText zero = GlStrokeText(QStringLiteral("0"), 1);
    // The arc starts at −90° and one step of 18° leads to −72°. As sin(−72°) = −sin 72°, the sine
    // is subtracted from the centre x = 3 below.
    const double rad = 72 * std::numbers::pi / 180;
    ExpectAt(zero.primitives[0].vertices[1], {3 - std::sin(rad), 1 + std::cos(rad)});
    ExpectAt(zero.primitives[0].vertices[5], {3, 2});
    ExpectAt(zero.primitives[0].vertices[10], {4, 1});
    ExpectAt(zero.primitives[0].vertices[11], {4, -1.5});
    ExpectAt(zero.primitives[0].vertices[12], {4, -1.5}); // the arc starts where the line ended
    ExpectAt(zero.primitives[0].vertices[17], {3, -2.5});

    // The six's second strip is the ellipse from (−1, −1) up to (1, 2),
    // through (1 − 2 sin 54°, −1 + 3 cos 54°) at 306°.
    const TStrokePrimitive stem = GlStrokeText(QStringLiteral("6"), 1).primitives[1];
    // The quarter starts at 270°, so vertex 2 lies at 270 + 2 · 18 = 306°. The ellipse's centre is
    // (4, -1), one unit right of the digit's centre, with radii 2 and 3.
    const double e = 306 * std::numbers::pi / 180;
    ExpectAt(stem.vertices[2], {4 + 2 * std::sin(e), -1 + 3 * std::cos(e)});

    // The eight's lower loop is the six's.
    const TStrokeText six = GlStrokeText(QStringLiteral("6"), 1);
    const TStrokeText eight = GlStrokeText(QStringLiteral("8"), 1);
    // Compared exactly, without a tolerance, so both digits have to compute this loop in the same
    // way.
    EXPECT_EQ(eight.primitives[1].vertices, six.primitives[0].vertices);
}

TEST(StrokeDigits, PenAdvancesByDigitsAndSeparatorsOnly)
{
    const TStrokeText twelve = GlStrokeText(QStringLiteral("12"), 1);
    ASSERT_EQ(twelve.primitives.size(), 2);
    ExpectVertices(twelve.primitives[0], {{2, 1}, {3, 2}, {3, -2.5}});
    const QList<TCadPoint> &two = twelve.primitives[1].vertices;
    // The second digit is centred at 3 + 3 = 6, so its base line runs from 5 to 7.
    ExpectAt(two[two.size() - 2], {5, -2.5});
    ExpectAt(two.last(), {7, -2.5});

    // In "12,5" the digits stand at 3 and 6, the point at 8 and the five at 11: 3 for the
    // preceding digit plus 2 for the separator. The point therefore lies 2 past the centre of the
    // digit before it.
    const struct
    {
        const char *text;
        double point_x;
        double five_x;
    } separators[] = {{"1.5", 5, 8}, {"12,5", 8, 11}};
    for (const auto &c : separators) {
        SCOPED_TRACE(c.text);
        const TStrokeText t = GlStrokeText(QString::fromLatin1(c.text), 1);
        const auto point = std::find_if(t.primitives.begin(), t.primitives.end(),
                                        [](const TStrokePrimitive &p) { return p.kind == Kind::Points; });
        // The iterator is dereferenced next, which would be undefined at the end of the list, so a
        // missing point has to stop the test here.
        ASSERT_NE(point, t.primitives.end());
        ExpectVertices(*point, {{c.point_x, -2.5}});
        // The five starts at (1, 2) from its centre.
        ExpectAt(t.primitives.last().vertices.first(), {c.five_x + 1, 2});
    }

    // A minus sign neither draws nor advances.
    const TStrokeText minus_three = GlStrokeText(QStringLiteral("-3"), 1);
    EXPECT_EQ(minus_three.primitives.size(), 1);
    // The three has the same vertices as when drawn alone, so the sign is lost from the drawing
    // and a caller cannot tell -3 from 3.
    EXPECT_EQ(minus_three.primitives[0].vertices,
              GlStrokeText(QStringLiteral("3"), 1).primitives[0].vertices);
}

TEST(StrokeDigits, EmptyTextSetsNothingOtherTextsSetTheLineWidthOnce)
{
    const TStrokeText empty = GlStrokeText(QString(), 1);
    EXPECT_EQ(empty.line_width, 0);
    EXPECT_TRUE(empty.primitives.isEmpty());

    const TStrokeText minus = GlStrokeText(QStringLiteral("-"), 1);
    // The width is set for any text that is not empty, even if none of its characters draws
    // something.
    EXPECT_EQ(minus.line_width, 1);
    EXPECT_TRUE(minus.primitives.isEmpty());
}

TEST(StrokeDigits, TextSpansFromTwoToThreeNPlusOneSizesAndScalesLinearly)
{
    // Digits only, as a separator would change the width. Ten digits have centres from 3 to 30,
    // and one unit on either side gives a span from 2 to 31, which is 3 · 10 + 1.
    const QString digits = QStringLiteral("0123456789");
    const TStrokeText unit = GlStrokeText(digits, 1);
    for (const double s : {1.0, 2.5, 40.0}) {
        SCOPED_TRACE(s);
        const TStrokeText t = GlStrokeText(digits, s);
        ASSERT_EQ(t.primitives.size(), unit.primitives.size());
        // The starting values lie far outside the drawing, so the first vertex replaces them. They
        // are float because std::min and std::max need both arguments to have the coordinates'
        // type.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (qsizetype i = 0; i < t.primitives.size(); ++i) {
            const QList<TCadPoint> &v = t.primitives[i].vertices;
            // Guards the inner loop, which reads the unit text's vertices by the indices of the
            // scaled one.
            ASSERT_EQ(v.size(), unit.primitives[i].vertices.size());
            for (qsizetype k = 0; k < v.size(); ++k) {
                EXPECT_NEAR(v[k].x, unit.primitives[i].vertices[k].x * s, Tol * s);
                EXPECT_NEAR(v[k].y, unit.primitives[i].vertices[k].y * s, Tol * s);
                x0 = std::min(x0, v[k].x);
                x1 = std::max(x1, v[k].x);
                y0 = std::min(y0, v[k].y);
                y1 = std::max(y1, v[k].y);
            }
        }
        EXPECT_NEAR(x0, 2 * s, Tol * s);
        // At s = 40 the right edge is 31 · 40 = 1240, with a tolerance of 0.0004.
        EXPECT_NEAR(x1, (3 * digits.size() + 1) * s, Tol * s);
        EXPECT_NEAR(y0, -2.5 * s, Tol * s);
        EXPECT_NEAR(y1, 2 * s, Tol * s);
    }
}

} // namespace
