// One frame of the editor's view of the fixture window (tests/support/
// FixtureWindow.h), drawn into the recording GL: the normal pass and the
// selection pass, dimension mode "Полные" with absolute level marks. The
// recording GL keeps every vertex with its state, so the figures bound the
// cost of the model's drawing rules from above. Only the drawing is timed:
// freeing the recording afterwards (most of an iteration otherwise) is not.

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
    size_t primitives = 0;
    for (auto _ : state) {
        gl::RecordingGlApi rec;
        const auto start = std::chrono::steady_clock::now();
        DrawGl(*g_izd, rec, view);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        primitives = rec.primitives().size();
        benchmark::DoNotOptimize(primitives);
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
    try {
        fixturewindow::Books books;
        fixturewindow::Window window = fixturewindow::Build();
        g_izd = window.izd.get();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
