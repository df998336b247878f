/*
 * Brings a table's stored rows into line with a set of new ones, either by merging on the primary
 * key or by inserting them all into a table the caller has emptied. ReadTableInfos gathers the
 * catalogue facts that CanReplaceInPlace tests, and ReplaceInPlace relies on a yes from that test.
 * On the other route ReadKeptColumns has to run before the table is emptied and RestoreKeptColumns
 * after InsertRows has filled it again. New rows are pulled through TableRows::fill one at a time
 * into a reused buffer. All statements run in the caller's transaction, and nothing here commits
 * it.
 */
#include "exchange/TableReplace.h"

#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <algorithm>
#include <cmath>

namespace exchange {

namespace {

// RDB$FIELD_TYPE values.
enum FieldType : short {
    SmallInt = 7,
    Integer = 8,
    Char = 14,
    BigInt = 16,
    Double = 27,
    VarChar = 37,
    Blob = 261,
};

// Whole numbers up to this size are exact as doubles.
constexpr double MaxExactDouble = 9007199254740992.0; // 2^53

// NUMERIC and DECIMAL columns share these storage types but have a negative scale: 12.34 in a
// NUMERIC(9,2) is stored as 1234 with scale -2. Only with scale 0 is the stored integer the value
// itself.
bool isWholeNumberColumn(const ColumnInfo &column)
{
    return (column.type == SmallInt || column.type == Integer || column.type == BigInt) && column.scale == 0;
}

// Goes by the variant's type, not its content: a double 5.0 or the text "5" answers no, and so
// does an invalid variant. ULongLong is not in the list either; its upper half would not fit the
// qint64 that keys are read into.
bool isWholeNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The whole number a value goes in as, when the engine's conversion of it is
// certain: a whole-number type, a double with no fraction that a double holds
// exactly, or a text of digits with an optional minus sign.
bool exactWholeNumber(const QVariant &value, qint64 &number)
{
    if (isWholeNumber(value)) {
        number = value.toLongLong();
        return true;
    }
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // NaN fails the first test, since it differs from itself, and infinity the second. The
        // limit itself is refused because 2^53 + 1 rounds to the same double, so that value no
        // longer stands for one whole number.
        if (std::trunc(d) != d || std::fabs(d) >= MaxExactDouble)
            return false;
        number = qint64(d);
        return true;
    }
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    const qsizetype digits = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // An empty text and a lone "-" have no digits and are refused. Fifteen digits at most stay
    // below 2^53 and far inside qint64, so the conversion below cannot overflow. "-12" passes as
    // -12 and "007" as 7, while "+7" and " 7" fail the digit test.
    if (text.size() <= digits || text.size() - digits > 15)
        return false;
    for (qsizetype i = digits; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    number = text.toLongLong();
    return true;
}

QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// A catalogue name as an SQL identifier.
QString quoted(const QString &name)
{
    // A quote inside the name is doubled so that it cannot end the identifier early: a"b becomes
    // "a""b". Quoting also keeps the name's case, which the engine would otherwise fold to upper
    // case.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// For the key (A, B) this gives "A = :A and B = :B". Each parameter is named after its column, so
// callers bind key values by column name.
QString keyCondition(const QStringList &key)
{
    QStringList terms;
    for (const QString &column : key)
        terms << column + QStringLiteral(" = :") + column;
    return terms.join(QStringLiteral(" and "));
}

} // namespace

// The first query creates the entries; the two after it only add to tables already there, so
// system tables and views stay out even where the later queries return them.
TableInfos ReadTableInfos(fb::Transaction &transaction)
{
    TableInfos infos;
    // Catalogue names may come padded with blanks, hence the trim: the names must match the
    // program's own when looked up. For nullability the column's own flag is taken first and its
    // domain's only when the column has none.
    fb::Query columns(transaction,
                      QStringLiteral("select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, "
                                     "coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$field_scale, 0), "
                                     "iif(coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) = 0, 1, 0) "
                                     "from rdb$relation_fields rf "
                                     "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                     "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                                     "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null "
                                     "and f.rdb$computed_blr is null"));
    columns.execute();
    while (columns.next()) {
        ColumnInfo column;
        column.type = short(columns.toInt(2));
        column.subType = short(columns.toInt(3));
        column.scale = short(columns.toInt(4));
        column.nullable = columns.toInt(5) != 0;
        infos[columns.toString(0)].columns.insert(columns.toString(1), column);
    }

    // Ordering by segment position puts the parts of a composite key into the list in key order.
    fb::Query keys(transaction, QStringLiteral("select trim(rc.rdb$relation_name), trim(s.rdb$field_name) "
                                               "from rdb$relation_constraints rc "
                                               "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
                                               "where rc.rdb$constraint_type = 'PRIMARY KEY' "
                                               "order by rc.rdb$relation_name, s.rdb$field_position"));
    keys.execute();
    while (keys.next()) {
        const auto info = infos.find(keys.toString(0));
        if (info != infos.end())
            info->primaryKey << keys.toString(1);
    }

    // Tables with any trigger that is not marked as the system's, except type 6, or with a unique
    // index not belonging to the primary key. The index half also covers UNIQUE constraints, as
    // only PRIMARY KEY ones are excluded.
    fb::Query special(transaction, QStringLiteral("select distinct trim(rdb$relation_name) from rdb$triggers "
                                                  "where rdb$relation_name is not null "
                                                  "and coalesce(rdb$system_flag, 0) = 0 "
                                                  "and rdb$trigger_type <> 6 "
                                                  "union "
                                                  "select distinct trim(i.rdb$relation_name) from rdb$indices i "
                                                  "where i.rdb$unique_flag = 1 and not exists "
                                                  "(select 1 from rdb$relation_constraints rc "
                                                  "where rc.rdb$index_name = i.rdb$index_name "
                                                  "and rc.rdb$constraint_type = 'PRIMARY KEY')"));
    special.execute();
    while (special.next()) {
        const auto info = infos.find(special.toString(0));
        if (info != infos.end())
            info->plainRows = false;
    }
    return infos;
}

void InsertRows(fb::Transaction &transaction, const TableRows &rows)
{
    // rowCount() is also 0 when there are no columns, so the statement below never gets an empty
    // column list.
    if (rows.rowCount() == 0)
        return;
    QStringList params;
    for (const QString &column : rows.columns)
        params << QLatin1Char(':') + column;
    // For the columns A and B of table T the text is "INSERT INTO T (A,B) VALUES (:A,:B)". It is
    // built once, and each row only binds new values.
    fb::Query insert(transaction, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(rows.table, rows.columns.join(QLatin1Char(',')),
                                           params.join(QLatin1Char(','))));
    const int width = int(rows.columns.size());
    std::vector<QVariant> cells(static_cast<size_t>(width));
    for (int row = 0; row < rows.rowCount(); ++row) {
        // The buffer still holds the previous row, so fill has to write every cell, including
        // those that are to be NULL.
        rows.fill(row, cells.data());
        for (int c = 0; c < width; ++c)
            insert.setParam(rows.columns[c], cells[size_t(c)]);
        insert.execute();
    }
}

// Judges a single row, whereas TableRows::wholeNumberKeys speaks for all of them. A key column the
// rows do not carry is passed over here; CanReplaceInPlace turns that case down itself.
bool WholeNumberKeys(const TableInfo &info, const QStringList &columns, const QVariant *cells)
{
    for (const QString &key : info.primaryKey) {
        const qsizetype index = columns.indexOf(key);
        if (index >= 0 && !isWholeNumber(cells[index]))
            return false;
    }
    return true;
}

bool CanReplaceInPlace(const TableInfo *info, const TableRows &rows)
{
    if (!info || !info->plainRows || info->primaryKey.isEmpty() || rows.rowCount() == 0 || !rows.wholeNumberKeys)
        return false;
    // A column the table lacks, or one that is computed, has no entry in the info. ReplaceInPlace
    // would then compare against a default ColumnInfo, so such rows are refused here.
    for (const QString &column : rows.columns)
        if (!info->columns.contains(column))
            return false;
    // Keys are compared as qint64 on both sides. A text key, or one with decimals, could lose in
    // that conversion what tells its rows apart.
    for (const QString &key : info->primaryKey)
        if (!rows.columns.contains(key) || !isWholeNumberColumn(info->columns.value(key)))
            return false;
    return true;
}

// Sorts the new rows by key, reads the stored rows once and looks each up by binary search, then
// writes the deletes, updates and inserts. Only keys and row numbers are held in memory; values
// are fetched again through fill when a row is compared or written. Call it only after
// CanReplaceInPlace has said yes for the same info and rows.
void ReplaceInPlace(fb::Transaction &transaction, const TableInfo &info, const TableRows &rows)
{
    const int width = int(rows.columns.size());
    const size_t keyWidth = size_t(info.primaryKey.size());
    // Where each part of the key sits among a row's cells, in key order. CanReplaceInPlace has
    // made sure that each part is found.
    std::vector<int> keyIndexes;
    for (const QString &key : info.primaryKey)
        keyIndexes.push_back(int(rows.columns.indexOf(key)));
    std::vector<ColumnInfo> columnInfos;
    for (const QString &column : rows.columns)
        columnInfos.push_back(info.columns.value(column));

    // The new rows' keys, and the rows in the order of their keys; rows of
    // the same key stay in their order, so the first of them is the one that
    // meets the stored row.
    const int count = rows.rowCount();
    std::vector<QVariant> cells(static_cast<size_t>(width));
    std::vector<qint64> readKeys;
    // The maker's keys are used only when they are complete: three rows with a two-column key need
    // six numbers. With any other size, an empty list included, the keys are read from the rows.
    if (rows.keys.size() != size_t(count) * keyWidth) {
        readKeys.resize(size_t(count) * keyWidth);
        for (int row = 0; row < count; ++row) {
            rows.fill(row, cells.data());
            for (size_t k = 0; k < keyWidth; ++k)
                readKeys[size_t(row) * keyWidth + k] = cells[size_t(keyIndexes[k])].toLongLong();
        }
    }
    // The row count and key width are both above zero here, so readKeys is empty only when the
    // maker's own keys were complete.
    const qint64 *keys = readKeys.empty() ? rows.keys.data() : readKeys.data();
    // Keys lie end to end: with a two-column key, row 2 starts at keys[4].
    const auto keyOf = [&](int row) { return keys + size_t(row) * keyWidth; };
    const auto less = [&](const qint64 *a, const qint64 *b) {
        return std::lexicographical_compare(a, a + keyWidth, b, b + keyWidth);
    };
    // Row numbers are sorted instead of rows, because fill takes a row's original number.
    std::vector<int> byKey(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row)
        byKey[size_t(row)] = row;
    std::stable_sort(byKey.begin(), byKey.end(), [&](int a, int b) { return less(keyOf(a), keyOf(b)); });

    // The rows there now, one at a time, in the columns the rows carry: the
    // others are neither compared nor written. A stored row no new row meets
    // is deleted, one that a new row changes is updated.
    std::vector<bool> matched(static_cast<size_t>(count), false);
    std::vector<int> updates;
    std::vector<qint64> removed; // the keys of the stored rows to delete
    {
        // The enclosing block ends the query before the first write, so the table is not changed
        // while it is still being read. The scan itself only collects what has to be done.
        fb::Query select(transaction, QStringLiteral("select %1 from %2").arg(rows.columns.join(QLatin1Char(',')), rows.table));
        select.execute();
        std::vector<qint64> storedKey(keyWidth, 0);
        
        while (select.next()) {
            for (size_t k = 0; k < keyWidth; ++k)
                storedKey[k] = select.toLongLong(keyIndexes[k]);
            // Finds the first new row whose key is not below the stored one. With new keys 2, 5,
            // 5, 8 a stored 5 meets the first 5. A stored 6 lands on 8, and as 6 is below 8, no
            // new row has its key and the stored row goes.
            const auto found = std::lower_bound(byKey.begin(), byKey.end(), storedKey.data(),
                                                [&](int row, const qint64 *key) { return less(keyOf(row), key); });
            if (found == byKey.end() || less(storedKey.data(), keyOf(*found))) {
                removed.insert(removed.end(), storedKey.begin(), storedKey.end());
                continue;
            }
            const int row = *found;
            matched[size_t(row)] = true;
            rows.fill(row, cells.data());
            for (int c = 0; c < width; ++c) {
                // One differing cell is enough, because an update writes all the carried columns
                // anyway. A NULL is handed over as an invalid variant, the form SameStoredValue
                // expects of a stored NULL.
                if (!SameStoredValue(columnInfos[size_t(c)], select.isNull(c) ? QVariant() : select.value(c),
                                     cells[size_t(c)])) {
                    updates.push_back(row);
                    break;
                }
            }
        }
    }
    // The select has no order of its own; sorting makes the updates follow the order of the new
    // rows.
    std::sort(updates.begin(), updates.end());

    const QString where = keyCondition(info.primaryKey);
    if (!removed.empty()) {
        fb::Query remove(transaction, QStringLiteral("DELETE FROM %1 WHERE %2").arg(rows.table, where));
        // The keys lie end to end here too, so each step of keyWidth moves on to the next stored
        // row.
        for (size_t at = 0; at < removed.size(); at += keyWidth) {
            for (size_t k = 0; k < keyWidth; ++k)
                remove.setParam(info.primaryKey[qsizetype(k)], removed[at + k]);
            remove.execute();
        }
    }
    if (!updates.empty()) {
        // A matched row already agrees in its key, so the key columns are left out of SET and
        // serve only in the condition.
        QStringList assignments;
        for (const QString &column : rows.columns)
            if (!info.primaryKey.contains(column))
                assignments << column + QStringLiteral(" = :") + column;
        fb::Query update(transaction, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                          .arg(rows.table, assignments.join(QLatin1Char(',')), where));
        for (const int row : updates) {
            rows.fill(row, cells.data());
            // All columns are bound, those of the key too: their parameters stand in the WHERE
            // part.
            for (int c = 0; c < width; ++c)
                update.setParam(rows.columns[c], cells[size_t(c)]);
            update.execute();
        }
    }
    // Rows whose key was not stored, and repeats of a key beyond the first row that met the stored
    // one.
    std::vector<int> inserts;
    for (int row = 0; row < count; ++row)
        if (!matched[size_t(row)])
            inserts.push_back(row);
    if (!inserts.empty()) {
        // A view of the unmatched rows under new numbers: if rows 1 and 4 are left, its row 0 is 1
        // and its row 1 is 4. The lambda holds references to locals, so the view must not outlive
        // this block.
        TableRows added{rows.table, rows.columns, int(inserts.size()), rows.wholeNumberKeys, {},
                        [&](int row, QVariant *out) { rows.fill(inserts[size_t(row)], out); }};
        InsertRows(transaction, added);
    }
}

// Every early return leaves cells empty, and that is what RestoreKeptColumns takes as nothing to
// do. Otherwise the keys and left-out values of all stored rows are held in memory until they are
// given back.
KeptColumns ReadKeptColumns(fb::Transaction &transaction, const TableInfo &info, const TableRows &rows)
{
    KeptColumns kept;
    kept.table = rows.table;
    // Without new rows no row stays.
    if (rows.rowCount() == 0)
        return kept;
    // Without its whole key among the new columns, a stored row could not be found again after the
    // refill.
    for (const QString &key : info.primaryKey)
        if (!rows.columns.contains(key))
            return kept;
    // Computed columns are absent from the info, so they are never collected and never written
    // back.
    for (auto it = info.columns.cbegin(); it != info.columns.cend(); ++it)
        if (!rows.columns.contains(it.key()))
            kept.columns << it.key();
    if (kept.columns.isEmpty() || info.primaryKey.isEmpty())
        return kept;
    // A QHash has no fixed order; sorting gives the statements the same column order each time.
    std::sort(kept.columns.begin(), kept.columns.end());
    kept.key = info.primaryKey;
    QStringList selected;
    for (const QString &column : kept.key + kept.columns)
        selected << quoted(column);
    fb::Query select(transaction, QStringLiteral("select %1 from %2").arg(selected.join(QLatin1Char(',')), rows.table));
    select.execute();
    // A NULL takes up a cell as well, so each stored row adds the same number of cells and
    // RestoreKeptColumns can step through them by a fixed width.
    while (select.next())
        for (int c = 0; c < int(selected.size()); ++c)
            kept.cells.push_back(select.isNull(c) ? QVariant() : select.value(c));
    return kept;
}

// Needs the new rows to be in the table already. Rows with a key that was not there before are not
// touched and keep the column defaults.
void RestoreKeptColumns(fb::Transaction &transaction, const KeptColumns &kept)
{
    if (kept.cells.empty())
        return;
    // Parameters are numbered: catalogue names need not make parameter names.
    QStringList assignments;
    for (int c = 0; c < int(kept.columns.size()); ++c)
        assignments << quoted(kept.columns[c]) + QStringLiteral(" = :v%1").arg(c);
    QStringList terms;
    for (int k = 0; k < int(kept.key.size()); ++k)
        terms << quoted(kept.key[k]) + QStringLiteral(" = :k%1").arg(k);
    // A row that did not come back matches nothing.
    fb::Query update(transaction, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                      .arg(kept.table, assignments.join(QLatin1Char(',')),
                                           terms.join(QStringLiteral(" and "))));
    // Must match the layout ReadKeptColumns wrote, key first. With one key column and two kept
    // ones the width is 3, so the second row has its key at cells[3] and its values at cells[4]
    // and cells[5].
    const size_t width = size_t(kept.key.size() + kept.columns.size());
    for (size_t row = 0; row < kept.cells.size(); row += width) {
        for (int k = 0; k < int(kept.key.size()); ++k)
            update.setParam(QStringLiteral("k%1").arg(k), kept.cells[row + size_t(k)]);
        for (int c = 0; c < int(kept.columns.size()); ++c)
            update.setParam(QStringLiteral("v%1").arg(c), kept.cells[row + size_t(kept.key.size()) + size_t(c)]);
        update.execute();
    }
}

// A wrong no costs only a needless update, while a wrong yes would lose a change; whatever is in
// doubt therefore answers no.
bool SameStoredValue(const ColumnInfo &column, const QVariant &stored, const QVariant &incoming)
{
    const bool storedNull = !stored.isValid();
    const bool incomingNull = fb::isNullParam(incoming);
    // Two NULLs are the same; a NULL against a value is a change in either direction.
    if (storedNull || incomingNull)
        return storedNull && incomingNull;
    switch (column.type) {
    case SmallInt:
    case Integer:
    case BigInt: {
        qint64 number = 0;
        // The text "42" equals a stored 42, while 42.5 is a change. A column with a scale always
        // counts as changed, because the stored value is not compared in its scaled form.
        return column.scale == 0 && exactWholeNumber(incoming, number) && number == stored.toLongLong();
    }
    case Double: {
        // 0.0 and -0.0 compare equal, so the sign is checked separately. NaN equals nothing,
        // itself included, and is written again each time.
        if (incoming.typeId() == QMetaType::Double)
            return incoming.toDouble() == stored.toDouble() &&
                   std::signbit(incoming.toDouble()) == std::signbit(stored.toDouble());
        // The size is tested again because exactWholeNumber lets integer types through at any
        // size: 2^53 + 1 would round to 2^53 and seem equal to it.
        qint64 number = 0;
        return exactWholeNumber(incoming, number) && std::fabs(double(number)) < MaxExactDouble &&
               double(number) == stored.toDouble();
    }
    case Char:
        // Stored padded with blanks to the declared length.
        return incoming.typeId() == QMetaType::QString && stored.typeId() == QMetaType::QString &&
               withoutTrailingBlanks(incoming.toString()) == withoutTrailingBlanks(stored.toString());
    case VarChar:
        return incoming.typeId() == QMetaType::QString && stored.typeId() == QMetaType::QString &&
               incoming.toString() == stored.toString();
    case Blob:
        if (column.subType == 1)
            return incoming.typeId() == QMetaType::QString && stored.typeId() == QMetaType::QString &&
                   incoming.toString() == stored.toString();
        // Blobs of other subtypes are compared byte by byte, and text offered for one counts as a
        // change.
        return incoming.typeId() == QMetaType::QByteArray && stored.typeId() == QMetaType::QByteArray &&
               incoming.toByteArray() == stored.toByteArray();
    default:
        // Dates and other types count as a change: the tables replaced in
        // place hold none.
        return false;
    }
}

} // namespace exchange
