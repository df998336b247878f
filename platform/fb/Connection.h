#pragma once

#include "platform/fb/TextCodec.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
}

namespace fb {

class CallGate;
class EventListener;
class Transaction;

// Where and how to attach. A plain local path opens the database in the
// embedded engine; "host:/path" or "host/port:/path" reaches a server. The
// user name and password travel in the attachment parameters, never in SQL.
struct ConnectionParams
{
    QString database;
    QString user;
    QString password;
    QString role;
    // The set the engine converts text to and from; the database's own set
    // (WIN1251) may differ. UTF8 or WIN1251.
    QString charset = QStringLiteral("UTF8");
    // Seconds a server may take to answer the connection before the attempt
    // gives up; 0 leaves the engine's own limit (180 s). The embedded
    // engine has no use for it.
    int connectTimeout = 0;
};

struct CreateOptions
{
    int pageSize = 8192;
    QString defaultCharset = QStringLiteral("WIN1251");
};

struct DatabaseInfo
{
    QString serverVersion; // e.g. "LI-V3.0.11.33637 Firebird 3.0"
    int odsMajor = 0;
    int odsMinor = 0;
    int sqlDialect = 0;
    int pageSize = 0;
};

// One attachment. Detaching (explicitly or on destruction) rolls back the
// transactions still active on it and unregisters its event listeners.
class Connection
{
public:
    using Handle = unsigned int;

    Connection();
    explicit Connection(const ConnectionParams &params);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void attach(const ConnectionParams &params);
    // Creates the database file (dialect 3) and leaves it attached.
    void create(const ConnectionParams &params, const CreateOptions &options = {});
    void detach();
    // Lets go of the attachment whatever the server answers: a connection
    // that broke cannot be detached cleanly. Its transactions are abandoned.
    void abandon();
    // Drops the attached database; the connection is detached afterwards.
    void drop();

    bool isAttached() const { return m_handle != 0; }
    // The parameters of the attachment, without the password.
    const ConnectionParams &params() const { return m_params; }

    DatabaseInfo info() const;
    // One entry per attachment to this database (a user may appear repeatedly).
    QStringList attachedUsers() const;

    Handle *handle();
    // Asks the engine to stop the call that runs on this attachment now; it
    // fails with an error of kind Cancelled. Any thread may ask.
    void cancelOperation();
    // Forgets a cancel that found no call running, which would otherwise
    // stop the next one.
    void clearCancel();
    // Stops every call on this attachment through fb::Query (preparing,
    // running, fetching) until allowCalls(): the one that runs is cancelled,
    // even when it is only about to reach the engine, and each after it
    // fails at once, with an error of kind Cancelled. Any thread; returns at
    // once.
    void stopCalls();
    // Lets the calls run again; on the thread that makes them, with none
    // running.
    void allowCalls();
    const TextCodec &codec() const;

private:
    friend class Transaction;
    friend class EventListener;
    friend class Query;
    friend class AttachAttempt;

    void open(const ConnectionParams &params, const CreateOptions *create);
    // Takes over an attachment made through the engine's object interface.
    void adopt(Firebird::IAttachment *attachment, const ConnectionParams &params);
    Firebird::IAttachment *attachment() const;
    CallGate &gate() { return *m_gate; }
    QByteArray databaseInfo(const std::vector<char> &items) const;
    void releaseDependents();

    // The attachment as the object interface sees it (statements and event
    // listeners use it) and its classic handle, which the other calls use.
    Firebird::IAttachment *m_attachment = nullptr;
    Handle m_handle = 0;
    ConnectionParams m_params;
    std::optional<TextCodec> m_codec;
    std::vector<Transaction *> m_transactions;
    std::vector<EventListener *> m_listeners;
    std::unique_ptr<CallGate> m_gate;
};

// An attachment made on a thread of its own, so that the thread that asks can
// go on handling its events while a server is slow to answer: its windows
// repaint, a Cancel button works, a termination signal gets through. The
// engine's call cannot be interrupted: an attempt given up (cancelled or
// destroyed unfinished) lets its thread run on until the engine answers and
// then detaches what it got.
class AttachAttempt : public QObject
{
    Q_OBJECT

public:
    // Starts attaching at once.
    explicit AttachAttempt(const ConnectionParams &params, QObject *parent = nullptr);
    ~AttachAttempt() override;
    AttachAttempt(const AttachAttempt &) = delete;
    AttachAttempt &operator=(const AttachAttempt &) = delete;

    const ConnectionParams &params() const { return m_params; }
    // The engine answered, or the attempt was cancelled.
    bool isFinished() const { return m_finished; }

    // Handles the calling thread's events until the attempt is finished, or
    // for at most timeoutMs when that is not negative.
    void wait(int timeoutMs = -1, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Gives the attempt up; take() then throws an error of kind Cancelled.
    void cancel();
    // Hands the attachment of a finished attempt to the connection, or
    // throws the engine's error. Once only.
    void take(Connection &connection);

    // Attempts whose engine call has not returned yet, given-up ones included.
    static int running();
    // Attempts that wait() is waiting for at this moment.
    static int waitedFor();

signals:
    void finished();

private:
    struct State;
    void finish();
    void abandon();

    ConnectionParams m_params;
    std::shared_ptr<State> m_state;
    bool m_finished = false;
    bool m_cancelled = false;
};

} // namespace fb
