#include "platform/xls/CompoundFile.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace cfb {

namespace {

constexpr qint64 kSector = 512;
constexpr qint64 kMiniCutoff = 4096;
constexpr qint64 kFatEntries = kSector / 4;  // sector numbers in one FAT sector
constexpr qint64 kHeaderDifat = 109;         // FAT sectors the header lists itself
constexpr qint64 kDifatEntries = kFatEntries - 1; // the last entry chains to the next DIFAT sector
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;

void put16(QByteArray &out, qint64 at, quint16 v)
{
    qToLittleEndian(v, out.data() + at);
}

void put32(QByteArray &out, qint64 at, quint32 v)
{
    qToLittleEndian(v, out.data() + at);
}

// One 128-byte directory entry at `at`.
void entry(QByteArray &out, qint64 at, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    for (int i = 0; i < name.size(); ++i)
        put16(out, at + 2 * i, name.at(i).unicode());
    put16(out, at + 64, quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)));
    out[at + 66] = char(type);
    out[at + 67] = char(type == 0 ? 0 : 1); // black: a tree of one node per level
    put32(out, at + 68, kNoStream);
    put32(out, at + 72, kNoStream);
    put32(out, at + 76, child);
    put32(out, at + 116, start);
    put32(out, at + 120, size);
}

} // namespace

QByteArray SingleStreamFile(const QString &name, QByteArray data)
{
    if (name.isEmpty() || name.size() > 31)
        throw std::invalid_argument("compound file stream name");
    if (data.size() < kMiniCutoff)
        data.append(QByteArray(kMiniCutoff - data.size(), '\0'));
    // The size field of a version 3 file holds 32 bits.
    if (quint64(data.size()) > 0xFFFFFFFFull - kSector)
        throw std::length_error("compound file stream size");
    const qint64 streamSectors = (data.size() + kSector - 1) / kSector;

    // Sectors: the stream, one directory sector, the FAT, the DIFAT. The FAT
    // maps itself and the DIFAT too, so count until the figures settle.
    qint64 fat = 0, difat = 0;
    for (;;) {
        const qint64 total = streamSectors + 1 + fat + difat;
        const qint64 needFat = (total + kFatEntries - 1) / kFatEntries;
        const qint64 needDifat =
            needFat > kHeaderDifat ? (needFat - kHeaderDifat + kDifatEntries - 1) / kDifatEntries : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = needFat;
        difat = needDifat;
    }
    const qint64 dirSector = streamSectors;
    const qint64 firstFat = dirSector + 1;
    const qint64 firstDifat = firstFat + fat;
    const qint64 sectors = firstDifat + difat;

    QByteArray out(kSector * (1 + sectors), '\0');
    auto sectorAt = [](qint64 sector) { return kSector * (1 + sector); };

    // Header.
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    memcpy(out.data(), signature, 8);
    put16(out, 24, 0x003E); // minor version
    put16(out, 26, 0x0003); // major version: 512-byte sectors
    put16(out, 28, 0xFFFE); // little-endian
    put16(out, 30, 9);      // sector shift
    put16(out, 32, 6);      // mini sector shift
    put32(out, 44, quint32(fat));
    put32(out, 48, quint32(dirSector));
    put32(out, 56, quint32(kMiniCutoff));
    put32(out, 60, kEndOfChain); // no mini FAT
    put32(out, 68, difat > 0 ? quint32(firstDifat) : kEndOfChain);
    put32(out, 72, quint32(difat));
    for (qint64 i = 0; i < kHeaderDifat; ++i)
        put32(out, 76 + 4 * i, i < fat ? quint32(firstFat + i) : kFreeSect);

    // The stream.
    memcpy(out.data() + sectorAt(0), data.constData(), size_t(data.size()));

    // Directory: the root, the stream, two unused entries.
    const qint64 dir = sectorAt(dirSector);
    entry(out, dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    entry(out, dir + 128, name, 2, kNoStream, 0, quint32(data.size()));
    for (int unused = 2; unused < 4; ++unused)
        entry(out, dir + 128 * unused, QString(), 0, kNoStream, 0, 0);

    // FAT.
    auto setFat = [&](qint64 sector, quint32 value) {
        put32(out, sectorAt(firstFat + sector / kFatEntries) + 4 * (sector % kFatEntries), value);
    };
    for (qint64 s = 0; s < fat * kFatEntries; ++s)
        setFat(s, kFreeSect);
    for (qint64 s = 0; s < streamSectors; ++s)
        setFat(s, s + 1 < streamSectors ? quint32(s + 1) : kEndOfChain);
    setFat(dirSector, kEndOfChain);
    for (qint64 s = 0; s < fat; ++s)
        setFat(firstFat + s, kFatSect);
    for (qint64 s = 0; s < difat; ++s)
        setFat(firstDifat + s, kDifSect);

    // DIFAT sectors: the FAT sectors past the header's 109, chained.
    for (qint64 d = 0; d < difat; ++d) {
        const qint64 at = sectorAt(firstDifat + d);
        for (qint64 i = 0; i < kDifatEntries; ++i) {
            const qint64 index = kHeaderDifat + d * kDifatEntries + i;
            put32(out, at + 4 * i, index < fat ? quint32(firstFat + index) : kFreeSect);
        }
        put32(out, at + 4 * kDifatEntries, d + 1 < difat ? quint32(firstDifat + d + 1) : kEndOfChain);
    }
    return out;
}

} // namespace cfb
