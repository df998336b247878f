#pragma once

#include "platform/guard/ZipGuard.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// One entry of a zip archive unpacked on a thread of its own, a few pieces
// ahead of a reader that takes it in order (the restore's service), so that
// the inflating overlaps with what the reader does with the pieces before.
// The unpacking goes through the zip guard with the bounds given; nothing
// is written anywhere.
class TUnpackingStream
{
public:
    TUnpackingStream(const QString &zipFile, const QString &entry, const QByteArray &password,
                     const zipguard::Limits &limits);
    // Stops the unpacking where it is and waits for it.
    ~TUnpackingStream();
    TUnpackingStream(const TUnpackingStream &) = delete;
    TUnpackingStream &operator=(const TUnpackingStream &) = delete;

    // Up to `size` bytes of the entry, waiting for the unpacking; 0 at the
    // entry's end and when the unpacking failed (Failed() then says so).
    qint64 Read(char *data, qint64 size);
    // Bytes handed out by Read so far.
    qint64 Taken() const { return m_taken; }
    // True once the unpacking has ended with a failure.
    bool Failed();
    // Unpacks what the reader left to the entry's end, so that the entry's
    // checksum and bounds are checked over the whole of it, and returns the
    // outcome: Ok only for an entry that is whole.
    zipguard::Result Finish();

private:
    void run(const QString &zipFile, const QString &entry, const QByteArray &password, const zipguard::Limits &limits);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    qsizetype m_offset = 0;   // into the first piece
    bool m_draining = false;  // the reader wants no more: pieces are dropped
    bool m_stop = false;
    bool m_ended = false;
    zipguard::Result m_result = zipguard::Result::Ok;
    qint64 m_taken = 0;
    std::thread m_thread; // last: starts once the rest is made
};
