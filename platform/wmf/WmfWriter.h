#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

class QIODevice;

// Writes a standard (not enhanced) Windows metafile: the header, the records
// in the order given and the end-of-file record, with an optional placeable
// header in front. Records collect in memory; the header's size, largest
// record and object count are worked out whenever the metafile is put
// together, so they always match the records.
class WmfWriter
{
public:
    // Record functions, as the format numbers them.
    enum Function : quint16 {
        MetaEof = 0x0000,
        MetaEscape = 0x0626,
        MetaDeleteObject = 0x01F0,
    };
    enum Escape : quint16 {
        MfComment = 0x000F,
    };

    // A placeable header states the picture's bounds in logical units (left,
    // top, left + width, top + height) and how many of those make an inch.
    // False when a value does not fit the format.
    bool setPlaceableHeader(const QRect &bounds, quint16 unitsPerInch);

    // Appends a record of the given function; parameters are whole words.
    bool addRecord(quint16 function, const QByteArray &params);
    // Appends an object-creating record (pen, brush, font, ...). The object
    // takes the lowest free slot of the object table, as a player assigns
    // them; returns that slot, or −1 when the record cannot be written.
    int createObject(quint16 function, const QByteArray &params);
    // Appends the record deleting the object in that slot and frees the slot.
    bool deleteObject(int index);

    // A comment escape record holding the bytes as they are, no terminating
    // zero, padded to a word.
    bool comment(const QByteArray &text);

    // The whole metafile as it stands, ending with the end-of-file record.
    QByteArray data() const;
    // Writes data() to an open device; false when it does not take all of it.
    bool write(QIODevice *device);
    // Saves data() to a file that is replaced only once everything is written.
    bool save(const QString &fileName);

    QString errorString() const { return m_error; }

private:
    bool fail(const QString &text);

    QByteArray m_records;
    quint32 m_maxRecordWords = 3;  // the end-of-file record
    QList<bool> m_objectSlots;     // true while the slot holds an object
    bool m_placeable = false;
    QRect m_bounds;
    quint16 m_unitsPerInch = 0;
    QString m_error;
};
