// Writing the picture of the fixture window of tests/support (contours,
// fillings, bars and the dimensioned sketch with level lines), and the
// picture of its glass unit on its own. Text widths come from the font's
// design metrics, which a GUI application on the offscreen platform gives.
//
// The fixture's reference data is read from the source tree and the
// creation script from the build folder; ZB_SOURCE_DIR and ZB_BINARY_DIR
// override both.

#include "tests/support/FixtureWindow.h"

#include "core/Consts.h"
#include "model/IzdPicture.h"
#include "model/QXZapoln.h"
#include "model/QxCadGlShared.h"
#include "model/RazmerChains.h"
#include "platform/fb/Error.h"

#include "bench/MedianTimes.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>

#include <cstdio>

namespace {

void BM_FixtureWindowPicture(benchmark::State &state)
{
    fixturewindow::Window w = fixturewindow::Build();
    const TSettingsScope levels([](TSettings &s) { s.CAD_LEVEL_LINE = 1; });
    QString error;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray picture = MakeIzdPicture(*w.izd, RazmerFull, 10, &error);
        if (picture.isEmpty()) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        bytes = picture.size();
        benchmark::DoNotOptimize(picture.constData());
    }
    state.counters["bytes"] = double(bytes);
}

void BM_FillingPicture(benchmark::State &state)
{
    fixturewindow::Window w = fixturewindow::Build();
    w.izd->picture.text_height = 10;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!w.fixed_glass->SavePictureToStream(buffer)) {
            state.SkipWithError("the filling's picture was not written");
            break;
        }
        benchmark::DoNotOptimize(buffer.data().constData());
    }
}

BENCHMARK(BM_FixtureWindowPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillingPicture)->Unit(benchmark::kMicrosecond);


} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_BENCH_SOURCE_DIR);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BENCH_BINARY_DIR);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
    summary.PrintMedians();
    return 0;
}
