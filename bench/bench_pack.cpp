// The order package's figures on embedded databases made from the configured
// creation script and the fixture window's books ($ZB_BINARY_DIR/sql/basa.sql,
// $ZB_SOURCE_DIR/tests/fixtures): a package of 100 orders of the fixture
// window, each with its lines, construction and specification rows, written
// to an archive, and the archive imported into a second database. Target:
// both together under 2 s, printed with its ratio at the end.

#include "bench/MedianTimes.h"
#include "core/Versions.h"
#include "exchange/PackArchive.h"
#include "exchange/PackImport.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/exchange/PackFixture.h"
#include "tests/support/FixtureWindow.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>

namespace {

constexpr int kOrders = 100;
constexpr double kTargetSeconds = 2.0;

struct Source
{
    fixturewindow::Books books;
    std::unique_ptr<TempDatabase> db = packtest::SourceDatabase();
    Source()
    {
        // The window's order and 99 copies; the order without lines leaves the package.
        packtest::AddCopies(*db, kOrders - 1);
        packtest::Exec(*db, QStringLiteral("delete from DOC_PACK_CNT where ID_DOC_ACC = 2"));
    }
};

Source &source()
{
    static Source s;
    return s;
}

void BM_ExportPackageOf100Orders(benchmark::State &state)
{
    QByteArray archive;
    for (auto _ : state)
        archive = packtest::ExportArchive(*source().db);
    state.counters["archive_kb"] = double(archive.size()) / 1024;
}
BENCHMARK(BM_ExportPackageOf100Orders)->Unit(benchmark::kMillisecond);

void BM_ImportPackageOf100Orders(benchmark::State &state)
{
    const QByteArray archive = packtest::ExportArchive(*source().db);
    auto target = packtest::BooksDatabase();
    packtest::Exec(*target, QStringLiteral("insert into SPR_DEPS (DEPNO, NAME, IS_RECALC_ZENA) values (3, 'Дилер', 'F')"));
    int orders = 0;
    for (auto _ : state) {
        QStringList messages;
        fb::Transaction tr(target->connection());
        for (const exchange::PackXmlEntry &entry : exchange::UnpackPackXml(archive))
            exchange::ImportPackXml(tr, exchange::ReadPackXml(entry.xml), messages);
        tr.commit();
        state.PauseTiming();
        orders = packtest::Scalar(*target, QStringLiteral("select count(*) from DOC_ACC_ZAG")).toInt();
        packtest::Exec(*target, QStringLiteral("delete from DOC_ACC_ZAG"));
        state.ResumeTiming();
    }
    state.counters["orders"] = orders;
}
BENCHMARK(BM_ImportPackageOf100Orders)->Unit(benchmark::kMillisecond);

void PrintSummary(const MedianTimes &summary)
{
    const auto exp = summary.median.find("BM_ExportPackageOf100Orders");
    const auto imp = summary.median.find("BM_ImportPackageOf100Orders");
    if (exp == summary.median.end() || imp == summary.median.end())
        return;
    const double total = exp->second + imp->second;
    std::printf("package of %d orders: export %.0f ms + import %.0f ms = %.0f ms, %.2f of the %.0f s target\n", kOrders,
                exp->second * 1e3, imp->second * 1e3, total * 1e3, total / kTargetSeconds, kTargetSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
    ProgramVersion = QStringLiteral("4.2.0.7");
    benchmark::Initialize(&argc, argv);
    MedianTimes summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
