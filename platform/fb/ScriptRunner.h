#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace fb {

class Connection;

struct ScriptStatement
{
    QString text;
    int line = 0; // 1-based line where the statement starts
};

// Splits an isql-style script on its terminator: SET TERM changes the
// terminator and is consumed here; comments before a statement are dropped,
// comments and literals inside one are kept whole.
std::vector<ScriptStatement> splitScript(const QString &script);

// Runs creation scripts (plain DDL and DML, isql conventions) against an
// attached database, in a transaction of its own. Every DDL statement is
// committed at once, as isql's AUTODDL does, so that the next statements can
// use what it made. COMMIT [WORK] commits. CREATE DATABASE and CONNECT are
// skipped (the database is already attached), as are SET NAMES (the
// connection's character set is fixed), SET AUTODDL and SET SQL DIALECT 3. Whatever the
// script did not commit yet is committed at the end. An error throws fb::Error
// carrying the failing statement's text, its line and the engine's message;
// the uncommitted rest is rolled back.
class ScriptRunner
{
public:
    using StatementCallback = std::function<void(const ScriptStatement &statement)>;

    explicit ScriptRunner(Connection &connection) : m_connection(connection) {}

    // Called with each statement before it runs or is skipped.
    void setStatementCallback(StatementCallback callback) { m_callback = std::move(callback); }

    void run(const QString &script);
    // Reads a UTF-8 script file and runs it.
    void runFile(const QString &path);

private:
    Connection &m_connection;
    StatementCallback m_callback;
};

} // namespace fb
