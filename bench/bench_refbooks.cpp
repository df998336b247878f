// The reference books' figure, on an embedded database made from the
// configured creation script ($ZB_BINARY_DIR/sql/basa.sql, the build's own by
// default): opening the counterparty book on 50,000 counterparties in 200
// groups (a tree of 20 groups of 10 sub-groups) up to its first screen: the
// group tree built, the list of all counterparties and the current one's
// requisites read, the window shown and painted (target: under 0.3 s).
// Without a display the window is painted offscreen.

#include "bench/MedianTimes.h"
#include "core/FrmData.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "core/forms/RefBook.h"
#include "refbooks/FrmSD_Pred.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

constexpr int kCounterparties = 50000;
constexpr int kGroups = 200;
constexpr double kTargetSeconds = 0.3;

TFrmData *g_data = nullptr;

void BM_OpenCounterpartyBook(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        TFrmSD_Pred book(*g_data);
        book.show();
        book.repaint();
        QApplication::processEvents();
        rows = book.Book->List.rowCount();
        state.PauseTiming();
        book.close();
        state.ResumeTiming();
    }
    state.counters["first_screen_rows"] = rows;
}
BENCHMARK(BM_OpenCounterpartyBook)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimes summary;
    try {
        TempDatabase db(TempDatabase::basaScript());
        db.connection().detach();
        TFrmData data;
        data.BASA.attach(db.params());
        data.Rights.fill(true);
        fb::Query(data.IBTransaction1,
                  QStringLiteral("execute block as declare i integer = 1; begin "
                                 "while (i <= %1) do begin "
                                 "insert into spr_pred_group (id_group, id_upper, name) "
                                 "values (:i, iif(mod(:i, 10) = 1, 0, :i - mod(:i - 1, 10)), 'Группа ' || :i); i = i + 1; end "
                                 "i = 1; while (i <= %2) do begin "
                                 "insert into spr_pred (id_pred, id_group, name, adres, phone) values (:i, mod(:i, %1) + 1, "
                                 "'Контрагент ' || :i, 'ул. Садовая, ' || :i, '8-800-' || :i); i = i + 1; end end")
                      .arg(kGroups)
                      .arg(kCounterparties))
            .execute();
        fb::Query(data.IBTransaction1, QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (1, 'Директор')"))
            .execute();
        data.IBTransaction1.commitRetaining();
        g_data = &data;
        benchmark::RunSpecifiedBenchmarks(&summary);
        g_data = nullptr;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    const auto it = summary.median.find("BM_OpenCounterpartyBook");
    if (it != summary.median.end())
        std::printf("counterparty book of %d counterparties in %d groups, to its first screen: %.1f ms, %.2f of the %.0f ms target\n",
                    kCounterparties, kGroups, it->second * 1e3, it->second / kTargetSeconds, kTargetSeconds * 1e3);
    return 0;
}
