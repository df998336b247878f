#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class ScriptChannel;

// The objects that the script worker hands to scripts. Their invokable
// members are what a script can call; each one that needs the program asks
// it over the channel, and a failure becomes a script error that the script
// may catch, never a C++ exception crossing the engine.

// A query on the program's transaction, made by Basa.query(sql):
//
//   var q = Basa.query("select NAME from SPR_MAT where ID_MAT = :id");
//   q.setParam("id", 7);
//   for (q.open(); !q.eof; q.next())
//       names.push(q.field("NAME"));
//   q.close();
//
// The program runs the statement and judges its kind: a script runs plain
// queries and data changes and nothing else. Rows come over in small
// batches and are read here.
class ScriptQuery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sql READ sql WRITE setSql)
    Q_PROPERTY(bool eof READ eof)

public:
    ScriptQuery(ScriptChannel &channel, int id, const QString &sql);

    QString sql() const { return m_sql; }
    // A new text closes the query and forgets the parameters.
    void setSql(const QString &sql);
    // True while no row is current: before open(), after the last row, after exec().
    bool eof() const { return m_row >= m_rows.size(); }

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

    // The end of a run: later calls fail.
    void release();

private:
    bool guarded(const std::function<void()> &work);
    void checkLive() const;
    const QVariant &current(const QString &name) const;
    void dropRows();

    ScriptChannel *m_channel;
    int m_id;
    QString m_sql;
    QVariantMap m_params;
    QStringList m_columns;
    QList<QVariantList> m_rows;
    qsizetype m_row = 0;
    bool m_more = false;
    // The program holds rows of the query not yet sent (a statement that has
    // sent its last row, or has none, is closed there already).
    bool m_open = false;
};

// The object Basa: the program's database, on which a script makes its queries.
class ScriptDatabase : public QObject
{
    Q_OBJECT

public:
    ScriptDatabase(ScriptChannel &channel, QObject *parent = nullptr);

    Q_INVOKABLE QJSValue query(const QString &sql = QString());

    // Ends the queries made so far; no query is made until the next run.
    void releaseQueries();
    void setLive(bool live) { m_live = live; }

private:
    ScriptChannel &m_channel;
    QList<QPointer<ScriptQuery>> m_queries;
    int m_nextId = 1;
    bool m_live = false;
};

// The program's procedures, found by name without regard to letter case; a
// script calls them through functions that the engine installs.
class ScriptProcedures : public QObject
{
    Q_OBJECT

public:
    ScriptProcedures(ScriptChannel &channel, QObject *parent = nullptr) : QObject(parent), m_channel(channel) {}

    void add(const QString &name) { m_names.append(name); }
    const QStringList &names() const { return m_names; }
    bool has(const QString &name) const;

    Q_INVOKABLE void call(const QString &name);

    // Calls are answered only while a run is going on: code a script left
    // behind reaches nothing after it.
    void setLive(bool live) { m_live = live; }

private:
    ScriptChannel &m_channel;
    QStringList m_names;
    bool m_live = false;
};
