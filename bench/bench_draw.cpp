// One frame of the editor's view of the fixture window (tests/support/
// FixtureWindow.h), drawn into the recording GL: the normal pass and the
// selection pass, dimension mode "Полные" with absolute level marks. The
// recording GL keeps every vertex with its state, so the figures bound the
// cost of the model's drawing rules from above. One recording serves every
// frame, emptied between frames and keeping its room, as a view's buffers
// do: the figures are the drawing's, not the allocator's growing a new
// recording each time. Only the drawing is timed, the first frame among
// them; emptying the recording is not. The medians are printed at the end.

#include "bench/MedianTimes.h"
#include "model/DrawIzd.h"
#include "platform/fb/Error.h"
#include "platform/gl/RecordingGlApi.h"
#include "tests/support/FixtureWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace {

TQXIzd *g_izd = nullptr;

void DrawFrame(benchmark::State &state, bool pick)
{
    TGlDrawState view;
    view.razmer_mode = RazmerFull;
    view.level_line = 1;
    view.text_size = 20;
    view.pick = pick;
    gl::RecordingGlApi rec;
    size_t primitives = 0;
    bool first = true;
    for (auto _ : state) {
        rec.clear();
        const auto start = std::chrono::steady_clock::now();
        DrawGl(*g_izd, rec, view);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(rec.primitives().data());
        // Every frame draws the same: a frame that drew otherwise, or left
        // the matrix stack or a primitive open, would make the figure wrong.
        if (!rec.errors().isEmpty() || rec.matrixDepth() != 0 || (!first && rec.primitives().size() != primitives)) {
            state.SkipWithError("a frame drew other than the first");
            break;
        }
        primitives = rec.primitives().size();
        first = false;
    }
    state.counters["primitives"] = double(primitives);
}

void BM_DrawFrame(benchmark::State &state)
{
    DrawFrame(state, false);
}

void BM_PickFrame(benchmark::State &state)
{
    DrawFrame(state, true);
}

BENCHMARK(BM_DrawFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintSummary(const MedianTimes &summary)
{
    for (const char *name : {"BM_DrawFrame/manual_time", "BM_PickFrame/manual_time"}) {
        const auto it = summary.median.find(name);
        if (it != summary.median.end())
            std::printf("%s: %.1f us (median)\n", name, it->second * 1e6);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimes summary;
    try {
        fixturewindow::Books books;
        fixturewindow::Window window = fixturewindow::Build();
        g_izd = window.izd.get();
        benchmark::RunSpecifiedBenchmarks(&summary);
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
