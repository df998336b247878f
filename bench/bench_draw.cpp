// One frame of the editor's view of the fixture window (tests/support/
// FixtureWindow.h), drawn into the recording GL: the normal pass and the
// selection pass, dimension mode "Полные" with absolute level marks. The
// recording GL keeps every vertex with its state, so the figures bound the
// cost of the model's drawing rules from above. One recording serves every
// frame, emptied between frames and keeping its room, as a view's buffers
// do: the figures are the drawing's, not the allocator's growing a new
// recording each time. Only the drawing is timed, the first frame among
// them; emptying the recording is not. The two passes run in turn in every
// round; their medians and slowest rounds are printed at the end (no
// target: the figures bound the drawing rules' cost).

#include "bench/Rounds.h"
#include "model/DrawIzd.h"
#include "platform/fb/Error.h"
#include "platform/gl/RecordingGlApi.h"
#include "tests/support/FixtureWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace {

TQXIzd *g_izd = nullptr;

// One pass's frames into a recording of its own; every frame must draw the
// same as the first.
class Pass
{
public:
    explicit Pass(bool pick)
    {
        m_view.razmer_mode = RazmerFull;
        m_view.level_line = 1;
        m_view.text_size = 20;
        m_view.pick = pick;
    }

    double frame()
    {
        m_rec.clear();
        const double seconds = rounds::Timed([this] { DrawGl(*g_izd, m_rec, m_view); });
        benchmark::DoNotOptimize(m_rec.primitives().data());
        // A frame that drew otherwise, or left the matrix stack or a
        // primitive open, would make the figure wrong.
        if (!m_rec.errors().isEmpty() || m_rec.matrixDepth() != 0 ||
            (m_primitives && m_rec.primitives().size() != *m_primitives))
            throw std::runtime_error("a frame drew other than the first");
        m_primitives = m_rec.primitives().size();
        return seconds;
    }

    std::size_t primitives() const { return m_primitives.value_or(0); }

private:
    TGlDrawState m_view;
    gl::RecordingGlApi m_rec;
    std::optional<std::size_t> m_primitives;
};

// The normal pass and the selection pass in turn in every round.
void BM_Frames(benchmark::State &state)
{
    Pass draw(false);
    Pass pick(true);
    rounds::Run(state, "frame", {{"draw", [&draw] { return draw.frame(); }}, {"pick", [&pick] { return pick.frame(); }}});
    state.counters["primitives"] = double(draw.primitives());
    state.counters["pick_primitives"] = double(pick.primitives());
}

BENCHMARK(BM_Frames)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

void PrintSummary()
{
    rounds::PrintTime("a frame of the fixture window, normal pass", rounds::SecondsOf("frame", "draw"), 0);
    rounds::PrintTime("a frame of the fixture window, selection pass", rounds::SecondsOf("frame", "pick"), 0);
    rounds::PrintRatio("the selection pass against the normal pass", "frame", "pick", "draw", 0);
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
    PrintSummary();
    return 0;
}
