// The Firebird layer against Firebird's own isql-fb on the same work: 100,000
// rows inserted with one prepared statement, and the same rows fetched, on
// embedded databases of the same shape. Both figures and their ratio are
// printed at the end; isql's times include starting the program and
// attaching, which the "isql start-up" line measures alone.

#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kRows = 100000;

const QString kTable = QStringLiteral("RECREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                      "PRICE NUMERIC(18,4), QTY DOUBLE PRECISION, CREATED TIMESTAMP);");

struct Setup
{
    QTemporaryDir dir;
    QString ours;  // the layer's database, attached throughout
    QString isqls; // isql's database, never attached here while isql runs
    fb::Connection connection;
    QString isql;
    QString insertScript;
    QString fetchScript;
    QString startupScript;
};

Setup &setup()
{
    static Setup *s = [] {
        auto *s = new Setup;
        s->ours = s->dir.filePath(QStringLiteral("layer.fdb"));
        s->isqls = s->dir.filePath(QStringLiteral("isql.fdb"));
        s->isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        fb::ConnectionParams params;
        params.user = QStringLiteral("SYSDBA");
        params.database = s->isqls;
        {
            fb::Connection isqlDb;
            isqlDb.create(params);
        }
        params.database = s->ours;
        s->connection.create(params);

        // The same rows in isql's own script form.
        s->insertScript = s->dir.filePath(QStringLiteral("insert.sql"));
        QFile insert(s->insertScript);
        insert.open(QIODevice::WriteOnly);
        for (int id = 1; id <= kRows; ++id) {
            insert.write(QStringLiteral("INSERT INTO BENCH (ID, NAME, PRICE, QTY, CREATED) VALUES "
                                        "(%1, 'Профиль %1', %2, %3, '2024-03-01 10:00:00');\n")
                             .arg(id)
                             .arg(QString::number(id * 0.25, 'f', 4))
                             .arg(id * 1.5)
                             .toUtf8());
        }
        insert.write("COMMIT;\n");
        s->fetchScript = s->dir.filePath(QStringLiteral("fetch.sql"));
        QFile fetch(s->fetchScript);
        fetch.open(QIODevice::WriteOnly);
        fetch.write("SELECT ID, NAME, PRICE, QTY, CREATED FROM BENCH;\n");
        s->startupScript = s->dir.filePath(QStringLiteral("startup.sql"));
        QFile startup(s->startupScript);
        startup.open(QIODevice::WriteOnly);
        startup.write("SELECT 1 FROM RDB$DATABASE;\n");
        return s;
    }();
    return *s;
}

void recreateTable(const QString &database)
{
    fb::ConnectionParams params;
    params.user = QStringLiteral("SYSDBA");
    params.database = database;
    if (database == setup().ours) {
        fb::ScriptRunner(setup().connection).run(kTable);
        return;
    }
    fb::Connection connection(params);
    fb::ScriptRunner(connection).run(kTable);
}

// Seconds per iteration of each benchmark, for the summary.
std::map<std::string, double> &seconds()
{
    static std::map<std::string, double> s;
    return s;
}

double runIsql(benchmark::State &state, const QString &script)
{
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    isql.start(setup().isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                              QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-i"), script,
                              setup().isqls});
    if (!isql.waitForFinished(600000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
        state.SkipWithError(("isql-fb failed: " + isql.readAllStandardError().toStdString()).c_str());
        return 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

qint64 countRows(const QString &database)
{
    fb::ConnectionParams params;
    params.user = QStringLiteral("SYSDBA");
    params.database = database;
    std::unique_ptr<fb::Connection> own;
    fb::Connection *connection = &setup().connection;
    if (database != setup().ours) {
        own = std::make_unique<fb::Connection>(params);
        connection = own.get();
    }
    fb::Transaction tr(*connection);
    fb::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM BENCH"));
    q.execute();
    q.next();
    return q.value(0).toLongLong();
}

void record(benchmark::State &state, const char *name, double total)
{
    seconds()[name] = total / static_cast<double>(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_LayerInsert(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        recreateTable(setup().ours);
        const auto start = std::chrono::steady_clock::now();
        fb::Transaction tr(setup().connection);
        fb::Query insert(tr, QStringLiteral("INSERT INTO BENCH (ID, NAME, PRICE, QTY, CREATED) "
                                            "VALUES (:ID, :NAME, :PRICE, :QTY, :CREATED)"));
        const QDateTime created(QDate(2024, 3, 1), QTime(10, 0));
        for (int id = 1; id <= kRows; ++id) {
            insert.setParam(QStringLiteral("ID"), id);
            insert.setParam(QStringLiteral("NAME"), QStringLiteral("Профиль %1").arg(id));
            insert.setParam(QStringLiteral("PRICE"), id * 0.25);
            insert.setParam(QStringLiteral("QTY"), id * 1.5);
            insert.setParam(QStringLiteral("CREATED"), created);
            insert.execute();
        }
        tr.commit();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (countRows(setup().ours) != kRows)
        state.SkipWithError("the layer did not insert every row");
    record(state, "insert/layer", total);
}

void BM_IsqlInsert(benchmark::State &state)
{
    if (setup().isql.isEmpty()) {
        state.SkipWithError("isql-fb not found (firebird3.0-utils)");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        recreateTable(setup().isqls);
        const double elapsed = runIsql(state, setup().insertScript);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    if (countRows(setup().isqls) != kRows)
        state.SkipWithError("isql did not insert every row");
    record(state, "insert/isql", total);
}

void BM_LayerFetch(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fb::Transaction tr(setup().connection);
        fb::Query select(tr, QStringLiteral("SELECT ID, NAME, PRICE, QTY, CREATED FROM BENCH"));
        select.execute();
        int rows = 0;
        while (select.next()) {
            for (int i = 0; i < 5; ++i)
                benchmark::DoNotOptimize(select.value(i));
            ++rows;
        }
        tr.commit();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
        if (rows != kRows)
            state.SkipWithError("the layer did not fetch every row");
    }
    record(state, "fetch/layer", total);
}

void BM_IsqlFetch(benchmark::State &state)
{
    if (setup().isql.isEmpty()) {
        state.SkipWithError("isql-fb not found (firebird3.0-utils)");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double elapsed = runIsql(state, setup().fetchScript);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    record(state, "fetch/isql", total);
}

void BM_IsqlStartup(benchmark::State &state)
{
    if (setup().isql.isEmpty()) {
        state.SkipWithError("isql-fb not found (firebird3.0-utils)");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const double elapsed = runIsql(state, setup().startupScript);
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    seconds()["startup/isql"] = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_LayerInsert)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsqlInsert)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerFetch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsqlFetch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsqlStartup)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    const auto &s = seconds();
    for (const char *work : {"insert", "fetch"}) {
        const auto layer = s.find(std::string(work) + "/layer");
        const auto isql = s.find(std::string(work) + "/isql");
        if (layer == s.end() || isql == s.end() || layer->second <= 0)
            continue;
        std::printf("%s %d rows: layer %.0f ms, isql-fb %.0f ms, isql/layer %.2f\n", work, kRows,
                    layer->second * 1000, isql->second * 1000, isql->second / layer->second);
    }
    if (const auto startup = s.find("startup/isql"); startup != s.end())
        std::printf("isql start-up and attach alone: %.0f ms\n", startup->second * 1000);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        setup();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
