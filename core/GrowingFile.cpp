#include "core/GrowingFile.h"

#include <QFile>

#include <chrono>

#include <zlib.h>

namespace {

constexpr qint64 kPiece = 1 << 20;

quint32 crcOf(quint32 crc, const char *data, qint64 size)
{
    return quint32(::crc32_z(crc, reinterpret_cast<const Bytef *>(data), z_size_t(size)));
}

} // namespace

TGrowingFileReader::TGrowingFileReader(const QString &file, Sink sink)
    : m_file(file), m_sink(std::move(sink)), m_thread([this] { run(); })
{
}

TGrowingFileReader::~TGrowingFileReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TGrowingFileReader::Grew()
{
    {
        const std::lock_guard lock(m_mutex);
        m_grew = true;
    }
    m_changed.notify_all();
}

bool TGrowingFileReader::Finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_writerDone = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return m_ok;
}

void TGrowingFileReader::run()
{
    // Unbuffered: every read asks the system, so a read after the end sees
    // what was written since.
    QFile file(m_file);
    QByteArray buffer(kPiece, Qt::Uninitialized);
    qint64 size = 0;
    quint32 crc = crcOf(0, nullptr, 0);
    bool ok = true;
    for (;;) {
        // Read before looking at the file: an end seen after the writer
        // finished is the file's end.
        bool writerDone = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop) {
                ok = false;
                break;
            }
            writerDone = m_writerDone;
            m_grew = false;
        }
        if (file.isOpen() || file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            const qint64 n = file.read(buffer.data(), kPiece);
            if (n < 0 || (n > 0 && !m_sink(buffer.constData(), n))) {
                ok = false;
                break;
            }
            if (n > 0) {
                crc = crcOf(crc, buffer.constData(), n);
                size += n;
                continue;
            }
        }
        if (writerDone) {
            ok = file.isOpen();
            break;
        }
        // Until the writer writes more. Its account of progress wakes the
        // reader; the time limit covers a writer that writes without one.
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_grew || m_writerDone || m_stop; });
    }
    const std::lock_guard lock(m_mutex);
    m_ok = ok;
    m_size = size;
    m_crc = crc;
}

std::optional<TFileSum> FileSum(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    TFileSum sum;
    sum.crc = crcOf(0, nullptr, 0);
    for (;;) {
        const qint64 n = in.read(buffer.data(), kPiece);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return sum;
        sum.crc = crcOf(sum.crc, buffer.constData(), n);
        sum.size += n;
    }
}
