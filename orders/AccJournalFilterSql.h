#pragma once

// The grid's filter row over the journal said as a condition of SQL, for a
// search the database does itself. A term keeps an order when the cell's
// text holds what was typed, letter case aside: said exactly for the
// columns shown as written (the header's texts, the customer's and the
// small books' names, in the database's capitals, which are Qt's for its
// letters), as plain decimals (the header's integers) or as dd.MM.yyyy (the
// header's dates). The others (sums, the totals of the lines, the package)
// are not said: the search then reads the rows itself.

#include "platform/grid/GridRowFilter.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TAccJournalFilterSql
{
    // A condition over the header z and `joins` (each " left join ..."),
    // true for the orders the filter keeps (false or null for the others),
    // with the parameters :<prefix>0, :<prefix>1... of type varchar(250)
    // that take `values` in the database's capitals (upper()).
    QString condition;
    QStringList joins;
    QStringList values;
};

// Nullopt when a term is not over one of those columns, or its column does
// not show its values so.
std::optional<TAccJournalFilterSql> AccJournalFilterSqlOf(const GridRowFilter &filter, const QString &prefix);
