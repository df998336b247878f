/*
 * Inflates one zip entry on a worker thread into a queue of pieces that the reader empties from
 * the front. One mutex guards the queue and the flags, and one condition variable serves both
 * directions: the worker waits on it for room, the reader for a piece or the end. Finish lets the
 * worker run on without storing anything, while the destructor asks it to stop.
 */
#include "core/UnpackingStream.h"

#include <quazip/quazip.h>

#include <cstring>

namespace {

// Pieces of 64 KB (the zip guard's): 4 MB ahead of the reader at most.
constexpr std::size_t kAhead = 64;

} // namespace

// The lambda copies its arguments, because the thread goes on after the constructor's references
// may have died.
TUnpackingStream::TUnpackingStream(const QString &zipFile, const QString &entry, const QByteArray &password,
                                   const zipguard::Limits &limits)
    : m_thread([this, zipFile, entry, password, limits] { run(zipFile, entry, password, limits); })
{
}

TUnpackingStream::~TUnpackingStream()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TUnpackingStream::run(const QString &zipFile, const QString &entry, const QByteArray &password,
                           const zipguard::Limits &limits)
{
    // Damaged remains the outcome when the archive does not open or the entry, matched by case, is
    // not in it.
    zipguard::Result result = zipguard::Result::Damaged;
    QuaZip zip(zipFile);
    if (zip.open(QuaZip::mdUnzip) && zip.setCurrentFile(entry, QuaZip::csSensitive)) {
        result = zipguard::ReadCurrent(zip, password, limits, [this](const char *data, qint64 size) {
            std::unique_lock lock(m_mutex);
            // Draining lifts the limit on the queue; otherwise a worker waiting for room would
            // hang once the reader stops taking pieces.
            m_changed.wait(lock, [this] { return m_stop || m_draining || m_pieces.size() < kAhead; });
            if (m_stop)
                return false;
            if (!m_draining)
                m_pieces.emplace_back(data, size);
            lock.unlock();
            m_changed.notify_all();
            return true;
        });
    }
    {
        // The end and its result are set under one lock, so whoever sees m_ended also sees the
        // final result.
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_result = result;
    }
    m_changed.notify_all();
}

qint64 TUnpackingStream::Read(char *data, qint64 size)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_pieces.empty() || m_ended; });
    // Once a failure is known, pieces still queued are withheld.
    if (m_pieces.empty() || (m_ended && m_result != zipguard::Result::Ok))
        return 0;
    const QByteArray &piece = m_pieces.front();
    // A read stays within one piece: asking for 100 KB of a 64 KB piece returns 64 KB, so a short
    // count does not mean the end.
    const qint64 n = qMin<qint64>(size, piece.size() - m_offset);
    std::memcpy(data, piece.constData() + m_offset, static_cast<std::size_t>(n));
    m_offset += n;
    m_taken += n;
    if (m_offset == piece.size()) {
        m_pieces.pop_front();
        m_offset = 0;
        lock.unlock();
        m_changed.notify_all();
    }
    return n;
}

bool TUnpackingStream::Failed()
{
    std::lock_guard lock(m_mutex);
    return m_ended && m_result != zipguard::Result::Ok;
}

zipguard::Result TUnpackingStream::Finish()
{
    std::unique_lock lock(m_mutex);
    // Set under the same lock as the clearing, so no piece is queued afterwards and a later Read
    // returns 0.
    m_draining = true;
    m_pieces.clear();
    m_offset = 0;
    lock.unlock();
    m_changed.notify_all();
    lock.lock();
    m_changed.wait(lock, [this] { return m_ended; });
    return m_result;
}
