// The settings exchange on embedded databases:
// - the demonstration settings (the archive the build makes): import into a
//   database and export from it, the archive read and written;
// - a large set of 20,000 materials, 200,000 prices and 50 profile systems
//   with their profiles, joints and fillings: import (target: under 10 s,
//   printed with its ratio at the end) and export.
// Imports replace the same tables each time, as a repeated exchange does.
// The large import's CPU time is the whole process's (the embedded engine
// works on threads of its own too); its counters split the wall time into
// reading the archive, checking the values, deleting, inserting and the commit.

#include "bench/MedianTimes.h"
#include "exchange/SettingsImport.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

using namespace exchange;

namespace {

constexpr int kMaterials = 20000;
constexpr int kPrices = 200000;
constexpr int kSystems = 50;
constexpr double kLargeImportTarget = 10.0;

struct Database
{
    explicit Database(const QString &name)
    {
        fb::ConnectionParams params;
        params.database = dir.filePath(name);
        params.user = QStringLiteral("SYSDBA");
        connection.create(params);
        fb::ScriptRunner(connection).runFile(QDir(QStringLiteral(ZB_BINARY_DIR_DEFAULT)).filePath(QStringLiteral("sql/basa.sql")));
    }
    ~Database() { connection.drop(); }
    QTemporaryDir dir;
    fb::Connection connection;
};

QByteArray demoArchive()
{
    QFile file(QDir(QStringLiteral(ZB_BINARY_DIR_DEFAULT)).filePath(QStringLiteral("app/demo/obmen.zip")));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Appends a row of the element from values in attribute order.
void row(ArchiveElement &element, std::initializer_list<QString> values)
{
    const int r = element.appendRow();
    int i = 0;
    for (const QString &value : values)
        element.set(r, i++, value);
    for (; i < element.width(); ++i)
        element.set(r, i, QString());
}

ArchiveElement &element(SettingsDocument &document, const char *name)
{
    if (ArchiveElement *found = document.find(*FindArchiveTable(QString::fromLatin1(name))))
        return *found;
    document.elements.emplace_back(*FindArchiveTable(QString::fromLatin1(name)));
    return document.elements.back();
}

SettingsDocument largeDocument()
{
    SettingsDocument document = ReadDocument(UnpackArchive(demoArchive()));
    const auto n = [](qint64 v) { return QString::number(v); };
    ArchiveElement &materials = element(document, "spr_mat");
    ArchiveElement &prices = element(document, "spr_mat_zena");
    for (int id = 10000; id < 10000 + kMaterials; ++id) {
        row(materials, {n(id), n(1 + id % 3), QStringLiteral("Материал %1").arg(id), QStringLiteral("м"),
                        QStringLiteral("ART-%1").arg(id), n(id % 5), n(60), QStringLiteral("60.5"),
                        QStringLiteral("комментарий"), QStringLiteral("F"), n(1 + id % 4), n(0), QStringLiteral("0.001"),
                        n(6000), QStringLiteral("шт"), QStringLiteral("Поставщик %1").arg(id % 40), n(1), n(1), n(1),
                        n(1), QStringLiteral("0"), QString(), n(0), QStringLiteral("1.25")});
        for (int p = 0; p < kPrices / kMaterials; ++p)
            row(prices, {n(id), n(1 + p % 2), n(1 + p / 2), NumberToText(10.5 + p)});
    }
    ArchiveElement &systems = element(document, "spr_pr_sys");
    ArchiveElement &profiles = element(document, "spr_pr_sys_profils");
    ArchiveElement &joints = element(document, "spr_rsh_soed_zag");
    ArchiveElement &jointParts = element(document, "spr_rsh_soed_cnt");
    ArchiveElement &glazing = element(document, "spr_rsh_zapoln_zag");
    ArchiveElement &profileSpec = element(document, "spr_sysprofils_spec");
    for (int sys = 100; sys < 100 + kSystems; ++sys) {
        row(systems, {n(sys), n(1), QStringLiteral("Система %1").arg(sys), n(103), n(1), n(101), n(101), n(101), n(101),
                      n(102), n(102), n(102), n(102), QStringLiteral("F"), n(1), n(0), n(1), n(0), n(0)});
        for (int p = 1; p <= 10; ++p) {
            row(profiles, {n(sys), n(p), n(10000 + sys * 10 + p), n(p), QStringLiteral("Профиль %1").arg(p), n(0), n(0),
                           n(6000), n(0), n(0), n(0), n(360)});
            for (int op = 1; op <= 4; ++op)
                row(profileSpec, {n(sys), n(p), n(op), n(401), n(1), QStringLiteral("1"), n(1), QStringLiteral("-20"),
                                  QStringLiteral("1"), QStringLiteral("0"), n(0), n(0), n(45), n(0), n(360), n(0)});
        }
        for (int j = 1; j <= 20; ++j) {
            row(joints, {n(sys), n(j), QStringLiteral("Соединение %1").arg(j), n(10 + j % 8), QStringLiteral("0"), n(j),
                         QStringLiteral("T"), n(0), n(0), n(0), n(0), n(0), n(360)});
            row(jointParts, {n(sys), n(j), n(1), n(101), n(0), QStringLiteral("0"), n(45), QStringLiteral("F"), n(1)});
        }
        for (int z = 1; z <= 5; ++z)
            row(glazing, {n(sys), n(z), QStringLiteral("Стеклопакет %1").arg(z), QStringLiteral("14"), n(0), n(360), n(0),
                          n(0), n(20), n(44), n(z)});
    }
    return document;
}

struct Fixture
{
    Database demo{QStringLiteral("demo.fdb")};
    Database large{QStringLiteral("large.fdb")};
    QByteArray demoZip = demoArchive();
    SettingsDocument largeDoc = largeDocument();
    QByteArray largeZip;
};

Fixture &fixture()
{
    static Fixture *f = new Fixture;
    return *f;
}

void BM_DemoImport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        ImportSettings(f.demo.connection, ReadDocument(UnpackArchive(f.demoZip)), {});
}
BENCHMARK(BM_DemoImport)->Unit(benchmark::kMillisecond);

void BM_DemoExport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        fb::Transaction transaction(f.demo.connection);
        benchmark::DoNotOptimize(PackArchive(WriteDocument(ExportSettings(transaction, {}))));
    }
}
BENCHMARK(BM_DemoExport)->Unit(benchmark::kMillisecond);

// Seconds spent in each step of an import, told apart by its progress calls:
// the first comes when the deletes start, the second when the inserts start,
// the last before the commit.
struct ImportPhases
{
    enum Phase { Read, Check, Delete, Insert, Commit, Count };
    static constexpr const char *Names[Count] = {"read_s", "check_s", "delete_s", "insert_s", "commit_s"};
    double seconds[Count] = {};
    Phase current = Read;
    QElapsedTimer clock;

    void enter(Phase phase)
    {
        seconds[current] += double(clock.nsecsElapsed()) / 1e9;
        clock.start();
        current = phase;
    }
    ProgressFn progress()
    {
        return [this](int position, const QString &) {
            if (position == ProgressSteps)
                enter(Commit);
            else if (current < Insert)
                enter(Phase(current + 1));
        };
    }
};

void BM_LargeImport(benchmark::State &state)
{
    Fixture &f = fixture();
    if (f.largeZip.isEmpty())
        f.largeZip = PackArchive(WriteDocument(f.largeDoc));
    ImportPhases phases;
    for (auto _ : state) {
        phases.clock.start();
        phases.current = ImportPhases::Read;
        const SettingsDocument document = ReadDocument(UnpackArchive(f.largeZip));
        phases.enter(ImportPhases::Check);
        ImportSettings(f.large.connection, document, {}, phases.progress());
        phases.enter(ImportPhases::Read);
    }
    state.counters["archive_MB"] = double(f.largeZip.size()) / 1e6;
    for (int p = 0; p < ImportPhases::Count; ++p)
        state.counters[ImportPhases::Names[p]] = benchmark::Counter(phases.seconds[p], benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LargeImport)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

void BM_LargeExport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        fb::Transaction transaction(f.large.connection);
        benchmark::DoNotOptimize(PackArchive(WriteDocument(ExportSettings(transaction, {}))));
    }
}
BENCHMARK(BM_LargeExport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LargeArchiveOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadDocument(UnpackArchive(PackArchive(WriteDocument(f.largeDoc)))));
}
BENCHMARK(BM_LargeArchiveOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

void PrintSummary(const MedianTimes &summary)
{
    const auto it = summary.median.find("BM_LargeImport/iterations:2/process_time/real_time");
    if (it != summary.median.end()) {
        const double cpu = summary.cpuMedian.at(it->first);
        std::printf("import of %d materials, %d prices, %d systems: %.2f s wall, %.2f of the %.0f s target; "
                    "%.2f s CPU, %.2f of the target\n",
                    kMaterials, kPrices, kSystems, it->second, it->second / kLargeImportTarget, kLargeImportTarget, cpu,
                    cpu / kLargeImportTarget);
    }
    for (const auto &[name, seconds] : summary.median)
        if (name.rfind("BM_Demo", 0) == 0)
            std::printf("%s: %.1f ms\n", name.c_str(), seconds * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    fb::usePrivateLockFolder();
    benchmark::Initialize(&argc, argv);
    MedianTimes summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
