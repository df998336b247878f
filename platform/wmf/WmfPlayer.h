#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

class QPainter;
class QRectF;

// Draws a standard (not enhanced) Windows metafile, placeable or not, onto a
// QPainter: the pictures that order lines store, shown in previews, card
// views and reports.
//
// The bytes come from outside. load() walks the whole file before anything is
// drawn: every record's size must lie inside the file and the records must
// end with the end-of-file record; every count inside a record it draws
// (points, polygons, text bytes, the font name) must fit that record. A file
// that breaks any of this is refused with a message. Records of functions the
// player does not draw are skipped. The object table takes the header's
// object count, at most MaxObjects slots; an object that finds no free slot
// is dropped, as a player of the format does when its table is full.
class WmfPlayer
{
public:
    static constexpr int MaxObjects = 4096;

    // False, with errorString(), when the bytes are no metafile it can play;
    // the player is then empty.
    bool load(const QByteArray &bytes);
    bool isNull() const { return m_bytes.isEmpty(); }

    // The picture's extent in logical units: the placeable header's bounds,
    // else the window that the metafile sets.
    QRect bounds() const { return m_bounds; }
    // Logical units per inch of a placeable metafile; 0 for one without that header.
    int unitsPerInch() const { return m_unitsPerInch; }

    // Draws the picture so that its bounds fill target, a rectangle in the
    // painter's coordinates. The painter's state is left as it was.
    void play(QPainter &painter, const QRectF &target) const;

    QString errorString() const { return m_error; }

private:
    bool fail(const QString &text);

    QByteArray m_bytes;          // the header and records, without a placeable header
    QRect m_bounds;              // normalised, for callers
    QRect m_window;              // the window that the drawing starts with, as the file gives it
    int m_unitsPerInch = 0;
    int m_objects = 0;           // slots of the object table
    QString m_error;
};
