// Event scripts: the cost that a line recalculation pays for one user script
// of 50 lines that runs 100 queries (50 reads and 50 writes of the line), on
// an embedded database made from the creation script. Measured: a host
// prepared as for an event script (its fresh engine waits in the script
// worker, built while the program went on); the same with the script
// compiled; the same compiled and run; and the whole runner of the moment,
// which also reads the script from SPR_EVENTS. Each with the script in the
// worker process and with the same engine inside the benchmark's process, as
// scripts ran before they had a worker, the two in turn in every round; the
// medians and slowest rounds and the per-round ratio worker / in process are
// printed at the end (goal: the worker within 1.5 times the
// engine in process, by the median and the largest round).
//
// The first round counts like the others, and it finds what the program's
// first script finds: the program started its worker as it started (here
// ahead of the database's creation, there of its attachment) and read its
// settings (the connection's at its start, the rest once logged in).

#include "bench/Rounds.h"
#include "bench/ScriptInProcess.h"
#include "core/BasaConnect.h"
#include "core/Consts.h"
#include "core/forms/StartUp.h"
#include "orders/EventScripts.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "platform/script/ScriptHost.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// The worker against the engine in this process.
constexpr double kWorkerGoal = 1.5;
constexpr int kDoc = 1;
constexpr int kStr = 10;

const char kScript[] = R"js(// Rounds the line's quantity up to whole packs and records the steps.
var doc = id_doc_acc;
var str = id_str;
var packSize = 1;
var steps = [];

function readLine(q) {
    q.setParam('doc', doc);
    q.setParam('str', str);
    q.open();
    var row = { kol: q.field('KOL'), name: q.field('NAME') };
    q.close();
    return row;
}

function writeLine(q, kol) {
    q.setParam('kol', kol);
    q.setParam('doc', doc);
    q.setParam('str', str);
    return q.exec();
}

function roundUp(value, step) {
    if (step <= 0)
        return value;
    var packs = Math.ceil(value / step);
    return packs * step;
}

var select = Basa.query('select KOL, NAME from DOC_ACC_CNT where ID_DOC = :doc and ID_STR = :str');
var update = Basa.query('update DOC_ACC_CNT set KOL = :kol where ID_DOC = :doc and ID_STR = :str');

for (var i = 0; i < 50; ++i) {
    var line = readLine(select);
    if (line.kol === null)
        throw new Error('Строка ' + str + ' без количества');
    var kol = roundUp(line.kol, packSize);
    if (writeLine(update, kol) !== 1)
        throw new Error('Строка ' + str + ' не найдена');
    steps.push(line.name + ': ' + kol);
}

if (steps.length !== 50)
    throw new Error('steps ' + steps.length);

// Only complete packs leave the line.
if (roundUp(7, 5) !== 10)
    throw new Error('rounding');
)js";

struct Setup
{
    // The worker processes, kept warm from one benchmark to the next, and
    // the engine inside this process.
    TScriptWorkers workers;
    TScriptWorkers inProcess{LeaseInProcessScriptWorker};
    QTemporaryDir dir;
    fb::Connection connection;
    std::unique_ptr<fb::Transaction> transaction;
};

Setup *g_setup = nullptr;

void prepare(const char *argv0)
{
    g_setup = new Setup;
    // As the program's start: its connection read, its worker started.
    LoadBasaConnectParams();
    g_setup->workers.startAhead();
    QString script = qEnvironmentVariable("ZB_BINARY_DIR");
    script = script.isEmpty()
                 ? QFileInfo(QString::fromLocal8Bit(argv0)).absoluteDir().filePath(QStringLiteral("../sql/basa.sql"))
                 : script + QStringLiteral("/sql/basa.sql");
    fb::ConnectionParams params;
    params.database = g_setup->dir.filePath(QStringLiteral("bench.fdb"));
    params.user = QStringLiteral("SYSDBA");
    g_setup->connection.create(params);
    fb::ScriptRunner(g_setup->connection).runFile(script);
    g_setup->transaction = std::make_unique<fb::Transaction>(g_setup->connection);
    fb::Transaction &tr = *g_setup->transaction;
    fb::Query(tr, QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCDATE) values (1, current_date)")).execute();
    fb::Query(tr, QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR, KOL, NAME) values (1, 10, 3, 'Окно')"))
        .execute();
    fb::Query event(tr, QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY) "
                                       "values (1, 101, 1, 'T', 'packs', :body)"));
    event.setParam(QStringLiteral("body"), EventBodyBytes(QString::fromUtf8(kScript)));
    event.execute();
    tr.commitRetaining();
    // As the main window does once logged in.
    LoadSettings(tr, InstallCodeName());
}

// No window shows the order: the scripts' refresh call does nothing.
const TEventScriptHooks kNoWindow;

// The engine of an event script: its document and procedures in place.
void Prepare(ScriptHost &host)
{
    PrepareEventScript(host, *g_setup->transaction, kDoc, kStr);
    RegisterEventScriptProcs(host, kNoWindow);
}

void CompileIn(ScriptHost &host)
{
    Prepare(host);
    if (host.compile(QString::fromUtf8(kScript)))
        throw std::runtime_error("does not compile");
}

void PreparedEngine(TScriptWorkers &workers)
{
    ScriptHost host(workers);
    Prepare(host);
}

void Compile(TScriptWorkers &workers)
{
    ScriptHost host(workers);
    CompileIn(host);
}

void CompileAndRun(TScriptWorkers &workers)
{
    ScriptHost host(workers);
    CompileIn(host);
    host.run();
    g_setup->transaction->commitRetaining();
}

void RunnerForOneLine(TScriptWorkers &workers)
{
    TEventScriptHooks noWindow;
    noWindow.Workers = [&workers]() -> TScriptWorkers & { return workers; };
    RunEventsAfterIzdSave(*g_setup->transaction, noWindow, kDoc, kStr);
    g_setup->transaction->commitRetaining();
}

struct Measured
{
    const char *name;
    void (*run)(TScriptWorkers &);
};

const Measured kMeasured[] = {
    {"BM_PreparedEngine", PreparedEngine},
    {"BM_Compile", Compile},
    {"BM_CompileAndRun", CompileAndRun},
    {"BM_RunnerForOneLine", RunnerForOneLine},
};

// The script in the worker and in this process in turn in every round, the
// first of the pair alternating.
void Placed(benchmark::State &state, const Measured *m)
{
    rounds::Run(state, m->name,
                {{"worker", [m] { return rounds::Timed([m] { m->run(g_setup->workers); }); }},
                 {"in process", [m] { return rounds::Timed([m] { m->run(g_setup->inProcess); }); }}});
}

void PrintSummary()
{
    for (const Measured &m : kMeasured)
        rounds::PrintRatioGoal(m.name, m.name, "worker", "in process", kWorkerGoal);
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    // Scripts run in the worker program beside the program, in the build tree.
    if (!qEnvironmentVariableIsSet("ZB_SCRIPT_WORKER"))
        qputenv("ZB_SCRIPT_WORKER", QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/../app/Zelko_Bauart4_script")));
    // Without its worker program every script fails at once, which would
    // time as a fast worker.
    if (const QFileInfo worker(qEnvironmentVariable("ZB_SCRIPT_WORKER")); !worker.isExecutable()) {
        std::fprintf(stderr, "no script worker program at %s\n", qPrintable(worker.filePath()));
        return 1;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Zelko_Bauart4_start_bench"));
    for (const Measured &m : kMeasured)
        benchmark::RegisterBenchmark(m.name, Placed, &m)
            ->Iterations(30)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    prepare(argv[0]);
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    g_setup->transaction.reset();
    g_setup->connection.drop();
    delete g_setup;
    benchmark::Shutdown();
    return 0;
}
