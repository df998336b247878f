#pragma once

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Reads a file that a writer (the engine's backup service) is still writing,
// as it grows, on a thread of its own, and hands each piece to the sink in
// order, until the writer has finished and the file's end is reached. It
// counts and sums (CRC-32) what it read, so that the caller can check that
// the finished file holds exactly that: a writer that went back to change
// what was already read makes the check fail.
class TGrowingFileReader
{
public:
    // The sink returns false when it cannot take the piece: the reading ends.
    using Sink = std::function<bool(const char *data, qint64 size)>;

    TGrowingFileReader(const QString &file, Sink sink);
    // Stops the reading where it is (a failure of the writer) and waits for it.
    ~TGrowingFileReader();
    TGrowingFileReader(const TGrowingFileReader &) = delete;
    TGrowingFileReader &operator=(const TGrowingFileReader &) = delete;

    // The writer wrote more: the reader goes on at once.
    void Grew();
    // The writer has finished: the rest is read and the thread ends. False
    // when the file could not be opened or read, or the sink refused a piece.
    bool Finish();

    // After Finish(): the bytes read and their CRC-32.
    qint64 Size() const { return m_size; }
    quint32 Crc() const { return m_crc; }

private:
    void run();

    const QString m_file;
    const Sink m_sink;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_writerDone = false;
    bool m_stop = false;
    bool m_grew = false;
    bool m_ok = true;
    qint64 m_size = 0;
    quint32 m_crc = 0;
    std::thread m_thread; // last: starts once the rest is made
};

struct TFileSum
{
    qint64 size = 0;
    quint32 crc = 0;
};

// The size and CRC-32 of the whole file; empty when it cannot be read.
std::optional<TFileSum> FileSum(const QString &file);
