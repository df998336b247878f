#pragma once

#include <QByteArray>
#include <QtEndian>

// Binary file formats written in little-endian order (metafiles, TIFF):
// a value appended at the end of what is written so far.
namespace little {

inline void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace little
