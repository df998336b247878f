// Recalculating the stored products of an order of 100 lines of the fixture
// window (every document read, the product recalculated twice, the line, its
// rows, prices and the order's totals rewritten), on an embedded database
// made from the build's creation script ($ZB_BINARY_DIR, $ZB_SOURCE_DIR as
// for the order benchmarks); and building the window's frame
// from a product script into a new line. The order and its lines carry what
// a workshop's do (creation moment, contract, comments, counts). The
// medians are printed at the end.

#include "bench/MedianTimes.h"
#include "model/IzdDocument.h"
#include "orders/AccIzd.h"
#include "orders/IzdScript.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>

namespace {

constexpr int kLines = 100;

void newOrder(fb::Transaction &tr)
{
    // An order as the journal makes one: its moment of creation, contract,
    // customer's address, comment and note filled.
    fb::Query(tr, QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, date_create, vid_create, "
                                 "kurs, id_val, dog_no, fin_vid, findate, sotr_name, komment, prim, adres_dest, status, "
                                 "s_only_bauart, s_izd_prc, prc_mont, userstr1) values (1, 0, 1, '2026-03-01', "
                                 "'2026-03-01 10:17:43', 0, 1, 1, 'Д-1/2026', 1, '2026-03-15', 'Петрова А.С.', "
                                 "'офис, 2 этаж', 'Замер 27.02.2026. Подъём вручную.', "
                                 "'г. Город, ул. Садовая, д. 12', 1, 'F', 5, 12.5, 'метка')"))
        .execute();
    tr.commitRetaining();
}

void BM_RecalcStoredProductsOf100Lines(benchmark::State &state)
{
    fixturewindow::Books books;
    const fixturewindow::Window w = fixturewindow::Build();
    // The system's fittings ask for the opening side, which has no default.
    for (QString &line : w.izd->params)
        if (line.startsWith(QStringLiteral("Сторона открывания=")))
            line = QStringLiteral("Сторона открывания=Левая");
    const QByteArray document = SaveIzdDocument(*w.izd);
    TempDatabase db(TempDatabase::basaScript());
    fb::Transaction tr(db.connection());
    newOrder(tr);
    int first = 0;
    for (int i = 0; i < kLines; ++i) {
        const int idStr = AddIzdToAcc(tr, 1, *w.izd, document, "picture",
                                        {QStringLiteral("Окно %1").arg(i + 1), 1 + i % 3,
                                         i % 2 ? QStringLiteral("в зал") : QStringLiteral("кухня")});
        first = first ? first : idStr;
    }
    if (RecalcAccIzd(tr, 1, first) != RecalcIzdDone) {
        state.SkipWithError("the fixture window is not recalculated from its document");
        return;
    }
    for (auto _ : state) {
        RecalcAccIzds(tr, 1);
        tr.commitRetaining();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_RecalcStoredProductsOf100Lines)->Unit(benchmark::kMillisecond);

void BM_CreateIzdByScript(benchmark::State &state)
{
    fixturewindow::Books books;
    TempDatabase db(TempDatabase::basaScript());
    fb::Transaction tr(db.connection());
    newOrder(tr);
    const QString script = QStringLiteral("SetSystem(1)\nCreateNewIzd(1300,1400)\nSplit(650,0,650,1400,0,0)\n"
                                          "InsStv(0,0,1,1,'Сторона открывания=Левая',1,TRUE)");
    for (auto _ : state)
        StoreIzdByScript(tr, 1, 0, script);
}
BENCHMARK(BM_CreateIzdByScript)->Unit(benchmark::kMillisecond);

void PrintSummary(const MedianTimes &summary)
{
    for (const char *name : {"BM_RecalcStoredProductsOf100Lines", "BM_CreateIzdByScript"}) {
        const auto it = summary.median.find(name);
        if (it != summary.median.end())
            std::printf("%s: %.1f ms (median)\n", name, it->second * 1e3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Text metrics of the pictures; without an X display Qt's offscreen
    // platform gives them.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The build's own folders unless the caller names others.
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
    benchmark::Initialize(&argc, argv);
    MedianTimes summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
