/*
 * Runs one database transaction on a connection, from a lazy start to its commit or rollback. A
 * successful start stores the engine's interface and the classic handle together, and ended()
 * clears both, so a non-zero handle is what marks the transaction active. Final ends close the
 * registered queries' cursors before the engine call; the retaining ones leave cursors and handle
 * in place. The destructor and a detaching connection both go through abandon(), which discards
 * the work without reporting an error.
 */
#include "platform/fb/Transaction.h"

#include "platform/fb/ApiStatus.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"

#include <ibase.h>

#include <algorithm>

namespace fb {

Transaction::Transaction(Connection &connection, const TransactionOptions &options)
    : m_connection(&connection), m_options(options)
{
    connection.m_transactions.push_back(this);
}

Transaction::~Transaction()
{
    abandon();
    for (Query *query : m_queries)
        query->transactionDestroyed();
    if (m_connection)
        std::erase(m_connection->m_transactions, this);
}

Connection &Transaction::connection() const
{
    if (!m_connection)
        throw Error(QStringLiteral("The transaction's connection no longer exists"));
    return *m_connection;
}

void Transaction::start()
{
    if (isActive())
        throw Error(QStringLiteral("The transaction is already active"));
    // The longest block takes five bytes: version, access mode, read committed, record version,
    // and the wait mode. Snapshot takes four.
    char tpb[8];
    int n = 0;
    tpb[n++] = isc_tpb_version3;
    tpb[n++] = m_options.readOnly ? isc_tpb_read : isc_tpb_write;
    if (m_options.isolation == TransactionOptions::Snapshot) {
        tpb[n++] = isc_tpb_concurrency;
    } else {
        tpb[n++] = isc_tpb_read_committed;
        tpb[n++] = isc_tpb_rec_version;
    }
    tpb[n++] = m_options.wait ? isc_tpb_wait : isc_tpb_nowait;

    ApiStatus api;
    Firebird::ITransaction *transaction = connection().attachment()->startTransaction(
        api.get(), static_cast<unsigned>(n), reinterpret_cast<const unsigned char *>(tpb));
    api.check();
    ISC_STATUS_ARRAY status;
    Connection::Handle handle = 0;
    fb_get_transaction_handle(status, &handle, transaction);
    // An error vector opens with isc_arg_gds and a non-zero code. The members are still unset
    // here, so the new transaction is rolled back through the local pointer, and the object stays
    // inactive after the throw.
    if (status[0] == isc_arg_gds && status[1] != 0) {
        transaction->rollback(api.get());
        releaseUnlessDone(transaction, api);
        check(status);
    }
    m_transaction = transaction;
    m_handle = handle;
}

Connection::Handle *Transaction::handle()
{
    if (!isActive())
        start();
    return &m_handle;
}

Firebird::ITransaction *Transaction::api()
{
    if (!isActive())
        start();
    return m_transaction;
}

// Cursors are closed before the transaction ends, as the engine would close
// them anyway: a cursor must not be touched once its transaction is gone.
void Transaction::closeCursors()
{
    for (Query *query : m_queries)
        query->transactionEnding();
}

void Transaction::detaching()
{
    for (Query *query : m_queries)
        query->connectionDetaching();
    abandon();
}

// A commit or rollback that succeeds lets go of the interface (and its handle).
void Transaction::ended()
{
    m_transaction = nullptr;
    m_handle = 0;
}

void Transaction::checkActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("The transaction is not active"));
}

// Names the innermost savepoint, the last in the list.
void Transaction::checkNoSavepoint(const char *what) const
{
    if (!m_savepoints.empty())
        throw Error(QStringLiteral("Cannot %1 while the savepoint %2 is set")
                        .arg(QLatin1String(what), m_savepoints.back()->name()));
}

// The loop ends only because unset() takes the savepoint off m_savepoints.
void Transaction::dropSavepoints()
{
    while (!m_savepoints.empty())
        m_savepoints.back()->unset();
}

void Transaction::commit()
{
    checkActive();
    checkNoSavepoint("commit");
    closeCursors();
    ApiStatus status;
    m_transaction->commit(status.get());
    // A failed commit throws before ended(): the transaction stays active and can still be rolled
    // back, though its cursors are already closed.
    status.check();
    ended();
}

void Transaction::rollback()
{
    checkActive();
    closeCursors();
    ApiStatus status;
    m_transaction->rollback(status.get());
    status.check();
    ended();
    // Reached only after a successful rollback; when it fails, the savepoints stay listed.
    dropSavepoints();
}

void Transaction::commitRetaining()
{
    checkActive();
    checkNoSavepoint("commit");
    ApiStatus status;
    m_transaction->commitRetaining(status.get());
    status.check();
}

void Transaction::rollbackRetaining()
{
    checkActive();
    checkNoSavepoint("roll back");
    ApiStatus status;
    m_transaction->rollbackRetaining(status.get());
    status.check();
}

void Transaction::abandon()
{
    // Comes before the active check, so the list is emptied even when no transaction is running.
    dropSavepoints();
    if (!isActive())
        return;
    // Nothing to report to: the work is being thrown away on purpose.
    closeCursors();
    ApiStatus status;
    m_transaction->rollback(status.get());
    // The status is not checked, so a failed rollback throws nothing here; the interface, which
    // only a successful one lets go of, is dealt with before ended() forgets the pointer.
    releaseUnlessDone(m_transaction, status);
    ended();
}

} // namespace fb
