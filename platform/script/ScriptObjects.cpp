/*
 * Gives scripts their query, database and procedure objects, and carries what they ask to the
 * program over the channel. A query keeps the last batch of rows it received, so reading fields
 * and stepping inside a batch need no request; stepping past the batch asks for another while
 * m_more holds. Work that may fail runs through runForScript, which turns a C++ exception into a
 * script error. ScriptDatabase numbers its queries, and at the end of a run releaseQueries cuts
 * the surviving ones off the channel, since the script may still hold them.
 */
#include "platform/script/ScriptObjects.h"

#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptWire.h"

#include <QDateTime>
#include <QJSEngine>

#include <stdexcept>

using scriptwire::Op;
using scriptwire::Writer;

namespace {

// Runs work for a script: a failure becomes the script's own error, with the
// failure's message, instead of an exception through the engine.
bool runForScript(QObject *owner, const std::function<void()> &work)
{
    // throwError only leaves the error pending in the engine and returns, so the caller must still
    // return some value; the script meets the error once the invokable is left.
    QString message;
    try {
        work();
        return true;
    } catch (const ScriptChannel::Refused &e) {
        message = e.message;
    } catch (const std::exception &e) {
        // what() is read as UTF-8 to match toStdString() in current(), so a field name in any
        // alphabet survives.
        message = QString::fromUtf8(e.what());
    }
    if (QJSEngine *engine = qjsEngine(owner))
        engine->throwError(QJSValue::GenericError, message);
    return false;
}

// A parameter as the program's database layer takes it: what is not a
// plain value (a function, an object) goes as its text.
QVariant paramValue(const QJSValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isBool() || value.isNumber() || value.isString() || value.isDate())
        return value.toVariant();
    // An array [1, 2], for example, goes as the text "1,2".
    return value.toString();
}

} // namespace

ScriptQuery::ScriptQuery(ScriptChannel &channel, int id, const QString &sql)
    : m_channel(&channel), m_id(id), m_sql(sql)
{
}

bool ScriptQuery::guarded(const std::function<void()> &work)
{
    return runForScript(this, work);
}

void ScriptQuery::dropRows()
{
    // With no rows and m_row at 0, eof() compares 0 >= 0 and is true.
    m_columns.clear();
    m_rows.clear();
    m_row = 0;
    m_more = false;
}

void ScriptQuery::setSql(const QString &sql)
{
    // After release() there is no channel and close() would raise a script error, so it is skipped
    // then.
    if (m_channel && m_open)
        close();
    m_params.clear();
    m_sql = sql;
}

void ScriptQuery::setParam(const QString &name, const QJSValue &value)
{
    m_params.insert(name, paramValue(value));
}

void ScriptQuery::checkLive() const
{
    // Throws a plain C++ exception, so call it only inside guarded().
    if (!m_channel)
        throw std::runtime_error("The query belongs to a script run that has ended");
}

const QVariant &ScriptQuery::current(const QString &name) const
{
    // The result refers into m_rows and lasts until the batch is replaced, so callers use or copy
    // it at once. With columns "Name" and "NAME", asking for "NAME" finds the second, and "name"
    // finds the first.
    checkLive();
    if (eof())
        throw std::runtime_error("The query has no current row");
    // The name as written first, then without regard to case.
    qsizetype index = m_columns.indexOf(name);
    if (index < 0) {
        const QString folded = name.toUpper();
        for (qsizetype i = 0; i < m_columns.size() && index < 0; ++i) {
            if (m_columns.at(i).toUpper() == folded)
                index = i;
        }
    }
    if (index < 0)
        throw std::runtime_error(QStringLiteral("No field named %1").arg(name).toStdString());
    return m_rows.at(m_row).at(index);
}

void ScriptQuery::open()
{
    guarded([this] {
        checkLive();
        // Old rows go before the request, so a failed open leaves the query at eof. Columns come
        // only in this reply; later batches reuse them.
        dropRows();
        scriptwire::Reader reply = m_channel->request(Writer(Op::Open) << m_id << m_sql << m_params);
        m_columns = reply.take<QStringList>();
        m_rows = reply.take<QList<QVariantList>>();
        m_more = reply.take<bool>();
        m_open = m_more;
    });
}

int ScriptQuery::exec()
{
    int rows = 0;
    guarded([this, &rows] {
        checkLive();
        dropRows();
        scriptwire::Reader reply = m_channel->request(Writer(Op::Exec) << m_id << m_sql << m_params);
        m_open = false;
        rows = static_cast<int>(reply.take<qint64>());
    });
    return rows;
}

bool ScriptQuery::next()
{
    guarded([this] {
        checkLive();
        if (eof())
            return;
        // With 3 rows here and m_row at 2, the step gives 3: at the end of the data that is eof,
        // otherwise the next batch is fetched and m_row restarts at 0. If the fetch throws, m_row
        // stays at 3 and the loop still ends.
        ++m_row;
        if (m_row < m_rows.size() || !m_more)
            return;
        scriptwire::Reader reply = m_channel->request(Writer(Op::Fetch) << m_id);
        m_rows = reply.take<QList<QVariantList>>();
        m_more = reply.take<bool>();
        m_open = m_more;
        m_row = 0;
    });
    return !eof();
}

QJSValue ScriptQuery::field(const QString &name)
{
    QVariant value;
    const bool ok = guarded([&] { value = current(name); });
    if (!ok || value.isNull())
        return QJSValue(QJSValue::NullValue);
    QJSEngine *engine = qjsEngine(this);
    return engine ? engine->toScriptValue(value) : QJSValue();
}

bool ScriptQuery::isNull(const QString &name)
{
    bool null = true;
    guarded([&] { null = current(name).isNull(); });
    return null;
}

void ScriptQuery::close()
{
    guarded([this] {
        checkLive();
        // Sent without waiting for a reply, and only while the program still has rows to give; a
        // second close() sends nothing.
        if (m_open)
            m_channel->send(Writer(Op::Close) << m_id);
        m_open = false;
        dropRows();
    });
}

void ScriptQuery::release()
{
    // Sends no Close: ScriptStatements::release() drops all statements on the program's side
    // together.
    m_channel = nullptr;
    m_open = false;
    dropRows();
}

ScriptDatabase::ScriptDatabase(ScriptChannel &channel, QObject *parent) : QObject(parent), m_channel(channel) {}

QJSValue ScriptDatabase::query(const QString &sql)
{
    QJSEngine *engine = qjsEngine(this);
    if (!engine || !m_live)
        return QJSValue();
    // Pointers to queries the engine has already collected are null by now; removing them keeps
    // the list from growing in a long loop.
    m_queries.removeAll(nullptr);
    // The query gets no parent, because the engine does not collect a QObject that has one.
    // Numbers are not reused, so an old query cannot reach a newer one's statement.
    auto *q = new ScriptQuery(m_channel, m_nextId++, sql);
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

bool ScriptProcedures::has(const QString &name) const
{
    return std::any_of(m_names.cbegin(), m_names.cend(),
                       [&](const QString &n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

void ScriptProcedures::call(const QString &name)
{
    // Outside a run, or for an unknown name, the call does nothing and raises no error.
    if (!m_live || !has(name))
        return;
    runForScript(this, [&] { m_channel.request(Writer(Op::Call) << name); });
}
