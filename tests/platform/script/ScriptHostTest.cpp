#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "platform/script/ScriptHost.h"
#include "platform/script/ScriptStatements.h"
#include "platform/script/ScriptWorker.h"
#include "tests/platform/script/CompileAndRun.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The script workers this process started: the live ones, or with those
// that ended and wait to be reaped as well.
std::vector<pid_t> childWorkers(bool withEnded)
{
    return ChildProcesses(ScriptWorker::program(), withEnded);
}

// The live workers once there are `count` of them; fails the test at the deadline.
std::vector<pid_t> waitForWorkers(size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::vector<pid_t> pids = childWorkers(false);
    while (pids.size() != count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        pids = childWorkers(false);
    }
    EXPECT_EQ(pids.size(), count);
    return pids;
}

// Has pools start another worker program while it lives.
class WorkerProgram
{
public:
    explicit WorkerProgram(const QString &path) : m_before(qgetenv("ZB_SCRIPT_WORKER"))
    {
        qputenv("ZB_SCRIPT_WORKER", QFile::encodeName(path));
    }
    ~WorkerProgram() { qputenv("ZB_SCRIPT_WORKER", m_before); }
    WorkerProgram(const WorkerProgram &) = delete;
    WorkerProgram &operator=(const WorkerProgram &) = delete;

private:
    const QByteArray m_before;
};

// The value a script left in the global `result`, read by a procedure.
struct Probe
{
    explicit Probe(ScriptHost &host)
    {
        host.addProcedure(QStringLiteral("Report"), {}, {}, [this](const QString &) { ++calls; });
    }
    int calls = 0;
};

TEST(ScriptHostCompile, ASyntaxErrorComesBackWithMessageAndPosition)
{
    struct Case
    {
        const char *text;
        int line;
        int column;
    };
    const Case cases[] = {
        {"var x = 1;\nvar y = 2;\n  x = ;\n", 3, 7},
        {"if (true) {\n  x = 1;\n", 3, 1},
        {"var s = 'unterminated;\n", 1, 9},
    };
    TScriptWorkers workers;
    for (const Case &c : cases) {
        ScriptHost host(workers);
        const auto error = host.compile(QString::fromUtf8(c.text));
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->kind(), ScriptError::Syntax);
        EXPECT_TRUE(error->message().startsWith(QStringLiteral("SyntaxError"))) << error->message().toStdString();
        EXPECT_EQ(error->line(), c.line) << c.text;
        EXPECT_EQ(error->column(), c.column) << c.text;
        EXPECT_EQ(error->position(), QStringLiteral("%1:%2").arg(c.line).arg(c.column));
        EXPECT_THROW(host.run(), ScriptError) << "nothing compiled, nothing runs";
    }
}

TEST(ScriptHostCompile, CompilingRunsNothingEvenWhenTheTextClosesTheFunctionEarly)
{
    TScriptWorkers workers;
    ScriptHost host(workers);
    Probe probe(host);
    ASSERT_FALSE(host.compile(QStringLiteral("Report();")));
    EXPECT_EQ(probe.calls, 0);
    host.run();
    EXPECT_EQ(probe.calls, 1);

    const auto error = host.compile(QStringLiteral("}); Report(); (function(){"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ScriptError::Syntax);
    EXPECT_EQ(probe.calls, 1);
}

TEST(ScriptHostRun, RunTimeErrorsReachTheCallerWithTheirLine)
{
    struct Case
    {
        const char *text;
        const char *message;
        int line;
    };
    const Case cases[] = {
        {"var a = 1;\nnoSuchName.x = 2;\n", "ReferenceError: noSuchName is not defined", 2},
        {"function f() {\n  throw new Error('boom');\n}\nf();\n", "Error: boom", 2},
        {"throw 'plain text';", "plain text", 0},
        {"function f() { f(); }\nf();", "RangeError", 0},
    };
    TScriptWorkers workers;
    for (const Case &c : cases) {
        ScriptHost host(workers);
        const auto error = compileAndRun(host, QString::fromUtf8(c.text));
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->kind(), ScriptError::Runtime);
        EXPECT_TRUE(error->message().startsWith(QString::fromUtf8(c.message))) << error->message().toStdString();
        if (c.line > 0) {
            EXPECT_EQ(error->line(), c.line) << c.text;
        }
    }
}

TEST(ScriptHostRun, VariablesAndProceduresUnderAnyLetterCase)
{
    TScriptWorkers workers;
    ScriptHost host(workers);
    host.setVariable(QStringLiteral("id_doc_acc"), 17);
    host.setVariable(QStringLiteral("id_str"), 0);
    QStringList called;
    QList<int> seen;
    host.addProcedure(QStringLiteral("RefreshCurrentDoc"), QStringLiteral("Accounts"), {},
                      [&](const QString &name) { called << name; });
    host.addProcedure(QStringLiteral("ОбновитьСодержимоеСчета"), QStringLiteral("Счета"), {},
                      [&](const QString &name) { called << name; });
    host.addProcedure(QStringLiteral("Keep"), {}, {}, [&](const QString &) { seen << called.size(); });
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("if (id_doc_acc === 17 && id_str === 0) {\n"
                                                    "  refreshcurrentdoc();\n"
                                                    "  REFRESHCURRENTDOC();\n"
                                                    "  RefreshCurrentDoc();\n"
                                                    "  обновитьсодержимоесчета();\n"
                                                    "  ОБНОВИТЬСОДЕРЖИМОЕСЧЕТА();\n"
                                                    "}\n"
                                                    "keep();")));
    EXPECT_EQ(called, (QStringList{QStringLiteral("refreshcurrentdoc"), QStringLiteral("REFRESHCURRENTDOC"),
                                   QStringLiteral("RefreshCurrentDoc"), QStringLiteral("обновитьсодержимоесчета"),
                                   QStringLiteral("ОБНОВИТЬСОДЕРЖИМОЕСЧЕТА")}));
    EXPECT_EQ(seen, QList<int>{5});

    // A name of the script's own comes first; an unknown one stays unknown.
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("function refreshCurrentDoc() {}\nrefreshCurrentDoc();")));
    EXPECT_EQ(called.size(), 5);
    const auto error = compileAndRun(host, QStringLiteral("RefreshCurrentDocs();"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("ReferenceError")));
}

TEST(ScriptHostRun, AProcedureThatFailsRaisesAScriptError)
{
    TScriptWorkers workers;
    ScriptHost host(workers);
    host.addProcedure(QStringLiteral("Fail"), {}, {},
                      [](const QString &) { throw std::runtime_error("the window is gone"); });
    const auto caught = compileAndRun(host, QStringLiteral("var m = '';\ntry { fail(); } catch (e) { m = e.message; }\n"
                                                           "if (m !== 'the window is gone') throw 'not caught: ' + m;"));
    EXPECT_FALSE(caught) << caught->message().toStdString();
    const auto error = compileAndRun(host, QStringLiteral("fail();"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("Error: the window is gone"));
}

TEST(ScriptHostRun, AnEndlessLoopIsInterruptedAndTheNextRunIsNot)
{
    TScriptWorkers workers;
    ScriptHost host(workers);
    Probe probe(host);
    host.setTimeLimit(100ms);
    for (const QString &text : {QStringLiteral("while (true) {}"),
                                // Catching the interruption does not make the run succeed.
                                QStringLiteral("try { for (;;) {} } catch (e) {}\nReport();")}) {
        const auto error = compileAndRun(host, text);
        ASSERT_TRUE(error) << text.toStdString();
        EXPECT_EQ(error->kind(), ScriptError::Interrupted);
    }
    EXPECT_EQ(probe.calls, 0);
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("var n = 0; for (var i = 0; i < 1000; ++i) n += i;\nReport();")));
    EXPECT_EQ(probe.calls, 1);
}

// A recursion that catches its own stack error, and every error after it,
// still ends at the time limit. Unwinding the deep stack takes a few hundred
// milliseconds of its own, more on a busy machine; a recursion that outlived
// the limit would run on for ever, so a bound of seconds tells the two apart.
TEST(ScriptHostRun, ARecursionThatCatchesItsOwnErrorsEndsAtTheTimeLimit)
{
    TScriptWorkers workers;
    ScriptHost host(workers);
    Probe probe(host);
    constexpr auto limit = 200ms;
    host.setTimeLimit(limit);
    for (const char *text : {"function f() { try { f(); } catch (e) { f(); } }\nf();",
                             "function f() { try { f(); } finally { f(); } }\nf();",
                             "function f() { try { f(); } catch (e) { for (;;) { try { f(); } catch (e2) {} } } }\nf();"}) {
        ASSERT_FALSE(host.compile(QString::fromUtf8(text))) << text;
        const auto start = std::chrono::steady_clock::now();
        try {
            host.run();
            ADD_FAILURE() << text << " ended on its own";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.kind(), ScriptError::Interrupted) << text << ": " << e.message().toStdString();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, limit + 5s) << text << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("Report();")));
    EXPECT_EQ(probe.calls, 1);
}

// What a script leaves waiting for the event loop (a promise job) never runs
// after the run, where no time limit holds: it is dropped.
TEST(ScriptHostRun, APromiseJobLeftBehindNeverRunsAfterTheRun)
{
    TScriptWorkers workers;
    ScriptHost host(workers);
    Probe probe(host);
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("Promise.resolve().then(function () { Report(); while (true) {} });")));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(probe.calls, 0);
    // The host runs the next script as usual.
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("Report();")));
    EXPECT_EQ(probe.calls, 1);
}

TEST(ScriptHostSandbox, NothingOfTheHostBeyondWhatItInstalls)
{
    QTemporaryDir dir;
    const QString module = dir.filePath(QStringLiteral("m.mjs"));
    {
        QFile file(module);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Object.prototype.leaked = 1; export var x = 1;");
    }
    TScriptWorkers workers;
    ScriptHost host(workers);
    Probe probe(host);
    EXPECT_FALSE(compileAndRun(host, QStringLiteral(
                                         "var global = (function () { return this; })();\n"
                                         "var names = ['require', 'XMLHttpRequest', 'Qt', 'print', 'console', 'fetch',\n"
                                         "             'process', 'Basa', 'importScripts', 'WorkerScript', 'gc'];\n"
                                         "for (var i = 0; i < names.length; ++i)\n"
                                         "  if (typeof global[names[i]] !== 'undefined') throw names[i];\n"
                                         "Report();")));
    EXPECT_EQ(probe.calls, 1);

    struct Case
    {
        QString text;
        ScriptError::Kind kind;
    };
    const Case cases[] = {
        {QStringLiteral("var fs = require('fs');"), ScriptError::Runtime},
        {QStringLiteral("var r = new XMLHttpRequest();\nr.open('GET', 'file://") + module + QStringLiteral("');"),
         ScriptError::Runtime},
        {QStringLiteral("Qt.include('") + module + QStringLiteral("');"), ScriptError::Runtime},
        {QStringLiteral("import('") + module + QStringLiteral("');"), ScriptError::Syntax},
        {QStringLiteral("import { x } from '") + module + QStringLiteral("';"), ScriptError::Syntax},
    };
    for (const Case &c : cases) {
        std::optional<ScriptError> error = host.compile(c.text);
        if (!error) {
            try {
                host.run();
            } catch (const ScriptError &e) {
                error = e;
            }
        }
        ASSERT_TRUE(error) << c.text.toStdString();
        EXPECT_EQ(error->kind(), c.kind) << c.text.toStdString() << ": " << error->message().toStdString();
    }
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("if ({}.leaked !== undefined) throw 'module ran';")));
}

// A worker runs script after script, each in an engine of its own: nothing
// one script leaves (a global, a changed built-in) reaches the next.
TEST(ScriptHostWorker, NothingOfOneScriptReachesTheNext)
{
    TScriptWorkers workers;
    for (int i = 0; i < 6; ++i) {
        ScriptHost host(workers);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral(
                                             "if (typeof kept !== 'undefined' || ({}).leaked !== undefined ||\n"
                                             "    Math.max(1, 2) !== 2) throw 'left over';\n"
                                             "kept = 1;\nObject.prototype.leaked = 1;\nMath.max = function () { return 0; };")))
            << i;
    }
}

// What takes the script's engine down (its stack overflowing in the engine's
// own code, memory past the limit) ends the worker, not the program: the run
// fails with its own kind, and the host runs the next script in a new worker.
TEST(ScriptHostWorker, AScriptThatTakesItsEngineDownFailsAndTheNextOneRuns)
{
    struct Case
    {
        const char *text;
        ScriptError::Kind kind;
    };
    const Case cases[] = {
        {"var p = {};\nfor (var i = 0; i < 100000; ++i) p = new Proxy(p, {});\np.x;", ScriptError::Crashed},
        {"var a = [];\nfor (var i = 0; i < 30000; ++i) a = [a];\nString(a);", ScriptError::Crashed},
        {"new RegExp('('.repeat(100000) + ')'.repeat(100000)).test('x');", ScriptError::Crashed},
        {"var s = 'ab'.repeat(1 << 29);\nReport(s.length);", ScriptError::OutOfMemory},
        // The engine itself may see the cap first: an error the script could catch.
        {"var kept = [];\nfor (;;) kept.push(new ArrayBuffer(1 << 24));", ScriptError::Runtime},
    };
    TScriptWorkers workers;
    ScriptHost host(workers);
    // Not the time limit is tested here: a busy machine must not end a run
    // at it before the engine fails the way the case expects.
    host.setTimeLimit(std::chrono::minutes(5));
    Probe probe(host);
    for (const Case &c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // The checking build has no memory cap: its allocator reserves the
        // address space the cap counts.
        if (QByteArray(c.text).contains("1 <<")) {
            ++probe.calls;
            continue;
        }
#endif
        const auto error = compileAndRun(host, QString::fromUtf8(c.text));
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->kind(), c.kind) << c.text << ": " << error->message().toStdString();
        EXPECT_FALSE(error->message().isEmpty());
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("Report();"))) << c.text;
    }
    EXPECT_EQ(probe.calls, static_cast<int>(std::size(cases)));
}

// A host leases its worker from its pool and gives it back renewed: the next
// host of the pool takes a worker that waits ready, and the first lease
// starts a spare beside it. Another pool has workers of its own.
TEST(ScriptHostWorker, AWorkerGivenBackWaitsForTheNextHostOfItsPool)
{
    TScriptWorkers workers;
    TScriptWorkers other;
    EXPECT_EQ(workers.waiting(), 0u);
    {
        ScriptHost host(workers);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;")));
        EXPECT_EQ(workers.waiting(), 1u);
    }
    EXPECT_EQ(workers.waiting(), 2u);
    {
        ScriptHost host(workers);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("if (typeof kept !== 'undefined') throw 'left over';")));
        EXPECT_EQ(workers.waiting(), 1u);
    }
    EXPECT_EQ(workers.waiting(), 2u);
    EXPECT_EQ(other.waiting(), 0u);
}

// The program starts a worker before its first script: the first script runs
// in it, and the lease starts only a spare beside it.
TEST(ScriptHostWorker, TheFirstScriptRunsInTheWorkerStartedAhead)
{
    TScriptWorkers workers;
    workers.startAhead();
    EXPECT_EQ(workers.waiting(), 1u);
    const std::vector<pid_t> ahead = waitForWorkers(1);
    {
        ScriptHost host(workers);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;")));
    }
    const std::vector<pid_t> after = waitForWorkers(2);
    ASSERT_EQ(ahead.size(), 1u);
    EXPECT_TRUE(std::find(after.begin(), after.end(), ahead.front()) != after.end());
    // Asked again, it starts none beside those that wait.
    workers.startAhead();
    EXPECT_EQ(workers.waiting(), 2u);
}

// A worker that ended while it waited (killed, out of memory on the
// machine) is left behind by the next lease, which runs its script in
// another.
TEST(ScriptHostWorker, AWorkerThatEndedWhileItWaitedIsReplaced)
{
    for (const bool ahead : {true, false}) {
        TScriptWorkers workers;
        if (ahead) {
            workers.startAhead();
        } else {
            ScriptHost host(workers);
            EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;")));
        }
        // The one started ahead, or the one given back and the spare.
        waitForWorkers(ahead ? 1 : 2);
        for (const pid_t pid : childWorkers(false))
            ::kill(pid, SIGKILL);
        waitForWorkers(0);
        ScriptHost host(workers);
        Probe probe(host);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("Report();"))) << ahead;
        EXPECT_EQ(probe.calls, 1) << ahead;
    }
}

// Workers end with their pool: none is left running or unreaped, whether the
// pool ends while its first worker starts, once it waits, or after scripts.
TEST(ScriptHostWorker, NoWorkerOutlivesItsPool)
{
    enum When { AtOnce, Started, AfterAScript };
    for (const When when : {AtOnce, Started, AfterAScript}) {
        {
            TScriptWorkers workers;
            workers.startAhead();
            if (when == Started)
                waitForWorkers(1);
            if (when == AfterAScript) {
                ScriptHost host(workers);
                EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;")));
            }
        }
        EXPECT_TRUE(childWorkers(true).empty()) << when;
    }
}

// A worker ends when the thread that started it does (its parent's end is
// its own): workers leased on a thread that has ended since wait unharmed for
// the next scripts.
TEST(ScriptHostWorker, WorkersLeasedOnAThreadThatEndedStayForTheNextScripts)
{
    TScriptWorkers workers;
    std::thread([&workers] {
        ScriptHost host(workers);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;")));
    }).join();
    const std::vector<pid_t> started = waitForWorkers(2);
    for (int i = 0; i < 2; ++i) {
        ScriptHost host(workers);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;"))) << i;
    }
    EXPECT_EQ(childWorkers(false), started);
}

// A host takes a worker whose fresh engine waits as the host is made, as a
// host once built its engine then; made while none is ready, it waits for
// none and leases at its compile.
TEST(ScriptHostWorker, AHostTakesAWorkerThatWaitsReadyWhenItIsMade)
{
    TScriptWorkers workers;
    {
        ScriptHost host(workers);
        EXPECT_EQ(workers.waiting(), 0u);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;")));
    }
    // The worker given back and the spare wait; a host made once one of them
    // is ready holds it.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool taken = false;
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        ScriptHost host(workers);
        taken = workers.waiting() == 1;
        if (!taken)
            std::this_thread::yield();
    }
    EXPECT_TRUE(taken);
}

// A worker given back before its host sent it anything goes back as it
// came, its engine fresh: what the host set up and never sent reaches no
// later script.
TEST(ScriptHostWorker, AWorkerGivenBackUnusedKeepsNothingOfItsHost)
{
    TScriptWorkers workers;
    {
        ScriptHost host(workers);
        EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = 1;")));
    }
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (int unused = 0; unused < 20 && std::chrono::steady_clock::now() < deadline; ++unused) {
        {
            ScriptHost host(workers);
            host.setVariable(QStringLiteral("left"), 1);
            Probe probe(host);
        }
        ScriptHost next(workers);
        Probe probe(next);
        EXPECT_FALSE(compileAndRun(next, QStringLiteral("if (typeof left !== 'undefined' || typeof kept !== 'undefined')\n"
                                                        "    throw 'left over';\nReport();")))
            << unused;
        EXPECT_EQ(probe.calls, 1) << unused;
    }
}

// A worker that never answers (stuck loading its libraries or building its
// engine) is ended at the pool's start limit: the script fails, naming the
// worker, instead of waiting for it without end, and nothing is left running.
TEST(ScriptHostWorker, AWorkerThatNeverAnswersIsEndedAtTheStartLimit)
{
    QTemporaryDir dir;
    const QString stuck = dir.filePath(QStringLiteral("stuck_worker"));
    QFile file(stuck);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // It reads what it is sent and answers nothing until its channel closes.
    file.write("#!/bin/sh\nwhile read -r line <&3; do :; done\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const WorkerProgram named(stuck);
    std::optional<ScriptError> error;
    {
        TScriptWorkers workers(100ms);
        auto compiled = std::async(std::launch::async, [&workers] {
            ScriptHost host(workers);
            return host.compile(QStringLiteral("kept = 1;"));
        });
        // Well within the program's own limit.
        ASSERT_EQ(compiled.wait_for(15s), std::future_status::ready);
        error = compiled.get();
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ScriptError::Crashed);
    EXPECT_TRUE(error->message().contains(stuck)) << error->message().toStdString();
    EXPECT_TRUE(ChildProcesses(stuck, true).empty());
}

class ScriptHostDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TempDatabase>();
        fb::ScriptRunner(db->connection())
            .run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                "PRICE DOUBLE PRECISION, MADE DATE);"
                                "INSERT INTO T VALUES (1, 'один', 10.5, '2026-01-02');"
                                "INSERT INTO T VALUES (2, NULL, 20, NULL);"
                                "CREATE SEQUENCE G;"
                                "CREATE SEQUENCE GEN_ID_DOC;"
                                "CREATE SEQUENCE GEN_VER;"));
        tr = std::make_unique<fb::Transaction>(db->connection());
        host.setDatabase(*tr);
        host.addProcedure(QStringLiteral("Check"), {}, {}, [this](const QString &) { ++checks; });
    }

    int count(const QString &where)
    {
        fb::Query q(*tr, QStringLiteral("SELECT COUNT(*) FROM T WHERE ") + where);
        q.execute();
        q.next();
        return q.value(0).toInt();
    }

    QVariant value(const QString &sql)
    {
        fb::Query q(*tr, sql);
        q.execute();
        q.next();
        return q.value(0);
    }

    TScriptWorkers workers;
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Transaction> tr;
    ScriptHost host{workers};
    int checks = 0;
};

TEST_F(ScriptHostDatabase, AScriptReadsAndWritesThroughTheProgramsTransaction)
{
    const auto error = compileAndRun(host, QStringLiteral(
        "var q = Basa.query('select ID, NAME, PRICE, MADE from T where ID >= :from order by ID');\n"
        "q.setParam('from', 1);\n"
        "var rows = [];\n"
        "for (q.open(); !q.eof; q.next())\n"
        "  rows.push([q.field('id'), q.field('NAME'), q.isNull('NAME'), q.field('PRICE'), q.field('MADE')]);\n"
        "q.close();\n"
        "if (rows.length !== 2) throw 'rows ' + rows.length;\n"
        "if (rows[0][0] !== 1 || rows[0][1] !== 'один' || rows[0][2] || rows[0][3] !== 10.5) throw 'row 1 ' + rows[0];\n"
        "if (rows[0][4].getFullYear() !== 2026 || rows[0][4].getMonth() !== 0) throw 'date ' + rows[0][4];\n"
        "if (rows[1][1] !== null || !rows[1][2] || rows[1][4] !== null) throw 'row 2 ' + rows[1];\n"
        "var u = Basa.query();\n"
        "u.sql = 'update T set NAME = :name, PRICE = PRICE * 2 where ID = :id';\n"
        "u.setParam('name', 'два');\n"
        "u.setParam('id', 2);\n"
        "if (u.exec() !== 1) throw 'not updated';\n"
        "u.setParam('id', 99);\n"
        "if (u.exec() !== 0) throw 'updated a missing row';\n"
        "Check();"));
    EXPECT_FALSE(error) << error->message().toStdString();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(count(QStringLiteral("ID = 2 AND NAME = 'два' AND PRICE = 40")), 1);
}

TEST_F(ScriptHostDatabase, DatabaseErrorsAreScriptErrorsAndTheTransactionGoesOn)
{
    struct Case
    {
        QString text;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("Basa.query('select NOPE from T').open();"), QStringLiteral("NOPE")},
        {QStringLiteral("var q = Basa.query('select ID from T where ID = :id');\nq.setParam('other', 1);\nq.open();"),
         QStringLiteral("OTHER")},
        {QStringLiteral("var q = Basa.query('select ID from T');\nq.field('ID');"), QStringLiteral("no current row")},
        {QStringLiteral("var q = Basa.query('select ID from T');\nq.open();\nq.field('MISSING');"),
         QStringLiteral("MISSING")},
        {QStringLiteral("Basa.query('insert into T (ID) values (1)').exec();"), QStringLiteral("PRIMARY")},
    };
    for (const Case &c : cases) {
        const auto error = compileAndRun(host, c.text);
        ASSERT_TRUE(error) << c.text.toStdString();
        EXPECT_EQ(error->kind(), ScriptError::Runtime);
        EXPECT_TRUE(error->message().contains(c.message, Qt::CaseInsensitive))
            << c.text.toStdString() << ": " << error->message().toStdString();
    }
    // A script may catch a database error and carry on.
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("try { Basa.query('select NOPE from T').open(); } catch (e) {}\n"
                                                    "Basa.query('insert into T (ID) values (3)').exec();")));
    EXPECT_EQ(count(QStringLiteral("ID = 3")), 1);
}

// The engine's kind of the prepared statement decides, however the text is
// dressed; nothing of a refused statement runs, and the message names it.
TEST_F(ScriptHostDatabase, OnlyPlainQueriesAndDataChangesRun)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString shadow = files.filePath(QStringLiteral("shadow.fdb"));
    const QString delta = files.filePath(QStringLiteral("delta.fdb"));
    struct Case
    {
        QString sql;
        QString named;
    };
    const Case refused[] = {
        {QStringLiteral("commit"), QStringLiteral("COMMIT")},
        {QStringLiteral("  /* c */ COMMIT RETAIN"), QStringLiteral("COMMIT")},
        {QStringLiteral("-- x\rCOMMIT"), QStringLiteral("COMMIT")},
        {QStringLiteral("-- x\nrollback"), QStringLiteral("ROLLBACK")},
        {QStringLiteral("savepoint S1"), QStringLiteral("SAVEPOINT")},
        {QStringLiteral("release savepoint S1"), QStringLiteral("SAVEPOINT")},
        {QStringLiteral("Rollback to savepoint S1"), QStringLiteral("SAVEPOINT")},
        {QStringLiteral("set transaction"), QStringLiteral("SET TRANSACTION")},
        {QStringLiteral("create shadow 1 '%1'").arg(shadow), QStringLiteral("DDL")},
        {QStringLiteral("alter database add difference file '%1'").arg(delta), QStringLiteral("DDL")},
        {QStringLiteral("alter database begin backup"), QStringLiteral("DDL")},
        {QStringLiteral("create table X (ID integer)"), QStringLiteral("DDL")},
        {QStringLiteral("set generator G to 5"), QStringLiteral("SET GENERATOR")},
        {QStringLiteral("execute block as begin execute statement 'select 1 from rdb$database' "
                        "on external '127.0.0.1/1:%1'; end")
             .arg(shadow),
         QStringLiteral("EXECUTE BLOCK")},
        {QStringLiteral("execute block as begin in autonomous transaction do insert into T (ID) values (6); end"),
         QStringLiteral("EXECUTE BLOCK")},
        {QStringLiteral("execute block returns (N integer) as begin in autonomous transaction do "
                        "insert into T (ID) values (6); N = 1; suspend; end"),
         QStringLiteral("EXECUTE BLOCK")},
        {QStringLiteral("-- x\rexecute block as begin insert into T (ID) values (6); end"),
         QStringLiteral("EXECUTE")},
        {QStringLiteral("/* select */ execute /* procedure */ block as begin end"), QStringLiteral("EXECUTE BLOCK")},
    };
    for (const Case &c : refused) {
        fb::Savepoint unit(*tr);
        host.setDatabase(*tr);
        const auto error =
            compileAndRun(host, QStringLiteral("Basa.query('insert into T (ID) values (5)').exec();\n"
                                               "var q = Basa.query();\nq.sql = sql;\nq.exec();"),
                          c.sql);
        const std::string sql = c.sql.toStdString();
        ASSERT_TRUE(error) << sql;
        EXPECT_EQ(error->kind(), ScriptError::Runtime) << sql;
        EXPECT_TRUE(error->message().contains(c.named)) << sql << ": " << error->message().toStdString();
        EXPECT_EQ(count(QStringLiteral("ID = 5")), 1) << sql;
        EXPECT_EQ(count(QStringLiteral("ID = 6")), 0) << sql;
        ASSERT_TRUE(unit.isSet()) << sql;
        unit.rollback();
        EXPECT_EQ(count(QStringLiteral("ID = 5")), 0) << sql;
    }
    EXPECT_FALSE(QFile::exists(shadow));
    EXPECT_FALSE(QFile::exists(delta));
    fb::Query state(*tr, QStringLiteral("select MON$BACKUP_STATE from MON$DATABASE"));
    state.execute();
    ASSERT_TRUE(state.next());
    EXPECT_EQ(state.value(0).toInt(), 0);

    for (const char *sql : {"-- note\r\nselect count(*) from T", "with X as (select ID from T) select * from X",
                            "select ID from T for update", "insert into T (ID) values (7) returning ID",
                            "update or insert into T (ID, NAME) values (7, 'x') matching (ID)",
                            "merge into T using rdb$database on T.ID = 7 when matched then delete",
                            "update T set NAME = 'y' where ID = 1", "delete from T where ID = 7"}) {
        const auto error =
            compileAndRun(host, QStringLiteral("var q = Basa.query(sql);\nq.open();"), QString::fromLatin1(sql));
        EXPECT_FALSE(error) << sql << ": " << error->message().toStdString();
    }
}

// A script takes new ids from a generator one at a time, as the single value
// of a query on RDB$DATABASE, as the rows it adds need, and reads them;
// nothing else it runs may change what the program's rollback leaves: a
// generator evaluated by any other query (once for every row it reads), moved
// by another step, the version generator, the session's context variables
// (the user name the payments trigger records), however the text is dressed.
TEST_F(ScriptHostDatabase, NoStatementMovesAGeneratorOrTheSessionsContext)
{
    auto value = [this](const QString &sql) {
        fb::Query q(*tr, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    };
    struct Case
    {
        const char *sql;
        const char *named;
    };
    const Case refused[] = {
        {"select count(gen_id(G,1)) from rdb$fields a, rdb$fields b, rdb$fields c", "GEN_ID"},
        {"select gen_id(G, 1000) from rdb$database", "GEN_ID"},
        {"select rdb$set_context('USER_SESSION', 'QX_USER_NAME', 'forged') from rdb$database", "RDB$SET_CONTEXT"},
        {"select Rdb$Set_Context('USER_TRANSACTION', 'QX_USER_NAME', 'forged') from rdb$database",
         "RDB$SET_CONTEXT"},
        {"select \"RDB$SET_CONTEXT\"('USER_SESSION', 'QX_USER_NAME', 'forged') from rdb$database",
         "RDB$SET_CONTEXT"},
        {"select gen_id(GEN_VER, 1) from rdb$database", "GEN_VER"},
        {"select next value for gen_ver from rdb$database", "GEN_VER"},
        {"select next value for \"GEN_VER\" from rdb$database", "GEN_VER"},
        {"select gen_id(GEN_VER, 0) from rdb$database", "GEN_VER"},
        {"select GeN_iD ( \"G\" ,\n\t1000 ) from rdb$database", "GEN_ID"},
        {"select gen_id(G, /* 1 */ 1000) from rdb$database", "GEN_ID"},
        {"select gen_id(G, 1000) -- gen_id(G, 1)\n from rdb$database", "GEN_ID"},
        {"select gen_id(G, 1) + gen_id(G, 999) from rdb$database", "GEN_ID"},
        {"select gen_id(G, -1), gen_id(G, 1.0), gen_id(G, 1 + 999) from rdb$database", "GEN_ID"},
        {"select gen_id(G, :step) from rdb$database", "GEN_ID"},
        // A lone CR may end a line comment for the engine, not for a reader
        // that waits for LF: here the engine moves G by 1000.
        {"select gen_id(G, 1--\r+999), (1\n) from rdb$database", "GEN_ID"},
        {"insert into T (ID, NAME) values (gen_id(G, 1), rdb$set_context('USER_SESSION', 'X', 'y'))",
         "RDB$SET_CONTEXT"},
        {"update T set ID = gen_id(G, 2) where ID = 2", "GEN_ID"},
        {"insert into T (ID, NAME) values (gen_id(G, 1), 'added')", "GEN_ID"},
        {"select gen_id(G, 1) from rdb$database --\r, rdb$fields a, rdb$fields b", "GEN_ID"},
    };
    for (const Case &c : refused) {
        const auto error =
            compileAndRun(host, QStringLiteral("var q = Basa.query(sql);\n"
                                               "if (sql.indexOf(':step') >= 0) q.setParam('step', 1000);\nq.open();"),
                          QString::fromUtf8(c.sql));
        ASSERT_TRUE(error) << c.sql;
        EXPECT_EQ(error->kind(), ScriptError::Runtime) << c.sql;
        EXPECT_TRUE(error->message().endsWith(QStringLiteral("data changes, not ") + QString::fromUtf8(c.named)))
            << c.sql << ": " << error->message().toStdString();
    }
    EXPECT_EQ(value(QStringLiteral("select gen_id(G, 0) from rdb$database")).toLongLong(), 0);
    EXPECT_EQ(value(QStringLiteral("select gen_id(GEN_VER, 0) from rdb$database")).toLongLong(), 0);
    EXPECT_TRUE(value(QStringLiteral("select rdb$get_context('USER_SESSION', 'QX_USER_NAME') from rdb$database"))
                    .isNull());
    EXPECT_EQ(count(QStringLiteral("ID > 0")), 2);

    const auto error = compileAndRun(host, QStringLiteral(
        "function one(sql) { var q = Basa.query(sql); q.open(); return q.field('N'); }\n"
        "var a = one('select gen_id(G, 1) N from rdb$database');\n"
        "var b = one('select next value for G N from rdb$database');\n"
        "var c = one('select GEN_ID( \"G\" , 0 ) N from rdb$database');\n"
        "var d = one('select gen_id(GEN_ID_DOC, 1) N from rdb$database');\n"
        "var add = Basa.query(\"insert into T (ID, NAME) values (:id, 'added')\");\n"
        "add.setParam('id', one('/* new */ Select Gen_Id(\"G\",1) as N -- one\\r\\n From RDB$DATABASE d'));\n"
        "add.exec();\n"
        "var e = one(\"select rdb$get_context('SYSTEM', 'DB_NAME') N from rdb$database\");\n"
        "if (a !== 1 || b !== 2 || c !== 2 || d !== 1 || !e) throw [a, b, c, d, e].join();"));
    EXPECT_FALSE(error) << error->message().toStdString();
    EXPECT_EQ(count(QStringLiteral("ID = 3 AND NAME = 'added'")), 1);
}

// Rows come over in batches and a close goes without waiting for an answer:
// a query closed before its last row, or read to its end, runs again from
// its first row, and the statements after it get their own answers.
TEST_F(ScriptHostDatabase, AQueryClosedBeforeItsEndRunsAgainFromItsStart)
{
    fb::Query all(*tr, QStringLiteral("select count(*) from rdb$types"));
    all.execute();
    ASSERT_TRUE(all.next());
    const int types = all.value(0).toInt();
    ASSERT_GT(types, 100);
    const auto error = compileAndRun(host, QStringLiteral(
        "var q = Basa.query('select RDB$TYPE_NAME from rdb$types');\n"
        "function count(limit) { var n = 0; for (q.open(); !q.eof && n < limit; q.next()) ++n; q.close(); return n; }\n"
        "var counts = [count(1), count(40), count(1000000), count(2)];\n"
        "var t = Basa.query('select count(*) N from T');\n"
        "t.open();\n"
        "counts.push(t.field('N'));\n"
        "counts.push(Basa.query('update T set NAME = NAME where ID = 1').exec());\n"
        "if (counts.join() !== [1, 40, %1, 2, 2, 1].join()) throw counts.join();")
                                                     .arg(types));
    EXPECT_FALSE(error) << error->message().toStdString();
}

TEST_F(ScriptHostDatabase, QueriesEndWithTheRun)
{
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("kept = Basa.query('select ID from T');\nkept.open();")));
    const auto error = compileAndRun(host, QStringLiteral("kept.next();"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().contains(QStringLiteral("ended"))) << error->message().toStdString();
    // The statement was freed with the run: the table can be dropped.
    tr->commit();
    fb::ScriptRunner(db->connection()).run(QStringLiteral("DROP TABLE T;"));
}

// Queries a script makes and lets go cost the program a bounded number of
// statements, however many it makes; those it holds open are bounded too,
// with a message that says so, and a closed one makes room again.
TEST_F(ScriptHostDatabase, TheStatementsOfARunAreBounded)
{
    const auto error = compileAndRun(host, QStringLiteral(
        "for (var i = 0; i < 400; ++i) {\n"
        "  var q = Basa.query('select NAME from T where ID = :id');\n"
        "  q.setParam('id', i % 3);\n"
        "  q.open();\n"
        "  if (i % 2) q.close();\n"
        "}\n"
        "var m = Basa.query('select count(*) N from mon$statements where mon$attachment_id = current_connection');\n"
        "m.open();\n"
        "if (m.field('N') > ScriptHeld + 2) throw 'held ' + m.field('N');")
                                               .replace(QStringLiteral("ScriptHeld"),
                                                        QString::number(ScriptStatements::MaxHeld)));
    EXPECT_FALSE(error) << error->message().toStdString();

    const QString open = QStringLiteral(
        "var held = [];\n"
        "for (var i = 0; i < %1; ++i) { var q = Basa.query('select RDB$TYPE_NAME from rdb$types'); q.open(); held.push(q); }\n");
    const auto within = compileAndRun(host, open.arg(ScriptStatements::MaxHeld));
    EXPECT_FALSE(within) << within->message().toStdString();
    const auto tooMany = compileAndRun(host, open.arg(ScriptStatements::MaxHeld + 1));
    ASSERT_TRUE(tooMany);
    EXPECT_EQ(tooMany->kind(), ScriptError::Runtime);
    EXPECT_TRUE(tooMany->message().contains(QString::number(ScriptStatements::MaxHeld)))
        << tooMany->message().toStdString();
    EXPECT_FALSE(compileAndRun(host, open.arg(ScriptStatements::MaxHeld) +
                                         QStringLiteral("held[7].close();\nBasa.query('select RDB$TYPE_NAME from rdb$types').open();")));
}

// A script takes new ids for the rows it writes: a run may take a bounded
// number more than it wrote rows, and no further id is taken past it.
TEST_F(ScriptHostDatabase, NewIdsBeyondTheRowsWrittenAreBounded)
{
    const QString take = QStringLiteral(
        "function id() { var q = Basa.query('select gen_id(G, 1) N from rdb$database'); q.open(); return q.field('N'); }\n"
        "var add = Basa.query(\"insert into T (ID, NAME) values (:id, 'added')\");\n"
        "for (var i = 0; i < %1; ++i) { var n = id(); if (%2) { add.setParam('id', n + 10); add.exec(); } }\n");
    const int spare = ScriptStatements::MaxSpareIds;
    EXPECT_FALSE(compileAndRun(host, take.arg(spare + 500).arg(QStringLiteral("true"))));
    EXPECT_EQ(count(QStringLiteral("NAME = 'added'")), spare + 500);
    EXPECT_FALSE(compileAndRun(host, take.arg(spare).arg(QStringLiteral("false"))));
    const auto error = compileAndRun(host, take.arg(spare + 1).arg(QStringLiteral("false")));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().contains(QString::number(spare))) << error->message().toStdString();
    EXPECT_EQ(value(QStringLiteral("select gen_id(G, 0) from rdb$database")).toLongLong(), 3 * spare + 500);
}

TEST_F(ScriptHostDatabase, TheRegistryListsWhatTheHostInstalled)
{
    host.setVariable(QStringLiteral("id_str"), 4);
    const QList<ScriptHost::Entry> entries = host.registry();
    auto has = [&](ScriptHost::Entry::Kind kind, const QString &name, const QString &parent = {}) {
        return std::any_of(entries.begin(), entries.end(), [&](const ScriptHost::Entry &e) {
            return e.kind == kind && e.name == name && e.parent == parent;
        });
    };
    EXPECT_TRUE(has(ScriptHost::Entry::Variable, QStringLiteral("id_str")));
    EXPECT_TRUE(has(ScriptHost::Entry::Procedure, QStringLiteral("Check")));
    EXPECT_TRUE(has(ScriptHost::Entry::Object, QStringLiteral("Basa")));
    EXPECT_TRUE(has(ScriptHost::Entry::Method, QStringLiteral("query(sql)"), QStringLiteral("Basa")));
    EXPECT_TRUE(has(ScriptHost::Entry::Class, QStringLiteral("Query")));
    EXPECT_TRUE(has(ScriptHost::Entry::Property, QStringLiteral("eof"), QStringLiteral("Query")));
    EXPECT_TRUE(has(ScriptHost::Entry::Method, QStringLiteral("setParam(name, value)"), QStringLiteral("Query")));
    EXPECT_FALSE(has(ScriptHost::Entry::Method, QStringLiteral("release()"), QStringLiteral("Query")));
}

} // namespace
