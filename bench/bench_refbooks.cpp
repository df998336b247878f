// The reference books' figure, on an embedded database made from the
// configured creation script ($ZB_BINARY_DIR/sql/basa.sql, the build's own by
// default): opening the counterparty book on 50,000 counterparties in 200
// groups (a tree of 20 groups of 10 sub-groups) up to its first screen: the
// group tree built, the list of all counterparties and the current one's
// requisites read, the window shown and painted (target: under 0.1 s).
// Switching between the tabs of the profile-system book on a system with
// 2,000 specification lines and 5,000 parameter conditions, spread over the
// headers of its fillings, joints and profiles (target: under 0.1 s a
// switch, painted). Opening the colours book on 3,000 colours in 100 colour
// groups, each with three price groups whose codes cover every colour once,
// and 1,000 materials priced in them, up to its first screen (target: under
// 0.1 s). Each figure is timed in rounds, the first opening included; the
// median and the slowest round are printed at the end, judged by the median and the slowest.
// Without a display the windows are painted offscreen.

#include "bench/BenchData.h"
#include "bench/BenchStart.h"
#include "bench/OpenBook.h"
#include "bench/Rounds.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "core/forms/RefBook.h"
#include "refbooks/FrmSD_Pred.h"
#include "refbooks/FrmSprColor.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprSys3.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr int kCounterparties = 50000;
constexpr int kGroups = 200;
constexpr double kGoalSeconds = 0.1;
constexpr int kSysHeaders = 20;        // per tab
constexpr int kSysLines = 2000;        // over the three tabs
constexpr int kSysConditions = 5000;   // over those lines
constexpr double kSwitchGoalSeconds = 0.1;
constexpr int kColors = 3000;
constexpr int kColorGroups = 100;
constexpr int kPriceGroups = 3; // per colour group
constexpr int kPricedMaterials = 1000;

TFrmData *g_data = nullptr;

template <typename Book>
void openBook(benchmark::State &state, const std::string &group)
{
    OpenBookRounds(state, group, [] { return std::make_unique<Book>(*g_data); });
}

void BM_OpenCounterpartyBook(benchmark::State &state)
{
    openBook<TFrmSD_Pred>(state, "counterparty book");
}
BENCHMARK(BM_OpenCounterpartyBook)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OpenColorBook(benchmark::State &state)
{
    openBook<TFrmSprColor>(state, "colours book");
}
BENCHMARK(BM_OpenColorBook)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A round: four switches (fillings, joints, profiles, general); its figure
// is the time a switch, the round's time over four.
void BM_SwitchSysTabs(benchmark::State &state)
{
    TMatTreeState materials;
    TFrmSprSys3 window(*g_data, materials);
    window.show();
    for (QTreeWidgetItemIterator it(window.TVSys); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Большая"))
            window.SelectNode(*it);
    const TFrmSprSys3::Tab tabs[] = {TFrmSprSys3::Zapoln, TFrmSprSys3::Soed, TFrmSprSys3::Profils, TFrmSprSys3::Shared};
    rounds::Run(state, "tab switch", [&] {
        return rounds::Timed([&] {
                   for (TFrmSprSys3::Tab tab : tabs) {
                       window.ShowTab(tab);
                       window.repaint();
                       QApplication::processEvents();
                   }
               }) /
               std::size(tabs);
    });
    window.close();
}
BENCHMARK(BM_SwitchSysTabs)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The system "Большая" (1): per tab 20 headers with their share of the lines,
// each line with two or three conditions.
void fillBigSystem(TFrmData &data)
{
    fb::Query(data.IBTransaction1,
              QStringLiteral("insert into spr_pr_sys (id_sys, id_group, name, vid) values (1, 0, 'Большая', 0)"))
        .execute();
    fb::Query(data.IBTransaction1,
              QStringLiteral(
                  "execute block as declare h integer; declare i integer = 0; declare c integer = 0; "
                  "declare k integer; begin "
                  "h = 1; while (h <= %1) do begin "
                  "insert into spr_rsh_zapoln_zag (id_sys, id_soed_zapoln, idx, name, w_min, w_max) values (1, :h, 1, 'Заполнение ' || :h, 0, 100); "
                  "insert into spr_rsh_soed_zag (id_sys, id_soed, is_act, tip, idx, name) values (1, :h, 'T', 11, :h, 'Соединение ' || :h); "
                  "insert into spr_pr_sys_profils (id_sys, id_sys_str, idx, name, id_mat) values (1, :h, 1, 'Профиль ' || :h, 0); "
                  "h = h + 1; end "
                  "while (i < %2) do begin "
                  "h = mod(i / 3, %1) + 1; "
                  "if (mod(i, 3) = 0) then insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str, id_mat, kol) values (1, :h, :i + 1, 0, 1); "
                  "else if (mod(i, 3) = 1) then insert into spr_rsh_soed_spec (id_sys, id_soed, id_oper, id_mat, kol) values (1, :h, :i + 1, 0, 1); "
                  "else insert into spr_sysprofils_spec (id_sys, id_sys_str, id_oper, id_mat, kol) values (1, :h, :i + 1, 0, 1); "
                  "k = 1; while (k <= iif(mod(i, 2) = 0, 3, 2) and c < %3) do begin "
                  "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str, id_param_name, id_param_value) "
                  "values (1, decode(mod(:i, 3), 0, 1, 1, 3, 8), :h, :i + 1, :k, 1, 1); k = k + 1; c = c + 1; end "
                  "i = i + 1; end end")
                  .arg(kSysHeaders)
                  .arg(kSysLines)
                  .arg(kSysConditions))
        .execute();
}

// Colour c is coded in price group mod(c, 3) + 1 of every colour group.
void fillColors(TFrmData &data)
{
    fb::Query(data.IBTransaction1,
              QStringLiteral(
                  "execute block as declare i integer = 1; declare g integer; begin "
                  "while (i <= %1) do begin "
                  "insert into spr_color (id_color, name, vid, color) values (:i, 'Цвет ' || :i, iif(mod(:i, 10) = 0, 1, 0), "
                  "mod(:i * 7919, 16777216)); i = i + 1; end "
                  "g = 1; while (g <= %2) do begin "
                  "insert into spr_color_group1 (id_group, name) values (:g, 'Группа ' || :g); "
                  "i = 1; while (i <= %3) do begin "
                  "insert into spr_color_group2 (id_group, id_group_zena, name) values (:g, :i, 'Прайс ' || :i); "
                  "i = i + 1; end "
                  "i = 1; while (i <= %1) do begin "
                  "insert into spr_color_group3 (id_group, id_group_zena, id_color, kod) values (:g, mod(:i, %3) + 1, :i, "
                  "'K' || :i); i = i + 1; end "
                  "g = g + 1; end "
                  "i = 1; while (i <= %4) do begin "
                  "insert into spr_mat (id_mat, art, name, id_group_color) values (100000 + :i, 'A' || :i, 'Материал ' || :i, "
                  "mod(:i, %2) + 1); "
                  "g = 1; while (g <= %3) do begin "
                  "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (100000 + :i, "
                  "mod(:i, %2) + 1, :g, :i + :g); g = g + 1; end "
                  "i = i + 1; end end")
                  .arg(kColors)
                  .arg(kColorGroups)
                  .arg(kPriceGroups)
                  .arg(kPricedMaterials))
        .execute();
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
        fillBigSystem(data);
        fillColors(data);
        data.IBTransaction1.commitRetaining();
        g_data = &data;
        benchmark::RunSpecifiedBenchmarks();
        g_data = nullptr;
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    rounds::PrintGoal("counterparty book of " + std::to_string(kCounterparties) + " counterparties in " +
                          std::to_string(kGroups) + " groups, to its first screen",
                      rounds::SecondsOf("counterparty book"), kGoalSeconds);
    rounds::PrintGoal("profile-system book, " + std::to_string(kSysLines) + " lines and " +
                          std::to_string(kSysConditions) + " conditions, a tab switch",
                      rounds::SecondsOf("tab switch"), kSwitchGoalSeconds);
    rounds::PrintGoal("colours book of " + std::to_string(kColors) + " colours in " + std::to_string(kColorGroups) +
                          " colour groups with their codes, to its first screen",
                      rounds::SecondsOf("colours book"), kGoalSeconds);
    return 0;
}
