/*
 * Compresses the pieces with zlib and leaves QuaZip only to wrap the finished stream as an entry,
 * so memory use follows the packed size and not the unpacked one.
 */
#include "HostileZip.h"

#include <gtest/gtest.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>

namespace exchangetest {

QByteArray RepeatedZip(const QString &name, const QByteArray &prefix, const QByteArray &segment, qint64 count,
                       const QByteArray &suffix, int strategy)
{
    z_stream z{};
    // Negative window bits give raw deflate, without the zlib header, as zip entries hold it.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, strategy), Z_OK);
    const auto pack = [&z](const QByteArray &in, int flush) {
        QByteArray out;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        char chunk[1 << 16];
        // A chunk filled to the end may mean more output is waiting.
        do {
            z.next_out = reinterpret_cast<Bytef *>(chunk);
            z.avail_out = sizeof chunk;
            deflate(&z, flush);
            out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        } while (z.avail_out == 0);
        return out;
    };
    QByteArray raw = pack(prefix, Z_FULL_FLUSH);
    // The full flush before it keeps the segment from referring back to earlier data, so its
    // copies decode alike.
    raw += pack(segment, Z_FULL_FLUSH).repeated(count);
    raw += pack(suffix, Z_FINISH);
    deflateEnd(&z);
    const auto crcOf = [](const QByteArray &bytes) {
        return crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
    };
    uLong crc = crcOf(prefix);
    const uLong segmentCrc = crcOf(segment);
    // Combining needs only checksums and lengths, never the repeated bytes.
    for (qint64 i = 0; i < count; ++i)
        crc = crc32_combine(crc, segmentCrc, z_off_t(segment.size()));
    crc = crc32_combine(crc, crcOf(suffix), z_off_t(suffix.size()));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setZip64Enabled(false);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    QuaZipNewInfo info(name);
    info.uncompressedSize = qulonglong(prefix.size() + segment.size() * count + suffix.size());
    QuaZipFile entry(&zip);
    // Raw mode: size and checksum are taken as given.
    EXPECT_TRUE(entry.open(QIODevice::WriteOnly, info, nullptr, quint32(crc), Z_DEFLATED, 9, true));
    entry.write(raw);
    entry.close();
    zip.close();
    return bytes;
}

} // namespace exchangetest
