#pragma once

#include "platform/fb/Decimal.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace fb {

class Transaction;

// One SQL statement with named parameters (:name; a name may repeat and is
// matched without regard to case). Prepare once, then set parameters and
// execute as often as needed. Running the statement starts the transaction
// when it is not active. A Query must not outlive its transaction; one whose
// connection detached must be prepared again.
//
// Values in: a null QVariant, or an invalid QDate, QTime or QDateTime, is
// NULL. Integers, double, float, bool, QString, QByteArray, QDate, QTime,
// QDateTime and fb::Decimal are converted by the engine to the parameter's
// type (so '12.5' fits a NUMERIC exactly). BLOB parameters take QString
// (text) or QByteArray.
//
// Values out: SMALLINT/INTEGER int, BIGINT qlonglong, scaled NUMERIC/DECIMAL
// double (exactly through decimal()), FLOAT float, DOUBLE PRECISION double,
// CHAR/VARCHAR QString (CHAR padded to its declared length; OCTETS give
// QByteArray), DATE QDate, TIME QTime, TIMESTAMP QDateTime (local time),
// BOOLEAN bool, text BLOB QString, other BLOBs QByteArray, NULL a null QVariant.
//
// The typed reads (toInt(), toDouble(), ...) give what value(i).toInt() and
// the like would give, without building the QVariant; loops over many rows
// use them with indexes looked up once.
//
// A query may run on another thread than the one that made it, which ends
// its transaction: ending it then waits for a running execute() or next() to
// return, and the row fetched last stays readable until the next fetch.
class Query
{
public:
    explicit Query(Transaction &transaction);
    Query(Transaction &transaction, const QString &sql);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void prepare(const QString &sql);
    bool isPrepared() const;
    const QString &sql() const;
    // Distinct parameter names, upper-cased, in order of first use.
    QStringList paramNames() const;

    // The value stays until it is set again or clearParams(); unset
    // parameters are NULL. Throws fb::Error for a name the statement lacks.
    void setParam(const QString &name, const QVariant &value);
    void clearParams();

    // Runs the statement. A SELECT opens its cursor (rows come with next());
    // EXECUTE PROCEDURE and ... RETURNING make their one row current at once.
    void execute();
    // Moves to the next row; false at the end.
    bool next();
    // For a reader that reads a cursor to its end with nothing else done
    // through the transaction between its rows: next() fetches this many rows
    // from the engine at a time and gives them one by one (a failure of the
    // engine comes at the row it stopped at). 1, the default, fetches each
    // row when asked for.
    void setReadAhead(int rows);
    void close();

    bool isSelect() const;
    // The kind of statement the engine prepared: an isc_info_sql_stmt_*
    // value (select, insert, ddl, commit, ...); 0 before prepare().
    int statementType() const;
    // Rows inserted, updated or deleted by the last execute().
    qint64 rowsAffected() const;

    int fieldCount() const;
    QString fieldName(int index) const;
    // Exact name first, then without regard to case; -1 when absent.
    int fieldIndex(const QString &name) const;

    // These read the current row. Throws fb::Error for a bad index or name.
    bool isNull(int index) const;
    bool isNull(const QString &name) const;
    QVariant value(int index) const;
    QVariant value(const QString &name) const;
    // The type value() gives for a value of the field that is not NULL.
    QMetaType::Type valueType(int index) const;

    // Typed reads of the current row; NULL gives 0, empty text or an
    // invalid date. Throw fb::Error as value() does.
    int toInt(int index) const;
    qlonglong toLongLong(int index) const;
    double toDouble(int index) const;
    QString toString(int index) const;
    QDate toDate(int index) const;
    QDateTime toDateTime(int index) const;
    // A CHAR or VARCHAR text's bytes as the engine hands them over, before
    // decoding (a CHAR with its padding): equal bytes of one field are equal
    // texts, so a reader of many rows can decode a repeated text once. A null
    // view for NULL and for fields of other types. Valid until the next row.
    QByteArrayView textBytes(int index) const;

    // An exact numeric (integer or scaled) field; throws for other types.
    Decimal decimal(int index) const;
    Decimal decimal(const QString &name) const;

private:
    friend class Transaction;
    // The transaction's calls: before it commits or rolls back (the engine
    // closes its cursors), before its connection detaches (the statement
    // goes with the attachment), and when it is destroyed.
    void transactionEnding();
    void connectionDetaching();
    void transactionDestroyed();

    struct Private;
    std::unique_ptr<Private> d;
};

// Increments the named generator (sequence) by `step` and returns the new
// value. The name comes from the program's code, never from input: it must be
// a plain identifier.
qint64 nextValue(Transaction &transaction, const QString &generator, qint64 step = 1);

// Whether a parameter value goes in as NULL (see "Values in" above).
bool isNullParam(const QVariant &value);

} // namespace fb
