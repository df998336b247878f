// The fittings settings' figures, on an embedded database made from the
// configured creation script ($ZB_BINARY_DIR/sql/basa.sql, the build's own by
// default), with one fitting type of 50 variants, each of 4 sides and 300
// calculation rows (30 groups of a header and 9 rows, each row with an extra
// material and a condition):
// - opening the window on that type up to its first screen, with the
//   calculation rows' page in front: types, variants, sides, the rows' tree
//   and the first row's details read, the window shown and painted (goal:
//   under 0.1 s);
// - copying one variant through the window: the copy's dialog answered OK,
//   the variant, its sides and all its rows and details stored in one unit
//   of work and the lists read again (goal: under 0.5 s).
// Each timed in rounds, the first included, judged by the median and the
// slowest round.
// Without a display the window is painted offscreen.

#include "bench/BenchData.h"
#include "bench/BenchStart.h"
#include "bench/Rounds.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "refbooks/FrmERshFurns.h"
#include "refbooks/FrmSprMat.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kVariants = 50;
constexpr int kGroups = 30;
constexpr int kRowsPerGroup = 9;
constexpr double kOpenGoal = 0.1;
constexpr double kCopyGoal = 0.5;

TFrmData *g_data = nullptr;

void run(const QString &sql)
{
    fb::Query(g_data->IBTransaction1, sql).execute();
}

void BM_OpenFurnsWindow(benchmark::State &state)
{
    int rows = 0;
    TMatTreeState materials;
    rounds::Run(state, "open", [&] {
        std::unique_ptr<TFrmERshFurns> window;
        const double seconds = rounds::Timed([&] {
            window = std::make_unique<TFrmERshFurns>(*g_data, materials);
            window->PageControl1->setCurrentIndex(1);
            window->show();
            window->repaint();
            QApplication::processEvents();
        });
        rows = window->Str->List.rowCount();
        window->close();
        return seconds;
    });
    state.counters["rows"] = rows;
}
BENCHMARK(BM_OpenFurnsWindow)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CopyVariant(benchmark::State &state)
{
    TMatTreeState materials;
    TFrmERshFurns window(*g_data, materials);
    window.show();
    window.VarPane->Edit = [](Dataset &, bool) { return true; };
    rounds::Run(state, "copy", [&] {
        window.Var->Locate(1);
        const double seconds = rounds::Timed([&] { window.AVarCopyExecute(); });
        const int copy = window.Var->CurrentKey().toInt();
        if (copy == 1)
            throw std::runtime_error("the copy was not stored");
        for (const char *table : {"rsh_str_furns_elems", "rsh_str_furns_params", "rsh_str_furns"})
            run(QStringLiteral("delete from %1 where id_furn = 1 and id_furn_var = %2").arg(QLatin1String(table)).arg(copy));
        run(QStringLiteral("delete from rsh_spr_tip_furn_elem where id_furn = 1 and id_var = %1").arg(copy));
        run(QStringLiteral("delete from rsh_spr_tip_furn_var where id_tip_furn = 1 and id_var = %1").arg(copy));
        g_data->IBTransaction1.commitRetaining();
        window.Var->Refresh();
        return seconds;
    });
    window.close();
}
BENCHMARK(BM_CopyVariant)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void fill()
{
    run(QStringLiteral("insert into rsh_spr_tip_furn (id_tip_furn, name) values (1, 'Поворотно-откидная')"));
    run(QStringLiteral("insert into spr_mat (id_mat, art, name) values (1, 'P100', 'Петля')"));
    run(QStringLiteral("insert into rsh_param_name (id_param_name, name) values (1, 'Сторона открывания')"));
    run(QStringLiteral("insert into rsh_param_value (id_param_value, id_param_name, fvalue) values (11, 1, 'Левая')"));
    run(QStringLiteral(
            "execute block as declare v integer = 1; declare g integer; declare r integer; declare idx integer; begin "
            "while (v <= %1) do begin "
            "insert into rsh_spr_tip_furn_var (id_tip_furn, id_var, name, cnt_stor, stor_ruch, is_sliding, "
            "is_left_right, id_param_name_side, id_param_value_left, id_param_value_right) "
            "values (1, :v, 'Вариант ' || :v, 4, 2, 'F', 'T', 1, 11, 0); "
            "r = 1; while (r <= 4) do begin insert into rsh_spr_tip_furn_elem values (1, :v, :r, 0, 10000, 90, 90, 0, 0, "
            "'F'); r = r + 1; end "
            "idx = 1; g = 1; while (g <= %2) do begin "
            "insert into rsh_str_furns values (1, :v, :idx, :g, 0, 'Группа ' || :g, mod(:g, 4) + 1, 0, 0, 0, 0, 0, 0); "
            "r = 1; while (r <= %3) do begin "
            "insert into rsh_str_furns values (1, :v, :idx + :r, :g, :idx, null, 0, :r * 100, :r * 100 + 99, 1, 1, 0, 1); "
            "insert into rsh_str_furns_elems values (1, :v, :idx + :r, 1, 1, 0, 0.5); "
            "insert into rsh_str_furns_params values (1, :v, :idx + :r, 1, 1, 11); "
            "r = r + 1; end "
            "idx = idx + %3 + 1; g = g + 1; end "
            "v = v + 1; end end")
            .arg(kVariants)
            .arg(kGroups)
            .arg(kRowsPerGroup));
    g_data->IBTransaction1.commitRetaining();
}

} // namespace

int main(int argc, char **argv)
{
    PrepareWindowBenchmark();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        BenchDataModule bench;
        TFrmData &data = bench.data;
        g_data = &data;
        fill();
        benchmark::RunSpecifiedBenchmarks();
        g_data = nullptr;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    const int rows = kGroups * (kRowsPerGroup + 1);
    std::printf("fittings type of %d variants of %d rows:\n", kVariants, rows);
    rounds::PrintGoal("opening the window to its first screen", rounds::SecondsOf("open"), kOpenGoal);
    rounds::PrintGoal("copying one variant", rounds::SecondsOf("copy"), kCopyGoal);
    return 0;
}
