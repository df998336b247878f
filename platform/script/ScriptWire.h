#pragma once

#include <QByteArray>
#include <QDataStream>

#include <chrono>
#include <memory>
#include <optional>

// The frames between the program and its script worker: a 32-bit length and
// that many bytes, whose first byte names the message and whose rest is a
// QDataStream of the message's fields. One side asks and waits for the
// answer; nothing else crosses the channel meanwhile but messages that want
// no answer (the set-up before a compile, Close), which go ahead of it.
namespace scriptwire {

enum class Op : quint8 {
    // program to worker
    Reset,        // a fresh engine; answered by Ack once it is ready
    SetVariable,  // name, value
    AddProcedure, // name
    SetDatabase,  // the object Basa
    Compile,      // text, name; answered by Compiled
    Run,          // time limit (ms); requests, then Ran
    Reply,        // to a request: ok, error text, then what the request asked for
    // worker to program
    Ack,
    Compiled, // ok, message, line, column
    Ran,      // outcome (Outcome), message, line
    Call,     // procedure name as the script spelled it
    Open,     // query id, sql, parameters; Reply: columns, rows, more
    Fetch,    // query id; Reply: rows, more
    Exec,     // query id, sql, parameters; Reply: rows changed
    Close,    // query id; no reply
};

enum class Outcome : quint8 { Done, Failed, Interrupted };

// A worker's exit codes that say why it ended mid-script.
constexpr int kExitCrashed = 70;
constexpr int kExitOutOfMemory = 71;

// Rows handed over per round: the worker reads them locally.
constexpr int kRowsPerFetch = 32;

// The file descriptor of the channel in the worker.
constexpr int kWorkerFd = 3;

class Writer
{
public:
    explicit Writer(Op op);
    template <typename T>
    Writer &operator<<(const T &value)
    {
        *m_stream << value;
        return *this;
    }
    // The frame as it crosses the channel: its length, then its bytes.
    QByteArray framed() const;
    // The frame's bytes, as a Reader takes them.
    const QByteArray &bytes() const { return *m_bytes; }

private:
    std::unique_ptr<QByteArray> m_bytes;
    std::unique_ptr<QDataStream> m_stream;
};

class Reader
{
public:
    explicit Reader(const QByteArray &frame);
    Op op() const { return m_op; }
    template <typename T>
    T take()
    {
        T value{};
        *m_stream >> value;
        return value;
    }
    bool ok() const { return m_stream->status() == QDataStream::Ok; }

private:
    std::unique_ptr<QByteArray> m_frame;
    Op m_op;
    std::unique_ptr<QDataStream> m_stream;
};

// Writes a whole frame, or frames already framed, in one go; false when the
// other side is gone.
bool send(int fd, const Writer &frame);
bool send(int fd, const QByteArray &frames);
// The frames coming over one channel. A read takes what the channel holds,
// so that a frame's length and its bytes, or frames sent together, come with
// one call; what it took beyond a frame waits here for the next receive().
class Inbox
{
public:
    explicit Inbox(int fd) : m_fd(fd) {}

    // A whole frame; none when the other side is gone, or, with a deadline,
    // when it passed first (timedOut says which).
    std::optional<QByteArray> receive(std::optional<std::chrono::steady_clock::time_point> deadline = {},
                                      bool *timedOut = nullptr);
    // Bytes already read and not yet taken: polling the channel misses them.
    bool holds() const { return m_at < m_bytes.size(); }

private:
    bool fill(qsizetype wanted, std::optional<std::chrono::steady_clock::time_point> deadline, bool *timedOut);

    int m_fd;
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

} // namespace scriptwire
