#pragma once

#include <QString>
#include <QStringList>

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

bool isIdentifierStart(QChar c);
bool isIdentifierChar(QChar c);

} // namespace fb
