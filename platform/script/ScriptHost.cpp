/*
 * Compiles and runs scripts in a leased worker process and does here what they ask for: procedure
 * calls and database statements. What the program installs is remembered in the host and posted to
 * the worker, so a replacement worker can be set up alike. A run sends one frame, then answers the
 * worker's requests in turn until the frame with the outcome comes. A compiled script lives in the
 * worker that compiled it: losing that worker clears m_compiled, and a successful compile has to
 * come before the next run.
 */
#include "platform/script/ScriptHost.h"

#include "platform/fb/Error.h"
#include "platform/fb/OperationTimer.h"
#include "platform/script/ScriptObjects.h"
#include "platform/script/ScriptStatements.h"
#include "platform/script/ScriptWire.h"
#include "platform/script/ScriptWorker.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>

using scriptwire::Op;
using scriptwire::Reader;
using scriptwire::Writer;

namespace {

// How long past the time limit a worker may take to stop on its own before
// it is ended: its engine is interrupted at the limit, but a script stuck in
// the engine's own code (a regular expression) does not look at that, nor
// may a recursion that catches its own stack error and recurses again.
constexpr std::chrono::milliseconds kGrace{300};

// Reads the members from the class's own meta-object. Starting at the offsets leaves out what is
// inherited, such as objectName and deleteLater().
void listMembers(const QMetaObject &meta, const QString &owner, QList<ScriptHost::Entry> &out)
{
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        out.append({ScriptHost::Entry::Property, QString::fromLatin1(meta.property(i).name()), owner, {}, {}});
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Signals, slots and constructors have other method types, so what passes is the public
        // Q_INVOKABLE methods.
        if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public)
            continue;
        QStringList names;
        for (const QByteArray &name : method.parameterNames())
            names.append(QString::fromLatin1(name));
        const QString name = QString::fromLatin1(method.name());
        const QString signature = name + QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        // Methods with default arguments appear once per form; the fullest stays.
        auto same = std::find_if(out.begin(), out.end(), [&](const ScriptHost::Entry &e) {
            // Entries hold whole signatures, so the name is compared up to the bracket: f(a) and
            // f(a, b) both count as f, and the longer text, f(a, b), is the one kept. The owner is
            // compared too, since two classes may share a method name.
            return e.kind == ScriptHost::Entry::Method && e.parent == owner &&
                   e.name.section(QLatin1Char('('), 0, 0) == name;
        });
        if (same == out.end())
            out.append({ScriptHost::Entry::Method, signature, owner, {}, {}});
        else if (signature.size() > same->name.size())
            same->name = signature;
    }
}

// Starts a reply with the status and the error text, in the order ScriptChannel::replied takes
// them off. Results are appended after these two, so a successful Exec carries true, an empty text
// and then what exec returned.
Writer reply(bool ok, const QString &error = QString())
{
    return std::move(Writer(Op::Reply) << ok << error);
}

} // namespace

ScriptHost::ScriptHost(TScriptWorkers &workers)
    : m_workers(workers),
      m_texts{[](const QString &statement) {
                  return QStringLiteral("A script may run only queries and data changes, not %1").arg(statement);
              },
              [](int limit) { return QStringLiteral("A script may hold at most %1 queries open").arg(limit); },
              [](int limit) {
                  return QStringLiteral("A script may take at most %1 new ids more than the rows it writes").arg(limit);
              }}
{
    // A fresh engine that waits is taken now, as the host is made; else the
    // compile waits for one.
    if ((m_worker = m_workers.leaseReady()))
        adopt();
}

ScriptHost::~ScriptHost()
{
    if (m_statements)
        m_statements->release();
    m_workers.giveBack(std::move(m_worker));
}

// The list is updated even while there is no worker, since configure() replays it. Names are
// compared with case, as the script's globals are.
void ScriptHost::setVariable(const QString &name, int value)
{
    auto it = std::find_if(m_variables.begin(), m_variables.end(), [&](const auto &v) { return v.first == name; });
    if (it == m_variables.end())
        m_variables.append({name, value});
    else
        it->second = value;
    if (m_worker)
        m_worker->post(Writer(Op::SetVariable) << name << qint32(value));
}

// Just the name crosses to the worker; the function stays here and answer() calls it when a Call
// frame names it.
void ScriptHost::addProcedure(const QString &name, const QString &category, const QString &description,
                              Procedure procedure)
{
    m_procedures.append({name, category, description, std::move(procedure)});
    if (m_worker)
        m_worker->post(Writer(Op::AddProcedure) << name);
}

void ScriptHost::setDatabase(fb::Transaction &transaction)
{
    if (m_statements)
        m_statements->release();
    m_statements = std::make_unique<ScriptStatements>(transaction, m_texts);
    if (m_worker)
        m_worker->post(Writer(Op::SetDatabase));
}

// Makes sure a living worker is there, and sets error when none can be leased. A worker leased
// here has no script yet, which is why compile() clears m_compiled before coming here.
bool ScriptHost::attach(QString &error)
{
    if (m_worker && m_worker->alive())
        return true;
    m_worker = m_workers.lease(error);
    if (!m_worker)
        return false;
    adopt();
    return true;
}

// Routes the worker's requests to answer(). No value means that nothing is to be sent back, as for
// a Close.
void ScriptHost::adopt()
{
    m_worker->setServer([this](const QByteArray &frame) -> std::optional<QByteArray> {
        if (std::optional<Writer> out = answer(frame))
            return out->bytes();
        return std::nullopt;
    });
    configure();
}

// A new worker gets what the host installed so far, with the next request.
void ScriptHost::configure()
{
    // Variables go before procedures: the session leaves a global that already exists alone, so a
    // procedure spelled like a variable does not replace it.
    for (const auto &[name, value] : std::as_const(m_variables))
        m_worker->post(Writer(Op::SetVariable) << name << qint32(value));
    for (const Item &item : std::as_const(m_procedures))
        m_worker->post(Writer(Op::AddProcedure) << item.name);
    if (m_statements)
        m_worker->post(Writer(Op::SetDatabase));
}

// Needs a worker: asks it why it ended, then drops it together with the compiled state. The next
// compile leases another. The limit is in bytes, and the shift gives megabytes: 268435456 becomes
// 256.
ScriptError ScriptHost::workerEnded()
{
    QString detail;
    const ScriptWorker::End end = m_worker->ended(detail);
    m_worker.reset();
    m_compiled = false;
    if (end == ScriptWorker::End::OutOfMemory)
        return ScriptError(ScriptError::OutOfMemory,
                           QStringLiteral("The script ran out of memory (%1 MB)").arg(m_memoryLimit >> 20));
    return ScriptError(ScriptError::Crashed, QStringLiteral("The script crashed its engine (%1)").arg(detail));
}

std::optional<ScriptError> ScriptHost::compile(const QString &text, const QString &name)
{
    m_compiled = false;
    QString error;
    if (!attach(error))
        return ScriptError(ScriptError::Crashed, error);
    // The session arms its watchdog for runs but not for compiles, so this deadline is what bounds
    // a compile. With a limit of 5 seconds it falls at 5.3.
    const auto deadline = std::chrono::steady_clock::now() + m_timeLimit + kGrace;
    std::optional<QByteArray> answer;
    bool timedOut = false;
    if (m_worker->send(Writer(Op::Compile) << text << name << m_memoryLimit))
        answer = m_worker->receive(deadline, &timedOut);
    if (timedOut) {
        m_worker->kill();
        // Called for its clean-up; the error it returns is dropped, because the end was caused
        // here and counts as an interruption.
        workerEnded();
        return ScriptError(ScriptError::Interrupted, QStringLiteral("Interrupted"));
    }
    if (!answer)
        return workerEnded();
    Reader in(*answer);
    const bool ok = in.take<bool>();
    const auto message = in.take<QString>();
    const auto line = in.take<qint32>();
    const auto column = in.take<qint32>();
    // The fields are used only after this check. A worker that answers with something else is
    // ended, as its later frames could not be matched to requests.
    if (in.op() != Op::Compiled || !in.ok()) {
        m_worker->kill();
        return workerEnded();
    }
    // A syntax error leaves the worker in place for the next compile, while m_compiled stays
    // false.
    if (!ok)
        return ScriptError(ScriptError::Syntax, message, line, column);
    m_compiled = true;
    return std::nullopt;
}

// Does what one frame asks and builds the reply. Standard exceptions and fb::Error become
// refusals, which the worker's side raises as Refused.
std::optional<Writer> ScriptHost::answer(const QByteArray &frame)
{
    Reader in(frame);
    if (in.op() == Op::Close) {
        // The worker does not wait for it.
        if (m_statements)
            m_statements->close(in.take<qint32>());
        return std::nullopt;
    }
    Writer out = reply(true);
    try {
        switch (in.op()) {
        case Op::Call: {
            const auto called = in.take<QString>();
            for (const Item &item : std::as_const(m_procedures)) {
                // The script may spell the name in any case, and the procedure is given that
                // spelling. With two entries of the same name, the one added first is called.
                if (item.name.compare(called, Qt::CaseInsensitive) == 0) {
                    item.procedure(called);
                    break;
                }
            }
            break;
        }
        case Op::Open:
        case Op::Exec: {
            // The fields are taken in separate statements because the order in which call
            // arguments are evaluated is not fixed, and the frame must be read in order.
            const auto id = in.take<qint32>();
            const auto sql = in.take<QString>();
            const auto params = in.take<QVariantMap>();
            if (!m_statements)
                throw std::runtime_error("The script has no database");
            if (in.op() == Op::Exec) {
                out << m_statements->exec(id, sql, params);
                break;
            }
            const ScriptStatements::Rows rows = m_statements->open(id, sql, params);
            out << rows.columns << rows.rows << rows.more;
            break;
        }
        case Op::Fetch: {
            if (!m_statements)
                throw std::runtime_error("The script has no database");
            // The column names went with the reply to Open, so later batches carry just the rows
            // and the flag.
            const ScriptStatements::Rows rows = m_statements->fetch(in.take<qint32>());
            out << rows.rows << rows.more;
            break;
        }
        default:
            throw std::runtime_error("Unknown request");
        }
    } catch (const fb::Error &e) {
        // Replaces the reply begun above, so no part of a result follows a refusal.
        out = reply(false, e.message());
    } catch (const std::exception &e) {
        out = reply(false, QString::fromUtf8(e.what()));
    }
    return out;
}

void ScriptHost::serve(const QByteArray &frame)
{
    if (std::optional<Writer> out = answer(frame))
        m_worker->send(*out);
}

void ScriptHost::run()
{
    if (!m_compiled || !m_worker)
        throw ScriptError(ScriptError::Runtime, QStringLiteral("No script has been compiled"));
    // A statement the script runs at the limit is cancelled by the engine,
    // the script's own code interrupted in the worker.
    std::optional<fb::OperationTimer> statements;
    if (m_statements)
        statements.emplace(m_statements->connection(), m_timeLimit);
    // Set once for the whole run: answering requests does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + m_timeLimit + kGrace;
    std::optional<ScriptError> failure;
    bool interrupted = false;
    if (!m_worker->send(Writer(Op::Run) << qint64(m_timeLimit.count()) << m_memoryLimit))
        failure = workerEnded();
    while (!failure) {
        bool timedOut = false;
        const std::optional<QByteArray> frame = m_worker->receive(deadline, &timedOut);
        if (!frame) {
            if (timedOut) {
                m_worker->kill();
                interrupted = true;
                // Drops the ended worker. The script is gone with it, so another run needs a new
                // compile.
                workerEnded();
                break;
            }
            failure = workerEnded();
            break;
        }
        Reader in(*frame);
        if (in.op() != Op::Ran) {
            serve(*frame);
            continue;
        }
        const auto outcome = static_cast<scriptwire::Outcome>(in.take<quint8>());
        const auto message = in.take<QString>();
        const auto line = in.take<qint32>();
        if (outcome == scriptwire::Outcome::Interrupted)
            interrupted = true;
        else if (outcome == scriptwire::Outcome::Failed)
            failure = ScriptError(ScriptError::Runtime, message, line);
        break;
    }
    // A timer that fired counts even if the script caught the failed statement and finished
    // normally.
    if (statements && statements->stop())
        interrupted = true;
    // The loop is left by break rather than by a throw, so the statements are released before an
    // error is raised.
    if (m_statements)
        m_statements->release();
    // Checked before failure, so a run that was both interrupted and failed is reported as
    // interrupted.
    if (interrupted)
        throw ScriptError(ScriptError::Interrupted, QStringLiteral("Interrupted"));
    if (failure)
        throw *failure;
}

// Built from the host's own lists and the static meta-objects, so it needs no worker. Basa and
// Query appear once a database is set.
QList<ScriptHost::Entry> ScriptHost::registry() const
{
    QList<Entry> out;
    for (const auto &variable : m_variables)
        out.append({Entry::Variable, variable.first, {}, {}, {}});
    for (const Item &item : m_procedures)
        out.append({Entry::Procedure, item.name, {}, item.category, item.description});
    if (m_statements) {
        const QString basa = QStringLiteral("Basa");
        out.append({Entry::Object, basa, {}, {}, {}});
        listMembers(ScriptDatabase::staticMetaObject, basa, out);
        const QString query = QStringLiteral("Query");
        out.append({Entry::Class, query, {}, {}, {}});
        listMembers(ScriptQuery::staticMetaObject, query, out);
    }
    return out;
}
