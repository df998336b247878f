/*
 * Turns a number's text into line strips, separate lines and points. Glyphs holds each digit as a
 * list of pieces around the digit's centre, and Emit converts a piece into vertices at the pen
 * position and size. GlStrokeText walks the text, moves the pen and collects the primitives. The
 * glyph table is built once and then only read.
 */
#include "model/StrokeDigits.h"

#include <QString>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One piece of a glyph in units of s, x from the digit's centre: a vertex, or
// an arc around (x, y) with radii rx across and ry along, walked from the
// angle `from` to `to` (degrees from +y towards +x) with a vertex every 18
// degrees, both ends included.
struct Piece
{
    float x = 0;
    float y = 0;
    // 0 marks a plain vertex; Emit tests this radius alone.
    float rx = 0;
    float ry = 0;
    int from = 0;
    int to = 0;
};

constexpr Piece P(float x, float y)
{
    return {x, y, 0, 0, 0, 0};
}

// Circle(0, 1, -90, 90) runs from (-1, 1) over (0, 2) to (1, 1).
constexpr Piece Circle(float x, float y, int from, int to)
{
    return {x, y, 1, 1, from, to};
}

// Ellipse(1, -1, 270, 360) runs from (-1, -1) up to (1, 2), the stem of the 6.
constexpr Piece Ellipse(float x, float y, int from, int to)
{
    return {x, y, 2, 3, from, to};
}

struct GlyphPrimitive
{
    TStrokePrimitive::Kind kind;
    std::vector<Piece> pieces;
};

using Glyph = std::vector<GlyphPrimitive>;

// The lower loop shared by 6 and 8.
std::vector<Piece> LowerLoop()
{
    return {Circle(0, -1, 0, 90), P(1, -1.5f), Circle(0, -1.5f, 90, 270), P(-1, -1),
            Circle(0, -1, 270, 360)};
}

const std::array<Glyph, 10> &Glyphs()
{
    using K = TStrokePrimitive;
    // The position in the array is the digit's value, so the order matters. The 4 uses Lines,
    // where vertices pair up into separate segments.
    static const std::array<Glyph, 10> glyphs = {
        Glyph{{K::LineStrip,
               {Circle(0, 1, -90, 90), P(1, -1.5f), Circle(0, -1.5f, 90, 270), P(-1, 1)}}},
        Glyph{{K::LineStrip, {P(-1, 1), P(0, 2), P(0, -2.5f)}}},
        Glyph{{K::LineStrip, {Circle(0, 1, -90, 90), P(1, 0.5f), P(-1, -2.5f), P(1, -2.5f)}}},
        Glyph{{K::LineStrip,
               {P(-1, 2), Circle(0, 1, 0, 180), P(-0.5f, 0), Circle(0, -1, 0, 90), P(1, -1.5f),
                Circle(0, -1.5f, 90, 180), P(-1, -2.5f)}}},
        Glyph{{K::Lines, {P(-1, -1), P(0, 2), P(-1, -1), P(1, -1), P(0.5f, 0), P(0.5f, -2.5f)}}},
        Glyph{{K::LineStrip,
               {P(1, 2), P(-1, 2), P(-1, 0), Circle(0, -1, 0, 90), P(1, -1.5f),
                Circle(0, -1.5f, 90, 180), P(-1, -2.5f)}}},
        Glyph{{K::LineStrip, LowerLoop()}, {K::LineStrip, {Ellipse(1, -1, 270, 360)}}},
        Glyph{{K::LineStrip, {P(-1, 1.5f), P(-1, 2), P(1, 2), P(0, -2.5f)}}},
        Glyph{{K::LineStrip, {Circle(0, 1, 0, 360)}}, {K::LineStrip, LowerLoop()}},
        Glyph{{K::LineStrip,
               {Circle(0, 1, 0, 90), P(1, 0.5f), Circle(0, 0.5f, 90, 270), P(-1, 1),
                Circle(0, 1, 270, 360)}},
              {K::LineStrip, {Ellipse(-1, 0.5f, 90, 180)}}},
    };
    return glyphs;
}

// Has to divide the span of each arc in the table, or its end vertex is lost: a step of 20 would
// stop a 90 degree arc at 80.
constexpr int ArcStep = 18;

void Emit(QList<TCadPoint> &out, const Piece &piece, double cx, double s)
{
    if (piece.rx == 0) {
        out.append(TCadPoint{float(cx + piece.x * s), float(piece.y * s), 0});
        return;
    }
    for (int a = piece.from; a <= piece.to; a += ArcStep) {
        // Angles count from +y towards +x, hence the sine for x and the cosine for y.
        const double rad = a * std::numbers::pi / 180;
        out.append(TCadPoint{float(cx + (piece.x + piece.rx * std::sin(rad)) * s),
                             float((piece.y + piece.ry * std::cos(rad)) * s), 0});
    }
}

} // namespace

TStrokeText GlStrokeText(const QString &text, double s)
{
    TStrokeText out;
    if (text.isEmpty())
        return out;
    out.line_width = 1;
    double pen = 0;
    for (const QChar ch : text) {
        if (ch >= u'0' && ch <= u'9') {
            // The pen moves before drawing: "12,5" at size 1 centres its digits at 3, 6 and 11 and
            // puts the point at 8.
            pen += 3 * s;
            for (const GlyphPrimitive &g : Glyphs()[ch.unicode() - u'0']) {
                TStrokePrimitive prim;
                prim.kind = g.kind;
                for (const Piece &piece : g.pieces)
                    Emit(prim.vertices, piece, pen, s);
                out.primitives.append(prim);
            }
        } else if (ch == u',' || ch == u'.') {
            pen += 2 * s;
            out.primitives.append(
                {TStrokePrimitive::Points, {TCadPoint{float(pen), float(-2.5 * s), 0}}});
        }
    }
    return out;
}
