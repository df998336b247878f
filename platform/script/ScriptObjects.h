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
class Connection;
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
// A script runs plain queries and data changes and nothing else: the kind of
// statement the engine prepared decides, and a statement of any other kind
// (DDL, transaction control, EXECUTE BLOCK, ...) is refused before it runs,
// with the refusal's text that the host was given. What a script writes is
// published or undone by the program's own work around it.
class ScriptQuery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(bool eof READ eof)

public:
    using RefusalText = std::function<QString(const QString &statement)>;

    ScriptQuery(fb::Transaction &transaction, const QString &sql, RefusalText refusal);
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

    // The prepared statement's kind when a script may not run it ("DDL",
    // "COMMIT", "EXECUTE BLOCK", ...); empty for a plain query or data change.
    static QString refusedStatement(const fb::Query &query);

private:
    bool guarded(const std::function<void()> &work);
    void checkLive() const;
    void checkRow() const;
    void run();

    fb::Transaction *m_transaction;
    RefusalText m_refusal;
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
    ScriptDatabase(fb::Transaction &transaction, ScriptQuery::RefusalText refusal, QObject *parent = nullptr);

    Q_INVOKABLE QJSValue query(const QString &sql = QString());

    fb::Connection &connection() const;

    // Frees the statements of every query made so far; no query is made
    // until the next run.
    void releaseQueries();
    void setLive(bool live) { m_live = live; }

private:
    fb::Transaction &m_transaction;
    ScriptQuery::RefusalText m_refusal;
    QList<QPointer<ScriptQuery>> m_queries;
    bool m_live = false;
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

    // Calls are answered only while a run is going on: code a script left
    // behind reaches nothing after it.
    void setLive(bool live) { m_live = live; }

private:
    QList<Item> m_items;
    bool m_live = false;
};
