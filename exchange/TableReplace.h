#pragma once

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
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
// missing ones deleted and new ones inserted.
//
// Either way the columns the new rows carry are the table's afterwards; a
// column they do not carry (an archive of an older writer) keeps its value in
// a row that stays, one of the same key, and takes the column's default in a
// new row.
namespace exchange {

// A stored column as the receiving database declares it.
struct ColumnInfo
{
    short type = 0;    // RDB$FIELD_TYPE
    short subType = 0; // of a BLOB: 1 for text
    short scale = 0;
    bool nullable = true;
};

struct TableInfo
{
    QHash<QString, ColumnInfo> columns; // stored columns by name; computed ones are left out
    QStringList primaryKey;             // in key order
    // No trigger of its own and no unique index but the primary key's, so
    // that an update does to a row what deleting and inserting it would. An
    // after-delete trigger does not count: it keeps a deleted row's number
    // from being given again, and a row kept under its key is no deleted
    // one, while a row that goes is still deleted and fires it.
    bool plainRows = true;
};

using TableInfos = QHash<QString, TableInfo>;

// The user tables of the database.
TableInfos ReadTableInfos(fb::Transaction &transaction);

// New rows for one table, made one at a time when they are needed, so that
// a large table is never held converted whole. Table and column names come
// from the program's own table list.
struct TableRows
{
    QString table;
    QStringList columns;
    int count = 0;
    // Whether every row's primary key values are whole numbers.
    bool wholeNumberKeys = true;
    // The rows' primary key values, row after row, when their maker has them
    // at hand; empty otherwise, and then they are read through `fill`.
    std::vector<qint64> keys;
    // Fills `columns.size()` cells with the values of row `row` (0 .. count-1).
    std::function<void(int row, QVariant *cells)> fill;
    int rowCount() const { return columns.isEmpty() ? 0 : count; }
};

// Whether one row's cells in the primary key's columns are whole numbers.
bool WholeNumberKeys(const TableInfo &info, const QStringList &columns, const QVariant *cells);

// Inserts every row with one prepared statement.
void InsertRows(fb::Transaction &transaction, const TableRows &rows);

// Whether the rows can replace the table's in place: it has a primary key of
// whole numbers that the rows carry, and it has rows to merge.
bool CanReplaceInPlace(const TableInfo *info, const TableRows &rows);

// Makes the table hold exactly the rows (see above). A key the rows repeat is
// inserted again, so that the database refuses it as an insert would.
void ReplaceInPlace(fb::Transaction &transaction, const TableInfo &info, const TableRows &rows);

// For a table that is emptied and filled again: what its rows hold in the
// columns the new rows leave out, by its primary key, read before the table
// is emptied and given back to the rows of the same key afterwards.
struct KeptColumns
{
    QString table;
    QStringList key;
    QStringList columns;
    std::vector<QVariant> cells; // per row its key, then its columns
};
// Nothing is kept when the rows carry every column, or the table has no
// primary key that they carry.
KeptColumns ReadKeptColumns(fb::Transaction &transaction, const TableInfo &info, const TableRows &rows);
void RestoreKeptColumns(fb::Transaction &transaction, const KeptColumns &kept);

// Whether storing `incoming` into a column that holds `stored` would leave
// it as it is. Only certain answers are yes: a value the engine would round
// or pad differently counts as a change.
bool SameStoredValue(const ColumnInfo &column, const QVariant &stored, const QVariant &incoming);

} // namespace exchange
