/*
 * Turns drawing calls made in the caller's units into metafile records, scaling them on the way
 * out. A drawing call first brings the tools it needs up to date, by comparing the public pen,
 * brush or font with the copy last written, and then emits its own record. The writer's results
 * pass through check(), which keeps the first error, and the drawing calls test ok() before they
 * write anything.
 */
#include "platform/wmf/WmfCanvas.h"

#include "platform/text/Cp1251.h"
#include "platform/wmf/WmfText.h"

#include <cmath>

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

WmfCanvas::WmfCanvas(WmfWriter &writer, double scale) : m_writer(writer), m_scale(scale)
{
    font.height = -11;
    font.faceName = "Arial";
}

void WmfCanvas::setFontSize(int points)
{
    // MulDiv rounds halves away from zero.
    font.height = -int(std::lround(points * 96.0 / 72.0));
}

QPoint WmfCanvas::scaled(const QPoint &point) const
{
    if (m_scale == 1)
        return point;
    return QPoint(roundEven(point.x() * m_scale), roundEven(point.y() * m_scale));
}

int WmfCanvas::scaled(int value) const
{
    if (m_scale == 1 || value == 0)
        return value;
    // A pen or font never vanishes by scaling.
    const int v = roundEven(value * m_scale);
    // Width 1 at scale 0.25 rounds to 0 and is written as 1; a font height of -1 stays -1, since
    // its sign carries meaning.
    return v != 0 ? v : (value > 0 ? 1 : -1);
}

bool WmfCanvas::check(bool written)
{
    if (!written && m_error.isEmpty())
        m_error = m_writer.errorString();
    return written;
}

// The slot test forces a first creation even when the pen equals the default m_selectedPen. The
// old pen is deleted after the new one is selected, so the selected object is never the one
// deleted. The copy kept for comparison is the unscaled pen.
bool WmfCanvas::usePen()
{
    if (m_penSlot >= 0 && m_selectedPen == pen)
        return true;
    const int slot = m_writer.createPen(pen.style, scaled(pen.width), pen.color);
    if (!check(slot >= 0) || !check(m_writer.selectObject(slot)))
        return false;
    if (m_penSlot >= 0 && !check(m_writer.deleteObject(m_penSlot)))
        return false;
    m_penSlot = slot;
    m_selectedPen = pen;
    return true;
}

bool WmfCanvas::useBrush()
{
    if (m_brushSlot >= 0 && m_selectedBrush == brush)
        return true;
    const int slot = m_writer.createBrush(brush.style, brush.color);
    if (!check(slot >= 0) || !check(m_writer.selectObject(slot)))
        return false;
    if (m_brushSlot >= 0 && !check(m_writer.deleteObject(m_brushSlot)))
        return false;
    m_brushSlot = slot;
    m_selectedBrush = brush;
    return true;
}

bool WmfCanvas::useFont()
{
    if (m_fontSlot >= 0 && m_selectedFont == font)
        return true;
    WmfFont written = font;
    written.height = scaled(font.height);
    written.width = scaled(font.width);
    const int slot = m_writer.createFont(written);
    if (!check(slot >= 0) || !check(m_writer.selectObject(slot)))
        return false;
    if (m_fontSlot >= 0 && !check(m_writer.deleteObject(m_fontSlot)))
        return false;
    m_fontSlot = slot;
    m_selectedFont = font;
    return true;
}

// A transparent background leaves the colour record out, as nothing would be painted with it.
// m_bkColor is 64 bits wide so that its initial -1 differs from all 32-bit colours.
bool WmfCanvas::useBackground()
{
    const int mode = brush.style == wmf::BsNull ? wmf::Transparent : wmf::Opaque;
    if (mode != m_bkMode) {
        if (!check(m_writer.setBkMode(quint16(mode))))
            return false;
        m_bkMode = mode;
    }
    if (mode == wmf::Opaque && qint64(brush.color) != m_bkColor) {
        if (!check(m_writer.setBkColor(brush.color)))
            return false;
        m_bkColor = brush.color;
    }
    return true;
}

void WmfCanvas::polygon(const QList<QPoint> &points)
{
    if (!ok() || !usePen() || !useBrush())
        return;
    QList<QPoint> out;
    out.reserve(points.size());
    for (const QPoint &p : points)
        out.append(scaled(p));
    check(m_writer.polygon(out));
}

void WmfCanvas::moveTo(const QPoint &point)
{
    if (ok())
        check(m_writer.moveTo(scaled(point)));
}

void WmfCanvas::lineTo(const QPoint &point)
{
    if (ok() && usePen())
        check(m_writer.lineTo(scaled(point)));
}

void WmfCanvas::textOut(const QPoint &topLeft, const QString &text)
{
    if (!ok() || !useFont() || !useBackground())
        return;
    const QByteArray bytes = cp1251::encode(text);
    const wmf::TextExtent extent = wmf::measureText(font, text);
    // Advances from rounded running positions, so that their sum is the
    // rounded width and no rounding piles up along the text.
    QList<int> dx;
    double at = 0;
    int written = 0;
    for (double advance : extent.advances) {
        // Advances 5, 5, 5 at scale 0.5 run to 2.5, 5 and 7.5, rounded 2, 5 and 8, so 2, 3, 3 are
        // written; rounding them singly would give 2, 2, 2.
        at += advance * m_scale;
        const int next = roundEven(at);
        dx.append(next - written);
        written = next;
    }
    // The record needs one advance per byte; a list of another length would shift the characters,
    // so none is written.
    if (dx.size() != bytes.size())
        dx.clear();
    check(m_writer.extTextOut(scaled(topLeft), bytes, 0, {}, dx));
}

void WmfCanvas::comment(const QByteArray &bytes)
{
    if (ok())
        check(m_writer.comment(bytes));
}

int WmfCanvas::textWidth(const QString &text) const
{
    return roundEven(wmf::measureText(font, text).width);
}

int WmfCanvas::textHeight(const QString &text) const
{
    return roundEven(wmf::measureText(font, text).height);
}
