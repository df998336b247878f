// Preparing an order report of 500 lines (an order, its lines in ten groups
// with group sums, page sums and page numbers "of" the total, which makes the
// engine prepare twice, and the summary) from rows in memory, and writing the
// prepared report as a PDF. The rows are an order's as a workshop has them:
// the order with its date, moment of creation, contract, address and
// manager, the lines with sizes, article and comment, all of them printed.
// The medians are printed at the end.

#include "bench/MedianTimes.h"
#include "platform/report/ReportData.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportRender.h"
#include "platform/report/ReportVariables.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QTime>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Both benchmarks build the same Fixture, whose engine holds the parsed template and pulls its
// rows from MemorySource during prepare. One times prepare itself, the other prepares once and
// times only the export. MedianTimes collects the results as the reporter, and main prints them
// after the run. The row count is tied to the grouping in select: 500 lines at 50 to a group give
// the ten groups.
constexpr int Lines = 500;

// The names in brackets must match the field lists that MemorySource::select fills in, and the
// dataset names must match the ones it is asked for. The sql attributes are mere labels here,
// since select ignores its second argument.
const char *const TemplateXml = R"(<report name="Счет">
  <dataset name="Zag" sql="zag"><param name="ID_DOC" value="Код_Счета"/></dataset>
  <dataset name="Lines" master="Zag" sql="lines"/>
  <page name="Page1">
    <band type="title" height="60"><text x="0" y="0" w="500" h="30" size="16" bold="true" format="dd.MM.yyyy">Счет № [Zag.NUM] от [Zag.DOCDATE]</text></band>
    <band type="pageHeader" height="20">
      <text x="0" y="0" w="400" h="20" bold="true" frame="true">Наименование</text>
      <text x="400" y="0" w="318" h="20" bold="true" frame="true" align="right">Сумма</text>
    </band>
    <band type="masterData" dataset="Zag" height="45">
      <text x="0" y="0" w="718" h="20">Заказчик: [Zag.CUSTOMER], [Zag.ADDRESS]; договор [Zag.DOG_NO]</text>
      <text x="0" y="20" w="718" h="20" format="dd.MM.yyyy hh:mm">Менеджер: [Zag.MANAGER], заказ принят [Zag.DATE_CREATE]</text>
    </band>
    <band type="groupHeader" condition="Lines.GRP" height="20"><text x="0" y="0" w="718" h="20">Группа [Lines.GRP]</text></band>
    <band type="detailData" dataset="Lines" height="20">
      <text x="0" y="0" w="300" h="20">[Lines.NAME] [Lines.ART] [Lines.W]x[Lines.H], [Lines.KOMMENT]</text>
      <text x="300" y="0" w="100" h="20" align="right">[Lines.QTY]</text>
      <text x="400" y="0" w="318" h="20" align="right" format="###,###,##0.00">[Lines.QTY * Lines.PRICE]</text>
    </band>
    <band type="groupFooter" height="20"><text x="0" y="0" w="718" h="20" align="right" format="###,###,##0.00">Итого: [SUM(Lines.QTY * Lines.PRICE)]</text></band>
    <band type="summary" height="40"><text x="0" y="0" w="718" h="20" align="right" format="###,###,##0.00">Всего: [SUM(Lines.QTY * Lines.PRICE)], строк [COUNT(Lines)]</text></band>
    <band type="pageFooter" height="30">
      <text x="0" y="0" w="400" h="15" format="###,###,##0.00">На странице: [SUM(Lines.QTY * Lines.PRICE)]</text>
      <text x="400" y="0" w="318" h="15" align="right">Страница [Page] из [TotalPages]</text>
    </band>
  </page>
</report>)";

// Keeps no state: the rows are built anew on each call, so their cost is part of the preparation
// being timed.
class MemorySource : public report::DataSource
{
public:
    // Any dataset name other than Zag gets the order lines. Values are matched to fields by
    // position, so a new field needs its value at the same place in the row.
    report::Table select(const QString &dataset, const QString &, const ParamResolver &param) override
    {
        report::Table t;
        if (dataset == QLatin1String("Zag")) {
            t.fields = QStringList{"ID_DOC", "NUM", "CUSTOMER", "DOCDATE", "DATE_CREATE", "DOG_NO", "ADDRESS", "MANAGER"};
            // The resolver supplies the value the template binds to ID_DOC, the 17 from Fixture;
            // it fills a column but no band prints it.
            t.rows << QVariantList{param(QStringLiteral("ID_DOC")), QStringLiteral("2026-500"),
                                   QStringLiteral("Заказчик"), QDate(2026, 3, 2),
                                   QDateTime(QDate(2026, 3, 2), QTime(10, 17, 43)), QStringLiteral("Д-500/2026"),
                                   QStringLiteral("г. Город, ул. Садовая, д. 12, кв. 5"), QStringLiteral("Петрова А.С.")};
            return t;
        }
        t.fields = QStringList{"NAME", "GRP", "QTY", "PRICE", "ART", "W", "H", "KOMMENT"};
        for (int i = 0; i < Lines; ++i)
            t.rows << QVariantList{QStringLiteral("Окно %1").arg(i + 1), QStringLiteral("Группа %1").arg(i / 50),
                                   i % 4 + 1, 1000.5 + i, QStringLiteral("ОК-%1").arg(100 + i % 37),
                                   600 + (i * 37) % 1200, 900 + (i * 53) % 1100,
                                   i % 3 ? QStringLiteral("в зал") : QStringLiteral("кухня, с москитной сеткой")};
        return t;
    }
};

// The evaluator must stay declared ahead of the engine: members are initialised in declaration
// order, and the engine's initialiser uses it.
struct Fixture
{
    report::SimpleEvaluator evaluator;
    report::Engine engine{report::Template::parse(TemplateXml), evaluator};
    report::Variables variables;
    MemorySource source;

    Fixture() { variables.add(QStringLiteral("Код_Счета"), 17); }
};

void BM_Prepare500Lines(benchmark::State &state)
{
    // Built outside the loop, so parsing the template is not timed.
    Fixture f;
    int pages = 0;
    for (auto _ : state) {
        // The report is also destroyed within the iteration, so freeing its pages counts towards
        // the time.
        const report::PreparedReport r = f.engine.prepare(f.source, f.variables);
        pages = int(r.pages.size());
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Prepare500Lines)->Unit(benchmark::kMillisecond);

void BM_Pdf500Lines(benchmark::State &state)
{
    Fixture f;
    // Prepared once, ahead of the loop, to keep preparation out of the PDF figure.
    const report::PreparedReport r = f.engine.prepare(f.source, f.variables);
    QTemporaryDir dir;
    // Each iteration writes to the same path; the folder goes away with dir at the end of the
    // function.
    for (auto _ : state)
        report::exportPdf(r, dir.filePath(QStringLiteral("order.pdf")));
    state.counters["pages"] = double(r.pages.size());
}
BENCHMARK(BM_Pdf500Lines)->Unit(benchmark::kMillisecond);

void PrintSummary(const MedianTimes &summary)
{
    for (const char *name : {"BM_Prepare500Lines", "BM_Pdf500Lines"}) {
        // A benchmark left out by a command-line filter has no median and is skipped. Medians are
        // in seconds: 0.05 prints as 50.0 ms.
        const auto it = summary.median.find(name);
        if (it != summary.median.end())
            std::printf("%s: %.1f ms (median)\n", name, it->second * 1e3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede QGuiApplication, which picks its platform plugin on construction. Offscreen
    // lets the benchmark run without a display; a platform set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Comes before benchmark::Initialize so that Qt takes its own options out of argv first;
    // otherwise they would be reported as unrecognized.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimes summary;
    try {
        benchmark::RunSpecifiedBenchmarks(&summary);
    } catch (const report::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary(summary);
    return 0;
}
