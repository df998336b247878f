// The letterhead's text: reading 10,000, 30,000 and 100,000 bold and italic
// runs into a document (target: 30,000 runs under 1 s; the time grows with
// the runs, not with their square); handing a read document of 30,000 runs
// to a text view and painting its first screen, the part of showing it that
// stays on the GUI thread (the book reads on a thread of its own); and
// weighing the pictures of a text as the settings import does, for the
// 30,000 runs and for ten pictures of 5,600 by 5,600 pixels. Prints the
// median and the slowest iteration of each. Without a display the view is
// painted offscreen.

#include "platform/rtf/RtfText.h"
#include "tests/platform/rtf/RtfSamples.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTargetSeconds = 1.0;
constexpr int kTargetRuns = 30000;

// Seconds of each iteration, by benchmark.
std::map<std::string, std::vector<double>> g_times;

// Runs of a letter each, bold and italic in turn: 30,000 take 180 KB.
QByteArray runs(int count)
{
    return "{\\rtf1\\ansi " + QByteArray("{\\b a}{\\i b}").repeated(count / 2) + "}";
}

std::vector<double> &timesOf(const char *name, const benchmark::State &state)
{
    return g_times[std::string(name) + "/" + std::to_string(state.range(0))];
}

void BM_ReadRuns(benchmark::State &state)
{
    const QByteArray rtf = runs(int(state.range(0)));
    std::vector<double> &times = timesOf("BM_ReadRuns", state);
    for (auto _ : state) {
        QTextDocument document;
        QElapsedTimer timer;
        timer.start();
        RtfToDocument(rtf, document, QStringLiteral("[объект]"));
        times.push_back(timer.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.counters["bytes"] = double(rtf.size());
}
BENCHMARK(BM_ReadRuns)->Arg(10000)->Arg(kTargetRuns)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ShowInView(benchmark::State &state)
{
    const QByteArray rtf = runs(int(state.range(0)));
    std::vector<double> &times = timesOf("BM_ShowInView", state);
    QTextEdit view;
    view.setReadOnly(true);
    view.resize(600, 400);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto *document = new QTextDocument(&view);
        RtfToDocument(rtf, *document, QStringLiteral("[объект]"));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        view.setWordWrapMode(document->defaultTextOption().wrapMode());
        view.setDocument(document);
        view.repaint();
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_ShowInView)->Arg(kTargetRuns)->Unit(benchmark::kMillisecond)->Iterations(5);

void weigh(benchmark::State &state, std::vector<double> &times, const QByteArray &rtf)
{
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(RtfPictureBytes(rtf));
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    state.counters["bytes"] = double(rtf.size());
}

void BM_WeighRuns(benchmark::State &state)
{
    weigh(state, timesOf("BM_WeighRuns", state), runs(int(state.range(0))));
}
BENCHMARK(BM_WeighRuns)->Arg(kTargetRuns)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WeighTenLargePictures(benchmark::State &state)
{
    weigh(state, g_times["BM_WeighTenLargePictures"], rtfsamples::tenLargePictures());
}
BENCHMARK(BM_WeighTenLargePictures)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &[name, times] : g_times) {
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("%s: median %.1f ms, slowest %.1f ms of %zu\n", name.c_str(), median * 1e3, times.back() * 1e3,
                    times.size());
    }
    const auto target = g_times.find("BM_ReadRuns/" + std::to_string(kTargetRuns));
    if (target != g_times.end() && !target->second.empty())
        std::printf("%d runs read: median %.1f ms, slowest %.1f ms, target under %.0f ms\n", kTargetRuns,
                    target->second[target->second.size() / 2] * 1e3, target->second.back() * 1e3, kTargetSeconds * 1e3);
    return 0;
}
