#pragma once

#include "platform/wmf/WmfFormat.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;

// A logical font as a font record holds it.
struct WmfFont
{
    int height = 0;      // logical units; negative: character height, positive: cell height
    int width = 0;       // 0: the face's own proportions
    int escapement = 0;  // tenths of a degree, counter-clockwise (900 runs upwards)
    int orientation = 0;
    int weight = 400;    // 0 to 1000
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    quint8 charSet = wmf::DefaultCharSet;
    QByteArray faceName;  // the name's bytes, at most 31

    bool operator==(const WmfFont &) const = default;
};

// Writes a standard (not enhanced) Windows metafile: the header, the records
// in the order given and the end-of-file record, with an optional placeable
// header in front. Records collect in memory; the header's size, largest
// record and object count are worked out whenever the metafile is put
// together, so they always match the records.
//
// Coordinates are 16-bit in the format. A record with a value that does not
// fit is refused and says so in errorString(); a refused record leaves the
// metafile as it was. Colours are Windows colour values, red in the low byte.
class WmfWriter
{
public:
    // A placeable header states the picture's bounds in logical units (left,
    // top, left + width, top + height) and how many of those make an inch.
    // False when a value does not fit the format.
    bool setPlaceableHeader(const QRect &bounds, quint16 unitsPerInch);

    bool setMapMode(quint16 mode);
    bool setWindowOrg(const QPoint &origin);
    bool setWindowExt(const QSize &extent);

    // Object records. Each object takes the lowest free slot of the object
    // table, as a player assigns them; the result is that slot, or −1 when
    // the record cannot be written.
    int createPen(quint16 style, int width, quint32 color);
    int createBrush(quint16 style, quint32 color, quint16 hatch = 0);
    int createFont(const WmfFont &font);
    bool selectObject(int index);
    // The record deleting the object in that slot; frees the slot.
    bool deleteObject(int index);

    // Background of texts (and hatches) in opaque mode.
    bool setBkColor(quint32 color);
    bool setBkMode(quint16 mode);

    bool moveTo(const QPoint &point);
    bool lineTo(const QPoint &point);
    bool polyline(const QList<QPoint> &points);
    bool polygon(const QList<QPoint> &points);
    // From (left, top) to (left + width, top + height), as the format counts.
    bool rectangle(const QRect &rect);

    // Texts are the bytes in the selected font's character set.
    bool textOut(const QPoint &at, const QByteArray &text);
    // The rectangle is written when the options ask for opaque or clipped
    // output; dx, when given, holds one advance per byte of the text.
    bool extTextOut(const QPoint &at, const QByteArray &text, quint16 options = 0, const QRect &rect = {},
                    const QList<int> &dx = {});

    // A comment escape record holding the bytes as they are, no terminating
    // zero, padded to a word.
    bool comment(const QByteArray &text);

    // Appends a record of any function; parameters are whole words.
    bool addRecord(quint16 function, const QByteArray &params);

    // The whole metafile as it stands, ending with the end-of-file record.
    QByteArray data() const;
    // Writes data() to an open device; false when it does not take all of it.
    bool write(QIODevice *device);
    // Saves data() to a file that is replaced only once everything is written.
    bool save(const QString &fileName);

    QString errorString() const { return m_error; }

private:
    bool fail(const QString &text);
    bool fits(int value, const char *what);
    bool fits(const QPoint &point);
    bool fitsColor(quint32 color);
    bool fitsText(const QByteArray &text);
    int createObject(quint16 function, const QByteArray &params);
    bool poly(quint16 function, const QList<QPoint> &points);

    QByteArray m_records;
    quint32 m_maxRecordWords = 3;  // the end-of-file record
    QList<bool> m_objectSlots;     // true while the slot holds an object
    bool m_placeable = false;
    QRect m_bounds;
    quint16 m_unitsPerInch = 0;
    QString m_error;
};
