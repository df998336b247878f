/*
 * Builds the header, directory and out-of-line values in memory, writes them in one call, then
 * streams the pixel rows. The offsets are fixed beforehand, so the order of appends to the buffer
 * must match the constants.
 */
#include "platform/report/TiffWriter.h"

#include "platform/file/LittleEndian.h"
#include <QIODevice>
#include <QImage>

#include <cmath>

namespace report {

namespace {

enum FieldType : quint16 { Short = 3, Long = 4, Rational = 5 };

struct Entry
{
    quint16 tag;
    FieldType type;
    quint32 count;
    quint32 value; // or the offset of the values
};

using little::put16;
using little::put32;

} // namespace

bool writeTiff(QIODevice &out, const QImage &image, double dpi)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const quint32 width = quint32(rgb.width());
    const quint32 height = quint32(rgb.height());
    const quint32 rowBytes = width * 3;

    // Header, one directory, then its values and the strip.
    constexpr quint32 entries = 12;
    constexpr quint32 directoryAt = 8;
    // The directory takes 2 bytes for its count, 12 for each entry and 4 for the next-directory
    // offset: 8 + 2 + 144 + 4 = 158, which puts the resolutions at 164 and 172 and the strip at
    // 180.
    constexpr quint32 bitsAt = directoryAt + 2 + entries * 12 + 4;
    constexpr quint32 xResAt = bitsAt + 6;
    constexpr quint32 yResAt = xResAt + 8;
    constexpr quint32 stripAt = yResAt + 8;
    // TIFF requires the entries in ascending order of tag.
    const Entry directory[entries] = {
        {256, Long, 1, width},          // ImageWidth
        {257, Long, 1, height},         // ImageLength
        {258, Short, 3, bitsAt},        // BitsPerSample 8, 8, 8
        {259, Short, 1, 1},             // Compression: none
        {262, Short, 1, 2},             // PhotometricInterpretation: RGB
        {273, Long, 1, stripAt},        // StripOffsets
        {277, Short, 1, 3},             // SamplesPerPixel
        {278, Long, 1, height},         // RowsPerStrip: the whole image
        {279, Long, 1, rowBytes * height}, // StripByteCounts
        {282, Rational, 1, xResAt},     // XResolution
        {283, Rational, 1, yResAt},     // YResolution
        {296, Short, 1, 2},             // ResolutionUnit: inch
    };

    // The explicit length keeps the zero byte, which with '*' forms the little-endian number 42.
    QByteArray head("II*\0", 4);
    put32(head, directoryAt);
    put16(head, entries);
    for (const Entry &e : directory) {
        put16(head, e.tag);
        put16(head, e.type);
        put32(head, e.count);
        if (e.type == Short && e.count == 1) {
            // A short value sits left-justified in the value field.
            put16(head, quint16(e.value));
            put16(head, 0);
        } else {
            put32(head, e.value);
        }
    }
    put32(head, 0); // no further directory
    for (int i = 0; i < 3; ++i)
        put16(head, 8);
    // Kept as hundredths over 100, so 96.5 dpi is stored as 9650/100.
    const quint32 dots = quint32(std::lround(dpi * 100));
    for (int i = 0; i < 2; ++i) {
        put32(head, dots);
        put32(head, 100);
    }
    if (out.write(head) != head.size())
        return false;
    for (quint32 y = 0; y < height; ++y) {
        // QImage pads each line to a multiple of four bytes, while the strip has no padding: at
        // width 5, 15 of 16 bytes are written.
        const char *row = reinterpret_cast<const char *>(rgb.constScanLine(int(y)));
        if (out.write(row, rowBytes) != qint64(rowBytes))
            return false;
    }
    return true;
}

} // namespace report
