#include "platform/fb/Savepoint.h"

#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <algorithm>
#include <exception>

namespace fb {

Savepoint::Savepoint(Transaction &transaction)
    : m_transaction(&transaction),
      m_name(QStringLiteral("ZB_UNIT_%1").arg(++transaction.m_savepointNumber)),
      m_uncaught(std::uncaught_exceptions())
{
    execute(QStringLiteral("SAVEPOINT ") + m_name);
    transaction.m_savepoints.push_back(this);
}

Savepoint::~Savepoint()
{
    if (!isSet())
        return;
    if (std::uncaught_exceptions() > m_uncaught) {
        discard();
        return;
    }
    try {
        release();
    } catch (const Error &) {
        // The work stays in the transaction, as on success; its next
        // commit or rollback ends the savepoint too.
        unset();
    }
}

void Savepoint::release()
{
    checkInnermost();
    execute(QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(m_name));
    unset();
}

void Savepoint::rollback()
{
    checkInnermost();
    try {
        execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    } catch (const Error &) {
        abandonTransaction();
        throw;
    }
    // Rolling back keeps the savepoint itself.
    execute(QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(m_name));
    unset();
}

void Savepoint::discard() noexcept
{
    try {
        rollback();
    } catch (const Error &) {
        // Undone either way: the transaction was rolled back when the
        // savepoint could not be, and a failed release keeps nothing.
        if (isSet())
            unset();
    }
}

void Savepoint::abandonTransaction() noexcept
{
    // Work that cannot be undone to the savepoint must not stay for the next
    // commit to publish: the whole transaction goes.
    Transaction *transaction = m_transaction;
    unset();
    transaction->abandon();
}

void Savepoint::execute(const QString &sql)
{
    const QByteArray text = sql.toLatin1();
    ISC_STATUS_ARRAY status;
    isc_dsql_execute_immediate(status, m_transaction->connection().handle(), m_transaction->handle(), 0,
                               text.constData(), SQL_DIALECT_V6, nullptr);
    check(status, sql);
}

void Savepoint::checkInnermost() const
{
    if (!isSet())
        throw Error(QStringLiteral("The savepoint %1 is not set").arg(m_name));
    if (m_transaction->m_savepoints.back() != this)
        throw Error(QStringLiteral("A savepoint inside %1 is still set").arg(m_name));
}

void Savepoint::unset()
{
    std::erase(m_transaction->m_savepoints, this);
    m_transaction = nullptr;
}

} // namespace fb
