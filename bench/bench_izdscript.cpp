// Recalculating the stored products of an order of 100 lines of the fixture
// window (every document read, the product recalculated twice, the line, its
// rows, prices and the order's totals rewritten), on an embedded database
// made from the build's creation script ($ZB_BINARY_DIR, $ZB_SOURCE_DIR as
// for the order benchmarks); and building the window's frame
// from a product script into a new line. The order and its lines carry what
// a workshop's do (creation moment, contract, comments, counts). The
// recalculation runs once more with an event script that notes each line's
// size after it is saved, with the script in the worker process (/worker)
// and with the same engine inside the benchmark's process (/in_process). The
// medians, and the ratio of the two placements, are printed at the end.

#include "bench/MedianTimes.h"
#include "bench/ScriptInProcess.h"
#include "model/IzdDocument.h"
#include "orders/AccIzd.h"
#include "orders/EventScripts.h"
#include "orders/IzdScript.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QFile>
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

// Run after each line is saved: the line's size and count into its comment.
const char kLineNote[] = R"js(// The line's size and count, as the price list names them.
var line = Basa.query('select KOL, W, H from DOC_ACC_CNT where ID_DOC = :doc and ID_STR = :str');
line.setParam('doc', id_doc_acc);
line.setParam('str', id_str);
line.open();
if (!line.eof) {
    var note = Math.round(line.field('W')) + 'x' + Math.round(line.field('H')) + ', ' + line.field('KOL') + ' шт.';
    var update = Basa.query('update DOC_ACC_CNT set KOMMENT = :note where ID_DOC = :doc and ID_STR = :str');
    update.setParam('note', note);
    update.setParam('doc', id_doc_acc);
    update.setParam('str', id_str);
    if (update.exec() !== 1)
        throw new Error('Строка ' + id_str + ' не найдена');
}
line.close();
)js";

void addLineNoteScript(fb::Transaction &tr)
{
    fb::Query event(tr, QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY) "
                                       "values (1, :vid, 1, 'T', 'Размер строки', :body)"));
    event.setParam(QStringLiteral("vid"), int(EventVidAfterIzdSave));
    event.setParam(QStringLiteral("body"), EventBodyBytes(QString::fromUtf8(kLineNote)));
    event.execute();
    tr.commitRetaining();
}

// The event script runs with the workers given; none, no event script.
void recalcStoredProducts(benchmark::State &state, TScriptWorkers *scriptWorkers)
{
    TEventScriptHooks events;
    if (scriptWorkers)
        events.Workers = [scriptWorkers]() -> TScriptWorkers & { return *scriptWorkers; };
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
    if (scriptWorkers)
        addLineNoteScript(tr);
    int first = 0;
    for (int i = 0; i < kLines; ++i) {
        const int idStr = AddIzdToAcc(tr, events, 1, *w.izd, document, "picture",
                                        {QStringLiteral("Окно %1").arg(i + 1), 1 + i % 3,
                                         i % 2 ? QStringLiteral("в зал") : QStringLiteral("кухня")});
        first = first ? first : idStr;
    }
    if (RecalcAccIzd(tr, events, fixturewindow::Engine(), 1, first) != RecalcIzdDone) {
        state.SkipWithError("the fixture window is not recalculated from its document");
        return;
    }
    for (auto _ : state) {
        RecalcAccIzds(tr, events, fixturewindow::Engine(), 1);
        tr.commitRetaining();
    }
    state.counters["lines"] = kLines;
}

void BM_RecalcStoredProductsOf100Lines(benchmark::State &state)
{
    recalcStoredProducts(state, nullptr);
}
BENCHMARK(BM_RecalcStoredProductsOf100Lines)->Unit(benchmark::kMillisecond);

// inProcess: the event script's engine inside this process instead of the worker.
void BM_RecalcStoredProductsWithEventScript(benchmark::State &state, bool inProcess)
{
    TScriptWorkers workers(inProcess ? LeaseInProcessScriptWorker : nullptr);
    recalcStoredProducts(state, &workers);
}
BENCHMARK_CAPTURE(BM_RecalcStoredProductsWithEventScript, worker, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RecalcStoredProductsWithEventScript, in_process, true)->Unit(benchmark::kMillisecond);

void BM_CreateIzdByScript(benchmark::State &state)
{
    fixturewindow::Books books;
    TempDatabase db(TempDatabase::basaScript());
    fb::Transaction tr(db.connection());
    newOrder(tr);
    const QString script = QStringLiteral("SetSystem(1)\nCreateNewIzd(1300,1400)\nSplit(650,0,650,1400,0,0)\n"
                                          "InsStv(0,0,1,1,'Сторона открывания=Левая',1,TRUE)");
    for (auto _ : state)
        StoreIzdByScript(tr, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, script);
}
BENCHMARK(BM_CreateIzdByScript)->Unit(benchmark::kMillisecond);

void PrintSummary(const MedianTimes &summary)
{
    for (const char *name : {"BM_RecalcStoredProductsOf100Lines", "BM_CreateIzdByScript"}) {
        const auto it = summary.median.find(name);
        if (it != summary.median.end())
            std::printf("%s: %.1f ms (median)\n", name, it->second * 1e3);
    }
    const auto worker = summary.median.find("BM_RecalcStoredProductsWithEventScript/worker");
    const auto local = summary.median.find("BM_RecalcStoredProductsWithEventScript/in_process");
    if (worker != summary.median.end() && local != summary.median.end() && local->second > 0)
        std::printf("BM_RecalcStoredProductsWithEventScript: worker %.1f ms, in process %.1f ms (medians), "
                    "ratio %.2f\n",
                    worker->second * 1e3, local->second * 1e3, worker->second / local->second);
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
    // Scripts run in the worker program beside the program, in the build tree.
    if (!qEnvironmentVariableIsSet("ZB_SCRIPT_WORKER"))
        qputenv("ZB_SCRIPT_WORKER", QFile::encodeName(QStringLiteral(ZB_BINARY_DIR_DEFAULT) +
                                                      QStringLiteral("/app/Zelko_Bauart4_script")));
    benchmark::Initialize(&argc, argv);
    MedianTimes summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
