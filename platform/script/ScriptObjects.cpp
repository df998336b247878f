#include "platform/script/ScriptObjects.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"

#include <QJSEngine>

#include <ibase.h>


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
        return QString::number(type);
    }
}

// Runs work for a script: a failure becomes the script's own error, with the
// failure's message, instead of an exception through the engine.
bool runForScript(QObject *owner, const std::function<void()> &work)
{
    QString message;
    try {
        work();
        return true;
    } catch (const fb::Error &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    }
    if (QJSEngine *engine = qjsEngine(owner))
        engine->throwError(QJSValue::GenericError, message);
    return false;
}

} // namespace

ScriptQuery::ScriptQuery(fb::Transaction &transaction, const QString &sql, RefusalText refusal)
    : m_transaction(&transaction), m_refusal(std::move(refusal)), m_sql(sql)
{
}

ScriptQuery::~ScriptQuery() = default;

QString ScriptQuery::refusedStatement(const fb::Query &query)
{
    // The engine tells the kind; the first words only tell a procedure call
    // or a data change from a block of its own code (EXECUTE BLOCK), which
    // the engine calls a procedure call or a select as well.
    const int type = query.statementType();
    const auto words = fb::leadingWords(query.sql());
    const QString first = words && !words->isEmpty() ? words->first() : QString();
    const QString second = words && words->size() > 1 ? words->at(1) : QString();
    const bool change = first == u"INSERT" || first == u"UPDATE" || first == u"DELETE" || first == u"MERGE";
    bool plain = false;
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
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
    if (first == u"EXECUTE")
        return QStringLiteral("EXECUTE ") + (second.isEmpty() ? QStringLiteral("BLOCK") : second);
    return first.isEmpty() ? statementLabel(type) : first;
}

bool ScriptQuery::guarded(const std::function<void()> &work)
{
    return runForScript(this, work);
}

void ScriptQuery::setSql(const QString &sql)
{
    m_query.reset();
    m_params.clear();
    m_eof = true;
    m_sql = sql;
}

void ScriptQuery::setParam(const QString &name, const QJSValue &value)
{
    m_params.insert(name, value.isNull() || value.isUndefined() ? QVariant() : value.toVariant());
}

void ScriptQuery::checkLive() const
{
    if (!m_transaction)
        throw std::runtime_error("The query belongs to a script run that has ended");
}

void ScriptQuery::checkRow() const
{
    checkLive();
    if (!m_query || m_eof)
        throw std::runtime_error("The query has no current row");
}

void ScriptQuery::run()
{
    checkLive();
    if (!m_query) {
        auto query = std::make_unique<fb::Query>(*m_transaction, m_sql);
        if (const QString refused = refusedStatement(*query); !refused.isEmpty())
            throw fb::Error(m_refusal(refused));
        m_query = std::move(query);
    }
    m_query->clearParams();
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        m_query->setParam(it.key(), it.value());
    m_eof = true;
    m_query->execute();
}

void ScriptQuery::open()
{
    guarded([this] {
        run();
        m_eof = !m_query->next();
    });
}

int ScriptQuery::exec()
{
    int rows = 0;
    guarded([this, &rows] {
        run();
        rows = static_cast<int>(m_query->rowsAffected());
    });
    return rows;
}

bool ScriptQuery::next()
{
    guarded([this] {
        checkLive();
        if (m_query && !m_eof)
            m_eof = !m_query->next();
    });
    return !m_eof;
}

QJSValue ScriptQuery::field(const QString &name)
{
    QVariant value;
    const bool ok = guarded([&] {
        checkRow();
        value = m_query->value(name);
    });
    if (!ok || value.isNull())
        return QJSValue(QJSValue::NullValue);
    QJSEngine *engine = qjsEngine(this);
    return engine ? engine->toScriptValue(value) : QJSValue();
}

bool ScriptQuery::isNull(const QString &name)
{
    bool null = true;
    guarded([&] {
        checkRow();
        null = m_query->isNull(name);
    });
    return null;
}

void ScriptQuery::close()
{
    guarded([this] {
        checkLive();
        if (m_query)
            m_query->close();
        m_eof = true;
    });
}

void ScriptQuery::release()
{
    m_query.reset();
    m_transaction = nullptr;
    m_eof = true;
}

ScriptDatabase::ScriptDatabase(fb::Transaction &transaction, ScriptQuery::RefusalText refusal, QObject *parent)
    : QObject(parent), m_transaction(transaction), m_refusal(std::move(refusal))
{
}

QJSValue ScriptDatabase::query(const QString &sql)
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine || !m_live)
        return QJSValue();
    m_queries.removeAll(nullptr);
    auto *q = new ScriptQuery(m_transaction, sql, m_refusal);
    m_queries.append(q);
    // The script owns its queries: the engine frees those it no longer reaches.
    return engine->newQObject(q);
}

fb::Connection &ScriptDatabase::connection() const
{
    return m_transaction.connection();
}

void ScriptDatabase::releaseQueries()
{
    for (const QPointer<ScriptQuery> &q : std::as_const(m_queries)) {
        if (q)
            q->release();
    }
    m_queries.clear();
}

const ScriptProcedures::Item *ScriptProcedures::find(const QString &name) const
{
    for (const Item &item : m_items) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

void ScriptProcedures::call(const QString &name)
{
    const Item *item = find(name);
    if (!item || !m_live)
        return;
    runForScript(this, [&] { item->procedure(name); });
}
