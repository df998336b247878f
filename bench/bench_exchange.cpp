// The settings exchange on embedded databases:
// - the demonstration settings (the archive the build makes): import into a
//   database and export from it, the archive read and written;
// - a large set of 20,000 materials, 200,000 prices and 50 profile systems
//   with their profiles, joints and fillings: import (target: under 10 s by
//   the median of the rounds, wall and CPU) and export. The import is timed
//   into an empty database, again with the same settings, and with every
//   price changed since the import before, the three in turn in every round.
// The large import's CPU time is the whole process's (the embedded engine
// works on threads of its own too); its counters split the wall and CPU time
// into reading the archive, checking the values, emptying tables, writing
// the rows and the commit.
// A growth run imports the large set scaled from a quarter to four times
// (5,000 materials and 50,000 prices to 80,000 and 800,000), every price new
// each time, each size in a database of its own and every size in turn in
// each round, and prints per size the time and the peak memory: the growth of
// the process's peak resident size (VmHWM, set back before the import) while
// the archive is read and imported, the embedded engine's page cache
// included, beside the unpacked document's size.

#include "bench/Rounds.h"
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
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// The demonstration settings imported and exported in turn in every round.
void BM_Demo(benchmark::State &state)
{
    Fixture &f = fixture();
    rounds::Run(state, "demo",
                {{"import", [&f] { return rounds::Timed([&f] { ImportSettings(f.demo.connection, ReadArchive(f.demoZip), {}); }); }},
                 {"export", [&f] {
                      return rounds::Timed([&f] {
                          fb::Transaction transaction(f.demo.connection);
                          benchmark::DoNotOptimize(PackArchive(WriteDocument(ExportSettings(transaction, {}))));
                      });
                  }}});
}
BENCHMARK(BM_Demo)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    // The import's wall seconds; its process CPU seconds go to `cpuSeconds`.
    double run(fb::Connection &connection, const QByteArray &zip, std::vector<double> &cpuSeconds)
    {
        QElapsedTimer wall;
        wall.start();
        const double cpuFirst = processCpu();
        clock.start();
        cpuStart = cpuFirst;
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
        cpuSeconds.push_back(processCpu() - cpuFirst);
        return double(wall.nsecsElapsed()) / 1e9;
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

// The process CPU seconds of each large import, by its kind, a round each.
std::map<std::string, std::vector<double>> g_importCpu;

// The large import in its three kinds, in turn in every round: into a
// database of its own each time (made and dropped outside the timing); the
// same settings again, as a workshop that takes its manufacturer's settings
// now and then mostly gets; and a new price list, every price differing
// from the one imported before. The last two share a database: "again"
// imports what it holds, "new prices" the other price list.
void BM_LargeImport(benchmark::State &state)
{
    Fixture &f = fixture();
    ImportPhases first, again, newPrices;
    const QByteArray *held = &f.largeZip;
    rounds::Run(state, "large import",
                {{"first",
                  [&] {
                      auto fresh = std::make_unique<Database>(QStringLiteral("first.fdb"));
                      return first.run(fresh->connection, f.largeZip, g_importCpu["first"]);
                  }},
                 {"again", [&] { return again.run(f.large.connection, *held, g_importCpu["again"]); }},
                 {"new prices", [&] {
                      held = held == &f.largeZip ? &f.raisedPricesZip : &f.largeZip;
                      return newPrices.run(f.large.connection, *held, g_importCpu["new prices"]);
                  }}});
    state.counters["archive_MB"] = double(f.largeZip.size()) / 1e6;
    first.report(state);
}
BENCHMARK(BM_LargeImport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The export and the archive alone (written and read back) in turn.
void BM_LargeExport(benchmark::State &state)
{
    Fixture &f = fixture();
    rounds::Run(state, "large export",
                {{"export",
                  [&f] {
                      return rounds::Timed([&f] {
                          fb::Transaction transaction(f.large.connection);
                          benchmark::DoNotOptimize(PackArchive(WriteDocument(ExportSettings(transaction, {}))));
                      });
                  }},
                 {"archive only", [&f] {
                      return rounds::Timed(
                          [&f] { benchmark::DoNotOptimize(ReadArchive(PackArchive(WriteDocument(f.largeDoc)))); });
                  }}});
}
BENCHMARK(BM_LargeExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kGrowthQuarters[] = {1, 2, 4, 8, 16};

// The growth of the process's peak resident size, in MB, while each size's
// archive was read and imported, and the size of its document.
std::map<int, std::vector<double>> g_growthPeak;
std::map<int, double> g_growthDocument;

// A size of the growth: a database of its own holding the large set at that
// size (imported untimed), and the set with every price raised.
struct GrowthSize
{
    explicit GrowthSize(int quarters) : quarters(quarters), database(QStringLiteral("growth%1.fdb").arg(quarters))
    {
        const double scale = quarters / 4.0;
        baseZip = PackArchive(WriteDocument(largeDocument(0, scale)));
        const QByteArray raisedXml = WriteDocument(largeDocument(1, scale));
        raisedZip = PackArchive(raisedXml);
        g_growthDocument[quarters] = double(raisedXml.size()) / 1e6;
        ImportSettings(database.connection, ReadArchive(baseZip), {});
    }

    // Imports the other price list, every price new; timed and its memory
    // measured.
    double importNewPrices()
    {
        raised = !raised;
        QElapsedTimer clock;
        double seconds = 0;
        const qint64 peak = exchangetest::PeakGrowth([&] {
            clock.start();
            ImportSettings(database.connection, ReadArchive(raised ? raisedZip : baseZip), {});
            seconds = double(clock.nsecsElapsed()) / 1e9;
        });
        g_growthPeak[quarters].push_back(double(peak) / 1e6);
        return seconds;
    }

    int quarters;
    Database database;
    QByteArray baseZip;
    QByteArray raisedZip;
    bool raised = false;
};

// Every price new, at a quarter to four times the large set, every size in
// turn in each round.
void BM_GrowthNewPrices(benchmark::State &state)
{
    std::vector<std::unique_ptr<GrowthSize>> sizes;
    std::vector<rounds::Side> sides;
    for (int quarters : kGrowthQuarters) {
        sizes.push_back(std::make_unique<GrowthSize>(quarters));
        GrowthSize *size = sizes.back().get();
        sides.push_back({std::to_string(quarters), [size] { return size->importNewPrices(); }});
    }
    rounds::Run(state, "growth", sides);
}
BENCHMARK(BM_GrowthNewPrices)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    const std::string set = "import of " + std::to_string(kMaterials) + " materials, " + std::to_string(kPrices) +
                            " prices, " + std::to_string(kSystems) + " systems, ";
    for (const auto &[side, what] : {std::pair{"first", "into an empty database"}, std::pair{"again", "the same again"},
                                     std::pair{"new prices", "every price new"}}) {
        if (!rounds::PrintTime(set + what + ", wall", rounds::SecondsOf("large import", side), kLargeImportTarget))
            continue;
        rounds::PrintTime(set + what + ", process CPU", g_importCpu[side], kLargeImportTarget);
    }
    rounds::PrintRatio("large export against writing and reading its archive alone", "large export", "export",
                       "archive only", 0);
    std::vector<rounds::Size> sizes;
    for (int quarters : kGrowthQuarters) {
        sizes.push_back({std::to_string(quarters), quarters / 4.0 * kPrices});
        const std::vector<double> &peaks = g_growthPeak[quarters];
        if (peaks.empty())
            continue;
        const rounds::Stats peak = rounds::StatsOf(peaks);
        const double document = g_growthDocument[quarters];
        std::printf("growth x%.2f (%d materials, %d prices), every price new: peak RSS growth %.0f MB (median, largest "
                    "%.0f MB) for a %.0f MB document, %.2f of it\n",
                    quarters / 4.0, int(kMaterials * quarters / 4.0), int(kMaterials * quarters / 4.0) * (kPrices / kMaterials),
                    peak.median, peak.max, document, peak.median / document);
    }
    rounds::PrintGrowth("import with every price new", "growth", sizes, "prices");
    rounds::PrintRatio("demonstration settings: import against export", "demo", "import", "export", 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    fb::usePrivateLockFolder();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
