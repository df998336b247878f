#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

// A table of typed fields and records kept in memory: the lists the tasks
// service sends (finished measurements, their files) and the lists of the
// requests window. The service defines the fields of its lists; the window
// finds them by name.
//
// Its stream, in which the tasks service sends a list inside a leaf, holds
// the field definitions followed by the records, all numbers little-endian:
//
//   magic        4 bytes "QXMT"
//   version      uint16, 1
//   field count  uint16, 1 to 1024
//   each field:  name length uint16 (UTF-16 code units, 1 to 255),
//                the name in UTF-16LE, type uint16 (a leaf type code:
//                3 int32, 5 double, 7 date-time, 8 text, 11 Boolean,
//                20 int64, 0x2011 bytes)
//   record count uint32 (records times fields at most 1,048,576)
//   each record, each field in order: uint8 0 (null) or 1, then the value:
//                int32 4 bytes, double 8, date-time 8 (a double of days
//                since 30.12.1899), Boolean 1 (0 false), int64 8, text
//                uint32 length in code units and the UTF-16LE units, bytes
//                uint32 length and the bytes
//
// Nothing follows the last record. Field names are unique regardless of
// case.

struct TMemField
{
    QString name;
    int type = 0; // TLeafType

    bool operator==(const TMemField &) const = default;
};

class TMemTable
{
public:
    std::vector<TMemField> fields;
    // One value per field: int, double, QDateTime, QString, bool, qint64 or
    // QByteArray by the field's type; a null QVariant for null.
    std::vector<QVariantList> records;

    int recordCount() const { return int(records.size()); }
    // The field of that name, letter case aside; -1 when there is none.
    int fieldIndex(const QString &name) const;
    // Null for a field the table does not have.
    QVariant value(int record, const QString &field) const;
    void clear();
};

// A stream that is not one: what is wrong with it.
class TMemTableError : public std::runtime_error
{
public:
    explicit TMemTableError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// Reads a whole stream; every length and count is checked against what the
// stream holds. Throws TMemTableError.
TMemTable ReadMemTable(const QByteArray &stream);
// The stream of a table. A value that does not convert to its field's type
// is written as null; throws TMemTableError for a table the stream cannot
// hold (no fields, a bad or repeated name, an unknown type, a record of the
// wrong width).
QByteArray WriteMemTable(const TMemTable &table);
