#include "platform/script/ScriptObjects.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QJSEngine>

namespace {

// The first words of a statement, upper-cased, past blanks and comments.
QStringList leadingWords(const QString &sql, int count)
{
    QStringList words;
    int i = 0;
    const int n = sql.size();
    while (i < n && words.size() < count) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c.isLetter()) {
            const int start = i;
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == QLatin1Char('_')))
                ++i;
            words.append(sql.mid(start, i - start).toUpper());
        } else {
            break;
        }
    }
    return words;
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

ScriptQuery::ScriptQuery(fb::Transaction &transaction, const QString &sql) : m_transaction(&transaction), m_sql(sql) {}

ScriptQuery::~ScriptQuery() = default;

bool ScriptQuery::controlsTransaction(const QString &sql)
{
    const QStringList words = leadingWords(sql, 2);
    if (words.isEmpty())
        return false;
    const QString &first = words.first();
    if (first == QLatin1String("COMMIT") || first == QLatin1String("ROLLBACK") || first == QLatin1String("SAVEPOINT") ||
        first == QLatin1String("RELEASE"))
        return true;
    return first == QLatin1String("SET") && words.size() > 1 && words.at(1) == QLatin1String("TRANSACTION");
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
    if (controlsTransaction(m_sql))
        throw std::runtime_error("Scripts may not end or split the program's transaction");
    if (!m_query)
        m_query = std::make_unique<fb::Query>(*m_transaction, m_sql);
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

ScriptDatabase::ScriptDatabase(fb::Transaction &transaction, QObject *parent)
    : QObject(parent), m_transaction(transaction)
{
}

QJSValue ScriptDatabase::query(const QString &sql)
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        return QJSValue();
    m_queries.removeAll(nullptr);
    auto *q = new ScriptQuery(m_transaction, sql);
    m_queries.append(q);
    // The script owns its queries: the engine frees those it no longer reaches.
    return engine->newQObject(q);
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
    if (!item)
        return;
    runForScript(this, [&] { item->procedure(name); });
}
