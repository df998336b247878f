#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace fb {

// If a string literal ('..', q'{..}'), a quoted identifier ("..") or a
// comment (-- .., /* .. */) starts at `pos`, returns the position just past
// it (the end of the text when it is unterminated); otherwise returns `pos`.
qsizetype skipQuotedOrComment(const QString &sql, qsizetype pos);

// The statement with every :name parameter replaced by '?', and the
// upper-cased name of each '?' in order. Literals, quoted identifiers and
// comments are left alone, and so are the local variables of PSQL bodies
// (DDL statements and the body of EXECUTE BLOCK). Throws fb::Error for a
// positional '?' in the text.
struct ParsedSql
{
    QString sql;
    QStringList params;
};
ParsedSql parseNamedParams(const QString &sql);

// The first two words of a statement, upper-cased, past blanks and comments;
// nothing where the engine might read the start of the text otherwise than
// this does (a line comment that a lone CR may end, an unclosed comment).
// With the engine's kind of the prepared statement it tells a block of
// procedural code (EXECUTE BLOCK) from a procedure call or a select.
std::optional<QStringList> leadingWords(const QString &sql);

// The parts of a plain "UPDATE table [alias] SET column = value, ... WHERE
// condition", as written; nullopt for any other statement (UPDATE OR INSERT,
// no WHERE, or a PLAN, ORDER BY, ROWS or RETURNING clause).
struct UpdateParts
{
    QString target;      // the table, with its alias when it has one
    QStringList columns; // upper-cased: those set to the parameter of their own name (col = :col)
    QString condition;   // what follows WHERE
};
std::optional<UpdateParts> splitUpdate(const QString &sql);

// What a statement may do to generators, besides reading and changing rows
// in its transaction.
enum class GeneratorUse {
    None,     // nothing: no generator is read or moved
    SingleId, // take one new id (NEXT VALUE FOR g, GEN_ID(g, 1)) or read the
              // current one (GEN_ID(g, 0)) as the single value of a query on
              // RDB$DATABASE, never from the version generator GEN_VER; a
              // statement that evaluates a generator any other way might
              // evaluate it once for every row it reads
};

// The first call or name in the statement that changes what a rollback does
// not undo, or that `use` does not allow: "RDB$SET_CONTEXT" (the session's
// context variables, which the program's own triggers read), "GEN_VER",
// "GEN_ID", "NEXT VALUE FOR"; empty when there is none. Every word of the
// text counts, in comments, literals and quoted names too: a word there costs
// only a refusal, and the check never depends on reading the text as the
// engine does. Only the single-value query that `use` allows is read token by
// token (comments, quoted names, letter case), and any doubt about it, a
// literal or a line comment that a lone CR may end among them, refuses it.
QString persistentChange(const QString &sql, GeneratorUse use);

bool isIdentifierStart(QChar c);
bool isIdentifierChar(QChar c);

} // namespace fb
