// The product's full recalculation with its specification, and the editor's
// undo snapshot round trip (write the document, read it into a new product,
// recalculate it), on the fixture window of tests/support. The figures and
// their ratios are printed at the end: the recalculation should stay under
// 1 ms; the round trip has no target of its own.
//
// The fixture's reference data is read from the source tree and the
// creation script from the build folder; ZB_SOURCE_DIR and ZB_BINARY_DIR
// override both.

#include "bench/MedianTimes.h"
#include "tests/support/FixtureWindow.h"

#include "model/IzdDocument.h"
#include "platform/fb/Error.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kRecalcTargetSeconds = 0.001;

void BM_RecalcWithSpec(benchmark::State &state)
{
    fixturewindow::Window w = fixturewindow::Build();
    for (auto _ : state) {
        w.izd->Recalc(false);
        benchmark::DoNotOptimize(w.izd->spec_detals.size());
    }
    state.counters["rows"] = double(w.izd->spec_detals.size());
}

void BM_UndoSnapshotRoundTrip(benchmark::State &state)
{
    const fixturewindow::Window w = fixturewindow::Build();
    QString message;
    for (auto _ : state) {
        const QByteArray snapshot = SaveIzdDocument(*w.izd);
        std::unique_ptr<TQXIzd> izd = LoadIzdDocument(snapshot, w.izd->engine, message);
        if (!izd) {
            state.SkipWithError(qPrintable(message));
            break;
        }
        izd->Recalc(false);
        benchmark::DoNotOptimize(izd->spec_detals.size());
    }
}

BENCHMARK(BM_RecalcWithSpec)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoSnapshotRoundTrip)->Unit(benchmark::kMicrosecond);

void PrintSummary(const MedianTimes &summary)
{
    const auto recalc = summary.median.find("BM_RecalcWithSpec");
    const auto snapshot = summary.median.find("BM_UndoSnapshotRoundTrip");
    if (recalc == summary.median.end() || snapshot == summary.median.end() || recalc->second <= 0)
        return;
    std::printf("fixture window: full recalculation with specification %.1f us, %.2f of the 1 ms target\n",
                recalc->second * 1e6, recalc->second / kRecalcTargetSeconds);
    std::printf("fixture window: undo snapshot round trip %.1f us (figure only), %.2f times the recalculation alone\n",
                snapshot->second * 1e6, snapshot->second / recalc->second);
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
    MedianTimes summary;
    try {
        const fixturewindow::Books books;
        benchmark::RunSpecifiedBenchmarks(&summary);
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
