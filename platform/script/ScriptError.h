#pragma once

#include <QString>

#include <stdexcept>

// What went wrong with a script: it did not compile, it raised an error while
// running, it ran past its time limit and was interrupted, or it ended the
// worker that ran it (a crash of the engine, the memory limit). Lines count the
// script's own lines from 1; columns from 1, 0 where the engine gives none.
class ScriptError : public std::runtime_error
{
public:
    enum Kind { Syntax, Runtime, Interrupted, Crashed, OutOfMemory };

    ScriptError(Kind kind, const QString &message, int line = 0, int column = 0);

    Kind kind() const { return m_kind; }
    const QString &message() const { return m_message; }
    int line() const { return m_line; }
    int column() const { return m_column; }
    // "line:column", "line" without a column, empty without a line.
    QString position() const;

private:
    Kind m_kind;
    QString m_message;
    int m_line;
    int m_column;
};
