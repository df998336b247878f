#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace fb {
class Query;
class Transaction;
}

// The objects that the script host hands to scripts. Their invokable members
// are what a script can call; a failure inside one becomes a script error
// that the script may catch, never a C++ exception crossing the engine.

// A query on the program's transaction, made by Basa.query(sql):
//
//   var q = Basa.query("select NAME from SPR_MAT where ID_MAT = :id");
//   q.setParam("id", 7);
//   for (q.open(); !q.eof; q.next())
//       names.push(q.field("NAME"));
//   q.close();
//
// Statements that would end or split the program's transaction (COMMIT,
// ROLLBACK, SAVEPOINT, RELEASE SAVEPOINT, SET TRANSACTION) are refused: what
// a script writes is published or undone by the program's own work around it.
class ScriptQuery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(bool eof READ eof)

public:
    ScriptQuery(fb::Transaction &transaction, const QString &sql);
    ~ScriptQuery() override;

    QString sql() const { return m_sql; }
    // A new text closes the query and forgets the parameters.
    void setSql(const QString &sql);
    // True while no row is current: before open(), after the last row, after exec().
    bool eof() const { return m_eof; }

    // Kept until the text changes; applied when the query runs.
    Q_INVOKABLE void setParam(const QString &name, const QJSValue &value);
    // Runs the statement and makes its first row current.
    Q_INVOKABLE void open();
    // Runs a statement without rows; answers the number of rows it changed.
    Q_INVOKABLE int exec();
    // The next row; false (and eof) after the last.
    Q_INVOKABLE bool next();
    // A column of the current row by name (null for NULL).
    Q_INVOKABLE QJSValue field(const QString &name);
    Q_INVOKABLE bool isNull(const QString &name);
    Q_INVOKABLE void close();

    // The host's end of a run: the statement is freed, later calls fail.
    void release();

    // Whether the statement text ends, starts or splits a transaction.
    static bool controlsTransaction(const QString &sql);

private:
    bool guarded(const std::function<void()> &work);
    void checkLive() const;
    void checkRow() const;
    void run();

    fb::Transaction *m_transaction;
    std::unique_ptr<fb::Query> m_query;
    QString m_sql;
    QVariantMap m_params;
    bool m_eof = true;
};

// The object Basa: the program's database, on which a script makes its queries.
class ScriptDatabase : public QObject
{
    Q_OBJECT

public:
    explicit ScriptDatabase(fb::Transaction &transaction, QObject *parent = nullptr);

    Q_INVOKABLE QJSValue query(const QString &sql = QString());

    // Frees the statements of every query made so far.
    void releaseQueries();

private:
    fb::Transaction &m_transaction;
    QList<QPointer<ScriptQuery>> m_queries;
};

// The host's procedures, found by name without regard to letter case; a
// script calls them through functions that the host installs.
class ScriptProcedures : public QObject
{
    Q_OBJECT

public:
    using Procedure = std::function<void(const QString &calledName)>;
    struct Item
    {
        QString name;
        QString category;
        QString description;
        Procedure procedure;
    };

    explicit ScriptProcedures(QObject *parent = nullptr) : QObject(parent) {}

    void add(Item item) { m_items.append(std::move(item)); }
    const QList<Item> &items() const { return m_items; }

    // The procedure of that name under any letter case; null when none.
    const Item *find(const QString &name) const;

    Q_INVOKABLE void call(const QString &name);

private:
    QList<Item> m_items;
};
