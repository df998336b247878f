/*
 * Splits an isql-style script into statements and runs them in order over one connection,
 * committing as it goes. splitScript cuts up the whole text first, so terminator changes are
 * settled before anything reaches the engine. run then sorts each piece into a commit, something
 * to skip, an error or a statement for executeStatement, whose result tells whether to commit at
 * once. One Transaction serves the whole script and is used again after each commit.
 */
#include "platform/fb/ScriptRunner.h"

#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/ParamBuffer.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"

#include <ibase.h>

#include <QFile>
#include <QRegularExpression>

namespace fb {

namespace {

const QRegularExpression &setTermPattern()
{
    static const QRegularExpression re(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The search is not anchored by itself, so callers put ^ and $ in the pattern where the whole text
// must fit: COMMIT RETAINING does not pass for COMMIT.
bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption).match(text).hasMatch();
}

// Runs one statement and tells whether it was DDL.
bool executeStatement(Connection &connection, Transaction &transaction, const QString &text)
{
    const QByteArray bytes = connection.codec().encode(text);
    ISC_STATUS_ARRAY status;
    isc_stmt_handle statement = 0;
    isc_dsql_allocate_statement(status, connection.handle(), &statement);
    check(status);
    // Drops the statement handle on every way out, including a throw from a later check().
    struct Release
    {
        isc_stmt_handle *statement;
        ~Release()
        {
            ISC_STATUS_ARRAY ignored;
            isc_dsql_free_statement(ignored, statement, DSQL_drop);
        }
    } release{&statement};

    isc_dsql_prepare(status, transaction.handle(), &statement, 0, bytes.constData(), SQL_DIALECT_V6, nullptr);
    check(status);
    const char item = isc_info_sql_stmt_type;
    char answer[16];
    isc_dsql_sql_info(status, &statement, 1, &item, sizeof answer, answer);
    check(status);
    int type = 0;
    // The answer is the item code, a two-byte length and then the number, hence the offsets 1 and
    // 3. With anything else type stays 0 and the statement does not count as DDL.
    if (answer[0] == isc_info_sql_stmt_type) {
        type = static_cast<int>(infoNumber(answer + 3, static_cast<int>(infoNumber(answer + 1, 2))));
    }
    isc_dsql_execute(status, transaction.handle(), &statement, SQL_DIALECT_V6, nullptr);
    check(status);
    return type == isc_info_sql_stmt_ddl;
}

} // namespace

std::vector<ScriptStatement> splitScript(const QString &script)
{
    std::vector<ScriptStatement> statements;
    QString terminator = QStringLiteral(";");
    qsizetype start = -1; // where the current statement begins
    int line = 1;
    int startLine = 1;
    qsizetype i = 0;

    // With ; in force, "SET TERM ^ ;" arrives here as "SET TERM ^" and makes ^ the terminator
    // without adding a statement.
    auto finish = [&](qsizetype end) {
        const QString text = script.mid(start, end - start).trimmed();
        start = -1;
        if (text.isEmpty())
            return;
        const QRegularExpressionMatch term = setTermPattern().match(text);
        if (term.hasMatch())
            terminator = term.captured(1);
        else
            statements.push_back({text, startLine});
    };

    while (i < script.size()) {
        const QChar c = script[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
            continue;
        }
        if (start < 0 && c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype skipped = skipQuotedOrComment(script, i);
        if (skipped != i) {
            // A lone minus or slash is not skipped, so here these characters mean a comment, which
            // must not open a statement; a literal does.
            const bool comment = c == QLatin1Char('-') || c == QLatin1Char('/');
            if (start < 0 && !comment) {
                start = i;
                startLine = line;
            }
            line += static_cast<int>(QStringView(script).mid(i, skipped - i).count(QLatin1Char('\n')));
            i = skipped;
            continue;
        }
        // Tested only after literals and comments are jumped over, so the ; in 'a;b' ends nothing.
        if (QStringView(script).mid(i).startsWith(terminator)) {
            const qsizetype end = i + terminator.size(); // SET TERM changes it
            if (start >= 0)
                finish(i);
            i = end;
            continue;
        }
        if (start < 0) {
            start = i;
            startLine = line;
        }
        ++i;
    }
    if (start >= 0)
        finish(script.size());
    return statements;
}

void ScriptRunner::run(const QString &script)
{
    Transaction transaction(m_connection, {TransactionOptions::Snapshot, true});
    for (const ScriptStatement &statement : splitScript(script)) {
        if (m_callback)
            m_callback(statement);
        // For matching only: the engine gets statement.text with its own line breaks and spacing.
        const QString words = statement.text.simplified();
        try {
            if (matches(QStringLiteral("^COMMIT(\\s+WORK)?$"), words)) {
                if (transaction.isActive())
                    transaction.commit();
            } else if (matches(QStringLiteral("^(CREATE\\s+(DATABASE|SCHEMA)|CONNECT)\\s"), words) ||
                       matches(QStringLiteral("^SET\\s+NAMES\\s"), words) ||
                       matches(QStringLiteral("^SET\\s+AUTODDL\\s"), words) ||
                       matches(QStringLiteral("^SET\\s+SQL\\s+DIALECT\\s+3$"), words)) {
                // Dialect 3 is caught here, ahead of the broader pattern below that makes any
                // other dialect an error.
                continue;
            } else if (matches(QStringLiteral("^SET\\s+SQL\\s+DIALECT\\s"), words)) {
                throw Error(QStringLiteral("Only SQL dialect 3 is supported"));
            } else if (executeStatement(m_connection, transaction, statement.text)) {
                // This also publishes DML run since the last commit: an INSERT before a CREATE
                // TABLE stays even if a later statement fails.
                transaction.commit();
            }
        } catch (const Error &error) {
            throw Error(QStringLiteral("Line %1: %2").arg(statement.line).arg(error.message()), error, statement.text);
        }
    }
    if (transaction.isActive())
        transaction.commit();
}

void ScriptRunner::runFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the script %1: %2").arg(path, file.errorString()));
    // Decoded as UTF-8 whatever the connection's character set; executeStatement encodes each
    // statement for the connection.
    run(QString::fromUtf8(file.readAll()));
}

} // namespace fb
