// The materials book's figures, on an embedded database made from the
// configured creation script ($ZB_BINARY_DIR/sql/basa.sql, the build's own by
// default), holding 20,000 materials in 200 groups with 200,000 colour
// prices (10 price groups in each of 20 colour groups):
// - the book opened to its first screen: the group tree, the first rows of
//   the list with the current material's prices and grouping types read,
//   the window shown and painted (target: under 0.3 s);
// - a price list of 50,000 rows loaded: the workbook read (as .xlsx and as
//   the Excel 97-2003 .xls the book writes by default), every row matched
//   and every price written in one unit of work (target: under 5 s), each
//   round told apart, the first one first;
// - the reference cache read again after it;
// - the grid's state kept and put back around a new read of the list, with
//   every material selected, grouped by type with every group open and as
//   a plain list whose focused material lies at its end (target: under
//   0.3 s; the read itself not counted);
// - hostile workbooks read or refused (target: under 5 s and 256 MB each):
//   an .xls of 16 sheets each declaring 65,536 x 256 cells in 5.6 KB, and
//   an .xlsx of 100 million empty shared texts (505 MB unpacked).
// Without a display the windows are painted offscreen.

#include "bench/BenchData.h"
#include "bench/BenchStart.h"
#include "bench/MedianTimes.h"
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

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kMaterials = 20000;
constexpr int kGroups = 200;
constexpr int kColorGroups = 20;
constexpr int kPriceGroups = 10;
constexpr int kPriceRows = 50000;
constexpr double kBookTarget = 0.3;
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

void BM_OpenMaterialsBook(benchmark::State &state)
{
    int rows = 0;
    TMatTreeState tree;
    for (auto _ : state) {
        TFrmSprMat book(*g_data, tree);
        book.EditMode = true;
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
BENCHMARK(BM_OpenMaterialsBook)->Unit(benchmark::kMillisecond);

// The grid state keeper's own part of reading the list again (the read
// itself is not counted), with every material selected. Arg 1: grouped by
// type, every group open; 0: the plain list, the focused material at its end.
void BM_KeepGridState(benchmark::State &state)
{
    const bool grouped = state.range(0) != 0;
    TMatTreeState tree;
    TFrmSprMat book(*g_data, tree);
    book.show();
    GridView *grid = book.Pane->Grd;
    Dataset &list = book.Book->List;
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
    qsizetype selected = 0;
    for (auto _ : state) {
        book.GridStatus->Store();
        state.PauseTiming();
        list.reopen();
        list.fetchAll();
        state.ResumeTiming();
        book.GridStatus->Restore();
        state.PauseTiming();
        selected = grid->selectionModel()->selectedRows().size();
        state.ResumeTiming();
    }
    state.counters["selected_after"] = double(selected);
}
BENCHMARK(BM_KeepGridState)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(1)->Arg(0);

// Each round of each load by its file, the first one first: the first
// round of a file pays for what is read or built the first time.
std::map<std::string, std::vector<double>> g_rounds;

void loadPriceList(benchmark::State &state, const QString &fileName, const std::string &name)
{
    int updated = 0;
    std::vector<double> &rounds = g_rounds[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TPriceListRead read = LoadPriceListXls(fileName);
        const TPricePlan plan = PlanPriceLoad(g_data->IBTransaction1, read.rows);
        updated = ApplyPriceLoad(g_data->IBTransaction1, plan.lines, TPriceLoadOptions{}).updated;
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["prices_updated"] = updated;
}

void BM_LoadPriceList(benchmark::State &state)
{
    loadPriceList(state, g_priceList, ".xlsx");
}
BENCHMARK(BM_LoadPriceList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadPriceListXls(benchmark::State &state)
{
    loadPriceList(state, g_priceListXls, ".xls");
}
BENCHMARK(BM_LoadPriceListXls)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadPriceList(benchmark::State &state)
{
    qsizetype rows = 0;
    for (auto _ : state)
        rows = LoadPriceListXls(g_priceList).rows.size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ReadPriceList)->Unit(benchmark::kMillisecond)->Iterations(3);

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

void BM_LoadPriceListRows(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QString &fileName = g_growthLists.at(rows);
    loadPriceList(state, fileName, ".xlsx of " + std::to_string(rows) + " rows");
    // Once more, untimed, for the memory it holds.
    const qint64 peak = exchangetest::PeakGrowth([&] {
        const TPriceListRead read = LoadPriceListXls(fileName);
        const TPricePlan plan = PlanPriceLoad(g_data->IBTransaction1, read.rows);
        ApplyPriceLoad(g_data->IBTransaction1, plan.lines, TPriceLoadOptions{});
    });
    g_memory[rows] = {peak, unpackedSize(fileName)};
    state.counters["peak_mb"] = double(peak) / (1 << 20);
}
BENCHMARK(BM_LoadPriceListRows)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10000)->Arg(50000)->Arg(200000);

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
    for (auto _ : state)
        read();
    g_hostilePeak[name] = exchangetest::PeakGrowth(read);
    state.counters["peak_mb"] = double(g_hostilePeak[name]) / (1 << 20);
}

void BM_ReadDeclaredDimensionsXls(benchmark::State &state)
{
    readHostile(state, "declared");
}
BENCHMARK(BM_ReadDeclaredDimensionsXls)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefuseEmptySharedStringsXlsx(benchmark::State &state)
{
    readHostile(state, "strings");
}
BENCHMARK(BM_RefuseEmptySharedStringsXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    QuaZip zip(fileName);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("cannot write the shared-strings workbook");
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QList<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("xl/workbook.xml"),
         "<workbook " + ns +
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"Прайс\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\""
         " Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>"},
    };
    for (const auto &part : parts) {
        QuaZipFile entry(&zip);
        entry.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first), nullptr, 0, Z_DEFLATED, 9);
        entry.write(part.second);
    }
    QuaZipFile entry(&zip);
    entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/sharedStrings.xml")), nullptr, 0, Z_DEFLATED, 1);
    entry.write("<sst " + ns + ">");
    const QByteArray chunk = QByteArray("<si/>").repeated(1 << 20);
    for (int i = 0; i < 100; ++i)
        entry.write(chunk);
    entry.write("</sst>");
    entry.close();
    zip.close();
}

void BM_ReloadCacheAfterLoad(benchmark::State &state)
{
    for (auto _ : state)
        LoadAllSpr(g_data->IBTransaction1, QDate::currentDate());
}
BENCHMARK(BM_ReloadCacheAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    MedianTimes summary;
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
        benchmark::RunSpecifiedBenchmarks(&summary);
        g_data = nullptr;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    const auto book = summary.median.find("BM_OpenMaterialsBook/iterations:1");
    const auto open = book != summary.median.end() ? book : summary.median.find("BM_OpenMaterialsBook");
    if (open != summary.median.end())
        std::printf("materials book of %d materials with %d prices, to its first screen: %.1f ms, %.2f of the %.0f ms target\n",
                    kMaterials, kMaterials * kPriceGroups, open->second * 1e3, open->second / kBookTarget, kBookTarget * 1e3);
    for (const auto &[name, shape] : {std::pair{"BM_KeepGridState/1/iterations:3", "grouped by type, every group open"},
                                      std::pair{"BM_KeepGridState/0/iterations:3", "a plain list, focus at its end"}}) {
        const auto keep = summary.median.find(name);
        if (keep != summary.median.end())
            std::printf("grid of %d materials, all selected, %s: its state kept and put back around a new read in "
                        "%.0f ms, %.2f of the %.0f ms target\n",
                        kMaterials, shape, keep->second * 1e3, keep->second / kKeepTarget, kKeepTarget * 1e3);
    }
    for (const auto &[name, format] : {std::pair{"BM_LoadPriceList/iterations:3", ".xlsx"},
                                       std::pair{"BM_LoadPriceListXls/iterations:3", ".xls"}}) {
        const auto load = summary.median.find(name);
        if (load != summary.median.end())
            std::printf("price list of %d rows loaded from %s: %.2f s (%.0f rows a second), %.2f of the %.0f s target\n",
                        kPriceRows, format, load->second, kPriceRows / load->second, load->second / kLoadTarget,
                        kLoadTarget);
    }
    for (const char *name : {".xlsx", ".xls"}) {
        const auto rounds = g_rounds.find(name);
        if (rounds == g_rounds.end())
            continue;
        std::printf("price list of %d rows loaded from %s, each round: ", kPriceRows, name);
        for (double round : rounds->second)
            std::printf("%.2f ", round);
        std::printf("s (the first one first)\n");
    }
    const auto read = summary.median.find("BM_ReadPriceList/iterations:3");
    if (read != summary.median.end())
        std::printf("the .xlsx reader alone, %d rows: %.2f s (%.0f rows a second)\n", kPriceRows, read->second,
                    kPriceRows / read->second);
    for (int rows : kGrowthRows) {
        const auto load = summary.median.find("BM_LoadPriceListRows/" + std::to_string(rows) + "/iterations:1");
        if (load == summary.median.end())
            continue;
        std::printf("price list of %d rows loaded from .xlsx: %.2f s (%.1f us a row)", rows, load->second,
                    load->second * 1e6 / rows);
        const auto memory = g_memory.find(rows);
        if (memory != g_memory.end() && memory->second.first >= 0)
            std::printf("; held %.1f MB at its highest for %.1f MB unpacked, %.2f times", memory->second.first / 1048576.0,
                        memory->second.second / 1048576.0, double(memory->second.first) / double(memory->second.second));
        std::printf("\n");
    }
    for (const auto &[name, what] :
         {std::pair{"declared", "an .xls of 16 sheets each declaring 65,536 x 256 cells, read (every sheet and the last)"},
          std::pair{"strings", "an .xlsx of 100 million empty shared texts, refused"}}) {
        const std::string bench = std::string(name) == "declared" ? "BM_ReadDeclaredDimensionsXls/iterations:3"
                                                                  : "BM_RefuseEmptySharedStringsXlsx/iterations:3";
        const auto run = summary.median.find(bench);
        if (run == summary.median.end())
            continue;
        const qint64 peak = g_hostilePeak[name];
        std::printf("%s: %.3f s, %.2f of the %.0f s target; held %.1f MB at its highest, %.2f of the %lld MB target\n", what,
                    run->second, run->second / kHostileTarget, kHostileTarget, peak / 1048576.0,
                    double(peak) / double(kHostileMemory), kHostileMemory >> 20);
    }
    const auto reload = summary.median.find("BM_ReloadCacheAfterLoad/iterations:3");
    if (reload != summary.median.end())
        std::printf("reference cache read again after the load: %.0f ms\n", reload->second * 1e3);
    return 0;
}
