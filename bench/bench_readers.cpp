// The price list's readers against Python's, on the same files of 50,000
// price rows that the materials book writes (.xlsx and the Excel 97-2003
// .xls): our .xlsx reader against openpyxl, our .xls reader against xlrd,
// the two sides in turn in every round. Our side is the whole read of the
// price list (LoadPriceListXls: every row made); Python's runs in a
// process of its own, started per round, and counts only its read of the
// last sheet's rows (not the interpreter's start nor the module's import).
// Target: our time at most 0.2 of Python's, by the median and by the
// largest ratio of the rounds.
//
// And a price list whose every coefficient and price cell shows one shared
// text of 32,767 digits (minutes per load, and 8.7 s before a stop took
// hold, when each cell parsed it): the load (target: within the time of the
// 50,000-row load's own 5 s target) and a stop asked for at the first
// report, from the ask to the read's end (target: 0.2 s), in both formats.

#include "bench/Rounds.h"
#include "platform/xls/XlsWriter.h"
#include "refbooks/PriceListXls.h"
#include "tests/refbooks/PriceListFiles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr int kRows = 50000;
constexpr double kRatioTarget = 0.2;
constexpr int kHostileRows = 20000;
constexpr double kHostileLoadTarget = 5.0;
constexpr double kStopTarget = 0.2;

std::map<std::string, QString> g_files;
QString g_script;

// Reads the last sheet's rows, seven values each, and prints the seconds
// that took.
const char *const kPython = R"(
import sys, time
kind, path = sys.argv[1], sys.argv[2]
if kind == 'xlsx':
    import openpyxl
    start = time.perf_counter()
    book = openpyxl.load_workbook(path, read_only=True, data_only=True)
    rows = [row[:7] for row in book.worksheets[-1].iter_rows(values_only=True)]
    book.close()
else:
    import xlrd
    start = time.perf_counter()
    sheet = xlrd.open_workbook(path).sheets()[-1]
    rows = [sheet.row_values(r, 0, 7) for r in range(sheet.nrows)]
print(time.perf_counter() - start, len(rows))
)";

double python(const std::string &kind, const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {g_script, QString::fromStdString(kind), file});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        throw std::runtime_error("python: " + p.readAllStandardError().toStdString());
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != 2 || out[1].toInt() != kRows + 1)
        throw std::runtime_error("python read another sheet");
    return out[0].toDouble();
}

double ours(const QString &file)
{
    return rounds::Timed([&file] {
        if (LoadPriceListXls(file).rows.size() != kRows)
            throw std::runtime_error("our reader read another sheet");
    });
}

void BM_ReadXlsxAgainstOpenpyxl(benchmark::State &state)
{
    const QString file = g_files.at("xlsx");
    rounds::Run(state, "xlsx", {{"ours", [file] { return ours(file); }}, {"openpyxl", [file] { return python("xlsx", file); }}});
}
BENCHMARK(BM_ReadXlsxAgainstOpenpyxl)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadXlsAgainstXlrd(benchmark::State &state)
{
    const QString file = g_files.at("xls");
    rounds::Run(state, "xls", {{"ours", [file] { return ours(file); }}, {"xlrd", [file] { return python("xls", file); }}});
}
BENCHMARK(BM_ReadXlsAgainstXlrd)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// As Excel saves them: every cell with a style, prices in a currency format
// and every tenth article a date, so that each cell's format is looked up.
void BM_ReadStyledXlsxAgainstOpenpyxl(benchmark::State &state)
{
    const QString file = g_files.at("styled.xlsx");
    rounds::Run(state, "styled xlsx",
                {{"ours", [file] { return ours(file); }}, {"openpyxl", [file] { return python("xlsx", file); }}});
}
BENCHMARK(BM_ReadStyledXlsxAgainstOpenpyxl)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadStyledXlsAgainstXlrd(benchmark::State &state)
{
    const QString file = g_files.at("styled.xls");
    rounds::Run(state, "styled xls", {{"ours", [file] { return ours(file); }}, {"xlrd", [file] { return python("xls", file); }}});
}
BENCHMARK(BM_ReadStyledXlsAgainstXlrd)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The price list as Excel keeps it, written by openpyxl and xlwt.
void writeStyled(const QString &xlsx, const QString &xls)
{
    RunPython(QStringLiteral(R"(
import sys, openpyxl, xlwt
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font
rows = int(sys.argv[3])
captions = ['Артикул', 'Наименование', 'Цвет', 'Единица', 'Коэффициент', 'Валюта', 'Цена']
colours = ['Белый', 'Ламинация', 'Окраска', 'Дуб', 'Орех']
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet('Прайс')
ws.append(captions)
book = xlwt.Workbook()
sheet = book.add_sheet('Прайс')
text = xlwt.easyxf('font: name Arial')
date = xlwt.easyxf('font: name Arial', num_format_str='dd.mm.yyyy')
price = xlwt.easyxf('font: name Arial', num_format_str='#,##0.00 "руб"')
plain = xlwt.easyxf('font: name Arial', num_format_str='0.00')
font = Font(name='Arial')
formats = {0: 'dd.mm.yyyy', 4: '0.00', 6: '#,##0.00 "руб"'}
for c, v in enumerate(captions):
    sheet.write(0, c, v, text)
for r in range(rows):
    dated = r % 10 == 0
    values = [45000.0 + r % 1000 if dated else 'P-%d' % (r // 5), 'Профиль рамы %d' % (r // 5),
              colours[r % 5], 'м', 1.0 + r % 3 / 10, 'руб', 100.0 + r % 997 / 4]
    cells = []
    for c, v in enumerate(values):
        cell = WriteOnlyCell(ws, value=v)
        cell.font = font
        if c in formats and (c != 0 or dated):
            cell.number_format = formats[c]
        cells.append(cell)
    ws.append(cells)
    for c, v in enumerate(values):
        sheet.write(r + 1, c, v, date if c == 0 and dated else price if c == 6 else plain if c == 4 else text)
wb.save(sys.argv[1])
book.save(sys.argv[2])
)"),
              {xlsx, xls, QString::number(kRows)});
    if (!QFile::exists(xlsx) || !QFile::exists(xls))
        throw std::runtime_error("python did not write the styled workbooks");
}

// The hostile list loaded whole; then read again on a thread of its own
// with a stop asked at its first report, timed from the ask to its end.
void hostile(benchmark::State &state, const std::string &kind)
{
    const QString file = g_files.at("digits." + kind);
    rounds::Run(state, "digits " + kind,
                {{"load", [file] { return rounds::Timed([&file] { LoadPriceListXls(file); }); }},
                 {"stop", [file] {
                      std::atomic<bool> stop{false};
                      std::atomic<qint64> asked{0};
                      TReadControl control;
                      control.cancel = &stop;
                      control.progress = [&](int) {
                          if (!stop.exchange(true))
                              asked = std::chrono::steady_clock::now().time_since_epoch().count();
                      };
                      bool cancelled = false;
                      try {
                          LoadPriceListXls(file, control);
                      } catch (const TReadCancelled &) {
                          cancelled = true;
                      }
                      const qint64 ended = std::chrono::steady_clock::now().time_since_epoch().count();
                      if (!cancelled)
                          throw std::runtime_error("the read did not stop");
                      return std::chrono::duration<double>(std::chrono::steady_clock::duration(ended - asked)).count();
                  }}});
}

void BM_HostileNumbersXlsx(benchmark::State &state)
{
    hostile(state, "xlsx");
}
BENCHMARK(BM_HostileNumbersXlsx)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HostileNumbersXls(benchmark::State &state)
{
    hostile(state, "xls");
}
BENCHMARK(BM_HostileNumbersXls)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A workshop's price list: 5,000 materials in 10 price groups each.
TQXPriceMatArr priceList()
{
    TQXPriceMatArr rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const int material = i / 10;
        rows.append({QStringLiteral("A-%1").arg(material, 6, 10, QLatin1Char('0')),
                     QStringLiteral("Профиль рамы 70 мм, серия %1").arg(material), QStringLiteral("Ценовая группа %1").arg(i % 10 + 1),
                     QStringLiteral("м"), 1 + material % 7 * 0.15, QStringLiteral("руб"), material * 0.01 + i % 10 + 0.37});
    }
    return rows;
}

// Every coefficient and price cell shows one shared text of 32,767 digits.
void writeHostile(const QString &xlsx, const QString &xls)
{
    const QString digits = QString(32766, QLatin1Char('0')) + QLatin1Char('5');
    QByteArray rows;
    for (int r = 1; r <= kHostileRows; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>P-" + n + "</t></is></c><c r=\"E" + n +
                "\" t=\"s\"><v>0</v></c><c r=\"G" + n + "\" t=\"s\"><v>0</v></c></row>";
    }
    QFile out(xlsx);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(XlsxWithSharedStrings(rows, "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
                                                  digits.toUtf8() + "</t></si></sst>")) < 0)
        throw std::runtime_error("cannot write the hostile .xlsx");
    out.close();
    xls::Sheet sheet{QStringLiteral("Прайс"), {}};
    for (int r = 0; r < kHostileRows; ++r) {
        sheet.cells.append(xls::Cell::Text(r, 0, QStringLiteral("P-%1").arg(r)));
        sheet.cells.append(xls::Cell::Text(r, 4, digits));
        sheet.cells.append(xls::Cell::Text(r, 6, digits));
    }
    QFile outXls(xls);
    if (!outXls.open(QIODevice::WriteOnly) || outXls.write(xls::WriteWorkbook({sheet})) < 0)
        throw std::runtime_error("cannot write the hostile .xls");
}

void printRatio(const std::string &title, const std::string &group, const std::string &other)
{
    const std::vector<double> ratios = rounds::RatiosOf(group, "ours", other);
    if (ratios.empty())
        return;
    const rounds::Stats r = rounds::StatsOf(ratios);
    std::printf("%s: ours %s; %s %s; ours/%s per round: median %.3f, largest %.3f over %zu rounds; target <= %.2f: "
                "median %s, largest %s\n",
                title.c_str(), rounds::MedianAndMax(rounds::StatsOf(rounds::SecondsOf(group, "ours"))).c_str(),
                other.c_str(), rounds::MedianAndMax(rounds::StatsOf(rounds::SecondsOf(group, other))).c_str(),
                other.c_str(), r.median, r.max, r.count, kRatioTarget, rounds::Met(r.median <= kRatioTarget),
                rounds::Met(r.max <= kRatioTarget));
}

void printSlowest(const std::string &title, const std::vector<double> &seconds, double target)
{
    if (!rounds::PrintTime(title, seconds, target))
        return;
    std::printf("  slowest %.2f of the target: %s\n", rounds::StatsOf(seconds).max / target,
                rounds::Met(rounds::StatsOf(seconds).max <= target));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    try {
        g_script = dir.filePath(QStringLiteral("read.py"));
        QFile script(g_script);
        if (!script.open(QIODevice::WriteOnly) || script.write(kPython) < 0)
            throw std::runtime_error("cannot write the python script");
        script.close();
        const TQXPriceMatArr rows = priceList();
        for (const char *kind : {"xlsx", "xls"}) {
            g_files[kind] = dir.filePath(QStringLiteral("prices.") + QLatin1String(kind));
            SavePriceListXls(rows, g_files[kind]);
        }
        g_files["digits.xlsx"] = dir.filePath(QStringLiteral("digits.xlsx"));
        g_files["digits.xls"] = dir.filePath(QStringLiteral("digits.xls"));
        writeHostile(g_files["digits.xlsx"], g_files["digits.xls"]);
        g_files["styled.xlsx"] = dir.filePath(QStringLiteral("styled.xlsx"));
        g_files["styled.xls"] = dir.filePath(QStringLiteral("styled.xls"));
        writeStyled(g_files["styled.xlsx"], g_files["styled.xls"]);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    const std::string rowsText = std::to_string(kRows) + " price rows";
    printRatio(".xlsx of " + rowsText + ", our reader against openpyxl", "xlsx", "openpyxl");
    printRatio(".xls of " + rowsText + ", our reader against xlrd", "xls", "xlrd");
    printRatio(".xlsx of " + rowsText + " styled as Excel keeps them, our reader against openpyxl", "styled xlsx",
               "openpyxl");
    printRatio(".xls of " + rowsText + " styled as Excel keeps them, our reader against xlrd", "styled xls", "xlrd");
    for (const char *kind : {"xlsx", "xls"}) {
        const std::string group = std::string("digits ") + kind;
        const std::string title = "." + std::string(kind) + " of " + std::to_string(kHostileRows) +
                                  " rows whose prices show one shared text of 32,767 digits";
        printSlowest(title + ", loaded", rounds::SecondsOf(group, "load"), kHostileLoadTarget);
        printSlowest(title + ", a stop asked for to the read's end", rounds::SecondsOf(group, "stop"), kStopTarget);
    }
    return 0;
}
