// The product's full recalculation with its specification, and the editor's
// undo snapshot round trip (write the document, read it into a new product,
// recalculate it), on the fixture window of tests/support, the two in turn
// in every round. The medians and slowest rounds and the per-round ratio
// are printed at the end: the recalculation should stay under 0.1 ms by its
// median and its slowest round; the round trip has no target of its own.
// What the slowest rounds are: each recalculation counts the page faults,
// the context switches and the changes of the heap's size it went through,
// and a fixed loop of arithmetic after each round trip, the same work every
// round, shows how far the machine alone stretches a round.
//
// The fixture's reference data, grown to a workshop's size (bench/
// WorkshopBooks.h), is read from the source tree and the creation script
// from the build folder; ZB_SOURCE_DIR and ZB_BINARY_DIR
// override both.

#include "bench/Rounds.h"
#include "bench/WorkshopBooks.h"
#include "tests/support/FixtureWindow.h"

#include "model/IzdDocument.h"
#include "platform/fb/Error.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kRecalcGoalSeconds = 0.0001;

// What a recalculation went through besides its own work.
struct Disturbance
{
    long faults = 0;
    long switches = 0;
    bool heap_moved = false;
};

// Read right before the clock starts, so it must not touch the memory the
// recalculation finds in the caches: the heap's size is its end (the main
// thread's heap grows and shrinks there), not the malloc statistics, whose
// walk over every free chunk passes through some hundred kilobytes. A block
// mapped apart from the heap shows as page faults when it is first written.
struct Probe
{
    long faults = 0;
    long switches = 0;
    std::uintptr_t heap = 0;

    static Probe Now()
    {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return {usage.ru_minflt + usage.ru_majflt, usage.ru_nvcsw + usage.ru_nivcsw,
                reinterpret_cast<std::uintptr_t>(sbrk(0))};
    }
};

std::vector<Disturbance> g_disturbances;
std::vector<double> g_arithmetic;

// The same arithmetic every call, in a block that stays in the first-level
// cache: what it takes beyond its median is the machine's, not its own.
double FixedArithmetic()
{
    static std::array<double, 4096> values = [] {
        std::array<double, 4096> v;
        v.fill(1.0);
        return v;
    }();
    // Timed on a clock of its own: what the thread goes through here is not
    // the round trip's.
    const auto start = std::chrono::steady_clock::now();
    double sum = 0;
    for (int pass = 0; pass < 12; ++pass)
        for (double &v : values) {
            v = v * 1.0000001 + 1e-9;
            sum += v;
        }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The recalculation and the round trip in turn in every round, the first
// of the pair alternating.
void BM_RecalcAndSnapshot(benchmark::State &state)
{
    fixturewindow::Window w = fixturewindow::Build();
    const fixturewindow::Window original = fixturewindow::Build();
    const auto recalc = [&w] {
        const Probe before = Probe::Now();
        const double seconds = rounds::Timed([&w] {
            w.izd->Recalc(false);
            benchmark::DoNotOptimize(w.izd->spec_detals.size());
        });
        const Probe after = Probe::Now();
        g_disturbances.push_back(
            {after.faults - before.faults, after.switches - before.switches, after.heap != before.heap});
        return seconds;
    };
    const auto snapshot = [&original] {
        QString message;
        std::unique_ptr<TQXIzd> izd;
        const double seconds = rounds::Timed([&] {
            const QByteArray bytes = SaveIzdDocument(*original.izd);
            izd = LoadIzdDocument(bytes, original.izd->engine, message);
            if (izd)
                izd->Recalc(false);
        });
        if (!izd)
            throw std::runtime_error(message.toStdString());
        benchmark::DoNotOptimize(izd->spec_detals.size());
        // Here, where the round trip has just filled the caches with its
        // own, it leaves the recalculation's conditions as they were.
        g_arithmetic.push_back(FixedArithmetic());
        return seconds;
    };
    rounds::Run(state, "spec", {{"recalculation", recalc}, {"snapshot", snapshot}});
    state.counters["rows"] = double(w.izd->spec_detals.size());
}

BENCHMARK(BM_RecalcAndSnapshot)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The recalculation's rounds from the slowest on, what they went through,
// and the fixed arithmetic's spread beside the recalculation's.
void PrintDisturbances(const std::vector<double> &seconds)
{
    if (seconds.size() != g_disturbances.size() || seconds.empty())
        return;
    std::vector<std::size_t> order(seconds.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return seconds[a] > seconds[b]; });
    const auto count = [&](std::size_t rounds) {
        long faults = 0;
        long switches = 0;
        std::size_t heap = 0;
        for (std::size_t k = 0; k < rounds; ++k) {
            const Disturbance &d = g_disturbances[order[k]];
            faults += d.faults;
            switches += d.switches;
            heap += d.heap_moved;
        }
        std::printf("  %zu rounds from the slowest on: %ld page faults, %ld context switches, the heap's size "
                    "changed in %zu\n",
                    rounds, faults, switches, heap);
    };
    count(std::max<std::size_t>(1, seconds.size() / 100));
    count(seconds.size());
    const rounds::Stats recalc = rounds::StatsOf(seconds);
    const rounds::Stats arithmetic = rounds::StatsOf(g_arithmetic);
    std::printf("  the slowest round is %.1f times the median; a fixed loop of arithmetic in the same rounds: "
                "median %s, slowest %s (%.1f times its median)\n",
                recalc.max / recalc.median, rounds::Duration(arithmetic.median).c_str(),
                rounds::Duration(arithmetic.max).c_str(), arithmetic.max / arithmetic.median);
}

void PrintSummary()
{
    rounds::PrintGoal("fixture window: full recalculation with specification", "spec", "recalculation",
                      kRecalcGoalSeconds);
    PrintDisturbances(rounds::SecondsOf("spec", "recalculation"));
    rounds::PrintRatio("fixture window: undo snapshot round trip (no target of its own) against the recalculation alone",
                       "spec", "snapshot", "recalculation", 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_BENCH_SOURCE_DIR);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BENCH_BINARY_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        const fixturewindow::Books books;
        const workshopbooks::Grown grown;
        benchmark::RunSpecifiedBenchmarks();
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
