#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

namespace fb {
class Connection;
class Query;
class Transaction;
}

// The program's side of a script's queries: the worker names a query by its
// number and sends its text and parameters; the statement runs here, on the
// program's transaction.
//
// A script runs plain queries and data changes and nothing else: the kind of
// statement the engine prepared decides, and a statement of any other kind
// (DDL, transaction control, EXECUTE BLOCK, ...) is refused before it runs,
// with the refusal's text that the host was given. Nor may a statement
// change what the program's rollback does not undo: it may take a new id
// from a generator as the single value of a query on RDB$DATABASE (select
// gen_id(g, 1) from rdb$database), as a script that adds rows must, and pass
// it on as a parameter, but no other statement may evaluate a generator (one
// that reads many rows would move it once a row), nor touch the version
// generator or set the session's context variables (the user name that the
// program's triggers record). What a script writes is published or undone by
// the program's own work around it.
//
// What a run costs the program is bounded too: it holds at most MaxHeld
// prepared statements, recycling those whose rows the script closed or read
// to the end (the least recently run first), and refuses a query past them
// all open; and it takes at most MaxSpareIds new ids more than the rows it
// wrote (a script takes an id for each row it adds, not in a loop of its
// own).
class ScriptStatements
{
public:
    static constexpr int MaxHeld = 100;
    static constexpr int MaxSpareIds = 1000;

    // The messages the script gets when the program refuses.
    struct Texts
    {
        // A statement it may not run, given the statement's kind.
        std::function<QString(const QString &statement)> refused;
        // A query past MaxHeld open at once.
        std::function<QString(int limit)> tooManyOpen;
        // A new id past MaxSpareIds more than the rows written.
        std::function<QString(int limit)> tooManyIds;
    };

    struct Rows
    {
        QStringList columns;
        QList<QVariantList> rows;
        bool more = false;
    };

    ScriptStatements(fb::Transaction &transaction, Texts texts);
    ~ScriptStatements();

    fb::Connection &connection() const;

    // Each throws fb::Error (or std::runtime_error) for the script.
    Rows open(int id, const QString &sql, const QVariantMap &params);
    Rows fetch(int id);
    qint64 exec(int id, const QString &sql, const QVariantMap &params);
    void close(int id);
    // The end of a run: every statement is freed.
    void release();

    // The prepared statement's kind when a script may not run it ("DDL",
    // "COMMIT", "EXECUTE BLOCK", ...); empty for a plain query or data change.
    static QString refusedStatement(const fb::Query &query);

private:
    struct Held
    {
        std::unique_ptr<fb::Query> query;
        bool takesId = false; // the single-value query on a generator
        bool open = false;    // rows are left to fetch
        quint64 used = 0;
    };

    Held &run(int id, const QString &sql, const QVariantMap &params);
    Held &prepared(int id, const QString &sql);
    Rows rows(Held &held, bool first);

    fb::Transaction &m_transaction;
    Texts m_texts;
    std::map<int, Held> m_held;
    quint64 m_uses = 0;
    qint64 m_idsTaken = 0;
    qint64 m_rowsWritten = 0;
};
