// The worst case for the recalculation: a product of 16 frames side by side,
// each with an 8 x 8 layout of glazing bars crossing at nodes, recalculated
// in full with its specification, and one frame of it alone. The figures and
// their ratios to the targets are printed at the end: the 16 frames should
// stay under 16 ms. The same with 32, 64, 128 and 256 frames shows how the
// time grows (the time a frame and the exponent of the growth are printed),
// and so does geometry alone. On an X display (the caller's or one of the
// benchmark's own) also one frame of the editor's GL view of the 16 frames
// at 1000 x 700 pixels, timed as the editor benchmark times a frame of the
// fixture window.
//
// Reference data: tests/fixtures/refdata.sql and rskl.sql from the source
// tree, the creation script from the build folder; ZB_SOURCE_DIR and
// ZB_BINARY_DIR override both.

#include "bench/GlView.h"
#include "bench/MedianTimes.h"
#include "editor/EditorCtl.h"
#include "editor/EditorGlView.h"
#include "engine/QXSpecEngine.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXRsklLayout.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QString>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTargetSeconds = 0.016;
constexpr int kFrameWidth = 1000;
constexpr int kFrameHeight = 1400;
constexpr int kCells = 8;
constexpr int kFrames = 16;

bool g_display = false;

// A product of "Система 60" in white with `frames` frames in a row, each
// laid out with the glazing-bar system's 8 x 8 grid and recalculated.
std::unique_ptr<TQXIzd> Product(int frames)
{
    auto izd = std::make_unique<TQXIzd>(fixturewindow::Engine());
    izd->sys = GetSprSysById(1);
    izd->color = GetSprColorById(1);
    for (TQXSpr_Mat &mat : izd->mat_rama)
        mat = izd->sys.rama1;
    izd->zapoln = GetSprZapolnZagById(izd->sys.zapoln.id_zapoln);
    izd->vst = GetSysVstZag(izd->sys, 0);
    izd->shift_to_origin = false;
    for (int f = 0; f < frames; ++f) {
        izd->MakeRectangle(kFrameWidth, kFrameHeight);
        for (const auto &soed : izd->konturs.back()->soeds)
            soed->x += float(f * kFrameWidth);
    }
    izd->Recalc(false);

    std::vector<TQXZapoln *> fillings;
    for (const auto &kontur : izd->konturs)
        for (const auto &zapoln : kontur->zapolns)
            fillings.push_back(zapoln.get());
    TRsklLayoutParams params;
    params.id_sys = 2;
    params.id_mat_vert = params.id_mat_hor = 101;
    params.id_color_vert = params.id_color_hor = 1;
    params.cnt_hor = params.cnt_vert = kCells;
    QString message;
    if (!RsklLayoutNew(*izd, fillings, params, message))
        return nullptr;
    return izd;
}

void RecalcFrames(benchmark::State &state, bool geometry_only)
{
    const std::unique_ptr<TQXIzd> izd = Product(int(state.range(0)));
    if (!izd) {
        state.SkipWithError("the layout was refused");
        return;
    }
    std::size_t bars = 0;
    for (const auto &kontur : izd->konturs)
        for (const auto &zapoln : kontur->zapolns)
            bars += zapoln->rskl_elems.size() + zapoln->rskl_soeds.size();
    for (auto _ : state) {
        izd->Recalc(geometry_only);
        benchmark::DoNotOptimize(izd->spec_detals.size());
    }
    state.counters["bars_and_joints"] = double(bars);
    state.counters["rows"] = double(izd->spec_detals.size());
}

void BM_RecalcFrames(benchmark::State &state)
{
    RecalcFrames(state, false);
}

void BM_RecalcFramesGeometry(benchmark::State &state)
{
    RecalcFrames(state, true);
}

BENCHMARK(BM_RecalcFrames)->Arg(kFrames)->Arg(1)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcFramesGeometry)
    ->Arg(kFrames)
    ->Arg(32)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond);

// One frame of the editor's view of the 16 frames, the whole product in
// sight.
void BM_Frame(benchmark::State &state)
{
    if (!g_display) {
        state.SkipWithError("no X display");
        return;
    }
    TEditorCtl ctl{fixturewindow::Engine()};
    ctl.FIzd = Product(kFrames);
    if (!ctl.FIzd) {
        state.SkipWithError("the layout was refused");
        return;
    }
    TEditorGlView view(ctl);
    if (!ShowBenchView(view, ctl)) {
        state.SkipWithError(qPrintable(view.glError()));
        return;
    }
    ctl.AutoZoom();
    for (auto _ : state) {
        view.repaint();
        QApplication::processEvents();
        WaitFrameDone(view);
    }
    state.counters["paint_ms"] = view.lastFrameSeconds * 1e3;
}

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void PrintSummary(const MedianTimes &summary)
{
    const auto all = summary.median.find("BM_RecalcFrames/16");
    const auto one = summary.median.find("BM_RecalcFrames/1");
    if (all != summary.median.end() && one != summary.median.end() && one->second > 0) {
        std::printf("16 frames with 8 x 8 glazing bars: full recalculation with specification %.2f ms, "
                    "%.2f of the 16 ms target\n",
                    all->second * 1e3, all->second / kTargetSeconds);
        std::printf("one such frame: %.3f ms, %.2f of its 1 ms share; 16 frames take %.1f times one\n",
                    one->second * 1e3, one->second / (kTargetSeconds / 16), all->second / one->second);
    }
    // The time a frame at 16 to 256 frames, and the exponent of the growth
    // from 16 to 128 frames (1 for linear) and from 64 to 256, where the
    // product's data no longer fits the processor's caches either way.
    const auto growth = [&summary](const char *title, const std::string &name) {
        std::printf("%s by frames:", title);
        for (const int frames : {16, 32, 64, 128, 256}) {
            const auto it = summary.median.find(name + std::to_string(frames));
            if (it != summary.median.end())
                std::printf(" %d frames %.2f ms (%.3f ms a frame);", frames, it->second * 1e3,
                            it->second * 1e3 / frames);
        }
        const auto exponent = [&](int from, int to) {
            const auto first = summary.median.find(name + std::to_string(from));
            const auto last = summary.median.find(name + std::to_string(to));
            if (first != summary.median.end() && last != summary.median.end() && first->second > 0)
                std::printf(" grows as n^%.2f from %d to %d frames;", std::log(last->second / first->second) /
                                                                          std::log(double(to) / from), from, to);
        };
        exponent(16, 128);
        exponent(64, 256);
        std::printf(" linear: n^1\n");
    };
    growth("full recalculation", "BM_RecalcFrames/");
    growth("geometry alone", "BM_RecalcFramesGeometry/");
    const auto frame = summary.median.find("BM_Frame");
    if (frame != summary.median.end())
        std::printf("a view frame of the 16 frames: %.2f ms\n", frame->second * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    BenchDisplay server;
    g_display = server.available();
    QApplication app(argc, argv);
    server.letGo();
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_BENCH_SOURCE_DIR);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BENCH_BINARY_DIR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimes summary;
    try {
        TempDatabase db(TempDatabase::basaScript(), {QStringLiteral("refdata.sql"), QStringLiteral("rskl.sql")});
        {
            fb::Transaction tr(db.connection());
            LoadAllSpr(tr, QDate(2024, 2, 15));
        }
        benchmark::RunSpecifiedBenchmarks(&summary);
        SprCache::makeCurrent(nullptr);
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
