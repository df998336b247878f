/*
 * Checks a Windows metafile once and then replays it on a painter as often as asked. load() reads
 * the headers, walks the records to test their sizes and finds the picture's window; play() walks
 * the kept bytes again and hands the records to a Player. The Player holds what a metafile assumes
 * of its device: a table of created objects, the selected tools and colours, and a mapping from
 * logical units to the target rectangle. Drawing relies on the checks made in load(), so a record
 * drawn in a new way needs its size tested in checkRecord() too.
 */
#include "platform/wmf/WmfPlayer.h"

#include "platform/text/Cp1251.h"
#include "platform/wmf/WmfFormat.h"
#include "platform/wmf/WmfText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype PlaceableBytes = 22;
constexpr qsizetype HeaderBytes = 18;
constexpr quint32 HeaderWords = 9;
// A record starts with its size in words (4 bytes, counting this header) and its function (2
// bytes).
constexpr quint32 RecordHeaderWords = 3;

// The parameter words of one record. Reads past the end give 0, so a record
// that load() let through can never make the drawing read outside it.
class Params
{
public:
    // Keeps a pointer into the metafile's bytes, which must outlive this object. Indexes count
    // 16-bit words from the first parameter, except in byteAt().
    Params(const char *data, qsizetype words) : m_data(data), m_words(words) {}

    qsizetype words() const { return m_words; }
    quint16 u16(qsizetype i) const
    {
        return i >= 0 && i < m_words ? qFromLittleEndian<quint16>(m_data + 2 * i) : 0;
    }
    int s16(qsizetype i) const { return qint16(u16(i)); }
    // The low word comes first in the record.
    quint32 u32(qsizetype i) const { return u16(i) | quint32(u16(i + 1)) << 16; }
    QPoint point(qsizetype i) const { return QPoint(s16(i), s16(i + 1)); }
    // For the records that store y before x, as the window, move, line and text positions do;
    // polygon points are stored x first and use point().
    QPoint pointYx(qsizetype i) const { return QPoint(s16(i + 1), s16(i)); }
    // Bytes from word i on; never past the record.
    QByteArray bytes(qsizetype i, qsizetype count) const
    {
        if (i < 0 || i > m_words || count < 0)
            return {};
        // Copies the bytes, shortened to what the record still holds.
        return QByteArray(m_data + 2 * i, std::min(count, 2 * (m_words - i)));
    }
    quint8 byteAt(qsizetype offset) const
    {
        return offset >= 0 && offset < 2 * m_words ? quint8(m_data[offset]) : 0;
    }

private:
    const char *m_data;
    qsizetype m_words;
};

// Text and data are padded to whole words: 5 bytes take 3 words.
qsizetype wordsOfBytes(qsizetype bytes)
{
    return (bytes + 1) / 2;
}

// The parameter words an ExtTextOut record needs before its optional advances.
qsizetype extTextWords(const Params &p)
{
    // Word 2 is the text length in bytes and word 3 the options; a rectangle of four words stands
    // between them and the text. A clipped text of 5 bytes needs 4 + 4 + 3 = 11 words.
    const bool withRect = p.u16(3) & (wmf::EtoOpaque | wmf::EtoClipped);
    return 4 + (withRect ? 4 : 0) + wordsOfBytes(p.s16(2));
}

// Why the parameters of a record that the player draws do not fit the
// record, or an empty text when they do (and for every other function).
QString checkRecord(quint16 function, const Params &p)
{
    auto atLeast = [&](qsizetype words) {
        return p.words() >= words ? QString()
                                  : QStringLiteral("%1 parameter words where %2 are needed")
                                        .arg(p.words())
                                        .arg(words);
    };
    switch (function) {
    case wmf::MetaSetBkMode:
    case wmf::MetaSetPolyFillMode:
    case wmf::MetaSetTextAlign:
    case wmf::MetaSelectObject:
    case wmf::MetaDeleteObject:
        return atLeast(1);
    case wmf::MetaSetBkColor:
    case wmf::MetaSetTextColor:
    case wmf::MetaSetWindowOrg:
    case wmf::MetaSetWindowExt:
    case wmf::MetaLineTo:
    case wmf::MetaMoveTo:
        return atLeast(2);
    case wmf::MetaRectangle:
    case wmf::MetaCreateBrushIndirect:
        return atLeast(4);
    case wmf::MetaCreatePenIndirect:
        return atLeast(5);
    case wmf::MetaCreateFontIndirect:
        return atLeast(9);
    case wmf::MetaPolygon:
    case wmf::MetaPolyline:
        if (p.words() < 1 || p.s16(0) < 0)
            return QStringLiteral("no point count");
        // A count word and two words per point: a triangle needs 7.
        return atLeast(1 + 2 * qsizetype(p.s16(0)));
    case wmf::MetaPolyPolygon: {
        if (p.words() < 1)
            return QStringLiteral("no polygon count");
        const qsizetype polygons = p.u16(0);
        // The counts themselves must lie inside the record before they are summed, because a read
        // past the end gives 0 and would make the sum too small.
        if (p.words() < 1 + polygons)
            return atLeast(1 + polygons);
        qsizetype points = 0;
        for (qsizetype i = 0; i < polygons; ++i)
            points += p.u16(1 + i);
        // Two polygons of 3 and 4 points need 1 + 2 + 14 = 17 words.
        return atLeast(1 + polygons + 2 * points);
    }
    case wmf::MetaTextOut:
        if (p.words() < 1 || p.s16(0) < 0)
            return QStringLiteral("no text length");
        // The two words after the padded text are its position.
        return atLeast(1 + wordsOfBytes(p.s16(0)) + 2);
    case wmf::MetaExtTextOut:
        if (p.words() < 4 || p.s16(2) < 0)
            return QStringLiteral("no text length");
        return atLeast(extTextWords(p));
    case wmf::MetaEscape:
        if (p.words() < 2)
            return QStringLiteral("no escape function");
        // Word 0 is the escape function and word 1 the number of data bytes.
        return atLeast(2 + wordsOfBytes(p.u16(1)));
    default:
        return {};
    }
}

// Walks the records from the header on, stopping after the end-of-file
// record; false with *why when a record's size does not fit the file.
bool walkRecords(const QByteArray &bytes, const std::function<bool(quint16, const Params &)> &visit,
                 QString *why)
{
    qsizetype at = HeaderBytes;
    for (qsizetype index = 0;; ++index) {
        // The comparison is signed on purpose: when the header states a size smaller than itself,
        // the bytes left are negative and the walk must end here.
        if (bytes.size() - at < qsizetype(RecordHeaderWords * 2)) {
            *why = QStringLiteral("The metafile ends without its end record");
            return false;
        }
        const quint32 words = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint16 function = qFromLittleEndian<quint16>(bytes.constData() + at + 4);
        // A size below the record's own header would give negative parameter words, and a size of
        // 0 would keep the walk on the same record for ever.
        if (words < RecordHeaderWords) {
            *why = QStringLiteral("Metafile record %1 has the impossible size of %2 words").arg(index).arg(words);
            return false;
        }
        // Doubled in 64 bits, since 0x80000000 words would wrap to 0 bytes in 32 and pass the
        // test.
        if (quint64(words) * 2 > quint64(bytes.size() - at)) {
            *why = QStringLiteral("Metafile record %1 of %2 words runs past the end of the file")
                       .arg(index)
                       .arg(words);
            return false;
        }
        // The end record is not passed to the visitor.
        if (function == wmf::MetaEof)
            return true;
        const Params params(bytes.constData() + at + 6, qsizetype(words) - RecordHeaderWords);
        // A visitor that returns false must have put its reason into the string that why points
        // to; the message below wraps it with the record's number and function.
        if (!visit(function, params)) {
            *why = QStringLiteral("Metafile record %1 (function 0x%2): %3")
                       .arg(index)
                       .arg(function, 4, 16, QLatin1Char('0'))
                       .arg(*why);
            return false;
        }
        at += qsizetype(words) * 2;
    }
}

// Includes kinds the player cannot draw with: they occupy a slot as well, and leaving one out
// would shift the indexes that later select and delete records use.
bool createsObject(quint16 function)
{
    switch (function) {
    case wmf::MetaCreatePalette:
    case wmf::MetaDibCreatePatternBrush:
    case wmf::MetaCreatePatternBrush:
    case wmf::MetaCreatePenIndirect:
    case wmf::MetaCreateFontIndirect:
    case wmf::MetaCreateBrushIndirect:
    case wmf::MetaCreateRegion:
        return true;
    default:
        return false;
    }
}

// Red is the lowest byte, then green, then blue: 0x0000FF is pure red. The top byte is ignored.
QColor colorOf(quint32 colorRef)
{
    return QColor(int(colorRef & 0xFF), int(colorRef >> 8 & 0xFF), int(colorRef >> 16 & 0xFF));
}

// The font as the record states it, in logical units; it becomes a QFont in drawText(), where the
// scale is known. The escapement is in tenths of a degree.
struct LogFont
{
    int height = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    quint8 charSet = wmf::DefaultCharSet;
    QString faceName;
};

// One slot of the object table. The kind tells which of the other members counts; an Empty slot is
// free for the next creation.
struct Object
{
    enum Kind { Empty, Pen, Brush, Font, Other } kind = Empty;
    QPen pen;  // width in logical units
    QBrush brush;
    LogFont font;
};

// The words are style, width, an unused second width word, and the colour in two words.
QPen penOf(const Params &p)
{
    // The low four bits hold the line style; other bits are dropped, and caps and joins are drawn
    // round.
    const quint16 style = p.u16(0) & 0x000F;
    if (style == wmf::PsNull)
        return QPen(Qt::NoPen);
    QPen pen(colorOf(p.u32(3)));
    pen.setWidth(std::abs(p.s16(1)));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    switch (style) {
    case wmf::PsDash:
        pen.setStyle(Qt::DashLine);
        break;
    case wmf::PsDot:
        pen.setStyle(Qt::DotLine);
        break;
    case wmf::PsDashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case wmf::PsDashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    // Solid, inside-frame and unknown styles keep the solid line that QPen starts with.
    default:
        break;
    }
    return pen;
}

// The words are style, the colour in two words, and the hatch. An unknown style or hatch falls
// back to a solid fill in the same colour.
QBrush brushOf(const Params &p)
{
    const QColor color = colorOf(p.u32(1));
    switch (p.u16(0)) {
    case wmf::BsNull:
        return Qt::NoBrush;
    case wmf::BsHatched:
        switch (p.u16(3)) {
        case wmf::HsHorizontal:
            return QBrush(color, Qt::HorPattern);
        case wmf::HsVertical:
            return QBrush(color, Qt::VerPattern);
        case wmf::HsFDiagonal:
            return QBrush(color, Qt::FDiagPattern);
        case wmf::HsBDiagonal:
            return QBrush(color, Qt::BDiagPattern);
        case wmf::HsCross:
            return QBrush(color, Qt::CrossPattern);
        case wmf::HsDiagCross:
            return QBrush(color, Qt::DiagCrossPattern);
        default:
            return QBrush(color);
        }
    default:
        return QBrush(color);
    }
}

// The pictures this program stores were written on systems whose code page
// is Windows-1251, which the default character set means there as well.
QString decodeText(const QByteArray &bytes, quint8 charSet)
{
    if (charSet == wmf::AnsiCharSet || charSet == wmf::SymbolCharSet)
        return QString::fromLatin1(bytes);
    return cp1251::decode(bytes);
}

// Words 1 and 3 are passed over, so a character width or a separate orientation in the record has
// no effect.
LogFont fontOf(const Params &p)
{
    LogFont font;
    font.height = p.s16(0);
    font.escapement = p.s16(2);
    font.weight = p.s16(4);
    // Italic, underline, strike-out and character set fill words 5 and 6.
    font.italic = p.byteAt(10) != 0;
    font.underline = p.byteAt(11) != 0;
    font.strikeOut = p.byteAt(12) != 0;
    font.charSet = p.byteAt(13);
    // The record check asks for 9 words, so the name may be shorter than 32 bytes or absent;
    // bytes() then returns what there is.
    QByteArray name = p.bytes(9, wmf::FaceNameBytes);
    const qsizetype end = name.indexOf('\0');
    if (end >= 0)
        name.truncate(end);
    // Needs the character set read above, which decides how the name's bytes are decoded.
    font.faceName = decodeText(name, font.charSet);
    return font;
}

// What the drawing has selected and set; SetWindowOrg/Ext change the mapping.
struct State
{
    QPen pen{Qt::black};
    QBrush brush{Qt::white};
    LogFont font;
    QColor textColor{Qt::black};
    QColor bkColor{Qt::white};
    quint16 bkMode = wmf::Opaque;
    quint16 textAlign = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    // The current point in logical units, set by MoveTo and moved on by LineTo.
    QPoint position;
    QPoint windowOrg;
    // Either side may be negative, which mirrors that axis; neither may be 0, since the mapping
    // divides by them.
    QSize windowExt;
};

// Plays one picture from its first record to its last. Its state starts afresh with the object, so
// a Player serves a single walk.
class Player
{
public:
    Player(QPainter &painter, const QRectF &target, const QRect &window, int objects)
        : m_painter(painter), m_base(painter.worldTransform()), m_target(target), m_objects(size_t(objects))
    {
        // The window found by load() applies from the start, so a picture sized by its placeable
        // header alone is mapped as well.
        m_state.windowOrg = window.topLeft();
        m_state.windowExt = window.size();
        updateMapping();
    }

    void record(quint16 function, const Params &p);

private:
    void updateMapping();
    QPen pen() const;
    void drawText(const QPoint &at, const QByteArray &bytes, quint16 options, const QRectF &rect,
                  const Params &p, qsizetype dxAt);
    void createObject(quint16 function, const Params &p);
    void selectObject(quint16 index);

    QPainter &m_painter;
    // The painter's transform as it was on entry. It must be taken before updateMapping() changes
    // the painter, or mappings would pile up on each other.
    const QTransform m_base;
    const QRectF m_target;
    // Indexed by the slot numbers that the records use; its size never changes.
    std::vector<Object> m_objects;
    State m_state;
    QTransform m_mapping;  // logical units to the painter's coordinates
};

// Qt applies the last call first: a point loses the window's origin, is scaled, then moved to the
// target. With origin (0, 0), extent 200 by 100 and a target of 400 by 200 at (10, 20), the point
// (50, 25) lands on (110, 70). An origin of y = 100 with a height of -100 puts y = 100 at the top
// and y = 0 at the bottom.
void Player::updateMapping()
{
    const QSize ext = m_state.windowExt;
    m_mapping = QTransform();
    m_mapping.translate(m_target.x(), m_target.y());
    m_mapping.scale(m_target.width() / ext.width(), m_target.height() / ext.height());
    m_mapping.translate(-m_state.windowOrg.x(), -m_state.windowOrg.y());
    // The left factor works first: logical units to the target, then whatever the caller had set.
    m_painter.setWorldTransform(m_mapping * m_base);
}

QPen Player::pen() const
{
    // A pen narrower than a device pixel still draws one pixel wide.
    QPen pen = m_state.pen;
    // The square root of the determinant is the mean scale of both axes. At 0.2 on each, a pen of
    // width 3 would be 0.6 pixels wide and gets width 0, which Qt draws as one pixel at any scale.
    const double scale = std::sqrt(std::abs(m_painter.deviceTransform().determinant()));
    if (pen.widthF() * scale < 1)
        pen.setWidth(0);
    return pen;
}

// Creation records carry no index: the object takes the lowest free slot, and later records count
// on that. With slots 0 to 2 filled and 1 deleted, the next object becomes 1. When the table is
// full, the record is ignored.
void Player::createObject(quint16 function, const Params &p)
{
    const auto free = std::find_if(m_objects.begin(), m_objects.end(),
                                   [](const Object &o) { return o.kind == Object::Empty; });
    if (free == m_objects.end())
        return;
    Object &object = *free;
    switch (function) {
    case wmf::MetaCreatePenIndirect:
        object.kind = Object::Pen;
        object.pen = penOf(p);
        break;
    case wmf::MetaCreateBrushIndirect:
        object.kind = Object::Brush;
        object.brush = brushOf(p);
        break;
    case wmf::MetaCreateFontIndirect:
        object.kind = Object::Font;
        object.font = fontOf(p);
        break;
    default:
        // Palettes, regions and pattern brushes keep their slot but change
        // nothing when selected.
        object.kind = Object::Other;
        break;
    }
}

// Copies the object into the state, so deleting or refilling its slot later leaves the drawing's
// current tool as it was. Free slots, objects of other kinds and indexes outside the table change
// nothing.
void Player::selectObject(quint16 index)
{
    if (index >= m_objects.size())
        return;
    const Object &object = m_objects[index];
    switch (object.kind) {
    case Object::Pen:
        m_state.pen = object.pen;
        break;
    case Object::Brush:
        m_state.brush = object.brush;
        break;
    case Object::Font:
        m_state.font = object.font;
        break;
    default:
        break;
    }
}

// The position and rect are in logical units. dxAt is the word where the advances begin in p, or
// -1 when the font's own widths are to be used. Painter changes made here are undone at the end.
void Player::drawText(const QPoint &at, const QByteArray &bytes, quint16 options, const QRectF &rect,
                      const Params &p, qsizetype dxAt)
{
    m_painter.save();
    // The rectangle is filled and clipped while the logical mapping is still set on the painter;
    // this must come before the transform is replaced below.
    if (options & wmf::EtoOpaque)
        m_painter.fillRect(rect, m_state.bkColor);
    if (options & wmf::EtoClipped)
        m_painter.setClipRect(rect, Qt::IntersectClip);

    // Texts are laid out in the painter's own coordinates, upright whatever
    // the window's direction, turned by the escapement.
    const double scaleX = std::abs(m_mapping.m11());
    // Taken from the mapping alone, because the caller's transform stays on the painter while the
    // text is drawn. Absolute values keep sizes positive in a mirrored window.
    const double scaleY = std::abs(m_mapping.m22());
    const LogFont &lf = m_state.font;
    QFont font(wmf::substituteFace(lf.faceName));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    // A weight of 0 or less means no preference and becomes normal; QFont accepts at most 1000.
    font.setWeight(QFont::Weight(lf.weight <= 0 ? 400 : std::min(lf.weight, 1000)));
    // A negative height is the characters' height; a positive one the cell's.
    constexpr int ProbeSize = 1000;
    double pixels = std::abs(lf.height) * scaleY;
    if (lf.height == 0) {
        // A height of 0 leaves the choice to the player.
        pixels = 12;
    } else if (lf.height > 0) {
        // Measures the face at a large size to learn how its cell relates to its pixel size. If
        // the probe's ascent and descent add up to 1150, a cell of 23 pixels gives 23 × 1000 /
        // 1150 = 20.
        font.setPixelSize(ProbeSize);
        const QFontMetricsF probe(font, m_painter.device());
        pixels = pixels * ProbeSize / std::max(1.0, probe.ascent() + probe.descent());
    }
    // The upper limit comes before the rounding so that the result fits an int; the lower one is
    // there because Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(std::min(pixels, 1e5)))));
    const QFontMetricsF metrics(font, m_painter.device());
    const QString text = decodeText(bytes, lf.charSet);

    std::vector<double> offsets;  // each character's start when the record gives advances
    double width = 0;
    if (dxAt >= 0) {
        // Advances 6, 5, 7 at scale 2 give the starts 0, 12, 22 and the width 36.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            offsets.push_back(width);
            width += p.s16(dxAt + i) * scaleX;
        }
    } else {
        width = metrics.horizontalAdvance(text);
    }
    double left = 0;
    // TaCenter contains the bit of TaRight, so it is compared whole and tested first; otherwise
    // centred text would be drawn as right-aligned. TaBaseline and TaBottom below are related in
    // the same way.
    if ((m_state.textAlign & wmf::TaCenter) == wmf::TaCenter)
        left = -width / 2;
    else if (m_state.textAlign & wmf::TaRight)
        left = -width;
    const double height = metrics.ascent() + metrics.descent();
    double top = 0;
    if ((m_state.textAlign & wmf::TaBaseline) == wmf::TaBaseline)
        top = -metrics.ascent();
    else if (m_state.textAlign & wmf::TaBottom)
        top = -height;

    // Drops the logical mapping, which could stretch or mirror the letters, and maps just the
    // anchor point by hand.
    m_painter.setWorldTransform(m_base);
    m_painter.translate(m_mapping.map(QPointF(at)));
    // The escapement turns counter-clockwise and QPainter clockwise: 900 becomes -90 degrees, text
    // running upwards.
    m_painter.rotate(-lf.escapement / 10.0);
    // Must precede the text, which it would otherwise cover. The box is turned along with the
    // text.
    if (m_state.bkMode == wmf::Opaque)
        m_painter.fillRect(QRectF(left, top, width, height), m_state.bkColor);
    m_painter.setFont(font);
    m_painter.setPen(m_state.textColor);
    // QPainter places text by its baseline, while top is the upper edge of the box; for baseline
    // alignment this comes to 0.
    const double baseline = top + metrics.ascent();
    if (offsets.empty()) {
        m_painter.drawText(QPointF(left, baseline), text);
    } else {
        // Bounded by both lengths, as the offsets count bytes and the text counts characters.
        for (qsizetype i = 0; i < text.size() && i < qsizetype(offsets.size()); ++i)
            m_painter.drawText(QPointF(left + offsets[size_t(i)], baseline), text.at(i));
    }
    m_painter.restore();
}

// Applies one record to the state or draws it. Records must come in file order, since a drawing
// record uses whatever the earlier ones have selected and set, and they must have passed
// checkRecord().
void Player::record(quint16 function, const Params &p)
{
    if (createsObject(function)) {
        createObject(function, p);
        return;
    }
    switch (function) {
    case wmf::MetaSelectObject:
        selectObject(p.u16(0));
        break;
    case wmf::MetaDeleteObject:
        // The emptied slot is open to the next creation; the current tool is a copy and stays in
        // use.
        if (p.u16(0) < m_objects.size())
            m_objects[p.u16(0)] = Object();
        break;
    case wmf::MetaSetBkMode:
        m_state.bkMode = p.u16(0);
        break;
    case wmf::MetaSetBkColor:
        m_state.bkColor = colorOf(p.u32(0));
        break;
    case wmf::MetaSetTextColor:
        m_state.textColor = colorOf(p.u32(0));
        break;
    case wmf::MetaSetTextAlign:
        m_state.textAlign = p.u16(0);
        break;
    case wmf::MetaSetPolyFillMode:
        m_state.fillRule = p.u16(0) == wmf::Winding ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    case wmf::MetaSetWindowOrg:
        // Affects what is drawn from here on; earlier output stays where it is.
        m_state.windowOrg = p.pointYx(0);
        updateMapping();
        break;
    case wmf::MetaSetWindowExt:
        // An empty extent would map everything to nowhere; it is ignored.
        if (p.s16(0) != 0 && p.s16(1) != 0) {
            // The height comes first in the record. Signs are kept for mirrored windows.
            m_state.windowExt = QSize(p.s16(1), p.s16(0));
            updateMapping();
        }
        break;
    case wmf::MetaMoveTo:
        m_state.position = p.pointYx(0);
        break;
    case wmf::MetaLineTo: {
        const QPoint to = p.pointYx(0);
        // The pen is worked out at each drawing, not at selection, because the mapping may have
        // changed in between and with it the one-pixel limit.
        m_painter.setPen(pen());
        m_painter.drawLine(m_state.position, to);
        m_state.position = to;
        break;
    }
    case wmf::MetaPolygon:
    case wmf::MetaPolyline: {
        // The count is not negative here, as load() has refused such records.
        QPolygon points(p.s16(0));
        for (int i = 0; i < points.size(); ++i)
            points[i] = p.point(1 + 2 * i);
        m_painter.setPen(pen());
        if (function == wmf::MetaPolyline) {
            m_painter.drawPolyline(points);
        } else {
            m_painter.setBrush(m_state.brush);
            m_painter.drawPolygon(points, m_state.fillRule);
        }
        break;
    }
    case wmf::MetaPolyPolygon: {
        const int polygons = p.u16(0);
        // All polygons go into one path so that the fill rule works across them: with the odd-even
        // rule, a polygon inside another leaves a hole.
        QPainterPath path;
        path.setFillRule(m_state.fillRule);
        // The points follow the counts without a break, so this index runs on from polygon to
        // polygon. With two polygons of 4 and 3 points, the first takes words 3 to 10 and the
        // second 11 to 16.
        qsizetype at = 1 + polygons;
        for (int k = 0; k < polygons; ++k) {
            QPolygon points(p.u16(1 + k));
            for (int i = 0; i < points.size(); ++i, at += 2)
                points[i] = p.point(at);
            path.addPolygon(points);
            path.closeSubpath();
        }
        m_painter.setPen(pen());
        m_painter.setBrush(m_state.brush);
        m_painter.drawPath(path);
        break;
    }
    case wmf::MetaRectangle:
        m_painter.setPen(pen());
        m_painter.setBrush(m_state.brush);
        // The corners are stored from last to first: bottom, right, top, left. Normalizing covers
        // rectangles given the other way round.
        m_painter.drawRect(QRectF(QPointF(p.pointYx(2)), QPointF(p.pointYx(0))).normalized());
        break;
    case wmf::MetaTextOut: {
        const int length = p.s16(0);
        // The position follows the padded text: with 5 bytes of text in words 1 to 3, y is word 4
        // and x word 5.
        drawText(p.pointYx(1 + wordsOfBytes(length)), p.bytes(1, length), 0, QRectF(), p, -1);
        break;
    }
    case wmf::MetaExtTextOut: {
        const int length = p.s16(2);
        const quint16 options = p.u16(3);
        const bool withRect = options & (wmf::EtoOpaque | wmf::EtoClipped);
        const QRectF rect = withRect ? QRectF(QPointF(p.point(4)), QPointF(p.point(6))).normalized() : QRectF();
        // The text follows the four fixed words, or the rectangle when there is one.
        const qsizetype textAt = withRect ? 8 : 4;
        const qsizetype dxAt = extTextWords(p);
        // The advances are there when the record holds one per byte.
        const bool withDx = length > 0 && p.words() >= dxAt + length;
        drawText(p.pointYx(0), p.bytes(textAt, length), options & (wmf::EtoOpaque | wmf::EtoClipped), rect, p,
                 withDx ? dxAt : -1);
        break;
    }
    // Other records, such as the map mode and escapes with their comments, have no effect on the
    // drawing.
    default:
        break;
    }
}

} // namespace

// Leaves the player without a picture, including one loaded before, and returns false so that
// load() can return the call itself.
bool WmfPlayer::fail(const QString &text)
{
    m_bytes.clear();
    m_bounds = m_window = QRect();
    m_unitsPerInch = m_objects = 0;
    m_error = text;
    return false;
}

// Stores the new picture after all checks have passed; a failure at any point ends in fail(). A
// placeable header may precede the metafile and is stripped from the kept bytes.
bool WmfPlayer::load(const QByteArray &bytes)
{
    m_error.clear();
    QByteArray metafile = bytes;
    QRect window;
    int unitsPerInch = 0;
    if (bytes.size() >= 4 && qFromLittleEndian<quint32>(bytes.constData()) == wmf::PlaceableKey) {
        if (bytes.size() < PlaceableBytes)
            return fail(QStringLiteral("The metafile ends inside its placeable header"));
        // The eleventh word of the placeable header must equal the exclusive or of the ten before
        // it.
        quint16 checksum = 0;
        for (int i = 0; i < 10; ++i)
            checksum ^= qFromLittleEndian<quint16>(bytes.constData() + 2 * i);
        if (checksum != qFromLittleEndian<quint16>(bytes.constData() + 20))
            return fail(QStringLiteral("The metafile's placeable header is damaged (wrong checksum)"));
        // Skips the key and one more word; then come left, top, right, bottom and the units per
        // inch.
        const Params h(bytes.constData() + 6, 5);
        const QPoint topLeft = h.point(0);
        const QPoint bottomRight = h.point(2);
        unitsPerInch = h.u16(4);
        if (bottomRight.x() <= topLeft.x() || bottomRight.y() <= topLeft.y() || unitsPerInch == 0)
            return fail(QStringLiteral("The metafile's placeable header gives no picture size"));
        // Built from a size because QRect counts its bottom right corner as inside: edges 0 and
        // 100 must give a width of 100, not 101.
        window = QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
        metafile = bytes.mid(PlaceableBytes);
    }

    if (metafile.size() < HeaderBytes)
        return fail(QStringLiteral("The metafile ends inside its header"));
    const Params header(metafile.constData(), HeaderBytes / 2);
    const quint16 type = header.u16(0);
    const quint16 version = header.u16(2);
    if ((type != 1 && type != 2) || header.u16(1) != HeaderWords || (version != 0x0100 && version != 0x0300))
        return fail(QStringLiteral("This is no Windows metafile"));
    const quint32 sizeWords = header.u32(3);
    // The header counts in words. Doubling in 64 bits keeps a huge count from wrapping to a small
    // one.
    if (quint64(sizeWords) * 2 > quint64(metafile.size()))
        return fail(QStringLiteral("The metafile is truncated: its header counts %1 bytes, the file has %2")
                        .arg(quint64(sizeWords) * 2)
                        .arg(metafile.size()));
    // What follows the size the header states belongs to no record.
    metafile.truncate(qsizetype(sizeWords) * 2);

    QPoint windowOrg;
    bool orgSet = false;
    QSize windowExt;
    bool extSet = false;
    QString why;
    // Tests all records up to the end record and on the way notes the first window origin and the
    // first extent without a zero side, which give the size of a picture that has no placeable
    // header.
    const bool walked = walkRecords(
        metafile,
        [&](quint16 function, const Params &p) {
            // The lambda and walkRecords() share this string: the reason set here is the one the
            // walk puts into its message.
            why = checkRecord(function, p);
            if (!why.isEmpty())
                return false;
            if (function == wmf::MetaSetWindowOrg && !orgSet) {
                windowOrg = p.pointYx(0);
                orgSet = true;
            } else if (function == wmf::MetaSetWindowExt && !extSet && p.s16(0) != 0 && p.s16(1) != 0) {
                windowExt = QSize(p.s16(1), p.s16(0));
                extSet = true;
            }
            return true;
        },
        &why);
    if (!walked)
        return fail(why);
    // The rectangle of a placeable header goes before the window records; one accepted above is at
    // least 1 by 1 and so never null.
    if (window.isNull()) {
        if (!extSet)
            return fail(QStringLiteral("The metafile gives no picture size"));
        window = QRect(windowOrg, windowExt);
    }

    m_bytes = metafile;
    m_window = window;
    // m_window keeps negative sides, which the mapping needs to mirror the picture; the bounds
    // have them turned positive.
    m_bounds = window.normalized();
    m_unitsPerInch = unitsPerInch;
    // The header's object count sizes the table in play(). Objects beyond the limit find no free
    // slot and are ignored.
    m_objects = std::min<int>(header.u16(5), MaxObjects);
    return true;
}

// Draws the picture's window stretched over the target, without keeping its proportions. It
// changes nothing in this object and restores the painter's state, so it can be repeated with
// other targets.
void WmfPlayer::play(QPainter &painter, const QRectF &target) const
{
    if (isNull() || target.isEmpty())
        return;
    painter.save();
    Player player(painter, target, m_window, m_objects);
    // The walk needs somewhere to put a message, but the same bytes have already passed it in
    // load().
    QString unused;
    walkRecords(
        m_bytes,
        [&](quint16 function, const Params &p) {
            player.record(function, p);
            return true;
        },
        &unused);
    painter.restore();
}
