/*
 * Works out how large a metafile text comes out, in the logical units of its font. measureText()
 * turns the font record's name bytes into a face name, swaps that for the installed face through
 * substituteFace(), and loads it at one fixed probe size. The cell height and the advances read
 * there are then multiplied by a single scale, the wanted em height over the probe size.
 */
#include "platform/wmf/WmfText.h"

#include "platform/text/Cp1251.h"
#include "platform/wmf/WmfWriter.h"

#include <QFont>
#include <QRawFont>

#include <cmath>

namespace wmf {

namespace {

// Measured at a size where design units come through unrounded.
constexpr double ProbePixels = 2048;
constexpr int DefaultCellHeight = 12;

QString faceOf(const WmfFont &font)
{
    if (font.charSet == AnsiCharSet || font.charSet == SymbolCharSet)
        return QString::fromLatin1(font.faceName);
    return cp1251::decode(font.faceName);
}

} // namespace

QString substituteFace(const QString &face)
{
    if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0
        || face.compare(QLatin1String("Arial Cyr"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return face;
}

TextExtent measureText(const WmfFont &font, const QString &text)
{
    QFont request(substituteFace(faceOf(font)));
    request.setPixelSize(int(ProbePixels));
    request.setWeight(QFont::Weight(font.weight <= 0 ? 400 : std::min(font.weight, 1000)));
    request.setItalic(font.italic);
    request.setHintingPreference(QFont::PreferNoHinting);
    const QRawFont raw = QRawFont::fromFont(request);

    TextExtent extent;
    const double cell = raw.isValid() ? raw.ascent() + raw.descent() : ProbePixels;
    double em = 0;
    // With a cell of 2355 probe pixels, a height of 100 gives an em of 100 * 2048 / 2355, about
    // 87, while -100 gives 100.
    if (font.height < 0)
        em = -font.height;
    else
        em = (font.height == 0 ? DefaultCellHeight : font.height) * ProbePixels / cell;
    const double scale = em / ProbePixels;
    extent.height = cell * scale;
    // Without a usable face the height still stands, but the width is 0 and there are no advances.
    if (!raw.isValid() || text.isEmpty())
        return extent;

    // One advance per character (a surrogate pair is one), so that the
    // advances line up with the bytes the text is written in.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QList<quint32> glyphs = raw.glyphIndexesForString(text.mid(i, length));
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        double advance = 0;
        for (const QPointF &a : advances)
            advance += a.x();
        extent.advances.append(advance * scale);
        extent.width += advance * scale;
        // The loop's own step passes one unit; this passes the second unit of a pair.
        i += length - 1;
    }
    return extent;
}

} // namespace wmf
