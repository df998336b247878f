/*
 * Reduces the user tables of a Firebird database to a row count and a SHA-256 hash each, so that
 * two databases can be compared table by table. DigestTables takes the table names from the
 * catalogue and hands them one by one to DigestTable, all inside a single transaction. The order
 * in which the server returns rows has no effect, but column positions do.
 */
#pragma once

#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <map>

// Row count and a checksum of every user table: the rows' values as text,
// sorted, hashed. Two databases with equal digests hold the same data.
struct TableDigest
{
    qint64 rows = 0;
    QByteArray hash;
    bool operator==(const TableDigest &other) const { return rows == other.rows && hash == other.hash; }
};

// The digest of one table (the name comes from the catalogue or the test),
// with the columns named in `leftOut` left out.
inline TableDigest DigestTable(fb::Transaction &transaction, const QString &table, const QStringList &leftOut = {})
{
    QStringList columns;
    {
        fb::Query list(transaction, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                                   "where rdb$relation_name = :t order by rdb$field_position"));
        list.setParam(QStringLiteral("t"), table);
        list.execute();
        while (list.next())
            if (!leftOut.contains(list.value(0).toString()))
                columns << QStringLiteral("\"%1\"").arg(list.value(0).toString());
    }
    // The names were quoted above, so mixed case and reserved words pass unchanged.
    fb::Query rows(transaction, QStringLiteral("select %1 from \"%2\"").arg(columns.join(QLatin1Char(',')), table));
    rows.execute();
    QStringList lines;
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const QVariant v = rows.value(i);
            // A null gets a marker of its own to differ from an empty text, and bytes go in as
            // hex.
            values << (v.isNull() ? QStringLiteral("<null>")
                                  : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                       : v.toString());
        }
        // The separator keeps ("ab", "c") apart from ("a", "bc").
        lines << values.join(QChar(0x1f));
    }
    // The select has no order of its own, so sorting makes equal contents hash alike.
    std::sort(lines.begin(), lines.end());
    TableDigest digest;
    digest.rows = lines.size();
    digest.hash = QCryptographicHash::hash(lines.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha256);
    return digest;
}

inline std::map<QString, TableDigest> DigestTables(fb::Connection &connection)
{
    std::map<QString, TableDigest> digests;
    fb::Transaction transaction(connection);
    QStringList tables;
    {
        // A null system flag counts as a user table; views are left out.
        fb::Query list(transaction, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                                   "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null"));
        list.execute();
        while (list.next())
            tables << list.value(0).toString();
    }
    for (const QString &table : tables)
        digests[table] = DigestTable(transaction, table);
    transaction.commit();
    return digests;
}
