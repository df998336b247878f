/*
 * Runs single statements with named parameters and repeats work that lost a race for a new key.
 */
#include "refbooks/BookSql.h"

#include "core/DbUtils.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

namespace {

// Attempts when other workstations keep storing the same new key.
constexpr int kKeyAttempts = 4;

void bind(fb::Query &q, const QVariantMap &params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
}

} // namespace

qint64 RunSql(fb::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    fb::Query q(tr, sql);
    bind(q, params);
    q.execute();
    return q.rowsAffected();
}

QVariant SqlValue(fb::Transaction &tr, const QString &sql, const QVariantMap &params)
{
    fb::Query q(tr, sql);
    bind(q, params);
    q.execute();
    // A null result can mean no row or a null in the first column.
    return q.next() ? q.value(0) : QVariant();
}

// `work` must take its key inside itself, since a repeat has to read the new maximum. A duplicate
// key on attempts 1 to 3 leads to another try; on the fourth, or on another kind of error, the
// exception goes to the caller.
void WithNewKey(fb::Transaction &tr, const std::function<void()> &work, bool publish)
{
    for (int attempt = 1;; ++attempt) {
        try {
            if (publish) {
                TUnitOfWork unit(tr);
                work();
                unit.Commit();
            } else {
                fb::Savepoint unit(tr);
                work();
                unit.release();
            }
            return;
        } catch (const fb::Error &e) {
            if (e.kind() != fb::ErrorKind::UniqueKey || attempt >= kKeyAttempts)
                throw;
        }
    }
}
