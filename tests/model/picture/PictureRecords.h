/*
 * Turns the bytes of a WMF picture into a flat list of drawn items, so tests can compare shapes,
 * colours and texts instead of raw bytes. read() walks the records once, keeps the current pen,
 * brush, font, background and position, and copies what applies into a Drawn for each drawing
 * record. Picture keeps the items in drawing order; its methods filter that list, and the result
 * of between() can be narrowed again.
 */
#pragma once

// Reads back what a picture draws, record by record, as a player of the
// format keeps its object table: comments, polygons with their pen and
// brush, lines from a move to each following line, and texts with their font.

#include "platform/text/Cp1251.h"
#include "platform/wmf/WmfFormat.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <vector>

namespace picture {

// Colours are 0x00BBGGRR, as in the file. Pen and brush are filled in for every kind, comments
// included, but font and background for texts alone.
struct Drawn
{
    enum Kind { Comment, Polygon, Line, Text } kind = Comment;
    QString text;          // a comment's or a text's
    QList<QPoint> points;  // a polygon's, a line's two ends, a text's place
    quint32 penColor = 0;
    int penWidth = 0;
    quint32 brushColor = 0;
    int fontHeight = 0;
    // Tenths of a degree, counter-clockwise: 900 is a text running upwards.
    int escapement = 0;
    QString face;
    bool opaque = false;   // a text's background
    quint32 bkColor = 0;
};

struct Picture
{
    bool placeable = false;
    QRect bounds;          // of the placeable header
    int unitsPerInch = 0;
    QSize windowExt;
    QList<Drawn> drawn;

    QStringList comments() const
    {
        QStringList out;
        for (const Drawn &d : drawn)
            if (d.kind == Drawn::Comment)
                out.append(d.text);
        return out;
    }
    QList<Drawn> of(Drawn::Kind kind) const
    {
        QList<Drawn> out;
        for (const Drawn &d : drawn)
            if (d.kind == kind)
                out.append(d);
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Drawn &d : of(Drawn::Text))
            out.append(d.text);
        return out;
    }
    // What lies between the comment begin and the comment end.
    Picture between(const QString &begin, const QString &end) const
    {
        // The header fields of the result keep their defaults, so read bounds and windowExt from
        // the whole picture. Without the begin marker the list is empty; without the end marker it
        // runs to the last item.
        Picture out;
        bool inside = false;
        // The end is tested before the append and the begin after it, which keeps both markers
        // out. A repeated begin opens another stretch: "ZB0" on a picture of two contours collects
        // both fillings, so narrow to one contour first.
        for (const Drawn &d : drawn) {
            if (d.kind == Drawn::Comment && d.text == end)
                inside = false;
            if (inside)
                out.drawn.append(d);
            if (d.kind == Drawn::Comment && d.text == begin)
                inside = true;
        }
        return out;
    }
};

inline Picture read(const QByteArray &bytes)
{
    Picture p;
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto s16 = [&](qsizetype at) { return int(qint16(u16(at))); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    qsizetype at = 0;
    if (bytes.size() >= 22 && u32(0) == wmf::PlaceableKey) {
        p.placeable = true;
        // The header's right and bottom lie one past the edge while QRect includes its corner: a
        // stored 0 to 1050 gives corner 1049 and width 1050.
        p.bounds = QRect(QPoint(s16(6), s16(8)), QPoint(s16(10) - 1, s16(12) - 1));
        p.unitsPerInch = u16(14);
        at = 22;
    }
    // Skips the standard header of nine 16-bit words.
    at += 18;

    struct Object
    {
        int kind = 0; // 0 free, 1 pen, 2 brush, 3 font
        quint32 color = 0;
        int width = 0;
        int height = 0;
        int escapement = 0;
        QString face;
    };
    const auto object = [](int kind, quint32 color, int width) {
        Object o;
        o.kind = kind;
        o.color = color;
        o.width = width;
        return o;
    };
    std::vector<Object> objects;
    Object pen = object(1, 0, 1);
    Object brush = object(2, 0xFFFFFF, 0);
    Object font = object(3, 0, 0);
    int bkMode = wmf::Opaque;
    quint32 bkColor = 0xFFFFFF;
    QPoint position;
    while (at + 6 <= bytes.size()) {
        const quint32 words = u32(at);
        const quint16 function = u16(at + 4);
        const qsizetype q = at + 6; // parameters
        // A size counts the record's own three header words, so less than 3 is malformed, and a
        // size of 0 would keep the loop in place forever.
        if (function == wmf::MetaEof || words < 3)
            break;
        Drawn d;
        d.penColor = pen.color;
        d.penWidth = pen.width;
        d.brushColor = brush.color;
        switch (function) {
        case wmf::MetaCreatePenIndirect:
        case wmf::MetaCreateBrushIndirect:
        case wmf::MetaCreateFontIndirect: {
            Object o;
            if (function == wmf::MetaCreatePenIndirect) {
                // The width is stored as a point: x at q + 2, then a y that is not used, then the
                // colour at q + 6.
                o = object(1, u32(q + 6), s16(q + 2));
            } else if (function == wmf::MetaCreateBrushIndirect) {
                o = object(2, u32(q + 2), 0);
            } else {
                o.kind = 3;
                o.height = s16(q);
                o.escapement = s16(q + 4);
                QByteArray name = bytes.mid(q + 18, 32);
                name.truncate(name.indexOf('\0'));
                o.face = QString::fromLatin1(name);
            }
            // Records don't carry the new object's number; it is the lowest free slot. With 0, 1
            // and 2 taken and 1 deleted, the next object becomes 1. Appending instead would make
            // later selections pick the wrong object.
            size_t slot = 0;
            while (slot < objects.size() && objects[slot].kind != 0)
                ++slot;
            if (slot == objects.size())
                objects.push_back(o);
            else
                objects[slot] = o;
            break;
        }
        case wmf::MetaSelectObject: {
            // The assignment below copies the object, so deleting it or reusing its slot leaves
            // the current pen, brush or font as it was.
            const Object &o = objects.at(u16(q));
            (o.kind == 1 ? pen : o.kind == 2 ? brush : font) = o;
            break;
        }
        case wmf::MetaDeleteObject:
            // Emptied, not erased, so the numbers of later objects stay valid.
            objects.at(u16(q)) = Object();
            break;
        case wmf::MetaSetBkMode:
            bkMode = u16(q);
            break;
        case wmf::MetaSetBkColor:
            bkColor = u32(q);
            break;
        case wmf::MetaSetWindowExt:
            // Height comes before width, just as y comes before x in the move, line and text
            // records; polygon points are stored x first.
            p.windowExt = QSize(s16(q + 2), s16(q));
            break;
        case wmf::MetaEscape:
            d.kind = Drawn::Comment;
            d.text = cp1251::decode(bytes.mid(q + 4, u16(q + 2)));
            p.drawn.append(d);
            break;
        case wmf::MetaPolygon:
            d.kind = Drawn::Polygon;
            for (int i = 0; i < s16(q); ++i)
                d.points.append(QPoint(s16(q + 2 + 4 * i), s16(q + 4 + 4 * i)));
            p.drawn.append(d);
            break;
        case wmf::MetaMoveTo:
            position = QPoint(s16(q + 2), s16(q));
            break;
        case wmf::MetaLineTo: {
            const QPoint to(s16(q + 2), s16(q));
            d.kind = Drawn::Line;
            d.points = {position, to};
            // One move followed by two line records therefore gives two connected lines.
            position = to;
            p.drawn.append(d);
            break;
        }
        case wmf::MetaExtTextOut: {
            d.kind = Drawn::Text;
            d.points = {QPoint(s16(q + 2), s16(q))};
            const int length = s16(q + 4);
            // Either flag puts an 8-byte rectangle before the string, which then starts at q + 16
            // instead of q + 8.
            const bool withRect = u16(q + 6) & (wmf::EtoOpaque | wmf::EtoClipped);
            d.text = cp1251::decode(bytes.mid(q + 8 + (withRect ? 8 : 0), length));
            d.fontHeight = font.height;
            d.escapement = font.escapement;
            d.face = font.face;
            d.opaque = bkMode == wmf::Opaque;
            d.bkColor = bkColor;
            p.drawn.append(d);
            break;
        }
        default:
            break;
        }
        // Sizes are in 16-bit words. This step also passes over records the switch does not
        // handle.
        at += qsizetype(words) * 2;
    }
    return p;
}

} // namespace picture
