// One step of a drag in the construction editor: the joints go back to the
// press, the dragged bar is moved, the product recalculated and tested, as
// one mouse move does; on an X display also with the frame the move draws,
// drawn at once or asked for as the editor asks (served by the event loop).
// On the fixture window (its impost) and on a product of 16 frames side by
// side (the last frame's right bar, tested against the 15 others). Target:
// under 16 ms a step, frame included, for the fixture window.

#include "bench/GlView.h"
#include "bench/MedianTimes.h"
#include "editor/EditorCtl.h"
#include "editor/EditorGlView.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "platform/fb/Error.h"
#include "tests/support/FixtureWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr double kTargetSeconds = 0.016;

struct Subject
{
    TEditorCtl ctl{fixturewindow::Engine()};
    int bar = 0;
    TCadPoint at;
    std::unique_ptr<TEditorGlView> view;
};

Subject *g_subjects[2] = {};

// 16 frames of 1000 x 1400 with one glass each, 10 apart, in the fixture
// window's system, materials and colour.
std::unique_ptr<TQXIzd> SixteenFrames(const TQXIzd &like)
{
    auto izd = std::make_unique<TQXIzd>(nullptr);
    izd->sys = like.sys;
    for (int i = 0; i < 4; ++i) {
        izd->mat_rama[i] = like.mat_rama[i];
        izd->mat_stv[i] = like.mat_stv[i];
    }
    izd->mat_imp = like.mat_imp;
    izd->color = like.color;
    izd->zapoln = like.zapoln;
    for (int f = 0; f < 16; ++f) {
        const double x0 = f * 1010.0;
        TQXKontur *k = izd->AddKontur(std::make_unique<TQXKontur>(nullptr, izd.get(), 0, 0, 0, 1, 0));
        const double xy[4][2] = {{x0 + 1000, 0}, {x0, 0}, {x0, 1400}, {x0 + 1000, 1400}};
        TQXSoed *j[4];
        for (int i = 0; i < 4; ++i) {
            auto s = std::make_unique<TQXSoed>(TQXSoed::TipCorner, xy[i][0], xy[i][1], 0, izd.get(), k, 0);
            j[i] = s.get();
            k->AddSoed(std::move(s));
        }
        TQXElem *e[4];
        for (int i = 0; i < 4; ++i)
            e[i] = k->AddElem(std::make_unique<TQXElem>(izd->mat_rama[i], izd->color, j[i], j[(i + 1) % 4],
                                                        izd.get(), k, 0, 0));
        TQXZapoln *z = k->AddZapoln(std::make_unique<TQXZapoln>(izd->zapoln, izd.get(), k, 0));
        for (TQXElem *bar : e) {
            auto s = std::make_unique<TQXSoed>(TQXSoed::TipZapoln, 0, 0, 0, izd.get(), k, 0);
            s->elem1 = z;
            s->elem2 = bar;
            z->AddSoed(s.get());
            k->AddSoed(std::move(s));
        }
    }
    izd->Recalc(false);
    return izd;
}

void Arm(Subject &s)
{
    s.ctl.Press(TMouseButton::Left, false, 10, 10, {s.bar}, s.at);
}

// How a step's frame is drawn: none, at once, or as the editor asks for it
// (a request served by the event loop).
enum FrameMode { NoFrame, FrameNow, FrameRequested };

void BM_DragStep(benchmark::State &state)
{
    Subject &s = *g_subjects[state.range(0)];
    const auto frame = FrameMode(state.range(1));
    if (frame != NoFrame && !s.view) {
        state.SkipWithError("no X display");
        return;
    }
    int frames = 0;
    QMetaObject::Connection counting;
    if (s.view)
        counting = QObject::connect(s.view.get(), &TEditorGlView::framePainted, [&frames] { ++frames; });
    Arm(s);
    QString hint;
    int step = 0;
    for (auto _ : state) {
        // Back and forth, so that every step moves the bar.
        const float dx = (++step % 2) ? 30.0f : -30.0f;
        const TCadPoint c{s.at.x + dx, s.at.y, 0};
        s.ctl.Move(false, 20, 10, [c](QList<qint32> &, TCadPoint &world) { world = c; }, false, hint);
        if (frame == FrameNow) {
            s.view->repaint();
            QApplication::processEvents();
            WaitFrameDone(*s.view);
        } else if (frame == FrameRequested) {
            const int before = frames;
            s.view->update();
            QElapsedTimer wait;
            wait.start();
            while (frames == before && wait.elapsed() < 5000)
                QApplication::processEvents();
            if (frames == before) {
                state.SkipWithError("no frame within 5 s");
                break;
            }
            WaitFrameDone(*s.view);
        }
    }
    QObject::disconnect(counting);
    // The bar followed the last step (30 one way or the other).
    const auto *bar = static_cast<const TQXElem *>(s.ctl.FIzd->FindObjectById(s.bar));
    state.counters["moved"] = bar && bar->soed1 ? std::abs(bar->soed1->x - s.at.x) : -1;
    s.ctl.CancelMouse();
}
BENCHMARK(BM_DragStep)
    ->ArgNames({"product", "frame"})
    ->Args({0, NoFrame})
    ->Args({0, FrameNow})
    ->Args({0, FrameRequested})
    ->Args({1, NoFrame})
    ->Args({1, FrameNow})
    ->Args({1, FrameRequested})
    ->Unit(benchmark::kMillisecond);

void PrintSummary(const MedianTimes &summary)
{
    const char *names[2] = {"fixture window", "16 frames"};
    const char *frames[3] = {"without a frame", "with its frame", "with its frame through the event loop"};
    for (int p = 0; p < 2; ++p)
        for (int f = NoFrame; f <= FrameRequested; ++f) {
            const auto it = summary.median.find("BM_DragStep/product:" + std::to_string(p) + "/frame:" + std::to_string(f));
            if (it == summary.median.end())
                continue;
            std::printf("drag step, %s, %s: %.2f ms, %.2f of the 16 ms target%s\n", names[p], frames[f],
                        it->second * 1e3, it->second / kTargetSeconds, p == 0 && f == FrameNow ? "" : " (figure only)");
        }
}

} // namespace

int main(int argc, char **argv)
{
    BenchDisplay server;
    const bool display = server.available();
    QApplication app(argc, argv);
    server.letGo();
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
        Subject fixture;
        fixture.bar = window.impost->id;
        fixture.at = {window.impost->soed1->x, 700, 0};
        Subject sixteen;
        sixteen.ctl.FIzd = SixteenFrames(*window.izd);
        const TQXKontur &last = *sixteen.ctl.FIzd->konturs.back();
        sixteen.bar = last.elems[3]->id;
        sixteen.at = {last.elems[3]->soed1->x, 700, 0};
        fixture.ctl.FIzd = std::move(window.izd);
        for (Subject *s : {&fixture, &sixteen}) {
            s->ctl.RshIzd();
            if (!display)
                continue;
            s->view = std::make_unique<TEditorGlView>(s->ctl);
            if (!ShowBenchView(*s->view, s->ctl))
                s->view.reset();
        }
        g_subjects[0] = &fixture;
        g_subjects[1] = &sixteen;
        benchmark::RunSpecifiedBenchmarks(&summary);
        g_subjects[0] = g_subjects[1] = nullptr;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
