// The construction editor with the fixture window (tests/support/
// FixtureWindow.h): memory of 200 undo snapshots, and on an X display one
// pick pass and one frame of the editor's GL view at 1000 x 700 pixels.

#include "bench/GlView.h"
#include "bench/MedianTimes.h"
#include "editor/EditorCtl.h"
#include "editor/EditorGlView.h"
#include "editor/EditorUndo.h"
#include "platform/fb/Error.h"
#include "tests/support/FixtureWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Borrowed pointers, set in main before the benchmarks run; the objects belong to main's try
// block. g_view stays null when there is no display or the view could not be shown.
TQXIzd *g_izd = nullptr;
TEditorCtl *g_ctl = nullptr;
TEditorGlView *g_view = nullptr;

// Each iteration fills a new undo store, so the byte count starts from empty and is the last
// iteration's. The 200 in the loop and in the per-snapshot division must agree: 3,000,000 bytes
// would give 15,000 a snapshot.
void BM_UndoSnapshots200(benchmark::State &state)
{
    qsizetype bytes = 0;
    for (auto _ : state) {
        TEditorUndo undo;
        for (int i = 0; i < 200; ++i)
            undo.Push(*g_izd);
        bytes = undo.Bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["bytes_per_snapshot"] = double(bytes) / 200;
}
BENCHMARK(BM_UndoSnapshots200)->Unit(benchmark::kMillisecond);

// Pushing the two snapshots is untimed. The undo and both recalculations are timed, and so is
// destroying the restored product and the store, since the timer is paused only at the top of the
// next iteration.
void BM_Undo(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TEditorUndo undo;
        undo.Push(*g_izd);
        undo.Push(*g_izd);
        QString message;
        state.ResumeTiming();
        std::unique_ptr<TQXIzd> back = undo.Undo(g_izd->engine, message);
        back->Recalc(false);
        back->Recalc(false);
        benchmark::DoNotOptimize(back.get());
    }
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

void BM_PickPass(benchmark::State &state)
{
    // Must come before the width and height calls below, which need a view.
    if (!g_view) {
        state.SkipWithError("no X display");
        return;
    }
    QList<qint32> names;
    TCadPoint world;
    const int x = g_view->width() / 2;
    const int y = g_view->height() / 2;
    for (auto _ : state) {
        g_view->Pick(x, y, names, world);
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["hits"] = double(names.size());
}
BENCHMARK(BM_PickPass)->Unit(benchmark::kMicrosecond);

void BM_Frame(benchmark::State &state)
{
    if (!g_view) {
        state.SkipWithError("no X display");
        return;
    }
    // The wait is inside the loop, so its time counts towards the frame.
    for (auto _ : state) {
        g_view->repaint();
        QApplication::processEvents();
        WaitFrameDone(*g_view);
    }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    // QApplication connects to its display while being constructed, so the display has to be
    // settled before it.
    BenchDisplay server;
    const bool display = server.available();
    QApplication app(argc, argv);
    server.letGo();
    // A value already in the environment wins, even an empty one.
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
        TEditorCtl ctl{fixturewindow::Engine()};
        // The controller takes ownership, leaving window.izd null, so g_izd is read again from its
        // new owner.
        ctl.FIzd = std::move(window.izd);
        g_izd = ctl.FIzd.get();
        g_ctl = &ctl;
        // Declared after ctl, so the view is destroyed before the controller it was built on.
        std::unique_ptr<TEditorGlView> view;
        if (display) {
            view = std::make_unique<TEditorGlView>(ctl);
            if (ShowBenchView(*view, ctl))
                g_view = view.get();
        }
        benchmark::RunSpecifiedBenchmarks(&summary);
        g_view = nullptr;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    summary.PrintMedians();
    return 0;
}
