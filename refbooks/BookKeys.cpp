/*
 * Finds the next key for a header row from the largest value in several columns, optionally
 * passing it through a generator.
 */
#include "refbooks/BookKeys.h"

#include "core/DbUtils.h"
#include "platform/fb/Query.h"

#include <QStringList>

int NextFreeKey(fb::Transaction &transaction, std::initializer_list<TKeyColumn> columns)
{
    QStringList parts;
    for (const TKeyColumn &c : columns)
        parts << QStringLiteral("select max(%1) k from %2").arg(QLatin1String(c.column), QLatin1String(c.table));
    fb::Query q(transaction, QStringLiteral("select max(k) from (%1)").arg(parts.join(QStringLiteral(" union all "))));
    q.execute();
    // Column maxima of 7, 12 and null give 13; when every column is empty the result is 1.
    return (q.next() && !q.isNull(0) ? q.value(0).toInt() : 0) + 1;
}

int NextFreeKey(fb::Transaction &transaction, Generator generator, std::initializer_list<TKeyColumn> columns)
{
    return NextGenIdFrom(transaction, generator, NextFreeKey(transaction, columns));
}
