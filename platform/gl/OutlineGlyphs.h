#pragma once

#include <QList>
#include <QPolygonF>
#include <QString>

#include <array>

class QFont;

namespace gl {

// Placement of one glyph in its character cell, in em units (the font's em
// square is 1.0), y up from the baseline: the black box's size, its top left
// corner relative to the glyph origin, and the step to the next origin.
struct GlyphMetrics
{
    float blackBoxX = 0;
    float blackBoxY = 0;
    float originX = 0;
    float originY = 0;
    float cellIncX = 0;
    float cellIncY = 0;
};

struct OutlineGlyph
{
    // Closed contours flattened to straight edges, em units, y up; outer
    // contours and holes as the font draws them (fill them odd-even).
    QList<QPolygonF> contours;
    GlyphMetrics metrics;
};

// The outlines of character codes 0 to 255 of Windows-1251 in one font, the
// way the platform's outline-font call hands them to GL: normalised so that
// the em square is 1.0, curves flattened to within about half a design unit
// (the platform call allows one).
// A code with no character in the font gets the font's missing-glyph shape.
class OutlineGlyphs
{
public:
    static constexpr int CodeCount = 256;

    // The face asked for comes through substituteFamily(); the font installed
    // under that name must exist, no look-alike is taken in its place. False,
    // with errorString(), when it does not.
    bool load(const QFont &font);

    const OutlineGlyph &glyph(int code) const { return m_glyphs.at(code); }
    QString familyName() const { return m_family; }
    QString errorString() const { return m_error; }

    // The Windows faces the program's texts name, mapped to the installed
    // faces with the same metrics ("Arial Cyr" and "Arial" to "Liberation
    // Sans"); other names unchanged.
    static QString substituteFamily(const QString &family);

private:
    std::array<OutlineGlyph, CodeCount> m_glyphs;
    QString m_family;
    QString m_error;
};

} // namespace gl
