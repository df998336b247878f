#pragma once

// The bytes of hand-made BIFF records, for tests that build a workbook the
// writer would never write.

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace biffbytes {

inline QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

inline QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

inline QByteArray record(quint16 type, const QByteArray &data = {})
{
    return le16(type) + le16(quint16(data.size())) + data;
}

inline QByteArray utf16(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        out += le16(c.unicode());
    return out;
}

// A cell record's place and format.
inline QByteArray cellAt(int row, int column)
{
    return le16(quint16(row)) + le16(quint16(column)) + le16(15);
}

} // namespace biffbytes
