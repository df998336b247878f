#include "platform/fb/Transaction.h"

#include "platform/fb/Error.h"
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

    ISC_STATUS_ARRAY status;
    Connection::Handle handle = 0;
    isc_start_transaction(status, &handle, 1, connection().handle(), static_cast<unsigned short>(n), tpb);
    check(status);
    m_handle = handle;
}

Connection::Handle *Transaction::handle()
{
    if (!isActive())
        start();
    return &m_handle;
}

void Transaction::checkActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("The transaction is not active"));
}

void Transaction::checkNoSavepoint(const char *what) const
{
    if (!m_savepoints.empty())
        throw Error(QStringLiteral("Cannot %1 while the savepoint %2 is set")
                        .arg(QLatin1String(what), m_savepoints.back()->name()));
}

void Transaction::dropSavepoints()
{
    while (!m_savepoints.empty())
        m_savepoints.back()->unset();
}

void Transaction::commit()
{
    checkActive();
    checkNoSavepoint("commit");
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &m_handle);
    check(status);
    m_handle = 0;
}

void Transaction::rollback()
{
    checkActive();
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &m_handle);
    check(status);
    m_handle = 0;
    dropSavepoints();
}

void Transaction::commitRetaining()
{
    checkActive();
    checkNoSavepoint("commit");
    ISC_STATUS_ARRAY status;
    isc_commit_retaining(status, &m_handle);
    check(status);
}

void Transaction::rollbackRetaining()
{
    checkActive();
    checkNoSavepoint("roll back");
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, &m_handle);
    check(status);
}

void Transaction::abandon()
{
    dropSavepoints();
    if (!isActive())
        return;
    // Nothing to report to: the work is being thrown away on purpose.
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &m_handle);
    m_handle = 0;
}

} // namespace fb
