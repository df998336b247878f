#include "platform/script/ScriptHost.h"

#include "platform/fb/OperationTimer.h"
#include "platform/script/ScriptObjects.h"
#include "platform/script/ScriptWatchdog.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>

namespace {

// Makes the function that a script calls for a procedure under one spelling.
const char kProcedureMaker[] = R"js(
(function (procedures) {
    return function (name) {
        return function () { procedures.call(name); };
    };
})
)js";

// Runs a compiled script and hands back what it threw, read while the time
// limit still holds (a script may have redefined how its errors turn into
// text); the language's own Error and String are fixed before any script runs.
const char kRunner[] = R"js(
(function (ErrorType, toText) {
    return function (program) {
        try {
            program();
            return null;
        } catch (e) {
            var text = 'Error', line = 0;
            try {
                text = toText(e);
                line = e instanceof ErrorType ? (e.lineNumber | 0) : 0;
            } catch (ignored) {
            }
            return [text, line];
        }
    };
})
)js";

// The script's text as the body of a function: compiling it builds the
// function without calling it. The wrapper's first line is line 0, so the
// engine counts the script's own lines from 1.
QString wrapped(const QString &text)
{
    return QStringLiteral("(function(){\n") + text + QStringLiteral("\n})");
}

// A position past the script's end (the wrapper's closing line) moves to the
// end of its last line.
std::pair<int, int> withinText(const QString &text, int line, int column)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (line <= lines.size())
        return {line, column};
    return {static_cast<int>(lines.size()), static_cast<int>(lines.last().size()) + 1};
}

// Line and column of a stack-trace entry "function:line:column:file".
std::pair<int, int> tracePosition(const QStringList &trace)
{
    if (trace.isEmpty())
        return {0, 0};
    const QStringList parts = trace.first().split(QLatin1Char(':'));
    if (parts.size() < 3)
        return {0, 0};
    return {std::max(parts.at(1).toInt(), 0), std::max(parts.at(2).toInt(), 0)};
}

void listMembers(const QMetaObject &meta, const QString &owner, QList<ScriptHost::Entry> &out)
{
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        out.append({ScriptHost::Entry::Property, QString::fromLatin1(meta.property(i).name()), owner, {}, {}});
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() != QMetaMethod::Method || method.access() != QMetaMethod::Public)
            continue;
        QStringList names;
        for (const QByteArray &name : method.parameterNames())
            names.append(QString::fromLatin1(name));
        const QString name = QString::fromLatin1(method.name());
        const QString signature = name + QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        // Methods with default arguments appear once per form; the fullest stays.
        auto same = std::find_if(out.begin(), out.end(), [&](const ScriptHost::Entry &e) {
            return e.kind == ScriptHost::Entry::Method && e.parent == owner &&
                   e.name.section(QLatin1Char('('), 0, 0) == name;
        });
        if (same == out.end())
            out.append({ScriptHost::Entry::Method, signature, owner, {}, {}});
        else if (signature.size() > same->name.size())
            same->name = signature;
    }
}

// Lets the engine run code for the guard's scope. Outside run(), compile()
// and the host's own set-up the engine stays interrupted, so that nothing a
// script left behind (a promise job waiting in the event loop) runs later
// without the time limit: it is dropped at its first step.
class Awake
{
public:
    explicit Awake(QJSEngine &engine) : m_engine(engine) { m_engine.setInterrupted(false); }
    ~Awake() { m_engine.setInterrupted(true); }
    Awake(const Awake &) = delete;
    Awake &operator=(const Awake &) = delete;

private:
    QJSEngine &m_engine;
};

} // namespace

struct ScriptHost::Js
{
    QJSValue functionType;
    QJSValue procedureMaker;
    QJSValue runner;
    QJSValue program;
};

ScriptHost::ScriptHost()
    : m_engine(std::make_unique<QJSEngine>()), m_watchdog(std::make_unique<ScriptWatchdog>(*m_engine)),
      m_procedures(new ScriptProcedures(m_engine.get())),
      m_refusalText([](const QString &statement) {
          return QStringLiteral("A script may run only queries and data changes, not %1").arg(statement);
      }),
      m_js(std::make_unique<Js>())
{
    QJSValue global = m_engine->globalObject();
    m_js->functionType = global.property(QStringLiteral("Function"));
    m_js->runner = m_engine->evaluate(QString::fromLatin1(kRunner))
                       .call({global.property(QStringLiteral("Error")), global.property(QStringLiteral("String"))});
    QJSValue procedures = m_engine->newQObject(m_procedures);
    QJSEngine::setObjectOwnership(m_procedures, QJSEngine::CppOwnership);
    m_js->procedureMaker = m_engine->evaluate(QString::fromLatin1(kProcedureMaker)).call({procedures});
    m_engine->setInterrupted(true);
}

// Members go in reverse order: the script values, then the watchdog, then
// the engine with the objects it parents.
ScriptHost::~ScriptHost() = default;

void ScriptHost::setVariable(const QString &name, int value)
{
    m_engine->globalObject().setProperty(name, value);
    if (!m_variables.contains(name))
        m_variables.append(name);
}

void ScriptHost::addProcedure(const QString &name, const QString &category, const QString &description,
                              Procedure procedure)
{
    if (!m_procedures)
        return;
    m_procedures->add({name, category, description, std::move(procedure)});
    installProcedure(name);
}

void ScriptHost::installProcedure(const QString &spelling)
{
    QJSValue global = m_engine->globalObject();
    if (!global.hasOwnProperty(spelling) || m_installed.contains(spelling)) {
        const Awake awake(*m_engine);
        global.setProperty(spelling, m_js->procedureMaker.call({QJSValue(spelling)}));
        m_installed.insert(spelling);
    }
}

void ScriptHost::installSpellings(const QString &text)
{
    if (!m_procedures || m_procedures->items().isEmpty())
        return;
    static const QRegularExpression identifier(QStringLiteral("[\\p{L}$_][\\p{L}\\p{N}\\p{M}$_]*"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> seen;
    for (auto it = identifier.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured();
        if (!seen.contains(word) && !m_installed.contains(word) && m_procedures->find(word)) {
            seen.insert(word);
            installProcedure(word);
        }
    }
}

void ScriptHost::setDatabase(fb::Transaction &transaction)
{
    if (m_database)
        m_database->releaseQueries();
    m_database = new ScriptDatabase(transaction, m_refusalText, m_engine.get());
    QJSValue basa = m_engine->newQObject(m_database);
    QJSEngine::setObjectOwnership(m_database, QJSEngine::CppOwnership);
    m_engine->globalObject().setProperty(QStringLiteral("Basa"), basa);
}

std::optional<ScriptError> ScriptHost::compile(const QString &text, const QString &name)
{
    const Awake awake(*m_engine);
    m_js->program = QJSValue();
    // The language's own constructor accepts nothing but a function body, so
    // a text that closes the wrapper early cannot run code while compiling.
    const QJSValue probe = m_js->functionType.callAsConstructor({QJSValue(text)});
    if (probe.isError()) {
        // Its message has no position: parse the wrapped text once more for
        // one. Should that parse succeed, the leading throw stops it at once.
        QStringList trace;
        const QJSValue located =
            m_engine->evaluate(QStringLiteral("throw 0;") + wrapped(text), name, 0, &trace);
        if (located.isError() && located.errorType() == QJSValue::SyntaxError) {
            const auto [traceLine, traceColumn] = tracePosition(trace);
            const auto [line, column] = withinText(text, traceLine, traceColumn);
            return ScriptError(ScriptError::Syntax, located.toString(), line, column);
        }
        return ScriptError(ScriptError::Syntax, probe.toString());
    }
    QStringList trace;
    const QJSValue program = m_engine->evaluate(wrapped(text), name, 0, &trace);
    if (!program.isCallable()) {
        const auto [line, column] = tracePosition(trace);
        return ScriptError(ScriptError::Syntax, program.toString(), line, column);
    }
    installSpellings(text);
    m_js->program = program;
    return std::nullopt;
}

void ScriptHost::run()
{
    if (!m_js->program.isCallable())
        throw ScriptError(ScriptError::Runtime, QStringLiteral("No script has been compiled"));
    std::optional<Awake> awake(std::in_place, *m_engine);
    setLive(true);
    // A statement the script runs at the limit is cancelled by the engine,
    // the script's own code interrupted by the watchdog.
    std::optional<fb::OperationTimer> statements;
    if (m_database)
        statements.emplace(m_database->connection(), m_timeLimit);
    m_watchdog->arm(m_timeLimit);
    const QJSValue outcome = m_js->runner.call({m_js->program});
    bool interrupted = m_watchdog->disarm();
    if (statements && statements->stop())
        interrupted = true;
    const bool failed = outcome.isArray() || outcome.isError();
    const QString message = outcome.isArray() ? outcome.property(0).toString() : outcome.toString();
    const int line = outcome.isArray() ? outcome.property(1).toInt() : 0;
    awake.reset();
    setLive(false);
    if (m_database)
        m_database->releaseQueries();
    if (interrupted)
        throw ScriptError(ScriptError::Interrupted, QStringLiteral("Interrupted"));
    if (failed)
        throw ScriptError(ScriptError::Runtime, message, line);
}

void ScriptHost::setLive(bool live)
{
    if (m_procedures)
        m_procedures->setLive(live);
    if (m_database)
        m_database->setLive(live);
}

QList<ScriptHost::Entry> ScriptHost::registry() const
{
    QList<Entry> out;
    for (const QString &name : m_variables)
        out.append({Entry::Variable, name, {}, {}, {}});
    if (m_procedures) {
        for (const ScriptProcedures::Item &item : m_procedures->items())
            out.append({Entry::Procedure, item.name, {}, item.category, item.description});
    }
    if (m_database) {
        const QString basa = QStringLiteral("Basa");
        out.append({Entry::Object, basa, {}, {}, {}});
        listMembers(ScriptDatabase::staticMetaObject, basa, out);
        const QString query = QStringLiteral("Query");
        out.append({Entry::Class, query, {}, {}, {}});
        listMembers(ScriptQuery::staticMetaObject, query, out);
    }
    return out;
}
