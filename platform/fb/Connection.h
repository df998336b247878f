#pragma once

#include "platform/fb/TextCodec.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fb {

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

    Connection() = default;
    explicit Connection(const ConnectionParams &params) { attach(params); }
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void attach(const ConnectionParams &params);
    // Creates the database file (dialect 3) and leaves it attached.
    void create(const ConnectionParams &params, const CreateOptions &options = {});
    void detach();
    // Drops the attached database; the connection is detached afterwards.
    void drop();

    bool isAttached() const { return m_handle != 0; }
    // The parameters of the attachment, without the password.
    const ConnectionParams &params() const { return m_params; }

    DatabaseInfo info() const;
    // One entry per attachment to this database (a user may appear repeatedly).
    QStringList attachedUsers() const;

    Handle *handle();
    const TextCodec &codec() const;

private:
    friend class Transaction;
    friend class EventListener;

    void open(const ConnectionParams &params, const CreateOptions *create);
    QByteArray databaseInfo(const std::vector<char> &items) const;
    void releaseDependents();

    Handle m_handle = 0;
    ConnectionParams m_params;
    std::optional<TextCodec> m_codec;
    std::vector<Transaction *> m_transactions;
    std::vector<EventListener *> m_listeners;
};

} // namespace fb
