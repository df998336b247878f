#include "core/GrowingFile.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr std::size_t kPiece = 1 << 20;

// A descriptor closed when it goes.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads into the buffer what is there; -1 on an error.
qint64 readSome(int fd, std::vector<char> &buffer)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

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
    const QByteArray path = QFile::encodeName(m_file);
    Fd file;
    std::vector<char> buffer(kPiece);
    qint64 size = 0;
    quint32 crc = quint32(::crc32_z(0, nullptr, 0));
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
        if (file.fd < 0)
            file.fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (file.fd >= 0) {
            const qint64 n = readSome(file.fd, buffer);
            if (n < 0 || (n > 0 && !m_sink(buffer.data(), n))) {
                ok = false;
                break;
            }
            if (n > 0) {
                crc = crcOf(crc, buffer.data(), n);
                size += n;
                continue;
            }
        }
        if (writerDone) {
            ok = file.fd >= 0;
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
    Fd in;
    in.fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        return std::nullopt;
    std::vector<char> buffer(kPiece);
    TFileSum sum;
    sum.crc = quint32(::crc32_z(0, nullptr, 0));
    for (;;) {
        const qint64 n = readSome(in.fd, buffer);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return sum;
        sum.crc = crcOf(sum.crc, buffer.data(), n);
        sum.size += n;
    }
}
