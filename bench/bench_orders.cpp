// The order code's figures, each on an embedded database made from the
// configured creation script ($ZB_BINARY_DIR/sql/basa.sql, the build's own by
// default; the fixture window's books come from $ZB_SOURCE_DIR/tests/fixtures):
// - saving the fixture window into an order line (its rows, the line's
//   prices and the order's totals, published);
// - recalculating an order of 500 lines of 20 specification rows each: every
//   line's prices, then the order's totals (target: under 0.1 s, printed
//   with its ratio at the end);
// - opening the journal on a period of 100,000 orders up to its first
//   screen of rows (target: under 0.5 s, printed with its ratio);
// - the journal's incremental search over those orders, per key: typing an
//   order number, and a key that no order continues, which reads every row
//   (target: under 50 ms a key, printed with its ratio).

#include "bench/MedianTimes.h"
#include "core/FrmData.h"
#include "orders/AccIzd.h"
#include "orders/AccJournal.h"
#include "orders/AccSums.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QDate>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kLines = 500;
constexpr int kRowsPerLine = 20;
constexpr int kOrders = 100000;
constexpr double kRecalcTargetSeconds = 0.1;
constexpr double kJournalTargetSeconds = 0.5;
constexpr double kSearchKeyTargetSeconds = 0.05;
constexpr const char *kTypedNumber = "99999";

void run(fb::Transaction &tr, const QString &sql)
{
    fb::Query(tr, sql).execute();
}

void BM_SaveFixtureWindow(benchmark::State &state)
{
    fixturewindow::Books books;
    const fixturewindow::Window w = fixturewindow::Build();
    TempDatabase db(TempDatabase::basaScript());
    fb::Transaction tr(db.connection());
    run(tr, QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs) values (1, 0, 1, '2026-03-01', 1)"));
    tr.commitRetaining();
    for (auto _ : state)
        AddIzdToAcc(tr, 1, *w.izd, "document", "picture", {QStringLiteral("Окно"), 1, {}});
    fb::Query rows(tr, QStringLiteral("select count(*) from doc_acc_cnt_detals"));
    rows.execute();
    rows.next();
    state.counters["rows_per_save"] = rows.value(0).toDouble() / double(state.iterations());
}
BENCHMARK(BM_SaveFixtureWindow)->Unit(benchmark::kMillisecond);

void BM_RecalcOrderOf500Lines(benchmark::State &state)
{
    TempDatabase db(TempDatabase::basaScript());
    fb::Transaction tr(db.connection());
    // Each round a new order, so that every line is priced and written anew
    // and no round meets the record versions of another.
    int idDoc = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++idDoc;
        run(tr, QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs, prc_mont, s_izd_prc) "
                               "values (%1, 0, %1, '2026-03-01', 2, 5, 3)")
                    .arg(idDoc));
        run(tr, QStringLiteral("execute block as declare s integer = 1; declare d integer; begin "
                               "while (s <= %1) do begin "
                               "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) values (%3, :s, :s, 0, 2, 2); "
                               "d = 1; while (d <= %2) do begin "
                               "insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, kol, koeff, "
                               "zena_seb, zena_exp, massa) values (%3, :s, 1, :d, iif(:d = 1, 11, 1), :d, 1.5, 1, 10, 15, 0.3); "
                               "d = d + 1; end s = s + 1; end end")
                    .arg(kLines)
                    .arg(kRowsPerLine)
                    .arg(idDoc));
        tr.commitRetaining();
        state.ResumeTiming();
        RecalcAcc(tr, idDoc);
        tr.commitRetaining();
    }
}
BENCHMARK(BM_RecalcOrderOf500Lines)->Unit(benchmark::kMillisecond);

// The journal's database with kOrders orders of March 2026, one line each.
struct JournalOf100000Orders
{
    JournalOf100000Orders() : db(TempDatabase::basaScript())
    {
        db.connection().detach();
        data.BASA.attach(db.params());
        run(data.IBTransaction1,
            QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs) "
                           "values (:i, 0, :i, dateadd(mod(:i, 28) day to date '2026-03-01'), 'admin', 1); "
                           "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr) "
                           "values (:i, :i, 1, 0, 1, 1.5, 5); i = i + 1; end end")
                .arg(kOrders));
        data.IBTransaction1.commitRetaining();
        journal = std::make_unique<TAccJournal>(data);
        journal->SetUser(true, QStringLiteral("admin"));
    }
    TempDatabase db;
    TFrmData data;
    std::unique_ptr<TAccJournal> journal;
};

void BM_OpenJournalOf100000Orders(benchmark::State &state)
{
    JournalOf100000Orders orders;
    TAccJournal &journal = *orders.journal;
    int rows = 0;
    for (auto _ : state) {
        journal.QSpDocAccZag.close();
        journal.OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        rows = journal.QSpDocAccZag.rowCount();
    }
    state.counters["first_screen_rows"] = rows;
}
BENCHMARK(BM_OpenJournalOf100000Orders)->Unit(benchmark::kMillisecond);

// The journal's grid on the 100,000 orders, searching the column "№" from
// the first order; every order read, as after the first search that missed.
struct JournalSearch
{
    JournalSearch()
    {
        orders.journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        Dataset &zag = orders.journal->QSpDocAccZag;
        grid.setColumns({{QStringLiteral("ColDocNum"), QStringLiteral("№"), zag.fieldIndex(QStringLiteral("DOCNUM")), {}},
                         {QStringLiteral("ColDocDate"), QStringLiteral("Дата"), zag.fieldIndex(QStringLiteral("DOCDATE")), {}}});
        grid.setKeyField(zag.fieldIndex(QStringLiteral("ID_DOC")));
        grid.setSourceModel(&model);
        BindGridToDataset(&grid, &zag);
        grid.resize(800, 600);
        while (grid.gridModel()->canFetchMore(QModelIndex()))
            grid.gridModel()->fetchMore(QModelIndex());
    }
    void restart()
    {
        grid.setCurrentIndex(grid.gridModel()->index(0, 0));
    }
    JournalOf100000Orders orders;
    DatasetModel model{&orders.journal->QSpDocAccZag};
    GridView grid;
};

// Typing "99999": each key finds the next order whose number begins so.
void BM_JournalSearchTypingPerKey(benchmark::State &state)
{
    JournalSearch search;
    const QString typed = QLatin1String(kTypedNumber);
    for (auto _ : state) {
        state.PauseTiming();
        search.restart();
        state.ResumeTiming();
        for (const QChar key : typed)
            search.grid.keyboardSearch(QString(key));
        state.PauseTiming();
        if (search.grid.incrementalSearchText() != typed)
            state.SkipWithError("the order was not found");
        // Escape ends the search for the next round.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&search.grid, &escape);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * typed.size());
    state.counters["keys"] = typed.size();
}
BENCHMARK(BM_JournalSearchTypingPerKey)->Unit(benchmark::kMillisecond);

// A key that no order continues: every one of the 100,000 rows is compared.
void BM_JournalSearchMissingKey(benchmark::State &state)
{
    JournalSearch search;
    search.restart();
    for (auto _ : state)
        search.grid.keyboardSearch(QStringLiteral("x"));
    if (!search.grid.incrementalSearchText().isEmpty())
        state.SkipWithError("a number began with x");
}
BENCHMARK(BM_JournalSearchMissingKey)->Unit(benchmark::kMillisecond);

void PrintSummary(const MedianTimes &summary)
{
    const auto recalc = summary.median.find("BM_RecalcOrderOf500Lines");
    if (recalc != summary.median.end())
        std::printf("order of %d lines: recalculation %.1f ms, %.2f of the %.0f ms target\n", kLines, recalc->second * 1e3,
                    recalc->second / kRecalcTargetSeconds, kRecalcTargetSeconds * 1e3);
    const auto journal = summary.median.find("BM_OpenJournalOf100000Orders");
    if (journal != summary.median.end())
        std::printf("journal of %d orders: first screen %.2f ms, %.3f of the %.0f ms target\n", kOrders,
                    journal->second * 1e3, journal->second / kJournalTargetSeconds, kJournalTargetSeconds * 1e3);
    const auto typing = summary.median.find("BM_JournalSearchTypingPerKey");
    if (typing != summary.median.end()) {
        const double perKey = typing->second / double(std::strlen(kTypedNumber));
        std::printf("journal search of %d orders: %.2f ms a typed key, %.3f of the %.0f ms target\n", kOrders,
                    perKey * 1e3, perKey / kSearchKeyTargetSeconds, kSearchKeyTargetSeconds * 1e3);
    }
    const auto missing = summary.median.find("BM_JournalSearchMissingKey");
    if (missing != summary.median.end())
        std::printf("journal search of %d orders: %.2f ms a key no order continues, %.3f of the %.0f ms target\n",
                    kOrders, missing->second * 1e3, missing->second / kSearchKeyTargetSeconds,
                    kSearchKeyTargetSeconds * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    // The journal's grid needs widgets, not a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
