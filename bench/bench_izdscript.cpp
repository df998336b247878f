// Recalculating the stored products of an order of 100 lines of the fixture
// window (every document read, the product recalculated twice, the line, its
// rows, prices and the order's totals rewritten), on an embedded database
// made from the build's creation script ($ZB_BINARY_DIR, $ZB_SOURCE_DIR as
// for the order benchmarks); and building the window's frame
// from a product script into a new line. The order and its lines carry what
// a workshop's do (creation moment, contract, comments, counts). The
// recalculation runs once more with an event script that notes each line's
// size after it is saved, with the script in the worker process (/worker)
// and with the same engine inside the benchmark's process: the three
// orders, each in a database of its own, are recalculated in turn in every
// round, and the medians and slowest rounds, with the per-round ratios of
// the placements, are printed at the end.

#include "bench/Rounds.h"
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
#include <string>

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

// An order of 100 stored lines of the fixture window in a database of its
// own; with workers, an event script notes each line's size after it is
// saved.
class Station
{
public:
    explicit Station(TScriptWorkers *scriptWorkers) : m_tr(m_db.connection())
    {
        if (scriptWorkers)
            m_events.Workers = [scriptWorkers]() -> TScriptWorkers & { return *scriptWorkers; };
        const fixturewindow::Window w = fixturewindow::Build();
        // The system's fittings ask for the opening side, which has no default.
        for (QString &line : w.izd->params)
            if (line.startsWith(QStringLiteral("Сторона открывания=")))
                line = QStringLiteral("Сторона открывания=Левая");
        const QByteArray document = SaveIzdDocument(*w.izd);
        newOrder(m_tr);
        if (scriptWorkers)
            addLineNoteScript(m_tr);
        for (int i = 0; i < kLines; ++i) {
            const int idStr = AddIzdToAcc(m_tr, m_events, 1, *w.izd, document, "picture",
                                          {QStringLiteral("Окно %1").arg(i + 1), 1 + i % 3,
                                           i % 2 ? QStringLiteral("в зал") : QStringLiteral("кухня")});
            m_first = m_first ? m_first : idStr;
        }
    }

    bool recalculatesFirst()
    {
        return RecalcAccIzd(m_tr, m_events, fixturewindow::Engine(), 1, m_first) == RecalcIzdDone;
    }

    double recalcAll()
    {
        return rounds::Timed([this] {
            RecalcAccIzds(m_tr, m_events, fixturewindow::Engine(), 1);
            m_tr.commitRetaining();
        });
    }

private:
    TempDatabase m_db{TempDatabase::basaScript()};
    fb::Transaction m_tr;
    TEventScriptHooks m_events;
    int m_first = 0;
};

// The order recalculated without an event script, with it in the worker
// process and with it inside this process, in turn in every round.
void BM_RecalcStoredProductsOf100Lines(benchmark::State &state)
{
    fixturewindow::Books books;
    TScriptWorkers workers;
    // As the program starts its script worker as it starts.
    workers.startAhead();
    TScriptWorkers inProcess(LeaseInProcessScriptWorker);
    Station plain(nullptr);
    Station worker(&workers);
    Station local(&inProcess);
    for (Station *station : {&plain, &worker, &local})
        if (!station->recalculatesFirst()) {
            state.SkipWithError("the fixture window is not recalculated from its document");
            return;
        }
    rounds::Run(state, "recalc",
                {{"no script", [&plain] { return plain.recalcAll(); }},
                 {"worker", [&worker] { return worker.recalcAll(); }},
                 {"in process", [&local] { return local.recalcAll(); }}});
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_RecalcStoredProductsOf100Lines)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CreateIzdByScript(benchmark::State &state)
{
    fixturewindow::Books books;
    TempDatabase db(TempDatabase::basaScript());
    fb::Transaction tr(db.connection());
    newOrder(tr);
    const QString script = QStringLiteral("SetSystem(1)\nCreateNewIzd(1300,1400)\nSplit(650,0,650,1400,0,0)\n"
                                          "InsStv(0,0,1,1,'Сторона открывания=Левая',1,TRUE)");
    rounds::Run(state, "create by script", [&] {
        return rounds::Timed([&] { StoreIzdByScript(tr, TEventScriptHooks{}, fixturewindow::Engine(), 1, 0, script); });
    });
}
BENCHMARK(BM_CreateIzdByScript)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    const std::string order = "order of " + std::to_string(kLines) + " lines recalculated";
    rounds::PrintTime(order, rounds::SecondsOf("recalc", "no script"), 0);
    rounds::PrintRatio(order + " with an event script, its engine in the worker against in this process", "recalc",
                       "worker", "in process", 0);
    rounds::PrintRatio(order + ", with the event script in the worker against none", "recalc", "worker",
                       "no script", 0);
    rounds::PrintTime("the fixture window built by a product script into a new line",
                      rounds::SecondsOf("create by script"), 0);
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
