/*
 * Extracts the outlines and metrics of 256 character codes from an installed font, in units of the
 * em. load decodes every code to a character, maps the characters to glyph indexes, and stores
 * each glyph's cleaned contours and placement under its code. It converts from Qt's y-down
 * coordinates to y up throughout, so contours and metrics agree.
 */
#include "platform/gl/OutlineGlyphs.h"

#include "platform/text/Cp1251.h"

#include <QFont>
#include <QPainterPath>
#include <QRawFont>

namespace gl {

namespace {

// Drops the repeated closing point and repeated neighbours; a contour left
// with fewer than three points encloses nothing.
QPolygonF cleanContour(const QPolygonF &raw, qreal scale)
{
    QPolygonF out;
    out.reserve(raw.size());
    for (const QPointF &p : raw) {
        // Scales to the em and flips y: with 2048 units per em, (512, −1024) becomes (0.25, 0.5).
        const QPointF q(p.x() * scale, -p.y() * scale);
        if (out.isEmpty() || out.last() != q)
            out.append(q);
    }
    while (out.size() > 1 && out.first() == out.last())
        out.removeLast();
    if (out.size() < 3)
        out.clear();
    return out;
}

} // namespace

QString OutlineGlyphs::substituteFamily(const QString &family)
{
    if (family.compare(QLatin1String("Arial Cyr"), Qt::CaseInsensitive) == 0
        || family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
}

bool OutlineGlyphs::load(const QFont &font)
{
    // Cleared before anything can fail, so a failed load leaves empty glyphs rather than those of
    // the previous font.
    m_glyphs = {};
    m_family.clear();
    m_error.clear();

    // Bytes 0 to 255 in order, so that a position in the decoded string is also the character
    // code; the size check on the indexes below depends on this.
    QByteArray codes(CodeCount, '\0');
    for (int code = 0; code < CodeCount; ++code)
        codes[code] = static_cast<char>(code);
    const QString chars = cp1251::decode(codes);

    QFont request(font);
    const QString family = substituteFamily(font.family());
    request.setFamily(family);
    request.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(request);
    // Qt may quietly substitute another family, which is still a valid font; comparing the names
    // detects that.
    if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0) {
        m_error = QStringLiteral("Font \"%1\" is not installed").arg(family);
        return false;
    }
    // At one pixel per design unit the outlines are the font's own, unhinted,
    // and flattening stays within half a design unit of the curves.
    const qreal unitsPerEm = raw.unitsPerEm();
    raw.setPixelSize(unitsPerEm);
    const qreal scale = 1.0 / unitsPerEm;

    const QList<quint32> indexes = raw.glyphIndexesForString(chars);
    if (indexes.size() != CodeCount) {
        m_error = QStringLiteral("Font \"%1\" did not map every character code").arg(family);
        return false;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes, QRawFont::UseDesignMetrics);
    for (int code = 0; code < CodeCount; ++code) {
        OutlineGlyph &g = m_glyphs[code];
        const QPainterPath path = raw.pathForGlyph(indexes.at(code));
        for (const QPolygonF &polygon : path.toSubpathPolygons()) {
            QPolygonF contour = cleanContour(polygon, scale);
            if (!contour.isEmpty())
                g.contours.append(std::move(contour));
        }
        const QRectF box = raw.boundingRect(indexes.at(code));
        // Glyphs without an outline, such as a space, keep a zero black box but still get their
        // advance below.
        if (!g.contours.isEmpty() && box.isValid()) {
            g.metrics.blackBoxX = float(box.width() * scale);
            g.metrics.blackBoxY = float(box.height() * scale);
            g.metrics.originX = float(box.left() * scale);
            // The box's top is negative above the baseline in Qt, so negating it gives the height
            // of the upper edge.
            g.metrics.originY = float(-box.top() * scale);
        }
        g.metrics.cellIncX = float(advances.at(code).x() * scale);
        g.metrics.cellIncY = float(-advances.at(code).y() * scale);
    }
    m_family = family;
    return true;
}

} // namespace gl
