// The worst case for the recalculation: a product of 16 frames side by side,
// each with an 8 x 8 layout of glazing bars crossing at nodes, recalculated
// in full with its specification, and one frame of it alone (goal: the 16
// frames under 2 ms, by the median and the slowest round). The same with 32,
// 64, 128 and 256 frames shows how the time grows, and so does geometry
// alone: every size is recalculated in each round, in turn, once cold (right
// after another size) and once warm (right after an untimed recalculation
// of its own), and the growth exponent from 16 to 256 frames is taken in
// each round for both (goal: linear, its median at most 1.10).
// On an X display (the caller's or one of the benchmark's own) also one
// frame of the editor's GL view of the 16 frames at 1000 x 700 pixels, timed
// as the editor benchmark times a frame of the fixture window.
//
// Reference data: tests/fixtures/refdata.sql and rskl.sql from the source
// tree, grown to a workshop's size (bench/WorkshopBooks.h), the creation
// script from the build folder; ZB_SOURCE_DIR and
// ZB_BINARY_DIR override both.

#include "bench/GlView.h"
#include "bench/MedianTimes.h"
#include "bench/Rounds.h"
#include "bench/WorkshopBooks.h"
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

constexpr double kGoalSeconds = 0.002;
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

constexpr int kSizes[] = {1, kFrames, 32, 64, 128, 256};
const std::string kWarm = " warm";

// Every size recalculated once in each round, the sizes in turn: the
// growth is read from times taken side by side.
void RecalcFrames(benchmark::State &state, bool geometry_only)
{
    std::vector<rounds::Side> sides;
    std::vector<std::unique_ptr<TQXIzd>> products;
    std::size_t bars = 0;
    for (const int frames : kSizes) {
        products.push_back(Product(frames));
        TQXIzd *izd = products.back().get();
        if (!izd) {
            state.SkipWithError("the layout was refused");
            return;
        }
        if (frames == kFrames)
            for (const auto &kontur : izd->konturs)
                for (const auto &zapoln : kontur->zapolns)
                    bars += zapoln->rskl_elems.size() + zapoln->rskl_soeds.size();
        const auto recalc = [izd, geometry_only] {
            izd->Recalc(geometry_only);
            benchmark::DoNotOptimize(izd->spec_detals.size());
        };
        // Cold: right after another product's recalculation. Warm: right
        // after an untimed recalculation of the same product.
        sides.push_back({std::to_string(frames), [recalc] { return rounds::Timed(recalc); }});
        sides.push_back({std::to_string(frames) + kWarm, [recalc] {
                             recalc();
                             return rounds::Timed(recalc);
                         }});
    }
    rounds::Run(state, geometry_only ? "geometry" : "full", sides);
    state.counters["bars_and_joints_16"] = double(bars);
}

void BM_RecalcFrames(benchmark::State &state)
{
    RecalcFrames(state, false);
}

void BM_RecalcFramesGeometry(benchmark::State &state)
{
    RecalcFrames(state, true);
}

BENCHMARK(BM_RecalcFrames)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcFramesGeometry)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    for (const std::string state : {"", "warm"}) {
        const std::string suffix = state.empty() ? "" : kWarm;
        const std::string all = std::to_string(kFrames) + suffix;
        const std::string one = "1" + suffix;
        const std::string how = state.empty() ? " (cold)" : " (warm)";
        rounds::PrintGoal("16 frames with 8 x 8 glazing bars, full recalculation with specification" + how, "full",
                          all, kGoalSeconds);
        rounds::PrintGoal("one such frame" + how, "full", one, kGoalSeconds / kFrames);
        rounds::PrintRatio("16 frames against one" + how, "full", all, one, 0);
        // The growth from 16 to 256 frames, where the product's data no
        // longer fits the processor's caches.
        std::vector<rounds::Size> sizes;
        for (const int frames : kSizes)
            if (frames >= kFrames)
                sizes.push_back({std::to_string(frames) + suffix, double(frames)});
        rounds::PrintGrowth("full recalculation" + how, "full", sizes, "frames");
        rounds::PrintGrowth("geometry alone" + how, "geometry", sizes, "frames");
    }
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
        {
            const workshopbooks::Grown grown;
            benchmark::RunSpecifiedBenchmarks(&summary);
        }
        SprCache::makeCurrent(nullptr);
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
