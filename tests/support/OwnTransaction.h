#pragma once

#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// One statement in a transaction of its own, committed; and the first
// column of a query's first row (null without a row), read in one.
namespace owntransaction {

inline void exec(fb::Connection &connection, const QString &sql, const QVariantMap &params = {})
{
    fb::Transaction tr(connection);
    fb::Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    tr.commit();
}

inline QVariant scalar(fb::Connection &connection, const QString &sql)
{
    fb::Transaction tr(connection);
    fb::Query q(tr, sql);
    q.execute();
    return q.next() ? q.value(0) : QVariant();
}

} // namespace owntransaction
