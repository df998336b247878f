#include "platform/script/ScriptWire.h"

#include <QIODevice>

#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace scriptwire {

namespace {

constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;
// A frame longer than this is a broken channel, not a message.
constexpr quint32 kMaxFrame = 64u << 20;
// How long a read keeps asking for bytes before it sleeps until they come.
// The two sides answer each other within tens of microseconds while a script
// runs; a side that sleeps has to be woken for every answer, which costs
// more than the answer itself.
constexpr std::chrono::microseconds kSpin{150};

// Moves size bytes, step by step (a call that answers how many it moved),
// across interrupted calls; false when the other side is gone or a step
// gives up.
template <typename Byte, typename Step>
bool whole(Byte *data, size_t size, Step step)
{
    while (size > 0) {
        const ssize_t n = step(data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const char *data, size_t size)
{
    // A worker that died must not end the program with SIGPIPE.
    return whole(data, size, [fd](const char *at, size_t left) { return ::send(fd, at, left, MSG_NOSIGNAL); });
}

// Waits until fd can be read; false when the deadline passed.
bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30)));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return true; // the read reports it
    }
}

// Reads what is there within the spin, without sleeping; -1 with EAGAIN
// when nothing came. Between tries the core goes to whoever waits for it:
// on a loaded machine that is often the other side itself, queued on the
// same core, whose answer a plain spin would hold back for the whole spin.
ssize_t readSpinning(int fd, char *at, size_t left)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        const ssize_t n = ::recv(fd, at, left, MSG_DONTWAIT);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || std::chrono::steady_clock::now() >= until)
            return n;
        ::sched_yield();
    }
}

// Reads some bytes, at most left; 0 when the other side is gone or the
// deadline passed first (timedOut says which).
ssize_t readSome(int fd, char *at, size_t left, std::optional<std::chrono::steady_clock::time_point> deadline,
                 bool *timedOut)
{
    for (;;) {
        ssize_t n = readSpinning(fd, at, left);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (deadline && !waitReadable(fd, *deadline)) {
                if (timedOut)
                    *timedOut = true;
                return 0;
            }
            n = ::read(fd, at, left);
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

} // namespace

Writer::Writer(Op op)
    : m_bytes(std::make_unique<QByteArray>()),
      m_stream(std::make_unique<QDataStream>(m_bytes.get(), QIODevice::WriteOnly))
{
    m_stream->setVersion(kVersion);
    *m_stream << static_cast<quint8>(op);
}

Reader::Reader(const QByteArray &frame)
    : m_frame(std::make_unique<QByteArray>(frame)), m_stream(std::make_unique<QDataStream>(*m_frame))
{
    m_stream->setVersion(kVersion);
    quint8 op = 0;
    *m_stream >> op;
    m_op = static_cast<Op>(op);
}

QByteArray Writer::framed() const
{
    const quint32 size = static_cast<quint32>(m_bytes->size());
    QByteArray out(sizeof size, Qt::Uninitialized);
    std::memcpy(out.data(), &size, sizeof size);
    out.append(*m_bytes);
    return out;
}

bool send(int fd, const Writer &frame)
{
    return send(fd, frame.framed());
}

bool send(int fd, const QByteArray &frames)
{
    return writeAll(fd, frames.constData(), static_cast<size_t>(frames.size()));
}

// Reads what the channel holds, at least wanted bytes more than the inbox
// has; false when the other side is gone or the deadline passed first.
bool Inbox::fill(qsizetype wanted, std::optional<std::chrono::steady_clock::time_point> deadline, bool *timedOut)
{
    // A small read is made room for as a batch of answers would need.
    constexpr qsizetype kRoom = 16 << 10;
    m_bytes.remove(0, m_at);
    m_at = 0;
    const qsizetype had = m_bytes.size();
    const qsizetype target = had + wanted;
    m_bytes.resize(had + std::max(wanted, kRoom));
    qsizetype size = had;
    while (size < target) {
        const ssize_t n = readSome(m_fd, m_bytes.data() + size, static_cast<size_t>(m_bytes.size() - size), deadline,
                                   timedOut);
        if (n <= 0) {
            m_bytes.resize(size);
            return false;
        }
        size += n;
    }
    m_bytes.resize(size);
    return true;
}

std::optional<QByteArray> Inbox::receive(std::optional<std::chrono::steady_clock::time_point> deadline, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    quint32 size = 0;
    if (m_bytes.size() - m_at < qsizetype(sizeof size) && !fill(sizeof size - (m_bytes.size() - m_at), deadline, timedOut))
        return std::nullopt;
    std::memcpy(&size, m_bytes.constData() + m_at, sizeof size);
    if (size == 0 || size > kMaxFrame)
        return std::nullopt;
    const qsizetype length = qsizetype(sizeof size) + size;
    if (m_bytes.size() - m_at < length && !fill(length - (m_bytes.size() - m_at), deadline, timedOut))
        return std::nullopt;
    QByteArray frame = m_bytes.mid(m_at + qsizetype(sizeof size), size);
    m_at += length;
    if (m_at == m_bytes.size()) {
        // Emptied, it keeps its room for the next read.
        m_bytes.resize(0);
        m_at = 0;
    }
    return frame;
}

} // namespace scriptwire
