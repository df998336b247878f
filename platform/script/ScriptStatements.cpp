/*
 * Runs a script's statements on the program's transaction, each kept under the number its caller
 * gives. Both open() and exec() go through run(), which takes a checked statement from prepared(),
 * charges it against the id allowance, binds the parameters and executes it. Then rows() reads one
 * batch, and fetch() continues from the same cursor. The open flag of a held statement decides
 * both whether fetch() may go on and whether prepared() may discard it. The counters of ids and
 * written rows build up across statements until release() clears them.
 */
#include "platform/script/ScriptStatements.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"
#include "platform/script/ScriptWire.h"

#include <ibase.h>

#include <stdexcept>

namespace {

// What a refused statement kind is called in a message.
QString statementLabel(int type)
{
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
        return QStringLiteral("SELECT");
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
        return QStringLiteral("DML");
    case isc_info_sql_stmt_exec_procedure:
        return QStringLiteral("EXECUTE");
    case isc_info_sql_stmt_ddl:
        return QStringLiteral("DDL");
    case isc_info_sql_stmt_commit:
        return QStringLiteral("COMMIT");
    case isc_info_sql_stmt_rollback:
        return QStringLiteral("ROLLBACK");
    case isc_info_sql_stmt_start_trans:
        return QStringLiteral("SET TRANSACTION");
    case isc_info_sql_stmt_savepoint:
        return QStringLiteral("SAVEPOINT");
    case isc_info_sql_stmt_set_generator:
        return QStringLiteral("SET GENERATOR");
    case isc_info_sql_stmt_get_segment:
    case isc_info_sql_stmt_put_segment:
        return QStringLiteral("BLOB");
    default:
        // A kind without a label is shown by its number, so the refusal still names something.
        return QString::number(type);
    }
}

} // namespace

ScriptStatements::ScriptStatements(fb::Transaction &transaction, Texts texts)
    : m_transaction(transaction), m_texts(std::move(texts))
{
}

// Defined here because the header only declares fb::Query, and destroying the unique_ptr in Held
// needs the full type.
ScriptStatements::~ScriptStatements() = default;

fb::Connection &ScriptStatements::connection() const
{
    return m_transaction.connection();
}

QString ScriptStatements::refusedStatement(const fb::Query &query)
{
    // The engine tells the kind; the first words only tell a procedure call
    // or a data change from a block of its own code (EXECUTE BLOCK), which
    // the engine calls a procedure call or a select as well.
    const int type = query.statementType();
    const auto words = fb::leadingWords(query.sql());
    // When no words can be read, both stay empty, nothing below counts as plain, and the statement
    // is refused under its engine label.
    const QString first = words && !words->isEmpty() ? words->first() : QString();
    const QString second = words && words->size() > 1 ? words->at(1) : QString();
    const bool change = first == u"INSERT" || first == u"UPDATE" || first == u"DELETE" || first == u"MERGE";
    bool plain = false;
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
        // WITH opens a query with common table expressions. A block that returns rows also arrives
        // as a select, but begins with EXECUTE and so fails here.
        plain = first == u"SELECT" || first == u"WITH";
        break;
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
        plain = change;
        break;
    case isc_info_sql_stmt_exec_procedure:
        // A data change with RETURNING is prepared as a procedure call.
        plain = change || (first == u"EXECUTE" && second == u"PROCEDURE");
        break;
    default:
        return statementLabel(type);
    }
    if (plain)
        return {};
    // A block gives "EXECUTE BLOCK"; the second word is also kept when it is something else, as in
    // an EXECUTE PROCEDURE that the engine reports as a select.
    if (first == u"EXECUTE")
        return QStringLiteral("EXECUTE ") + (second.isEmpty() ? QStringLiteral("BLOCK") : second);
    return first.isEmpty() ? statementLabel(type) : first;
}

ScriptStatements::Held &ScriptStatements::prepared(int id, const QString &sql)
{
    // A query keeps its prepared statement while its text stays.
    if (const auto it = m_held.find(id); it != m_held.end()) {
        // The returned reference points into a std::map, so it stays valid while other entries
        // come and go, until this one is erased.
        if (it->second.query->sql() == sql)
            return it->second;
        m_held.erase(it);
    }
    // Judged from the text alone, before anything is prepared; the one use of a generator let
    // through here is the single new id.
    if (const QString call = fb::persistentChange(sql, fb::GeneratorUse::SingleId); !call.isEmpty())
        throw fb::Error(m_texts.refused(call));
    if (m_held.size() >= size_t(MaxHeld)) {
        auto idle = m_held.end();
        for (auto it = m_held.begin(); it != m_held.end(); ++it) {
            // Picks the smallest run number among statements with no rows left: with 5 (open), 7
            // and 9, the one at 7 goes. Its query loses nothing, since the text comes again with
            // each open or exec and is prepared anew.
            if (!it->second.open && (idle == m_held.end() || it->second.used < idle->second.used))
                idle = it;
        }
        if (idle == m_held.end())
            throw std::runtime_error(m_texts.tooManyOpen(MaxHeld).toStdString());
        m_held.erase(idle);
    }
    // Built outside the map, so a statement refused by its kind is never kept.
    Held held;
    held.query = std::make_unique<fb::Query>(m_transaction, sql);
    if (const QString refused = refusedStatement(*held.query); !refused.isEmpty())
        throw fb::Error(m_texts.refused(refused));
    // The text passed the looser check above, so whatever the strict one still reports is the
    // single-id query.
    held.takesId = !fb::persistentChange(sql, fb::GeneratorUse::None).isEmpty();
    return m_held.emplace(id, std::move(held)).first->second;
}

ScriptStatements::Held &ScriptStatements::run(int id, const QString &sql, const QVariantMap &params)
{
    Held &held = prepared(id, sql);
    held.used = ++m_uses;
    // Cleared before executing, so a statement that fails counts as idle and fetch() refuses it.
    held.open = false;
    if (held.takesId) {
        // With no rows written, 1000 ids pass and the next is refused (1000 >= 0 + 1000); 5
        // written rows raise the limit to 1005. The id is counted before execution, so a failed
        // attempt uses up allowance too.
        if (m_idsTaken >= m_rowsWritten + MaxSpareIds)
            throw std::runtime_error(m_texts.tooManyIds(MaxSpareIds).toStdString());
        ++m_idsTaken;
    }
    fb::Query &query = *held.query;
    // A kept statement may still hold the last run's values; clearing stops one that is not passed
    // this time from being reused.
    query.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.setParam(it.key(), it.value());
    query.execute();
    // A select's row count must not raise the id allowance, and a negative count is taken as 0 so
    // that it cannot lower it.
    if (!query.isSelect())
        m_rowsWritten += qMax<qint64>(query.rowsAffected(), 0);
    return held;
}

ScriptStatements::Rows ScriptStatements::rows(Held &held, bool first)
{
    fb::Query &query = *held.query;
    Rows out;
    if (first) {
        for (int i = 0; i < query.fieldCount(); ++i)
            out.columns.append(query.fieldName(i));
    }
    while (out.rows.size() < scriptwire::kRowsPerFetch) {
        if (!query.next()) {
            held.open = false;
            return out;
        }
        QVariantList row;
        row.reserve(query.fieldCount());
        for (int i = 0; i < query.fieldCount(); ++i)
            row.append(query.value(i));
        out.rows.append(std::move(row));
    }
    // A full batch reports more without looking ahead, so a result of exactly kRowsPerFetch rows
    // takes one further fetch, which returns no rows and marks the end.
    out.more = true;
    held.open = true;
    return out;
}

ScriptStatements::Rows ScriptStatements::open(int id, const QString &sql, const QVariantMap &params)
{
    return rows(run(id, sql, params), true);
}

ScriptStatements::Rows ScriptStatements::fetch(int id)
{
    const auto it = m_held.find(id);
    // A fetch carries no text to run again, so a number that is unknown, closed or read to the end
    // is an error.
    if (it == m_held.end() || !it->second.open)
        throw std::runtime_error("The query is not open");
    return rows(it->second, false);
}

qint64 ScriptStatements::exec(int id, const QString &sql, const QVariantMap &params)
{
    return run(id, sql, params).query->rowsAffected();
}

void ScriptStatements::close(int id)
{
    if (const auto it = m_held.find(id); it != m_held.end()) {
        // Only the cursor closes; the prepared statement stays for the next run of the same text,
        // and becomes one that prepared() may discard. An unknown number is ignored.
        it->second.query->close();
        it->second.open = false;
    }
}

void ScriptStatements::release()
{
    m_held.clear();
    // Both counters restart together, so the next run gets the full allowance; m_uses may keep
    // rising, as only its order matters.
    m_idsTaken = 0;
    m_rowsWritten = 0;
}
