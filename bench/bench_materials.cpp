// The materials book's figures, on an embedded database made from the
// configured creation script ($ZB_BINARY_DIR/sql/basa.sql, the build's own by
// default), holding 20,000 materials in 200 groups with 200,000 colour
// prices (10 price groups in each of 20 colour groups):
// - the book opened to its first screen: the group tree, the first rows of
//   the list with the current material's prices and grouping types read,
//   the window shown and painted (target: under 0.1 s);
// - a price list of 50,000 rows loaded: the workbook read (as .xlsx and as
//   the Excel 97-2003 .xls the book writes by default), every row matched
//   and every price written in one unit of work (target: under 5 s), each
//   round told apart, the first one first; the two formats and the reader
//   alone in turn in every round; and its growth from 10,000 to 200,000
//   rows, every size loaded and read alone in turn in each round (target:
//   linear from 50,000 rows, the exponent at most 1.10), and what the load
//   and the reader alone held at their highest;
// - the reference cache read again after it;
// - the grid's state kept and put back around a new read of the list, with
//   every material selected, grouped by type with every group open and as
//   a plain list whose focused material lies at its end (target: under
//   0.3 s; the read itself not counted);
// - hostile workbooks read or refused (target: under 5 s and 256 MB each):
//   an .xls of 16 sheets each declaring 65,536 x 256 cells in 5.6 KB, and
//   an .xlsx of 100 million empty shared texts (505 MB unpacked).
// Each figure is the median and slowest of its rounds, met by the median;
// no round is left out. Without a display the windows are painted offscreen.

#include "bench/BenchData.h"
#include "bench/BenchStart.h"
#include "bench/OpenBook.h"
#include "bench/Rounds.h"
#include "core/forms/RefBook.h"
#include "core/forms/cxStatusKeeper.h"
#include "model/SprCache.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/GridView.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/PriceListLoad.h"
#include "refbooks/PriceListXls.h"
#include "tests/exchange/PeakMemory.h"
#include "tests/refbooks/PriceListFiles.h"

#include <quazip/quazip.h>
#include <quazip/quazipfileinfo.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMaterials = 20000;
constexpr int kGroups = 200;
constexpr int kColorGroups = 20;
constexpr int kPriceGroups = 10;
constexpr int kPriceRows = 50000;
constexpr double kBookGoal = 0.1;
constexpr double kLoadTarget = 5.0;
constexpr double kKeepTarget = 0.3;
constexpr double kHostileTarget = 5.0;
constexpr qint64 kHostileMemory = 256ll << 20;

constexpr int kGrowthRows[] = {10000, 50000, 200000};

TFrmData *g_data = nullptr;
QString g_priceList;
QString g_priceListXls;
// The .xlsx price lists of the growth run by their rows.
std::map<int, QString> g_growthLists;
// What a load held at its highest, and the workbook's unpacked size, by rows.
std::map<int, std::pair<qint64, qint64>> g_memory;
// What the reader alone held at its highest, by rows.
std::map<int, qint64> g_readerPeak;

void BM_OpenMaterialsBook(benchmark::State &state)
{
    TMatTreeState tree;
    OpenBookRounds(state, "materials book", [&tree] {
        auto book = std::make_unique<TFrmSprMat>(*g_data, tree);
        book->EditMode = true;
        return book;
    });
}
BENCHMARK(BM_OpenMaterialsBook)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A book whose grid state keeper's own part of reading the list again is
// timed (the read itself is not counted), with every material selected:
// grouped by type, every group open; or the plain list, the focused
// material at its end.
class GridStateBook
{
public:
    explicit GridStateBook(bool grouped) : m_book(*g_data, m_tree)
    {
        m_book.show();
        GridView *grid = m_book.Pane->Grd;
        Dataset &list = m_book.Book->List;
        if (grouped) {
            grid->setGrouping({grid->columnByName(QStringLiteral("ColTIP_MAT"))});
            grid->expandAll();
        } else {
            list.fetchAll();
        }
        grid->selectAll();
        const GroupingProxyModel &model = *grid->gridModel();
        const QModelIndex last = model.indexOfRecord(list.rowCount() - 30);
        grid->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
        grid->scrollTo(last, QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
    }

    double keep()
    {
        Dataset &list = m_book.Book->List;
        double seconds = rounds::Timed([this] { m_book.GridStatus->Store(); });
        list.reopen();
        list.fetchAll();
        seconds += rounds::Timed([this] { m_book.GridStatus->Restore(); });
        selected = m_book.Pane->Grd->selectionModel()->selectedRows().size();
        return seconds;
    }

    qsizetype selected = 0;

private:
    TMatTreeState m_tree;
    TFrmSprMat m_book;
};

// The grouped and the plain grid in turn in every round.
void BM_KeepGridState(benchmark::State &state)
{
    GridStateBook grouped(true);
    GridStateBook plain(false);
    rounds::Run(state, "grid state",
                {{"grouped", [&grouped] { return grouped.keep(); }}, {"plain", [&plain] { return plain.keep(); }}});
    state.counters["selected_after_grouped"] = double(grouped.selected);
    state.counters["selected_after_plain"] = double(plain.selected);
}
BENCHMARK(BM_KeepGridState)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A price list read, planned and written in one unit of work.
int loadPriceList(const QString &fileName)
{
    const TPriceListRead read = LoadPriceListXls(fileName);
    const TPricePlan plan = PlanPriceLoad(g_data->IBTransaction1, read.rows);
    return ApplyPriceLoad(g_data->IBTransaction1, plan.lines, TPriceLoadOptions{}).updated;
}

// The price list of 50,000 rows loaded from .xlsx and from .xls, and the
// .xlsx reader alone, in turn in every round; the first round pays for what
// is read or built the first time.
void BM_LoadPriceList(benchmark::State &state)
{
    int updated = 0;
    rounds::Run(state, "price list",
                {{".xlsx", [&updated] { return rounds::Timed([&updated] { updated = loadPriceList(g_priceList); }); }},
                 {".xls", [&updated] { return rounds::Timed([&updated] { updated = loadPriceList(g_priceListXls); }); }},
                 {"reader", [] {
                      return rounds::Timed([] { benchmark::DoNotOptimize(LoadPriceListXls(g_priceList).rows.size()); });
                  }}});
    state.counters["prices_updated"] = updated;
}
BENCHMARK(BM_LoadPriceList)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bytes the workbook's parts unpack to.
qint64 unpackedSize(const QString &fileName)
{
    QuaZip zip(fileName);
    qint64 size = 0;
    if (zip.open(QuaZip::mdUnzip))
        for (const QuaZipFileInfo64 &info : zip.getFileInfoList64())
            size += qint64(info.uncompressedSize);
    return size;
}

// Every size of the growth loaded, and read alone, in turn in each round.
void BM_LoadPriceListRows(benchmark::State &state)
{
    std::vector<rounds::Side> sides;
    for (int rows : kGrowthRows) {
        const QString fileName = g_growthLists.at(rows);
        sides.push_back({"load " + std::to_string(rows), [fileName] {
                             return rounds::Timed([&fileName] { loadPriceList(fileName); });
                         }});
        sides.push_back({"read " + std::to_string(rows), [fileName] {
                             return rounds::Timed(
                                 [&fileName] { benchmark::DoNotOptimize(LoadPriceListXls(fileName).rows.size()); });
                         }});
    }
    rounds::Run(state, "growth", sides);
    if (state.error_occurred())
        return;
    // Once more each, untimed, for the memory it holds.
    for (int rows : kGrowthRows) {
        const QString &fileName = g_growthLists.at(rows);
        const qint64 peak = exchangetest::PeakGrowth([&] { loadPriceList(fileName); });
        g_memory[rows] = {peak, unpackedSize(fileName)};
        state.counters["peak_mb_" + std::to_string(rows)] = double(peak) / (1 << 20);
        g_readerPeak[rows] =
            exchangetest::PeakGrowth([&] { benchmark::DoNotOptimize(LoadPriceListXls(fileName).rows.size()); });
    }
}
BENCHMARK(BM_LoadPriceListRows)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The hostile workbooks by name, with what their read held at its highest.
std::map<std::string, QString> g_hostile;
std::map<std::string, qint64> g_hostilePeak;

void readHostile(benchmark::State &state, const std::string &name)
{
    const QString &fileName = g_hostile.at(name);
    const auto read = [&fileName] {
        try {
            ReadWorkbook(fileName);
            LoadPriceListXls(fileName);
        } catch (const TWorkbookError &) {
        }
    };
    rounds::Run(state, name, [&read] { return rounds::Timed(read); });
    g_hostilePeak[name] = exchangetest::PeakGrowth(read);
    state.counters["peak_mb"] = double(g_hostilePeak[name]) / (1 << 20);
}

void BM_ReadDeclaredDimensionsXls(benchmark::State &state)
{
    readHostile(state, "declared");
}
BENCHMARK(BM_ReadDeclaredDimensionsXls)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RefuseEmptySharedStringsXlsx(benchmark::State &state)
{
    readHostile(state, "strings");
}
BENCHMARK(BM_RefuseEmptySharedStringsXlsx)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// An .xls of 16 sheets, each declaring the format's largest size by a cell
// at each corner.
void writeDeclaredDimensions(const QString &fileName)
{
    QList<xls::Sheet> sheets;
    for (int i = 0; i < 16; ++i)
        sheets.append({QStringLiteral("Лист%1").arg(i + 1),
                       {xls::Cell::Text(0, 0, QStringLiteral("Артикул")),
                        xls::Cell::Number(xls::kMaxRows - 1, xls::kMaxColumns - 1, 1)}});
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(xls::WriteWorkbook(sheets)) < 0)
        throw std::runtime_error("cannot write the declared-dimensions workbook");
}

// An .xlsx of one sheet whose shared texts part holds 100 million empty
// texts, packed fast enough to stay within the archive's ratio bound.
void writeEmptySharedStrings(const QString &fileName)
{
    if (!WriteXlsxWithEmptySharedTexts(fileName,
                                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                       "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>",
                                       100))
        throw std::runtime_error("cannot write the shared-strings workbook");
}

void BM_ReloadCacheAfterLoad(benchmark::State &state)
{
    rounds::Run(state, "cache", [] { return rounds::Timed([] { LoadAllSpr(g_data->IBTransaction1, QDate::currentDate()); }); });
}
BENCHMARK(BM_ReloadCacheAfterLoad)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void fill(TFrmData &data)
{
    fb::Query(data.IBTransaction1,
              QStringLiteral(
                  "execute block as declare i integer = 1; declare k integer; begin "
                  "insert into spr_val (id_val, name, short_name) values (1, 'Рубль', 'руб'); "
                  "while (i <= %1) do begin "
                  "insert into spr_mat_group (id_group, id_upper, name, prc_unit) values (:i, iif(mod(:i, 10) = 1, 0, "
                  ":i - mod(:i - 1, 10)), 'Группа ' || :i, 1.3); i = i + 1; end "
                  "i = 1; while (i <= %2) do begin "
                  "insert into spr_color_group1 (id_group, name) values (:i, 'Цвета ' || :i); "
                  "k = 1; while (k <= %3) do begin "
                  "insert into spr_color_group2 (id_group, id_group_zena, name) values (:i, :k, 'Ценовая группа ' || :k); "
                  "k = k + 1; end i = i + 1; end "
                  "i = 1; while (i <= %4) do begin "
                  "insert into spr_mat (id_mat, art, name, tip_mat, id_group, id_group_color, unit, koeff, id_val, "
                  "tip_razmer, duble_raskr, massa) values (:i, 'A-' || lpad(:i, 6, '0'), 'Материал ' || :i, mod(:i, 8) + 1, "
                  "mod(:i, %1) + 1, mod(:i, %2) + 1, 'м', 1, 1, 1, 0, 1.5); "
                  "k = 1; while (k <= %3) do begin "
                  "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena, zena) values (:i, mod(:i, %2) + 1, :k, "
                  ":i * 0.01 + :k); k = k + 1; end i = i + 1; end end")
                  .arg(kGroups)
                  .arg(kColorGroups)
                  .arg(kPriceGroups)
                  .arg(kMaterials))
        .execute();
    data.IBTransaction1.commitRetaining();
}

// The prices of the first rows / 10 materials, 10 each, as the book writes
// them, into each file (the name gives the format).
void writePriceList(TFrmData &data, const QStringList &fileNames, int rows = kPriceRows)
{
    QList<TPriceSource> materials;
    fb::Query q(data.IBTransaction1, QStringLiteral("select first %1 id_mat, art, name, unit, koeff from spr_mat order by art")
                                         .arg(rows / kPriceGroups));
    q.execute();
    while (q.next())
        materials.append({q.toInt(0), q.toString(1), q.toString(2), q.toString(3), q.toDouble(4), QStringLiteral("руб"), 1});
    const TQXPriceMatArr prices = CollectPriceRows(data.IBTransaction1, materials, false, 1);
    for (const QString &fileName : fileNames)
        SavePriceListXls(prices, fileName);
}

} // namespace

int main(int argc, char **argv)
{
    PrepareWindowBenchmark();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    try {
        BenchDataModule bench;
        TFrmData &data = bench.data;
        fill(data);
        g_priceList = dir.filePath(QStringLiteral("prices.xlsx"));
        g_priceListXls = dir.filePath(QStringLiteral("prices.xls"));
        writePriceList(data, {g_priceList, g_priceListXls});
        for (int rows : kGrowthRows) {
            g_growthLists[rows] = dir.filePath(QStringLiteral("prices%1.xlsx").arg(rows));
            writePriceList(data, {g_growthLists[rows]}, rows);
        }
        g_hostile["declared"] = dir.filePath(QStringLiteral("declared.xls"));
        writeDeclaredDimensions(g_hostile["declared"]);
        g_hostile["strings"] = dir.filePath(QStringLiteral("strings.xlsx"));
        writeEmptySharedStrings(g_hostile["strings"]);
        g_data = &data;
        benchmark::RunSpecifiedBenchmarks();
        g_data = nullptr;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    rounds::PrintGoal("materials book of " + std::to_string(kMaterials) + " materials with " +
                          std::to_string(kMaterials * kPriceGroups) + " prices, to its first screen",
                      rounds::SecondsOf("materials book"), kBookGoal);
    for (const auto &[side, shape] :
         {std::pair{"grouped", "grouped by type, every group open"}, std::pair{"plain", "a plain list, focus at its end"}})
        rounds::PrintTime("grid of " + std::to_string(kMaterials) + " materials, all selected, " + shape +
                              ": its state kept and put back around a new read",
                          rounds::SecondsOf("grid state", side), kKeepTarget);
    for (const char *format : {".xlsx", ".xls"}) {
        const std::vector<double> seconds = rounds::SecondsOf("price list", format);
        if (!rounds::PrintTime("price list of " + std::to_string(kPriceRows) + " rows loaded from " + format, seconds,
                               kLoadTarget))
            continue;
        std::printf("  each round:");
        for (double round : seconds)
            std::printf(" %.2f", round);
        std::printf(" s (the first one first)\n");
    }
    rounds::PrintRatio("price list of " + std::to_string(kPriceRows) + " rows, the .xlsx load against its reader alone",
                       "price list", ".xlsx", "reader", 0);
    std::vector<rounds::Size> loads;
    std::vector<rounds::Size> reads;
    for (int rows : kGrowthRows) {
        loads.push_back({"load " + std::to_string(rows), double(rows)});
        reads.push_back({"read " + std::to_string(rows), double(rows)});
    }
    // The target is taken from 50,000 rows: below it the plan's one read of
    // the whole price table makes a small list look cheap.
    rounds::PrintGrowth("price list loaded from .xlsx (read, planned and written)", "growth", loads, "rows", 1);
    rounds::PrintGrowth("its reader alone", "growth", reads, "rows", 1);
    for (int rows : kGrowthRows) {
        const auto memory = g_memory.find(rows);
        if (memory != g_memory.end() && memory->second.first >= 0)
            std::printf("price list of %d rows loaded: held %.1f MB at its highest for %.1f MB unpacked, %.2f times; "
                        "its reader alone %.1f MB\n",
                        rows, memory->second.first / 1048576.0, memory->second.second / 1048576.0,
                        double(memory->second.first) / double(memory->second.second), g_readerPeak[rows] / 1048576.0);
    }
    for (const auto &[name, what] :
         {std::pair{"declared", "an .xls of 16 sheets each declaring 65,536 x 256 cells, read (every sheet and the last)"},
          std::pair{"strings", "an .xlsx of 100 million empty shared texts, refused"}}) {
        if (!rounds::PrintTime(what, rounds::SecondsOf(name), kHostileTarget))
            continue;
        const qint64 peak = g_hostilePeak[name];
        std::printf("  held %.1f MB at its highest, %.2f of the %lld MB target: %s\n", peak / 1048576.0,
                    double(peak) / double(kHostileMemory), kHostileMemory >> 20, rounds::Met(peak <= kHostileMemory));
    }
    rounds::PrintTime("reference cache read again after the load", rounds::SecondsOf("cache"), 0);
    return 0;
}
