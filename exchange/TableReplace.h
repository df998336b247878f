#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace fb {
class Transaction;
}

// Writing a settings table's new rows over its old ones. Emptying a table
// and inserting everything again leaves a dead version of every old row for
// the engine's garbage collector and grows the table and its indexes, so a
// repeated import of much the same settings pays for every row each time.
// Where the table allows it, its rows are instead replaced in place: rows
// that are already there unchanged stay untouched, changed ones are updated,
// missing ones deleted and new ones inserted. The result is the same rows as
// emptying and inserting would give.
namespace exchange {

// A stored column as the receiving database declares it.
struct ColumnInfo
{
    short type = 0;    // RDB$FIELD_TYPE
    short subType = 0; // of a BLOB: 1 for text
    short scale = 0;
    // An insert that leaves the column out stores NULL: no default, no
    // identity, and NULL allowed.
    bool nullOnInsert = true;
};

struct TableInfo
{
    QHash<QString, ColumnInfo> columns; // stored columns by name; computed ones are left out
    QStringList primaryKey;             // in key order
    // No trigger of its own and no unique index but the primary key's, so
    // that an update does to a row what deleting and inserting it would.
    bool plainRows = true;
};

using TableInfos = QHash<QString, TableInfo>;

// The user tables of the database.
TableInfos ReadTableInfos(fb::Transaction &transaction);

// New rows for one table: `columns.size()` cells per row, row after row.
// Table and column names come from the program's own table list.
struct TableRows
{
    QString table;
    QStringList columns;
    std::vector<QVariant> cells;
    int rowCount() const { return columns.isEmpty() ? 0 : int(cells.size() / size_t(columns.size())); }
};

// Inserts every row with one prepared statement.
void InsertRows(fb::Transaction &transaction, const TableRows &rows);

// Whether the rows can replace the table's in place: it has a primary key of
// whole numbers that the rows carry, the columns they leave out become NULL
// on insert, and it has rows to merge.
bool CanReplaceInPlace(const TableInfo *info, const TableRows &rows);

// Makes the table hold exactly the rows (see above). A key the rows repeat is
// inserted again, so that the database refuses it as an insert would.
void ReplaceInPlace(fb::Transaction &transaction, const TableInfo &info, const TableRows &rows);

// Whether storing `incoming` into a column that holds `stored` would leave
// it as it is. Only certain answers are yes: a value the engine would round
// or pad differently counts as a change.
bool SameStoredValue(const ColumnInfo &column, const QVariant &stored, const QVariant &incoming);

} // namespace exchange
