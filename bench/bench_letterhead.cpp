// The letterhead's text: reading 10,000, 30,000 and 100,000 bold and italic
// runs into a document (target: 30,000 runs under 1 s; the time grows with
// the runs, not with their square); handing a read document of 30,000 runs
// to a text view and painting its first screen, the part of showing it that
// stays on the GUI thread (the book reads on a thread of its own); and
// weighing the pictures of a text as the settings import does, for the
// 30,000 runs and for ten pictures of 5,600 by 5,600 pixels. Prints the
// median and the slowest iteration of each. Without a display the view is
// painted offscreen.
//
// A letterhead of many empty paragraphs as the program writes them (14
// bytes each): 100,000 to 800,000 read and laid out at a page's width; the
// time must grow with the paragraphs, not faster, and the peak memory the
// reading and the layout add stay within ten times the text's size.
//
// Decoding a letterhead's picture within its bounds: the kind of the costly
// reproducer (a progressive JPEG of 3,000 by 3,000 whose one small scan
// stands 20,000 times) must be refused before it is decoded, and the
// largest pictures the program writes itself (718 by 23,365 pixels, PNG and
// JPEG) must be decoded within the bounds (5 s, 64 MB of pixels). Each
// prints its median time and its peak memory (the process's peak resident
// set, reset before each iteration) against the bound; Qt's reader alone on
// the reproducer's kind (200 repeats) shows what the bound saves.

#include "bench/Rounds.h"
#include "platform/rtf/PictureDecode.h"
#include "platform/rtf/RtfText.h"
#include "tests/platform/rtf/CostlyPictures.h"
#include "tests/platform/rtf/RtfSamples.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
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

// The process's peak resident set in MB since the last reset.
double peakMb();
void resetPeak();

constexpr double kParagraphsMemoryMultiple = 10;
std::map<int, double> g_paragraphPeaks;
std::map<int, qsizetype> g_paragraphBytes;

// Empty paragraphs as DocumentToRtf writes them.
QByteArray emptyParagraphs(int count)
{
    return "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}\n{\\colortbl;}\n"
           "\\pard\\ql " +
           QByteArray("\\par\n\\pard\\ql ").repeated(count - 1) + "\n}";
}

constexpr int kParagraphCounts[] = {100000, 200000, 400000, 800000};

// Every size in each round, in turn, so that the load falls on all alike.
void BM_EmptyParagraphs(benchmark::State &state)
{
    static std::map<int, QByteArray> texts;
    std::vector<rounds::Side> sides;
    for (const int count : kParagraphCounts) {
        QByteArray &rtf = texts[count];
        if (rtf.isEmpty())
            rtf = emptyParagraphs(count);
        g_paragraphBytes[count] = rtf.size();
        sides.push_back({std::to_string(count), [&rtf, count] {
                             resetPeak();
                             const double before = peakMb();
                             const double seconds = rounds::Timed([&] {
                                 QTextDocument document;
                                 RtfToDocument(rtf, document, QString());
                                 document.setTextWidth(718);
                                 benchmark::DoNotOptimize(document.documentLayout()->documentSize());
                             });
                             double &peak = g_paragraphPeaks[count];
                             peak = std::max(peak, peakMb() - before);
                             return seconds;
                         }});
    }
    rounds::Run(state, "empty paragraphs", sides);
}
BENCHMARK(BM_EmptyParagraphs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The process's peak resident set in MB since the last reset.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

std::map<std::string, std::vector<double>> g_peaks;

enum Decoding { ReproducerBounded, LargestPng, LargestJpeg, ReproducerUnbounded };
const char *const kDecodingNames[] = {"reproducer's kind, 20,000 repeats, bounded", "largest own PNG, bounded",
                                      "largest own JPEG, bounded", "reproducer's kind, 200 repeats, Qt's reader alone"};

void BM_DecodePicture(benchmark::State &state)
{
    const auto kind = Decoding(state.range(0));
    const QByteArray data = kind == ReproducerBounded     ? costlypictures::repeatedScanJpeg(3000, 3000, 20000)
                            : kind == ReproducerUnbounded ? costlypictures::repeatedScanJpeg(3000, 3000, 200)
                            : kind == LargestPng          ? costlypictures::largestOwnPicture("png")
                                                          : costlypictures::largestOwnPicture("jpeg");
    std::vector<double> &times = g_times[kDecodingNames[kind]];
    std::vector<double> &peaks = g_peaks[kDecodingNames[kind]];
    for (auto _ : state) {
        resetPeak();
        const double before = peakMb();
        QElapsedTimer timer;
        timer.start();
        QImage image;
        if (kind == ReproducerUnbounded) {
            QBuffer buffer;
            buffer.setData(data);
            buffer.open(QIODevice::ReadOnly);
            image = QImageReader(&buffer, "jpeg").read();
        } else {
            image = picture::Decode(data);
        }
        times.push_back(timer.nsecsElapsed() / 1e9);
        peaks.push_back(peakMb() - before);
        state.counters["decoded"] = image.isNull() ? 0 : 1;
    }
    state.counters["bytes"] = double(data.size());
}
BENCHMARK(BM_DecodePicture)
    ->Arg(ReproducerBounded)
    ->Arg(LargestPng)
    ->Arg(LargestJpeg)
    ->Arg(ReproducerUnbounded)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
    const double boundSeconds = std::chrono::duration<double>(picture::Limits().time).count();
    const double boundMb = double(picture::Limits().bytes) / (1 << 20);
    for (int kind = ReproducerBounded; kind <= ReproducerUnbounded; ++kind) {
        std::vector<double> &times = g_times[kDecodingNames[kind]];
        std::vector<double> &peaks = g_peaks[kDecodingNames[kind]];
        if (times.empty())
            continue;
        std::sort(peaks.begin(), peaks.end());
        const double median = times[times.size() / 2];
        const double peak = peaks.back();
        // The reproducer is refused before decoding: a twentieth of the
        // bounds at the most.
        const double seconds = kind == ReproducerBounded ? boundSeconds / 20 : boundSeconds;
        const double mb = kind == ReproducerBounded ? boundMb / 20 : boundMb * 1.5;
        std::printf("%s: median %.1f ms, peak %.1f MB more; bound %.0f ms and %.0f MB: %s\n", kDecodingNames[kind],
                    median * 1e3, peak, seconds * 1e3, mb,
                    kind == ReproducerUnbounded ? "unbounded, for comparison"
                    : median <= seconds && peak <= mb ? "met"
                                                      : "not met");
    }
    std::vector<rounds::Size> sizes;
    for (const auto &[count, bytes] : g_paragraphBytes)
        sizes.push_back({std::to_string(count), double(count)});
    rounds::PrintGrowth("empty paragraphs read and laid out", "empty paragraphs", sizes, "paragraphs");
    for (const auto &[count, bytes] : g_paragraphBytes) {
        const double mb = double(bytes) / (1 << 20);
        const double peak = g_paragraphPeaks[count];
        std::printf("%d empty paragraphs (%.1f MB): peak %.1f MB more (%.1f times the text); goal <= %.1f MB: %s\n",
                    count, mb, peak, peak / mb, kParagraphsMemoryMultiple * mb,
                    rounds::Met(peak <= kParagraphsMemoryMultiple * mb));
    }
    const auto target = g_times.find("BM_ReadRuns/" + std::to_string(kTargetRuns));
    if (target != g_times.end() && !target->second.empty())
        std::printf("%d runs read: median %.1f ms, slowest %.1f ms, target under %.0f ms\n", kTargetRuns,
                    target->second[target->second.size() / 2] * 1e3, target->second.back() * 1e3, kTargetSeconds * 1e3);
    return 0;
}
