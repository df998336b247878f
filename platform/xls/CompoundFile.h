#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

class QIODevice;

// The compound file that Excel 97-2003 and other legacy Office documents live
// in: a small file system of 512-byte (or 4096-byte) sectors with one
// directory. We write only what a workbook needs, one stream below the root,
// and read one stream of the root from any such file.
namespace cfb {

// A version 3 compound file holding the one stream `name` (at most 31
// characters) with `data`. A stream shorter than the mini-stream cutoff
// (4096 bytes) is padded with zeros up to it, so that it lives in ordinary
// sectors as every reader expects of a workbook stream.
QByteArray SingleStreamFile(const QString &name, QByteArray data);

// What the file or the reader's memory cannot give.
class ReadError : public std::runtime_error
{
public:
    enum class Reason {
        NotCompound, // no compound file at all
        Damaged,     // a size, an index or a sector chain that the file does not hold
        TooLarge,    // past the reader's memory budget
        Truncated,   // a sector past the end of a file that ends inside a sector: cut short
    };
    ReadError(Reason reason, const char *what);
    Reason reason;
};

// The memory one read may hold for what it takes from a file: tables,
// directory, texts. Whatever is kept in proportion to the file is taken from
// it first, so that no declared count or size reserves memory by itself.
class Budget
{
public:
    explicit Budget(qint64 bytes) : m_left(bytes) {}
    // Throws ReadError(TooLarge) when `bytes` is more than is left.
    void Take(qint64 bytes);
    void Give(qint64 bytes) { m_left += bytes; }
    qint64 Left() const { return m_left; }

private:
    qint64 m_left;
};

// One stream of an open file, read at any position; its sectors are fetched
// from the device as they are asked for.
class Stream
{
public:
    qint64 Size() const { return m_size; }
    // Reads `n` bytes from `pos`; throws ReadError(Damaged) when the file
    // ends before them, and returns false when they pass the stream's end.
    bool Read(qint64 pos, char *out, qint64 n) const;

private:
    friend class Reader;
    QIODevice *m_device = nullptr;
    qint64 m_size = 0;
    int m_shift = 9;
    QList<quint32> m_sectors; // the chain, in order
    QByteArray m_small;       // a stream of the mini stream, held whole
    bool m_inMemory = false;
    bool m_cut = false;       // the file ends inside a sector
};

// The header, the sector table and the directory of a compound file on a
// device that stays open while the reader and its streams are used. Every
// sector number, chain and size is checked against the sectors the device
// holds; a chain that runs into itself is refused. `poll` is called every
// few thousand sectors or entries walked, and may throw to stop the walk.
class Reader
{
public:
    Reader(QIODevice &device, Budget &budget, std::function<void()> poll = {});
    // The first stream of the root storage named one of `names` (compared
    // as the format compares names, without regard to case), in the order
    // of `names`; none when the root has no such stream.
    std::optional<Stream> Open(const QStringList &names) const;

private:
    struct Entry
    {
        QString name;
        quint8 type = 0;
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };
    qint64 sectorOffset(quint32 sector) const { return qint64(sector + 1) << m_shift; }
    void readSector(quint32 sector, char *out, qint64 length) const;
    // Throws ReadError: Truncated when the file ends inside a sector (a
    // file cut short), else Damaged.
    [[noreturn]] void pastEnd(const char *what) const;
    QList<quint32> chain(quint32 start, qint64 maxLength, const QList<quint32> &table, quint32 count) const;
    Entry entry(quint32 index) const;
    QByteArray readMini(const Entry &stream) const;

    QIODevice &m_device;
    void step(qint64 done) const
    {
        if (m_poll && done % kPollEvery == 0)
            m_poll();
    }
    static constexpr qint64 kPollEvery = 4096;

    Budget &m_budget;
    std::function<void()> m_poll;
    int m_shift = 9;
    int m_version = 3;
    quint32 m_sectorCount = 0; // sectors the device holds after the header
    bool m_cut = false;        // the device ends inside a sector
    quint32 m_firstMiniFat = 0;
    QList<quint32> m_fat;      // one entry per sector the device holds
    QList<quint32> m_directory; // the directory's chain
};

} // namespace cfb
