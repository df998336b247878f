/*
 * Builds a metafile in memory, record by record. The drawing and object methods check their
 * values, pack them into a parameter block and hand it to addRecord(), which appends it to
 * m_records and keeps track of the largest record. createObject() and deleteObject() keep
 * m_objectSlots in step with those records, so the indexes handed out depend on the order of
 * calls. data() puts the headers in front of m_records and the end-of-file record behind, changing
 * nothing, and write() and save() pass its result on. Failures leave their reason in m_error
 * through fail().
 */
#include "platform/wmf/WmfWriter.h"

#include "platform/file/LittleEndian.h"
#include "platform/file/PrivateFile.h"
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

constexpr quint16 MemoryMetafile = 1;
constexpr quint16 HeaderWords = 9;
constexpr quint16 Version300 = 0x0300;
// Two words for the record's size and one for its function number.
constexpr quint32 RecordHeaderWords = 3;

using little::put16;
using little::put32;

// Callers check the range first.
void putInt(QByteArray &out, int value)
{
    // Going through qint16 keeps the sign as two's complement: -1 is stored as 0xFFFF.
    put16(out, quint16(qint16(value)));
}

void putPoint(QByteArray &out, const QPoint &point)
{
    putInt(out, point.x());
    putInt(out, point.y());
}

// Most records give a point y first.
void putPointYx(QByteArray &out, const QPoint &point)
{
    putInt(out, point.y());
    putInt(out, point.x());
}

// Records are counted in words, so an odd run of bytes gets one zero: 5 bytes take 6. The length
// field that the caller writes keeps the true count, 5.
void putPadded(QByteArray &out, const QByteArray &bytes)
{
    out.append(bytes);
    if (bytes.size() % 2 != 0)
        out.append('\0');
}

bool fitsInt16(int value)
{
    return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
}

} // namespace

// Returns false so that a method can store the message and leave in one statement; those that
// return an index give -1 themselves. A later success does not clear the message.
bool WmfWriter::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool WmfWriter::fits(int value, const char *what)
{
    if (fitsInt16(value))
        return true;
    return fail(QStringLiteral("Metafile %1 %2 outside the 16-bit range").arg(QLatin1String(what)).arg(value));
}

bool WmfWriter::fits(const QPoint &point)
{
    if (fitsInt16(point.x()) && fitsInt16(point.y()))
        return true;
    return fail(QStringLiteral("Metafile point (%1, %2) outside the 16-bit range").arg(point.x()).arg(point.y()));
}

bool WmfWriter::fitsColor(quint32 color)
{
    if (color <= 0xFFFFFF)
        return true;
    return fail(QStringLiteral("Metafile colour 0x%1 is no RGB value").arg(color, 8, 16, QLatin1Char('0')));
}

bool WmfWriter::fitsText(const QByteArray &text)
{
    if (text.size() <= std::numeric_limits<qint16>::max())
        return true;
    return fail(QStringLiteral("Metafile text of %1 bytes, more than 32767").arg(text.size()));
}

bool WmfWriter::setPlaceableHeader(const QRect &bounds, quint16 unitsPerInch)
{
    // The far edges are left + width and top + height, not QRect::right() and bottom(), which are
    // one less: left 0 and width 100 end at 100. These are the four values that data() narrows to
    // 16 bits, so they have to be checked here.
    if (!fitsInt16(bounds.left()) || !fitsInt16(bounds.top()) || !fitsInt16(bounds.left() + bounds.width())
        || !fitsInt16(bounds.top() + bounds.height()))
        return fail(QStringLiteral("Metafile bounds outside the 16-bit range"));
    if (unitsPerInch == 0)
        return fail(QStringLiteral("Metafile units per inch must not be 0"));
    // Only remembered here; data() writes the header, so the call may come before or after the
    // records. A refused call leaves an earlier header in force.
    m_placeable = true;
    m_bounds = bounds;
    m_unitsPerInch = unitsPerInch;
    return true;
}

bool WmfWriter::setMapMode(quint16 mode)
{
    QByteArray params;
    put16(params, mode);
    return addRecord(wmf::MetaSetMapMode, params);
}

bool WmfWriter::setWindowOrg(const QPoint &origin)
{
    if (!fits(origin))
        return false;
    QByteArray params;
    putPointYx(params, origin);
    return addRecord(wmf::MetaSetWindowOrg, params);
}

bool WmfWriter::setWindowExt(const QSize &extent)
{
    if (!fits(extent.width(), "window width") || !fits(extent.height(), "window height"))
        return false;
    QByteArray params;
    // Height before width, the same y-first order as putPointYx().
    putInt(params, extent.height());
    putInt(params, extent.width());
    return addRecord(wmf::MetaSetWindowExt, params);
}

int WmfWriter::createPen(quint16 style, int width, quint32 color)
{
    if (!fits(width, "pen width") || !fitsColor(color))
        return -1;
    QByteArray params;
    put16(params, style);
    // The format stores a pen's width as a point and ignores its y, so 0 fills that place.
    putPoint(params, QPoint(width, 0));
    put32(params, color);
    return createObject(wmf::MetaCreatePenIndirect, params);
}

int WmfWriter::createBrush(quint16 style, quint32 color, quint16 hatch)
{
    if (!fitsColor(color))
        return -1;
    QByteArray params;
    put16(params, style);
    put32(params, color);
    put16(params, hatch);
    return createObject(wmf::MetaCreateBrushIndirect, params);
}

int WmfWriter::createFont(const WmfFont &font)
{
    if (!fits(font.height, "font height") || !fits(font.width, "font width")
        || !fits(font.escapement, "font escapement") || !fits(font.orientation, "font orientation"))
        return -1;
    if (font.weight < 0 || font.weight > 1000) {
        fail(QStringLiteral("Metafile font weight %1 outside 0 to 1000").arg(font.weight));
        return -1;
    }
    // The name's field must keep room for a terminating zero, hence >= and not >. A zero inside
    // the name would end it early for a reader.
    if (font.faceName.size() >= wmf::FaceNameBytes || font.faceName.contains('\0')) {
        fail(QStringLiteral("Metafile font name \"%1\" longer than %2 bytes or holding a zero")
                 .arg(QString::fromLatin1(font.faceName))
                 .arg(wmf::FaceNameBytes - 1));
        return -1;
    }
    QByteArray params;
    putInt(params, font.height);
    putInt(params, font.width);
    putInt(params, font.escapement);
    putInt(params, font.orientation);
    putInt(params, font.weight);
    // Four single bytes here and the four zeros below keep the parameters on a word boundary where
    // the name begins.
    params.append(char(font.italic ? 1 : 0));
    params.append(char(font.underline ? 1 : 0));
    params.append(char(font.strikeOut ? 1 : 0));
    params.append(char(font.charSet));
    // Output and clip precision, quality, pitch and family: the defaults.
    params.append(4, '\0');
    // The name in a field of its full size, as every reader expects.
    params.append(font.faceName);
    // The check above leaves this count at 1 or more, so the name is terminated even at its
    // greatest length.
    params.append(wmf::FaceNameBytes - font.faceName.size(), '\0');
    return createObject(wmf::MetaCreateFontIndirect, params);
}

// Only a slot that createObject() has filled and deleteObject() has not freed since can be
// selected, so the record cannot name an empty slot.
bool WmfWriter::selectObject(int index)
{
    if (index < 0 || index >= m_objectSlots.size() || !m_objectSlots.at(index))
        return fail(QStringLiteral("No metafile object in slot %1").arg(index));
    QByteArray params;
    put16(params, quint16(index));
    return addRecord(wmf::MetaSelectObject, params);
}

bool WmfWriter::setBkColor(quint32 color)
{
    if (!fitsColor(color))
        return false;
    QByteArray params;
    put32(params, color);
    return addRecord(wmf::MetaSetBkColor, params);
}

bool WmfWriter::setBkMode(quint16 mode)
{
    QByteArray params;
    put16(params, mode);
    return addRecord(wmf::MetaSetBkMode, params);
}

bool WmfWriter::moveTo(const QPoint &point)
{
    if (!fits(point))
        return false;
    QByteArray params;
    putPointYx(params, point);
    return addRecord(wmf::MetaMoveTo, params);
}

bool WmfWriter::lineTo(const QPoint &point)
{
    if (!fits(point))
        return false;
    QByteArray params;
    putPointYx(params, point);
    return addRecord(wmf::MetaLineTo, params);
}

// The count comes first, then the points with x before y, unlike moveTo() and lineTo(). The block
// is local until addRecord(), so a point out of range half-way through leaves the metafile
// untouched. An empty list is accepted and gives a count of 0.
bool WmfWriter::poly(quint16 function, const QList<QPoint> &points)
{
    if (points.size() > std::numeric_limits<qint16>::max())
        return fail(QStringLiteral("Metafile polygon of %1 points, more than 32767").arg(points.size()));
    QByteArray params;
    // Two bytes of count and four per point: a triangle takes 14.
    params.reserve(2 + 4 * points.size());
    putInt(params, int(points.size()));
    for (const QPoint &p : points) {
        if (!fits(p))
            return false;
        putPoint(params, p);
    }
    return addRecord(function, params);
}

bool WmfWriter::polyline(const QList<QPoint> &points)
{
    return poly(wmf::MetaPolyline, points);
}

bool WmfWriter::polygon(const QList<QPoint> &points)
{
    return poly(wmf::MetaPolygon, points);
}

bool WmfWriter::rectangle(const QRect &rect)
{
    const QPoint topLeft = rect.topLeft();
    // QRect::bottomRight() would be one unit short both ways, as the format wants left + width and
    // top + height.
    const QPoint bottomRight(rect.left() + rect.width(), rect.top() + rect.height());
    if (!fits(topLeft) || !fits(bottomRight))
        return false;
    QByteArray params;
    // The corners go in backwards: bottom, right, top, left.
    putPointYx(params, bottomRight);
    putPointYx(params, topLeft);
    return addRecord(wmf::MetaRectangle, params);
}

bool WmfWriter::textOut(const QPoint &at, const QByteArray &text)
{
    if (!fits(at) || !fitsText(text))
        return false;
    QByteArray params;
    putInt(params, int(text.size()));
    // The text stands between its length and its position. A reader therefore finds the position
    // only by rounding the length up to an even number, which is what the padding provides for.
    putPadded(params, text);
    putPointYx(params, at);
    return addRecord(wmf::MetaTextOut, params);
}

bool WmfWriter::extTextOut(const QPoint &at, const QByteArray &text, quint16 options, const QRect &rect,
                           const QList<int> &dx)
{
    if (!fits(at) || !fitsText(text))
        return false;
    // The record has no count of its own for the advances, so their number must follow from the
    // text's length: one per byte or none at all.
    if (!dx.isEmpty() && dx.size() != text.size())
        return fail(QStringLiteral("Metafile text of %1 bytes with %2 advances").arg(text.size()).arg(dx.size()));
    // Without either option the rectangle is neither checked nor written. A reader learns from the
    // options word whether its four words follow.
    const bool withRect = options & (wmf::EtoOpaque | wmf::EtoClipped);
    const QPoint rectEnd(rect.left() + rect.width(), rect.top() + rect.height());
    if (withRect && (!fits(rect.topLeft()) || !fits(rectEnd)))
        return false;
    for (int d : dx)
        if (!fits(d, "text advance"))
            return false;
    QByteArray params;
    putPointYx(params, at);
    putInt(params, int(text.size()));
    put16(params, options);
    if (withRect) {
        // Unlike rectangle(), this one goes left, top, right, bottom.
        putPoint(params, rect.topLeft());
        putPoint(params, rectEnd);
    }
    putPadded(params, text);
    for (int d : dx)
        putInt(params, d);
    return addRecord(wmf::MetaExtTextOut, params);
}

bool WmfWriter::addRecord(quint16 function, const QByteArray &params)
{
    // An odd byte would be lost in the word count below, and a reader would look for the next
    // record one byte too early.
    if (params.size() % 2 != 0)
        return fail(QStringLiteral("Metafile record parameters must be whole words"));
    // The size includes the record's own header: the 4 parameter bytes of moveTo() give 3 + 2 = 5
    // words.
    const quint64 words = RecordHeaderWords + quint64(params.size()) / 2;
    // The file's size is counted in 32-bit words too.
    const quint64 total = HeaderWords + quint64(m_records.size()) / 2 + words + RecordHeaderWords;
    if (total > std::numeric_limits<quint32>::max())
        return fail(QStringLiteral("Metafile too large"));
    put32(m_records, quint32(words));
    put16(m_records, function);
    m_records.append(params);
    m_maxRecordWords = std::max(m_maxRecordWords, quint32(words));
    return true;
}

// Reuses the lowest free slot: with 0, 1 and 2 created and 1 deleted, the next object gets 1 and
// the table stays at three slots. The slot is marked only once the record is in, so a refused
// record leaves the table as it was.
int WmfWriter::createObject(quint16 function, const QByteArray &params)
{
    const qsizetype free = m_objectSlots.indexOf(false);
    // The header holds the slot count in 16 bits, so the table stops at 65535 slots; freed ones
    // can still be filled again.
    if (free < 0 && m_objectSlots.size() >= std::numeric_limits<quint16>::max()) {
        fail(QStringLiteral("Too many metafile objects"));
        return -1;
    }
    if (!addRecord(function, params))
        return -1;
    if (free >= 0) {
        m_objectSlots[free] = true;
        return int(free);
    }
    m_objectSlots.append(true);
    return int(m_objectSlots.size() - 1);
}

bool WmfWriter::deleteObject(int index)
{
    if (index < 0 || index >= m_objectSlots.size() || !m_objectSlots.at(index))
        return fail(QStringLiteral("No metafile object in slot %1").arg(index));
    QByteArray params;
    put16(params, quint16(index));
    if (!addRecord(wmf::MetaDeleteObject, params))
        return false;
    // The list does not shrink, because its length is the header's object count: the most objects
    // that existed at one time.
    m_objectSlots[index] = false;
    return true;
}

bool WmfWriter::comment(const QByteArray &text)
{
    if (text.size() > std::numeric_limits<quint16>::max())
        return fail(QStringLiteral("Metafile comment longer than 65535 bytes"));
    QByteArray params;
    params.reserve(4 + text.size() + 1);
    put16(params, wmf::MfComment);
    // The true length without the padding byte, so a reader can tell the two apart.
    put16(params, quint16(text.size()));
    putPadded(params, text);
    return addRecord(wmf::MetaEscape, params);
}

QByteArray WmfWriter::data() const
{
    QByteArray out;
    // The 22 bytes are the placeable header: key 4, handle 2, bounds 8, units per inch 2, reserved
    // 4, checksum 2.
    out.reserve(22 + HeaderWords * 2 + m_records.size() + RecordHeaderWords * 2);
    if (m_placeable) {
        put32(out, wmf::PlaceableKey);
        put16(out, 0);
        put16(out, quint16(qint16(m_bounds.left())));
        put16(out, quint16(qint16(m_bounds.top())));
        put16(out, quint16(qint16(m_bounds.left() + m_bounds.width())));
        put16(out, quint16(qint16(m_bounds.top() + m_bounds.height())));
        put16(out, m_unitsPerInch);
        put32(out, 0);
        // The checksum is the XOR of the ten words before it. They are read from the start of out,
        // so the placeable header has to be written before anything else.
        quint16 checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= qFromLittleEndian<quint16>(out.constData() + 2 * i);
        put16(out, checksum);
    }
    // Counted without the placeable header; addRecord() has kept the sum within 32 bits. A
    // metafile with no records has 9 + 0 + 3 = 12 words.
    const quint32 sizeWords = HeaderWords + quint32(m_records.size() / 2) + RecordHeaderWords;
    put16(out, MemoryMetafile);
    put16(out, HeaderWords);
    put16(out, Version300);
    put32(out, sizeWords);
    put16(out, quint16(m_objectSlots.size()));
    put32(out, m_maxRecordWords);
    put16(out, 0);
    out.append(m_records);
    put32(out, RecordHeaderWords);
    put16(out, wmf::MetaEof);
    return out;
}

bool WmfWriter::write(QIODevice *device)
{
    const QByteArray bytes = data();
    // A short write counts as a failure too, though the bytes that the device took stay there.
    if (!device || device->write(bytes) != bytes.size())
        return fail(device ? device->errorString() : QStringLiteral("No device to write the metafile to"));
    return true;
}

bool WmfWriter::save(const QString &fileName)
{
    // An empty reason means that the file was written.
    if (const QString reason = privatefile::Write(fileName, data()); !reason.isEmpty())
        return fail(reason);
    return true;
}
