#include "platform/script/ScriptEngine.h"

#include "platform/script/ScriptObjects.h"
#include "platform/script/ScriptWatchdog.h"

#include <QJSEngine>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>

using scriptwire::Op;
using scriptwire::Outcome;
using scriptwire::Reader;
using scriptwire::Writer;

scriptwire::Reader ScriptChannel::replied(const QByteArray &answer)
{
    Reader reply(answer);
    if (!reply.take<bool>())
        throw Refused{reply.take<QString>()};
    reply.take<QString>();
    return reply;
}

scriptwire::Reader ScriptSocketChannel::request(const Writer &frame)
{
    send(frame);
    const std::optional<QByteArray> answer = m_inbox.receive();
    if (!answer || Reader(*answer).op() != Op::Reply)
        std::_Exit(0);
    return replied(*answer);
}

void ScriptSocketChannel::send(const Writer &frame)
{
    m_closes.append(frame.framed());
    if (static_cast<Op>(frame.bytes().front()) == Op::Close)
        return;
    const bool sent = scriptwire::send(m_fd, m_closes);
    m_closes.clear();
    if (!sent)
        std::_Exit(0);
}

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

// Lets the engine run code for the guard's scope. Outside a run, a compile
// and the session's own set-up the engine stays interrupted, so that nothing
// a script left behind (a promise job) runs later without the time limit.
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

// The address space the worker may reach, set before each compile and run:
// what it holds then plus the script's allowance. Read by the fault handler.
volatile sig_atomic_t g_capPages = 0;

long pageSize()
{
    static const long size = sysconf(_SC_PAGESIZE);
    return size;
}

// The worker's own statm, opened once as it starts: before each compile and
// run an open would cost several times the read.
int g_statm = -1;

// Pages of address space in use, read with calls a signal handler may make.
long mappedPages()
{
    const int fd = g_statm >= 0 ? g_statm : ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[64];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (fd != g_statm)
        ::close(fd);
    long pages = 0;
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + (text[i] - '0');
    return pages;
}

void capMemory(qint64 allowance)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator reserves the address space a cap counts.
    Q_UNUSED(allowance);
#else
    const long pages = mappedPages() + static_cast<long>(allowance / pageSize());
    g_capPages = static_cast<sig_atomic_t>(std::min<long>(pages, std::numeric_limits<sig_atomic_t>::max()));
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(pageSize());
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// A fault near the cap is the script's memory running out; any other one
// (the engine's stack overflowing) is a crash. Either way the worker ends
// with a code that says which, and the program reports it.
[[noreturn]] void endForFault()
{
    const long cap = g_capPages;
    const long margin = (64L << 20) / pageSize();
    _exit(cap > 0 && mappedPages() + margin >= cap ? scriptwire::kExitOutOfMemory : scriptwire::kExitCrashed);
}

void onFault(int)
{
    endForFault();
}

void onTerminate()
{
    try {
        if (std::exception_ptr error = std::current_exception())
            std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        _exit(scriptwire::kExitOutOfMemory);
    } catch (...) {
    }
    endForFault();
}

void installFaultHandlers()
{
    g_statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    std::set_terminate(onTerminate);
#if !defined(__SANITIZE_ADDRESS__)
    // An overflowing stack leaves no room for the handler: it runs on its own.
    static char stack[1 << 16];
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action{};
    action.sa_handler = onFault;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
        sigaction(signal, &action, nullptr);
#endif
}

} // namespace

class ScriptSession
{
public:
    ScriptSession(ScriptChannel &channel, ScriptWatchdog &watchdog);
    ~ScriptSession();

    void setVariable(const QString &name, int value) { m_engine->globalObject().setProperty(name, value); }
    void addProcedure(const QString &name);
    void setDatabase();
    void compile(const QString &text, const QString &name);
    void run(std::chrono::milliseconds limit);

private:
    void installProcedure(const QString &spelling);
    void installSpellings(const QString &text);
    void setLive(bool live);

    ScriptChannel &m_channel;
    std::unique_ptr<QJSEngine> m_engine;
    ScriptWatchdog &m_watchdog;
    // A script can reach deleteLater() of the objects it is given.
    QPointer<ScriptProcedures> m_procedures;
    QPointer<ScriptDatabase> m_database;
    QSet<QString> m_installed;
    QJSValue m_procedureMaker;
    QJSValue m_runner;
    QJSValue m_functionType;
    QJSValue m_program;
};

ScriptSession::ScriptSession(ScriptChannel &channel, ScriptWatchdog &watchdog)
    : m_channel(channel), m_engine(std::make_unique<QJSEngine>()), m_watchdog(watchdog),
      m_procedures(new ScriptProcedures(channel, m_engine.get()))
{
    QJSValue global = m_engine->globalObject();
    m_functionType = global.property(QStringLiteral("Function"));
    m_runner = m_engine->evaluate(QString::fromLatin1(kRunner))
                   .call({global.property(QStringLiteral("Error")), global.property(QStringLiteral("String"))});
    QJSValue procedures = m_engine->newQObject(m_procedures);
    QJSEngine::setObjectOwnership(m_procedures, QJSEngine::CppOwnership);
    m_procedureMaker = m_engine->evaluate(QString::fromLatin1(kProcedureMaker)).call({procedures});
    m_engine->setInterrupted(true);
}

// The script values go before the engine.
ScriptSession::~ScriptSession()
{
    m_program = QJSValue();
    m_procedureMaker = QJSValue();
    m_runner = QJSValue();
    m_functionType = QJSValue();
}

void ScriptSession::addProcedure(const QString &name)
{
    if (!m_procedures)
        return;
    m_procedures->add(name);
    installProcedure(name);
}

void ScriptSession::installProcedure(const QString &spelling)
{
    QJSValue global = m_engine->globalObject();
    if (!global.hasOwnProperty(spelling) || m_installed.contains(spelling)) {
        const Awake awake(*m_engine);
        global.setProperty(spelling, m_procedureMaker.call({QJSValue(spelling)}));
        m_installed.insert(spelling);
    }
}

void ScriptSession::installSpellings(const QString &text)
{
    if (!m_procedures || m_procedures->names().isEmpty())
        return;
    static const QRegularExpression identifier(QStringLiteral("[\\p{L}$_][\\p{L}\\p{N}\\p{M}$_]*"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> seen;
    for (auto it = identifier.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured();
        if (!seen.contains(word) && !m_installed.contains(word) && m_procedures->has(word)) {
            seen.insert(word);
            installProcedure(word);
        }
    }
}

void ScriptSession::setDatabase()
{
    if (m_database)
        m_database->releaseQueries();
    m_database = new ScriptDatabase(m_channel, m_engine.get());
    QJSValue basa = m_engine->newQObject(m_database);
    QJSEngine::setObjectOwnership(m_database, QJSEngine::CppOwnership);
    m_engine->globalObject().setProperty(QStringLiteral("Basa"), basa);
}

void ScriptSession::compile(const QString &text, const QString &name)
{
    auto answer = [&](const QString &message, int line, int column) {
        m_channel.send(Writer(Op::Compiled) << message.isNull() << message << line << column);
    };
    const Awake awake(*m_engine);
    m_program = QJSValue();
    // The language's own constructor accepts nothing but a function body, so
    // a text that closes the wrapper early cannot run code while compiling.
    const QJSValue probe = m_functionType.callAsConstructor({QJSValue(text)});
    if (probe.isError()) {
        // Its message has no position: parse the wrapped text once more for
        // one. Should that parse succeed, the leading throw stops it at once.
        QStringList trace;
        const QJSValue located = m_engine->evaluate(QStringLiteral("throw 0;") + wrapped(text), name, 0, &trace);
        if (located.isError() && located.errorType() == QJSValue::SyntaxError) {
            const auto [traceLine, traceColumn] = tracePosition(trace);
            const auto [line, column] = withinText(text, traceLine, traceColumn);
            return answer(located.toString(), line, column);
        }
        return answer(probe.toString(), 0, 0);
    }
    QStringList trace;
    const QJSValue program = m_engine->evaluate(wrapped(text), name, 0, &trace);
    if (!program.isCallable()) {
        const auto [line, column] = tracePosition(trace);
        return answer(program.toString().isNull() ? QStringLiteral("SyntaxError") : program.toString(), line,
                      column);
    }
    installSpellings(text);
    m_program = program;
    answer(QString(), 0, 0);
}

void ScriptSession::run(std::chrono::milliseconds limit)
{
    if (!m_program.isCallable()) {
        m_channel.send(Writer(Op::Ran) << static_cast<quint8>(Outcome::Failed)
                                       << QStringLiteral("No script has been compiled") << 0);
        return;
    }
    std::optional<Awake> awake(std::in_place, *m_engine);
    setLive(true);
    m_watchdog.arm(*m_engine, limit);
    const QJSValue outcome = m_runner.call({m_program});
    const bool interrupted = m_watchdog.disarm();
    const bool failed = outcome.isArray() || outcome.isError();
    const QString message = outcome.isArray() ? outcome.property(0).toString() : outcome.toString();
    const int line = outcome.isArray() ? outcome.property(1).toInt() : 0;
    awake.reset();
    setLive(false);
    if (m_database)
        m_database->releaseQueries();
    const Outcome kind = interrupted ? Outcome::Interrupted : failed ? Outcome::Failed : Outcome::Done;
    m_channel.send(Writer(Op::Ran) << static_cast<quint8>(kind) << message << line);
}

void ScriptSession::setLive(bool live)
{
    if (m_procedures)
        m_procedures->setLive(live);
    if (m_database)
        m_database->setLive(live);
}

void ScriptSessionDeleter::operator()(ScriptSession *session) const
{
    delete session;
}

ScriptSessionPtr NewScriptSession(ScriptChannel &channel, ScriptWatchdog &watchdog)
{
    return ScriptSessionPtr(new ScriptSession(channel, watchdog));
}

bool ServeScriptFrame(ScriptSession &session, Reader &in, bool capping)
{
    switch (in.op()) {
    case Op::SetVariable: {
        const auto name = in.take<QString>();
        session.setVariable(name, in.take<qint32>());
        return true;
    }
    case Op::AddProcedure:
        session.addProcedure(in.take<QString>());
        return true;
    case Op::SetDatabase:
        session.setDatabase();
        return true;
    case Op::Compile: {
        const auto text = in.take<QString>();
        const auto name = in.take<QString>();
        const auto allowance = in.take<qint64>();
        if (capping)
            capMemory(allowance);
        session.compile(text, name);
        return true;
    }
    case Op::Run: {
        const auto limit = std::chrono::milliseconds(in.take<qint64>());
        const auto allowance = in.take<qint64>();
        if (capping)
            capMemory(allowance);
        session.run(limit);
        return true;
    }
    default:
        return false;
    }
}

int RunScriptWorker(int fd)
{
    installFaultHandlers();
    ScriptSocketChannel channel(fd);
    ScriptWatchdog watchdog;
    ScriptSessionPtr session;
    for (;;) {
        const std::optional<QByteArray> frame = channel.receive();
        if (!frame)
            return 0;
        Reader in(*frame);
        if (in.op() == Op::Reset) {
            session.reset();
            session = NewScriptSession(channel, watchdog);
            channel.send(Writer(Op::Ack));
            continue;
        }
        if (!session || !ServeScriptFrame(*session, in, true))
            return 1;
    }
}
