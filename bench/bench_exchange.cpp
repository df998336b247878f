// The settings exchange on embedded databases:
// - the demonstration settings (the archive the build makes): import into a
//   database and export from it, the archive read and written;
// - a large set of 20,000 materials, 200,000 prices and 50 profile systems
//   with their profiles, joints and fillings: import (target: under 10 s,
//   printed with its ratio at the end) and export. The import is timed into
//   an empty database, again with the same settings, and with every price
//   changed since the import before.
// The large import's CPU time is the whole process's (the embedded engine
// works on threads of its own too); its counters split the wall and CPU time
// into reading the archive, checking the values, emptying tables, writing
// the rows and the commit.
// A growth run imports the large set scaled from a quarter to four times
// (5,000 materials and 50,000 prices to 80,000 and 800,000), every price new
// each time, and prints per size the time and the peak memory: the growth of
// the process's peak resident size (VmHWM, set back before the import) while
// the archive is read and imported, the embedded engine's page cache
// included, beside the unpacked document's size.

#include "bench/MedianTimes.h"
#include "exchange/SettingsImport.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/exchange/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>


#include <cstdio>
#include <ctime>
#include <map>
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

// The large set, `scale` times its materials and prices.
SettingsDocument largeDocument(double priceRise = 0, double scale = 1)
{
    SettingsDocument document = ReadArchive(demoArchive());
    const auto n = [](qint64 v) { return QString::number(v); };
    ArchiveElement &materials = element(document, "spr_mat");
    ArchiveElement &prices = element(document, "spr_mat_zena");
    const int materialCount = int(kMaterials * scale);
    for (int id = 10000; id < 10000 + materialCount; ++id) {
        row(materials, {n(id), n(1 + id % 3), QStringLiteral("Материал %1").arg(id), QStringLiteral("м"),
                        QStringLiteral("ART-%1").arg(id), n(id % 5), n(60), QStringLiteral("60.5"),
                        QStringLiteral("комментарий"), QStringLiteral("F"), n(1 + id % 4), n(0), QStringLiteral("0.001"),
                        n(6000), QStringLiteral("шт"), QStringLiteral("Поставщик %1").arg(id % 40), n(1), n(1), n(1),
                        n(1), QStringLiteral("0"), QStringLiteral("SO-%1").arg(id), n(0), QStringLiteral("1.25"),
                        // The columns of later versions, filled as a maker's price list fills them.
                        NumberToText(12.5 + id % 90), QStringLiteral("ARM-%1").arg(id % 200), QStringLiteral("1.5"),
                        n(0), n(0), n(0), QStringLiteral("F"), QStringLiteral("0.5"), QStringLiteral("0.75"), n(id % 2),
                        n(id % 3), n(id % 2), NumberToText(14.25 + id % 90), NumberToText(16.5 + id % 90)});
        for (int p = 0; p < kPrices / kMaterials; ++p)
            row(prices, {n(id), n(1 + p % 2), n(1 + p / 2), NumberToText(10.5 + p + priceRise)});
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

// The large database starts with the large settings imported once.
struct Fixture
{
    Fixture() { ImportSettings(large.connection, largeDoc, {}); }
    Database demo{QStringLiteral("demo.fdb")};
    Database large{QStringLiteral("large.fdb")};
    QByteArray demoZip = demoArchive();
    SettingsDocument largeDoc = largeDocument();
    QByteArray largeZip = PackArchive(WriteDocument(largeDoc));
    QByteArray raisedPricesZip = PackArchive(WriteDocument(largeDocument(1)));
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
        ImportSettings(f.demo.connection, ReadArchive(f.demoZip), {});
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

// Wall and CPU seconds spent in each step of an import, told apart by its
// progress calls: the first comes when the emptying of tables starts, the
// second when the rows start going in, the last before the commit.
struct ImportPhases
{
    enum Phase { Read, Check, Delete, Write, Commit, Count };
    static constexpr const char *Names[Count] = {"read", "check", "delete", "write", "commit"};
    double seconds[Count] = {};
    double cpu[Count] = {};
    Phase current = Read;
    QElapsedTimer clock;
    double cpuStart = 0;

    static double processCpu()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    void enter(Phase phase)
    {
        seconds[current] += double(clock.nsecsElapsed()) / 1e9;
        const double now = processCpu();
        cpu[current] += now - cpuStart;
        cpuStart = now;
        clock.start();
        current = phase;
    }
    void run(fb::Connection &connection, const QByteArray &zip)
    {
        clock.start();
        cpuStart = processCpu();
        current = Read;
        const SettingsDocument document = ReadArchive(zip);
        enter(Check);
        ImportSettings(connection, document, {}, [this](int position, const QString &) {
            if (position == ProgressSteps)
                enter(Commit);
            else if (current < Write)
                enter(Phase(current + 1));
        });
        enter(Read);
    }
    void report(benchmark::State &state) const
    {
        for (int p = 0; p < Count; ++p) {
            const std::string name = Names[p];
            state.counters[name + "_s"] = benchmark::Counter(seconds[p], benchmark::Counter::kAvgIterations);
            state.counters[name + "_cpu"] = benchmark::Counter(cpu[p], benchmark::Counter::kAvgIterations);
        }
    }
};

// Into a database of its own each time, made and dropped outside the timing.
void BM_LargeImportFirst(benchmark::State &state)
{
    Fixture &f = fixture();
    ImportPhases phases;
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<Database>(QStringLiteral("first.fdb"));
        state.ResumeTiming();
        phases.run(fresh->connection, f.largeZip);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["archive_MB"] = double(f.largeZip.size()) / 1e6;
    phases.report(state);
}
BENCHMARK(BM_LargeImportFirst)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

// The same settings again, as a workshop that takes its manufacturer's
// settings now and then mostly gets.
void BM_LargeImportRepeated(benchmark::State &state)
{
    Fixture &f = fixture();
    ImportPhases phases;
    for (auto _ : state)
        phases.run(f.large.connection, f.largeZip);
    phases.report(state);
}
BENCHMARK(BM_LargeImportRepeated)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

// A new price list: every price differs from the one imported before.
void BM_LargeImportNewPrices(benchmark::State &state)
{
    Fixture &f = fixture();
    ImportPhases phases;
    bool raised = false;
    for (auto _ : state) {
        raised = !raised;
        phases.run(f.large.connection, raised ? f.raisedPricesZip : f.largeZip);
    }
    phases.report(state);
}
BENCHMARK(BM_LargeImportNewPrices)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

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
        benchmark::DoNotOptimize(ReadArchive(PackArchive(WriteDocument(f.largeDoc))));
}
BENCHMARK(BM_LargeArchiveOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

struct GrowthPoint
{
    double seconds = 0;
    double peakMB = 0;
    double documentMB = 0;
};
std::map<int, std::vector<GrowthPoint>> growth; // by the scale in quarters

// Every price new, at a quarter to four times the large set: the database
// first takes the set at that size, untimed, then the set with every price
// raised is read and imported, timed and its memory measured.
void BM_GrowthNewPrices(benchmark::State &state)
{
    static Database *database = new Database(QStringLiteral("growth.fdb"));
    const int quarters = int(state.range(0));
    const double scale = quarters / 4.0;
    const QByteArray baseZip = PackArchive(WriteDocument(largeDocument(0, scale)));
    const QByteArray raisedXml = WriteDocument(largeDocument(1, scale));
    const QByteArray raisedZip = PackArchive(raisedXml);
    ImportSettings(database->connection, ReadArchive(baseZip), {});
    GrowthPoint point;
    point.documentMB = double(raisedXml.size()) / 1e6;
    for (auto _ : state) {
        QElapsedTimer clock;
        const qint64 peak = exchangetest::PeakGrowth([&] {
            clock.start();
            ImportSettings(database->connection, ReadArchive(raisedZip), {});
            point.seconds = double(clock.nsecsElapsed()) / 1e9;
        });
        point.peakMB = double(peak) / 1e6;
    }
    growth[quarters].push_back(point);
    state.counters["document_MB"] = point.documentMB;
    state.counters["peak_MB"] = point.peakMB;
    state.counters["peak_per_document"] = point.peakMB / point.documentMB;
}
BENCHMARK(BM_GrowthNewPrices)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void PrintSummary(const MedianTimes &summary)
{
    const char *const imports[][2] = {{"BM_LargeImportFirst/iterations:1/process_time/real_time", "into an empty database"},
                                      {"BM_LargeImportRepeated/iterations:2/process_time/real_time", "the same again"},
                                      {"BM_LargeImportNewPrices/iterations:2/process_time/real_time", "every price new"}};
    for (const auto &[name, what] : imports) {
        const auto it = summary.median.find(name);
        if (it == summary.median.end())
            continue;
        const double cpu = summary.cpuMedian.at(it->first);
        std::printf("import of %d materials, %d prices, %d systems, %s: %.2f s wall, %.2f of the %.0f s target; "
                    "%.2f s CPU, %.2f of the target\n",
                    kMaterials, kPrices, kSystems, what, it->second, it->second / kLargeImportTarget,
                    kLargeImportTarget, cpu, cpu / kLargeImportTarget);
    }
    for (auto &[quarters, points] : growth) {
        const auto median = [&points](double GrowthPoint::*field) {
            std::vector<double> values;
            for (const GrowthPoint &point : points)
                values.push_back(point.*field);
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        const double seconds = median(&GrowthPoint::seconds);
        const double peak = median(&GrowthPoint::peakMB);
        const double document = median(&GrowthPoint::documentMB);
        std::printf("growth x%.2f (%d materials, %d prices), every price new: %.2f s, %.2f s per 100,000 prices; "
                    "peak RSS growth %.0f MB for a %.0f MB document, %.2f of it\n",
                    quarters / 4.0, int(kMaterials * quarters / 4.0), int(kMaterials * quarters / 4.0) * (kPrices / kMaterials),
                    seconds, seconds / (quarters / 4.0 * kPrices / 1e5), peak, document, peak / document);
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
