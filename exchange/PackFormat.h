#pragma once

#include "exchange/PackDocument.h"

#include <QDate>
#include <QVariant>

#include <span>

// The attributes of the order package's elements, each with the column it
// carries and its encoding, shared by the writer and the import; and the
// value encodings themselves.
namespace exchange {

enum class PackKind : char {
    Int,       // digits; NULL written "0"; read missing, empty or bad as 0
    GeomInt,   // as Int, but a text that is there must be a whole number
    Float,     // up to 15 significant digits with "."; "," is read as well
    Date,      // "dd.mm.yyyy", NULL written empty
    OptDate,   // as Date; read missing, empty or "0:00:00" as NULL
    Text,      // as stored; read missing as NULL
    TextOrEmpty, // as Text; read missing as empty text
    Flag,      // "T"/"F"; read missing as "F"
    IntText,   // an integer column written as text; read empty as NULL
    Blob,      // Base64, an empty blob "A==="; read missing as an empty blob
    OptBlob,   // as Blob; read missing as NULL
    SkipInt,   // written as Int, never read
    SkipText,  // written as Text, never read
};

struct PackField
{
    const char *attr;   // case-sensitive
    const char *column; // of the element's table; null for a value the writer looks up
    PackKind kind;
};

std::span<const PackField> ZakazFields();
std::span<const PackField> PredFields();
std::span<const PackField> IzdFields();
std::span<const PackField> ConsFields();
std::span<const PackField> ElemFields();
std::span<const PackField> DetalFields();
std::span<const PackField> AksFields();
std::span<const PackField> JobFields();
std::span<const PackField> PlatFields();

// A column's value as the attribute's text.
QString PackValueText(PackKind kind, const QVariant &value);
// The attribute's value for its column. Throws PackError naming the element
// and the attribute for a value the kind refuses.
QVariant PackReadValue(const PackNode &node, const PackField &field);

// The tolerant readers of the import, of an attribute's UTF-8 text (a null
// view for a missing attribute).
int PackVarToInt(QByteArrayView text);
// Throws PackError for a text that is no number once its first "," or "."
// is the decimal point.
double PackVarToFloat(const PackNode &node, QAnyStringView attr);

} // namespace exchange
