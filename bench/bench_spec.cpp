// The product's full recalculation with its specification, and the editor's
// undo snapshot round trip (write the document, read it into a new product,
// recalculate it), on the fixture window of tests/support, the two in turn
// in every round. The medians and slowest rounds and the per-round ratio
// are printed at the end: the recalculation should stay under 0.1 ms by its
// median and its slowest round; the round trip has no target of its own.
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

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kRecalcGoalSeconds = 0.0001;

// The recalculation and the round trip in turn in every round, the first
// of the pair alternating.
void BM_RecalcAndSnapshot(benchmark::State &state)
{
    fixturewindow::Window w = fixturewindow::Build();
    const fixturewindow::Window original = fixturewindow::Build();
    const auto recalc = [&w] {
        return rounds::Timed([&w] {
            w.izd->Recalc(false);
            benchmark::DoNotOptimize(w.izd->spec_detals.size());
        });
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
        return seconds;
    };
    rounds::Run(state, "spec", {{"recalculation", recalc}, {"snapshot", snapshot}});
    state.counters["rows"] = double(w.izd->spec_detals.size());
}

BENCHMARK(BM_RecalcAndSnapshot)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintSummary()
{
    rounds::PrintGoal("fixture window: full recalculation with specification", rounds::SecondsOf("spec", "recalculation"),
                      kRecalcGoalSeconds);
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
