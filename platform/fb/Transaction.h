#pragma once

#include "platform/fb/Connection.h"

#include <vector>

namespace fb {

class Query;
class Savepoint;

struct TransactionOptions
{
    enum Isolation {
        ReadCommitted, // record version: readers see the latest committed row
        Snapshot,      // one view of the database for the whole transaction
    };
    Isolation isolation = ReadCommitted;
    bool wait = false; // wait for a conflicting lock instead of failing at once
    bool readOnly = false; // the engine refuses every change of a table
};

// A read-write (or read-only) transaction on one connection. It is not started by the
// constructor: start() starts it, and so does the first statement run in it.
// A transaction still active on destruction, or when its connection detaches,
// is rolled back. While a savepoint is set in it (see Savepoint), commits and
// retaining rollbacks are refused with fb::Error.
class Transaction
{
public:
    explicit Transaction(Connection &connection, const TransactionOptions &options = {});
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void start();
    void commit();
    void rollback();
    // Publish (or undo) the work done so far and carry on in the same transaction.
    void commitRetaining();
    void rollbackRetaining();

    bool isActive() const { return m_handle != 0; }
    // Savepoints set in the running transaction, outermost first.
    const std::vector<Savepoint *> &savepoints() const { return m_savepoints; }
    Connection &connection() const;
    const TransactionOptions &options() const { return m_options; }

    // The handle of the running transaction, starting it when needed. Work
    // done through it must not end the transaction: commit() and rollback()
    // do that.
    Connection::Handle *handle();
    // The same transaction as the engine's object interface sees it.
    Firebird::ITransaction *api();

private:
    friend class Connection;
    friend class Query;
    friend class Savepoint;
    void abandon();
    void checkActive() const;
    void checkNoSavepoint(const char *what) const;
    void dropSavepoints();
    void ended();
    void closeCursors();
    // The connection is about to detach: statements and the transaction go.
    void detaching();

    Connection *m_connection;
    TransactionOptions m_options;
    // Started through the object interface, which statements need; the
    // handle names the same transaction for the classic calls.
    Firebird::ITransaction *m_transaction = nullptr;
    Connection::Handle m_handle = 0;
    std::vector<Savepoint *> m_savepoints;
    std::vector<Query *> m_queries;
    // Numbers the savepoints' names: a name need only be unique within its
    // transaction, and a number is never given twice, so a savepoint left
    // set in the engine by a failed release is never named again.
    quint64 m_savepointNumber = 0;
};

} // namespace fb
