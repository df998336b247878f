/*
 * Writes and reads compound files, which hold named streams in chained sectors. SingleStreamFile()
 * lays out a complete file in memory around one stream. Reader goes the other way: its constructor
 * loads the sector table and then the directory's chain, Open() finds a stream by name, and the
 * Stream it returns reads from the device on demand, or from memory if it is below the 4096-byte
 * cutoff. Sizes and sector numbers in a file are held against the file's length, chains are
 * watched for loops with Seen, and larger tables are charged to a Budget. Reader reports failures
 * as ReadError.
 */
#include "platform/xls/CompoundFile.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace cfb {

namespace {

constexpr qint64 kSector = 512;
// Shorter streams are kept in 64-byte pieces inside the root's mini stream. SingleStreamFile()
// avoids that by padding; Reader handles it in readMini().
constexpr qint64 kMiniCutoff = 4096;
constexpr qint64 kFatEntries = kSector / 4;  // sector numbers in one FAT sector
constexpr qint64 kHeaderDifat = 109;         // FAT sectors the header lists itself
constexpr qint64 kDifatEntries = kFatEntries - 1; // the last entry chains to the next DIFAT sector
// Numbers from kDifSect upwards are marks in the sector table and not places in the file.
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr qint64 kHeaderSize = 512;
constexpr qint64 kEntrySize = 128;
constexpr int kMiniShift = 6;
constexpr quint8 kStreamObject = 2;
constexpr quint8 kRootObject = 5;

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
    // The length is in bytes and includes the terminating zero: "Root Entry" has 10 characters and
    // gives 22. The zero itself, like the fields not set here, relies on out being filled with
    // zeros beforehand.
    put16(out, at + 64, quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)));
    out[at + 66] = char(type);
    out[at + 67] = char(type == 0 ? 0 : 1); // black: a tree of one node per level
    // No left or right sibling, since each level of the tree holds one entry.
    put32(out, at + 68, kNoStream);
    put32(out, at + 72, kNoStream);
    put32(out, at + 76, child);
    put32(out, at + 116, start);
    put32(out, at + 120, size);
}

} // namespace

QByteArray SingleStreamFile(const QString &name, QByteArray data)
{
    // 31 characters and the terminating zero just fill the entry's 64-byte name field.
    if (name.isEmpty() || name.size() > 31)
        throw std::invalid_argument("compound file stream name");
    // At the cutoff the stream goes into ordinary sectors and no mini stream is needed. The
    // padding becomes part of the stream: 100 bytes given are read back as 4096, the rest zeros.
    if (data.size() < kMiniCutoff)
        data.append(QByteArray(kMiniCutoff - data.size(), '\0'));
    // The size field of a version 3 file holds 32 bits.
    if (quint64(data.size()) > 0xFFFFFFFFull - kSector)
        throw std::length_error("compound file stream size");
    // Rounded up: 4097 bytes take 9 sectors.
    const qint64 streamSectors = (data.size() + kSector - 1) / kSector;

    // Sectors: the stream, one directory sector, the FAT, the DIFAT. The FAT
    // maps itself and the DIFAT too, so count until the figures settle.
    qint64 fat = 0, difat = 0;
    // With 127 stream sectors the first pass counts 128 sectors and wants 1 FAT sector, the second
    // counts 129 and wants 2, the third counts 130, still wants 2 and stops. The figures only grow
    // from pass to pass, and each FAT sector maps 128 sectors, so they soon settle.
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

    // One sector more than counted, for the header. Header and directory fields that are not set
    // below stay 0.
    QByteArray out(kSector * (1 + sectors), '\0');
    // Sector 0 begins right after the header, at byte 512.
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
    // Unused places need the free mark, as 0 would name the stream's first sector.
    for (qint64 i = 0; i < kHeaderDifat; ++i)
        put32(out, 76 + 4 * i, i < fat ? quint32(firstFat + i) : kFreeSect);

    // The stream.
    memcpy(out.data() + sectorAt(0), data.constData(), size_t(data.size()));

    // Directory: the root, the stream, two unused entries.
    const qint64 dir = sectorAt(dirSector);
    // Child 1 is the stream's index in the directory. The root has no start sector and size 0, as
    // there is no mini stream.
    entry(out, dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    entry(out, dir + 128, name, 2, kNoStream, 0, quint32(data.size()));
    for (int unused = 2; unused < 4; ++unused)
        entry(out, dir + 128 * unused, QString(), 0, kNoStream, 0, 0);

    // FAT.
    auto setFat = [&](qint64 sector, quint32 value) {
        // Sector 130 is entry 2 of the second FAT sector, 8 bytes into it.
        put32(out, sectorAt(firstFat + sector / kFatEntries) + 4 * (sector % kFatEntries), value);
    };
    // The whole table is marked free first, so that the entries past the last sector stay free;
    // the loops below then overwrite those in use.
    for (qint64 s = 0; s < fat * kFatEntries; ++s)
        setFat(s, kFreeSect);
    for (qint64 s = 0; s < streamSectors; ++s)
        setFat(s, s + 1 < streamSectors ? quint32(s + 1) : kEndOfChain);
    setFat(dirSector, kEndOfChain);
    // FAT and DIFAT sectors carry marks and no links, since they are found through the header's
    // list and the DIFAT.
    for (qint64 s = 0; s < fat; ++s)
        setFat(firstFat + s, kFatSect);
    for (qint64 s = 0; s < difat; ++s)
        setFat(firstDifat + s, kDifSect);

    // DIFAT sectors: the FAT sectors past the header's 109, chained.
    for (qint64 d = 0; d < difat; ++d) {
        const qint64 at = sectorAt(firstDifat + d);
        for (qint64 i = 0; i < kDifatEntries; ++i) {
            // The first DIFAT sector starts with FAT sector 109, the second with 109 + 127 = 236.
            const qint64 index = kHeaderDifat + d * kDifatEntries + i;
            put32(out, at + 4 * i, index < fat ? quint32(firstFat + index) : kFreeSect);
        }
        put32(out, at + 4 * kDifatEntries, d + 1 < difat ? quint32(firstDifat + d + 1) : kEndOfChain);
    }
    return out;
}

ReadError::ReadError(Reason reason, const char *what) : std::runtime_error(what), reason(reason)
{
}

// Throws before m_left changes, so a refused request costs nothing.
void Budget::Take(qint64 bytes)
{
    if (bytes > m_left)
        throw ReadError(ReadError::Reason::TooLarge, "compound file: past the memory budget");
    m_left -= bytes;
}

namespace {

[[noreturn]] void damaged(const char *what)
{
    throw ReadError(ReadError::Reason::Damaged, what);
}

quint32 get32(const char *at)
{
    return qFromLittleEndian<quint32>(at);
}

// Marks of the sectors or entries one walk has passed, taken from the budget.
class Seen
{
public:
    // The cost is one bit per mark, rounded up: 1000 sectors cost 126 bytes.
    Seen(Budget &budget, quint32 count) : m_budget(budget), m_cost(qint64(count) / 8 + 1), m_seen(count, false)
    {
        // When this throws, the destructor does not run, so nothing is given back that was not
        // taken.
        m_budget.Take(m_cost);
    }
    ~Seen() { m_budget.Give(m_cost); }
    // A copy would give the same cost back twice.
    Seen(const Seen &) = delete;
    Seen &operator=(const Seen &) = delete;

    // False when `index` was passed before.
    bool Mark(quint32 index)
    {
        // The index is not checked here; callers compare it with the count first.
        if (m_seen[index])
            return false;
        m_seen[index] = true;
        return true;
    }

private:
    Budget &m_budget;
    qint64 m_cost;
    std::vector<bool> m_seen;
};

} // namespace

// False means that the range does not lie within the stream, and out is then untouched; a device
// that cannot deliver the bytes throws instead. Reading 0 bytes at the very end succeeds.
bool Stream::Read(qint64 pos, char *out, qint64 n) const
{
    // Comparing n with the remainder avoids the sum pos + n, which could overflow.
    if (pos < 0 || n < 0 || pos > m_size || n > m_size - pos)
        return false;
    if (m_inMemory) {
        memcpy(out, m_small.constData() + pos, size_t(n));
        return true;
    }
    const qint64 sectorSize = qint64(1) << m_shift;
    while (n > 0) {
        const qint64 index = pos >> m_shift;
        const qint64 offset = pos & (sectorSize - 1);
        // Sectors that follow one another in the file are read at once.
        qint64 take = std::min(n, sectorSize - offset);
        qint64 next = index + 1;
        // With sectors 5, 6, 7, 20 of 512 bytes, a read of 2048 bytes from the start takes 1536 at
        // once and then 512 from sector 20.
        while (take < n && next < m_sectors.size() && m_sectors.at(next) == m_sectors.at(index) + (next - index)) {
            take += std::min(n - take, sectorSize);
            ++next;
        }
        // The 1 added to the sector passes the header, which takes up one whole sector of whatever
        // size the file uses.
        if (!m_device->seek((qint64(m_sectors.at(index)) + 1) * sectorSize + offset) ||
            m_device->read(out, take) != take)
            throw ReadError(m_cut ? ReadError::Reason::Truncated : ReadError::Reason::Damaged,
                            "compound file: a stream's sector lies past the end of the file");
        pos += take;
        out += take;
        n -= take;
    }
    return true;
}

// Each step needs the one before: the header gives the sector size and the first FAT sectors,
// these and the DIFAT give the table, and only with the table can the directory's chain be
// followed. An object that was constructed therefore has a root entry.
Reader::Reader(QIODevice &device, Budget &budget, std::function<void()> poll)
    : m_device(device), m_budget(budget), m_poll(std::move(poll))
{
    char header[kHeaderSize];
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    // A file shorter than the header is reported in the same way as one with another signature.
    if (!m_device.seek(0) || m_device.read(header, kHeaderSize) != kHeaderSize || memcmp(header, signature, 8) != 0)
        throw ReadError(ReadError::Reason::NotCompound, "not a compound file");
    m_version = qFromLittleEndian<quint16>(header + 26);
    m_shift = qFromLittleEndian<quint16>(header + 30);
    if ((m_shift != 9 && m_shift != 12) || qFromLittleEndian<quint16>(header + 32) != kMiniShift)
        damaged("compound file: sector sizes");
    const qint64 sectorSize = qint64(1) << m_shift;
    // The sector count below leaves out the header and rounds up: with 512-byte sectors, 1537
    // bytes hold 3 and 1536 hold 2.
    const qint64 fileSize = m_device.size();
    if (fileSize <= sectorSize)
        damaged("compound file: no sectors");
    // A last sector cut short still counts: what a stream needs of it is
    // checked when it is read.
    m_sectorCount = quint32(std::min<qint64>((fileSize - 1) / sectorSize, kDifSect - 1));
    // A length that is no multiple of the sector size suggests a file cut off on its way.
    // pastEnd() and Stream::Read() choose their reason by it.
    m_cut = fileSize % sectorSize != 0;
    m_firstMiniFat = get32(header + 60);
    const qint64 perSector = sectorSize / 4;

    // The sectors of the sector table: the header's list, then the DIFAT
    // sectors' chain. Only as many as can map the sectors the file holds.
    const qint64 needed = (qint64(m_sectorCount) + perSector - 1) / perSector;
    // The header's figure counts only up to what the file can use: 1000 sectors of 512 bytes need
    // 8 FAT sectors, however many are claimed. A huge figure thus cannot use up the budget.
    const qint64 fatCount = std::min<qint64>(get32(header + 44), needed);
    QList<quint32> fatSectors;
    m_budget.Take(4 * fatCount);
    for (qint64 i = 0; i < kHeaderDifat && fatSectors.size() < fatCount; ++i) {
        const quint32 sector = get32(header + 76 + 4 * i);
        if (sector == kFreeSect)
            break;
        fatSectors.append(sector);
    }
    QByteArray buffer(sectorSize, Qt::Uninitialized);
    {
        // The block ends the marks' life here, which returns their cost before the table itself is
        // charged.
        Seen seen(m_budget, m_sectorCount);
        quint32 difat = get32(header + 68);
        // Stops as soon as enough FAT sectors are known, so the rest of a longer chain is not
        // looked at.
        while (fatSectors.size() < fatCount && difat != kEndOfChain && difat != kFreeSect) {
            if (difat >= m_sectorCount)
                pastEnd("compound file: a DIFAT sector past the end of the file");
            if (!seen.Mark(difat))
                damaged("compound file: the DIFAT chain runs into itself");
            readSector(difat, buffer.data(), sectorSize);
            step(fatSectors.size());
            // The last number in the sector is left out, being the link to the next DIFAT sector.
            for (qint64 i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
                fatSectors.append(get32(buffer.constData() + 4 * i));
            difat = get32(buffer.constData() + 4 * (perSector - 1));
        }
    }

    m_budget.Take(4 * qint64(m_sectorCount));
    // Sectors that no FAT sector covers stay free. A chain that reaches one fails in chain(), as
    // the mark is larger than any sector count.
    m_fat = QList<quint32>(m_sectorCount, kFreeSect);
    for (qsizetype f = 0; f < fatSectors.size(); ++f) {
        const quint32 sector = fatSectors.at(f);
        // This catches free marks taken over from a DIFAT sector too.
        if (sector >= m_sectorCount)
            pastEnd("compound file: a sector table sector past the end of the file");
        readSector(sector, buffer.data(), sectorSize);
        step(f);
        // With 512-byte sectors, FAT sector 2 of the list maps sectors 256 to 383. The last one
        // may map more than the file holds; that part is ignored.
        const qint64 first = f * perSector;
        const qint64 last = std::min<qint64>(first + perSector, m_sectorCount);
        for (qint64 s = first; s < last; ++s)
            m_fat[s] = get32(buffer.constData() + 4 * (s - first));
    }

    // No length is taken from the header here, so the file's sector count is the limit. entry()
    // looks sectors up in m_directory, which must be set before the root can be checked.
    m_directory = chain(get32(header + 48), m_sectorCount, m_fat, m_sectorCount);
    if (m_directory.isEmpty() || entry(0).type != kRootObject)
        damaged("compound file: no root entry");
}

void Reader::readSector(quint32 sector, char *out, qint64 length) const
{
    if (!m_device.seek(sectorOffset(sector)) || m_device.read(out, length) != length)
        pastEnd("compound file: a sector lies past the end of the file");
}

void Reader::pastEnd(const char *what) const
{
    // In a file cut short a missing sector is to be expected; in one of whole sectors it means
    // that a number in the file is wrong.
    throw ReadError(m_cut ? ReadError::Reason::Truncated : ReadError::Reason::Damaged, what);
}

// Follows table from start to the end mark or until maxLength sectors are collected, so a longer
// chain is cut without an error and a shorter one is returned as it is. Callers that know the size
// compare the lengths. A start at the end mark gives an empty list. The table needs at least count
// entries.
QList<quint32> Reader::chain(quint32 start, qint64 maxLength, const QList<quint32> &table, quint32 count) const
{
    QList<quint32> out;
    Seen seen(m_budget, count);
    for (quint32 s = start; s != kEndOfChain && out.size() < maxLength; s = table.at(s)) {
        // Has to come before Mark() and the table lookup, which both use s as an index.
        if (s >= count)
            pastEnd("compound file: a sector chain leaves the file");
        if (!seen.Mark(s))
            damaged("compound file: a sector chain runs into itself");
        m_budget.Take(4);
        step(out.size());
        out.append(s);
    }
    return out;
}

Reader::Entry Reader::entry(quint32 index) const
{
    // With 512-byte sectors there are 4 entries in each: entry 6 is the third one in the
    // directory's second sector.
    const qint64 perSector = (qint64(1) << m_shift) / kEntrySize;
    if (qint64(index) / perSector >= m_directory.size())
        damaged("compound file: a directory entry past the directory");
    char raw[kEntrySize];
    if (!m_device.seek(sectorOffset(m_directory.at(index / perSector)) + (index % perSector) * kEntrySize) ||
        m_device.read(raw, kEntrySize) != kEntrySize)
        pastEnd("compound file: the directory lies past the end of the file");
    Entry e;
    const quint16 nameBytes = qFromLittleEndian<quint16>(raw + 64);
    // An impossible length leaves the name empty and is not treated as damage, so other streams
    // can still be opened.
    if (nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
        // One less for the terminating zero: 22 bytes give 10 characters.
        for (int i = 0; i < nameBytes / 2 - 1; ++i)
            e.name.append(QChar(qFromLittleEndian<quint16>(raw + 2 * i)));
    }
    e.type = quint8(raw[66]);
    e.left = get32(raw + 68);
    e.right = get32(raw + 72);
    e.child = get32(raw + 76);
    e.start = get32(raw + 116);
    // A version 3 file may leave anything in the size's high half.
    e.size = get32(raw + 120) | (m_version >= 4 ? quint64(get32(raw + 124)) << 32 : 0);
    return e;
}

// The names are alternatives in order of preference, and the earliest one present wins wherever it
// stands in the tree. The result is empty when none is there. The Stream points to the reader's
// device, which must outlive it.
std::optional<Stream> Reader::Open(const QStringList &names) const
{
    const qint64 perSector = (qint64(1) << m_shift) / kEntrySize;
    const quint32 entries = quint32(std::min<qint64>(m_directory.size() * perSector, kNoStream));
    // The root's children form a tree through their left and right links.
    qsizetype best = names.size();
    Entry found;
    {
        Seen seen(m_budget, entries);
        // Every entry at this level is visited without relying on the tree's sort order, so a
        // wrongly sorted tree works too. Child links below the root are not followed. A list in
        // place of recursion keeps a deep tree off the call stack.
        QList<quint32> todo{entry(0).child};
        qint64 visited = 0;
        while (!todo.isEmpty()) {
            const quint32 id = todo.takeLast();
            if (id == kNoStream)
                continue;
            if (id >= entries || !seen.Mark(id))
                damaged("compound file: the directory tree leaves the directory or runs into itself");
            step(++visited);
            const Entry e = entry(id);
            if (e.type == kStreamObject) {
                // Only names better than the best so far are compared. If the second name is found
                // first, best becomes 1 and just the first name can still replace it.
                for (qsizetype n = 0; n < best; ++n) {
                    if (e.name.compare(names.at(n), Qt::CaseInsensitive) == 0) {
                        best = n;
                        found = e;
                        break;
                    }
                }
            }
            todo.append(e.left);
            todo.append(e.right);
        }
    }
    if (best == names.size())
        return std::nullopt;

    Stream stream;
    stream.m_device = &m_device;
    stream.m_shift = m_shift;
    const qint64 sectorSize = qint64(1) << m_shift;
    // Bounds the size while it is still unsigned, so that the conversion to qint64 and the sums
    // below cannot overflow.
    if (found.size > quint64(m_sectorCount) * quint64(sectorSize))
        pastEnd("compound file: a stream larger than the file");
    stream.m_size = qint64(found.size);
    stream.m_cut = m_cut;
    if (stream.m_size < kMiniCutoff) {
        stream.m_small = readMini(found);
        stream.m_inMemory = true;
        return stream;
    }
    const qint64 needed = (stream.m_size + sectorSize - 1) / sectorSize;
    stream.m_sectors = chain(found.start, needed, m_fat, m_sectorCount);
    // chain() stops at the needed length, so only a chain that is too short shows here; 5000 bytes
    // need 10 sectors of 512.
    if (stream.m_sectors.size() < needed)
        damaged("compound file: a stream's chain shorter than its size");
    return stream;
}

// Two tables are at work: the root's chain gives the sectors that hold the mini stream, and the
// mini FAT links its 64-byte pieces to one another. The result is complete or an exception is
// thrown. Open() calls this only for sizes below kMiniCutoff.
QByteArray Reader::readMini(const Entry &stream) const
{
    const qint64 sectorSize = qint64(1) << m_shift;
    const qint64 miniSize = qint64(1) << kMiniShift;
    const Entry root = entry(0);
    if (root.size > quint64(m_sectorCount) * quint64(sectorSize))
        pastEnd("compound file: a mini stream larger than the file");
    const qint64 rootSectors = (qint64(root.size) + sectorSize - 1) / sectorSize;
    const QList<quint32> container = chain(root.start, rootSectors, m_fat, m_sectorCount);
    if (container.size() < rootSectors)
        damaged("compound file: the mini stream's chain shorter than its size");
    const QList<quint32> miniFat = chain(m_firstMiniFat, m_sectorCount, m_fat, m_sectorCount);
    // Only whole pieces count: a mini stream of 1000 bytes has 15.
    const quint32 miniCount = quint32(qint64(root.size) / miniSize);
    const qint64 perSector = sectorSize / 4;

    QByteArray out(stream.size, Qt::Uninitialized);
    // A plain list is enough, as a stream below the cutoff has at most 64 pieces.
    QList<quint32> seen;
    quint32 mini = stream.start;
    for (qint64 done = 0; done < qint64(stream.size); done += miniSize) {
        if (mini >= miniCount || seen.contains(mini))
            damaged("compound file: a mini chain leaves the mini stream or runs into itself");
        seen.append(mini);
        const qint64 at = qint64(mini) * miniSize;
        const qint64 take = std::min<qint64>(miniSize, qint64(stream.size) - done);
        // Piece 10 starts at byte 640 of the mini stream: with 512-byte sectors, 128 bytes into
        // its second sector.
        if (!m_device.seek(sectorOffset(container.at(at / sectorSize)) + at % sectorSize) ||
            m_device.read(out.data() + done, take) != take)
            pastEnd("compound file: the mini stream lies past the end of the file");
        // The last piece's link is not read, so it need not hold the end mark.
        if (done + miniSize >= qint64(stream.size))
            break;
        if (qint64(mini) / perSector >= miniFat.size())
            damaged("compound file: a mini sector past the mini sector table");
        char next[4];
        // With 512-byte sectors, the link of piece 130 is 8 bytes into the second mini FAT sector.
        if (!m_device.seek(sectorOffset(miniFat.at(mini / perSector)) + 4 * (mini % perSector)) ||
            m_device.read(next, 4) != 4)
            pastEnd("compound file: the mini sector table lies past the end of the file");
        mini = get32(next);
    }
    return out;
}

} // namespace cfb
