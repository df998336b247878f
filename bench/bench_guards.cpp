// The bounds on outside input that a reader holds to whatever the input
// declares, each against the reproducer of its kind, with its time and the
// memory the process took at its highest (growth over what it held before):
//
// - a document type declaration: a part whose internal subset declares one
//   unreferenced entity of 400 MB, streamed to the XML guard from a device
//   that makes the bytes as they are read (nothing holds them), refused from
//   the bytes; and, in turn in every round, the same refusal of a 16 MB
//   subset given whole beside Qt's parser alone reading it to its DTD token;
// - a script's statements: a script that opens 10,000 queries, each of its
//   own, and lets them go, in the program's transaction on an embedded
//   database; and a script that takes new ids in a loop and writes nothing;
// - product documents: the 31.2 MB document of 1.7 million accessories,
//   refused; the largest document within the bounds, read; and documents of
//   bars only (the element that takes the most memory for its bytes) at a
//   quarter, a half and the whole of the bound on elements, read.
//
// The figures are printed at the end with the bound each is held to.

#include "bench/Rounds.h"
#include "core/ValueConv.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "platform/fb/Connection.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "platform/guard/XmlGuard.h"
#include "platform/script/ScriptHost.h"
#include "platform/script/ScriptWorker.h"
#include "tests/exchange/PeakMemory.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// What each kind may take at its highest, and how long.
constexpr qint64 kDtdMemory = 4 << 20;
constexpr double kDtdTime = 0.01;
constexpr qint64 kDtdDeviceRead = 64 * 1024;
constexpr qint64 kStatementsMemory = 16 << 20;
constexpr double kStatementsTime = 10;
constexpr double kIdsTime = 2;
constexpr double kRefusedDocumentTime = 1;
// A document refused or read may take a small multiple of its size.
constexpr double kDocumentMultiple = 8;

// The bytes of a document with one unreferenced entity of `entity` bytes in
// its internal subset, made as they are read.
class DtdDevice : public QIODevice
{
public:
    explicit DtdDevice(qint64 entity) : m_entity(entity) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 taken() const { return m_at; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        static const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                       "<!DOCTYPE worksheet [<!ENTITY unused \"";
        static const QByteArray tail = "\">]><worksheet><sheetData/></worksheet>";
        const qint64 size = head.size() + m_entity + tail.size();
        qint64 n = 0;
        for (; n < maxSize && m_at < size; ++n, ++m_at) {
            if (m_at < head.size())
                data[n] = head[m_at];
            else if (m_at < head.size() + m_entity)
                data[n] = 'x';
            else
                data[n] = tail[m_at - head.size() - m_entity];
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_entity;
    qint64 m_at = 0;
};

QByteArray dtdDocument(qint64 entity)
{
    DtdDevice device(entity);
    return device.readAll();
}

std::map<std::string, qint64> g_peak;
std::map<std::string, qint64> g_size;
qint64 g_streamTaken = 0;

void BM_DtdStreamed(benchmark::State &state)
{
    const auto refuse = [] {
        DtdDevice device(400LL << 20);
        xmlguard::Reader reader(&device, 64 << 20);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.refusal() != xmlguard::Refusal::Dtd)
            throw std::runtime_error("the declaration was not refused");
        g_streamTaken = device.taken();
    };
    rounds::Run(state, "dtd streamed", [&] { return rounds::Timed(refuse); });
    g_peak["dtd streamed"] = exchangetest::PeakGrowth(refuse);
}
BENCHMARK(BM_DtdStreamed)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DtdWhole(benchmark::State &state)
{
    const QByteArray document = dtdDocument(16 << 20);
    const auto guard = [&] {
        xmlguard::Reader reader(document, 64 << 20);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.refusal() != xmlguard::Refusal::Dtd)
            throw std::runtime_error("the declaration was not refused");
    };
    rounds::Run(state, "dtd whole",
                {{"guard", [&] { return rounds::Timed(guard); }},
                 {"parser alone", [&] {
                      return rounds::Timed([&] {
                          QXmlStreamReader parser(document);
                          while (!parser.atEnd() && parser.readNext() != QXmlStreamReader::DTD) {
                          }
                      });
                  }}});
    g_peak["dtd whole"] = exchangetest::PeakGrowth(guard);
}
BENCHMARK(BM_DtdWhole)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Database
{
    TempDatabase db;
    std::unique_ptr<fb::Transaction> tr;
    TScriptWorkers workers;
};
Database *g_db = nullptr;

void prepareDatabase()
{
    g_db = new Database;
    // As the program starts its script worker as it starts.
    g_db->workers.startAhead();
    fb::ScriptRunner(g_db->db.connection())
        .run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));"
                            "INSERT INTO T VALUES (1, 'one');"
                            "CREATE SEQUENCE G;"));
    g_db->tr = std::make_unique<fb::Transaction>(g_db->db.connection());
}

// Runs the script in a host of the program's transaction; the script's
// error, if any, as text.
QString runScript(const QString &text)
{
    ScriptHost host(g_db->workers);
    host.setDatabase(*g_db->tr);
    if (const auto error = host.compile(text))
        return error->message();
    try {
        host.run();
    } catch (const ScriptError &e) {
        return e.message();
    }
    return {};
}

const QString kManyQueries = QStringLiteral(
    "for (var i = 0; i < 10000; ++i) {\n"
    "  var q = Basa.query('select NAME from T where ID = :id');\n"
    "  q.setParam('id', 1);\n"
    "  q.open();\n"
    "}\n");

const QString kIdLoop = QStringLiteral(
    "for (var i = 0; i < 49280; ++i) {\n"
    "  var q = Basa.query('select gen_id(G, 1) N from rdb$database');\n"
    "  q.open();\n"
    "}\n");

QString g_idsRefusal;

void BM_ScriptStatements(benchmark::State &state)
{
    const auto many = [] {
        if (const QString error = runScript(kManyQueries); !error.isEmpty())
            throw std::runtime_error(error.toStdString());
    };
    rounds::Run(state, "statements", [&] { return rounds::Timed(many); });
    g_peak["statements"] = exchangetest::PeakGrowth(many);
}
BENCHMARK(BM_ScriptStatements)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScriptIds(benchmark::State &state)
{
    rounds::Run(state, "ids", [&] { return rounds::Timed([] { g_idsRefusal = runScript(kIdLoop); }); });
}
BENCHMARK(BM_ScriptIds)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reproducer: 31.2 MB of accessories in one product.
QByteArray manyAccessories()
{
    QByteArray d = "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"1\" params=\"A===\">";
    d.reserve(32 << 20);
    for (int id = 1; d.size() < 31200000; ++id)
        d += "<aks id=\"" + QByteArray::number(id) + "\"/>";
    return d + "</izd></Orvanex_4>";
}

// The head of a document with one contour of that many bars, the element
// that costs the most memory for its bytes; `id` is the next id free.
QByteArray withBars(int bars, int &id)
{
    QByteArray d = "<?xml version=\"1.0\"?><Orvanex_4><izd vid=\"1\" params=\"A===\">"
                   "<cons id=\"1\" vid=\"4\" parent_kontur=\"0\">"
                   "<soed id=\"2\" vid=\"1\" tip_soed=\"1\" id_elem1=\"3\" id_elem2=\"3\"/>";
    id = 3;
    for (int i = 0; i < bars; ++i, ++id)
        d += "<elem id=\"" + QByteArray::number(id) +
             "\" vid=\"2\" soed1=\"2\" soed2=\"2\" id_mat=\"101\" w1=\"60\" w2=\"60\" h1=\"70\" h2=\"70\"/>";
    return d + "</cons>";
}

// Bars only, up to the bound on elements.
QByteArray barsOnly(int bars)
{
    int id = 0;
    return withBars(bars, id) + "</izd></Orvanex_4>";
}

// The most a document may hold: accessories and their parameters to their
// bounds, and the rest of the elements as bars of one contour.
QByteArray atTheBounds()
{
    int id = 0;
    QByteArray d = withBars(MaxIzdDocumentNodes - 2 - MaxIzdDocumentAks, id);
    const QByteArray params = "params=\"" + StrToBase64(QByteArray("p=1\r\n").repeated(
                                                            MaxIzdDocumentParamLines / MaxIzdDocumentAks))
                                                .toLatin1() +
                              "\"";
    for (int i = 0; i < MaxIzdDocumentAks; ++i, ++id)
        d += "<aks id=\"" + QByteArray::number(id) + "\" " + params + "/>";
    return d + "</izd></Orvanex_4>";
}

void readDocument(benchmark::State &state, const std::string &name, const QByteArray &document, bool read)
{
    const auto load = [&] {
        QString message;
        const std::unique_ptr<TQXIzd> izd = LoadIzdDocument(document, nullptr, message);
        if (bool(izd) != read)
            throw std::runtime_error(("unexpected: " + message).toStdString());
    };
    rounds::Run(state, name, [&] { return rounds::Timed(load); });
    g_peak[name] = exchangetest::PeakGrowth(load);
    g_size[name] = document.size();
}

void BM_DocumentManyAccessories(benchmark::State &state)
{
    readDocument(state, "many accessories", manyAccessories(), false);
}
BENCHMARK(BM_DocumentManyAccessories)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DocumentAtTheBounds(benchmark::State &state)
{
    readDocument(state, "at the bounds", atTheBounds(), true);
}
BENCHMARK(BM_DocumentAtTheBounds)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Bar documents of a quarter, a half and the whole of the element bound.
constexpr int kBarCounts[] = {MaxIzdDocumentNodes / 4 - 2, MaxIzdDocumentNodes / 2 - 2, MaxIzdDocumentNodes - 2};

std::string barsName(int bars)
{
    return "bars " + std::to_string(bars);
}

void BM_DocumentOfBars(benchmark::State &state)
{
    const int bars = int(state.range(0));
    readDocument(state, barsName(bars), barsOnly(bars), true);
}
BENCHMARK(BM_DocumentOfBars)
    ->Arg(kBarCounts[0])
    ->Arg(kBarCounts[1])
    ->Arg(kBarCounts[2])
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool printPeak(const std::string &name, qint64 bound)
{
    const qint64 peak = g_peak[name];
    if (peak < 0) {
        std::printf("  peak not measured here\n");
        return false;
    }
    std::printf("  held %.1f MB at its highest; bound %.1f MB: %s\n", peak / 1048576.0, bound / 1048576.0,
                rounds::Met(peak <= bound));
    return peak <= bound;
}

void printSummary()
{
    std::printf("\n");
    if (rounds::PrintTime("DTD of a 400 MB entity streamed, refused", rounds::SecondsOf("dtd streamed"), kDtdTime)) {
        printPeak("dtd streamed", kDtdMemory);
        std::printf("  read %lld bytes of the device; bound %lld: %s\n", g_streamTaken, kDtdDeviceRead,
                    rounds::Met(g_streamTaken <= kDtdDeviceRead));
    }
    if (rounds::PrintTime("DTD of a 16 MB entity given whole, refused by the guard",
                          rounds::SecondsOf("dtd whole", "guard"), kDtdTime))
        printPeak("dtd whole", kDtdMemory);
    rounds::PrintTime("  the same read by Qt's parser alone to its DTD token", rounds::SecondsOf("dtd whole", "parser alone"),
                      0);
    if (rounds::PrintTime("script opening 10,000 queries and letting them go", rounds::SecondsOf("statements"),
                          kStatementsTime))
        printPeak("statements", kStatementsMemory);
    if (rounds::PrintTime("script taking new ids in a loop, writing nothing", rounds::SecondsOf("ids"), kIdsTime))
        std::printf("  refused after %d ids: \"%s\"\n", ScriptStatements::MaxSpareIds, qPrintable(g_idsRefusal));
    if (rounds::PrintTime("31.2 MB document of 1.7 million accessories, refused", rounds::SecondsOf("many accessories"),
                          kRefusedDocumentTime))
        printPeak("many accessories", qint64(kDocumentMultiple * double(g_size["many accessories"])));
    if (rounds::PrintTime("document at the bounds (131,072 elements, 4,096 accessories, 65,536 parameter lines), read",
                          rounds::SecondsOf("at the bounds"), 0)) {
        std::printf("  %.1f MB of document\n", g_size["at the bounds"] / 1048576.0);
        printPeak("at the bounds", qint64(kDocumentMultiple * double(g_size["at the bounds"])));
    }
    for (const int bars : kBarCounts) {
        const std::string name = barsName(bars);
        const std::string title = "document of " + std::to_string(bars) + " bars, read";
        if (rounds::PrintTime(title.c_str(), rounds::SecondsOf(name), 0)) {
            std::printf("  %.1f MB of document\n", g_size[name] / 1048576.0);
            printPeak(name, qint64(kDocumentMultiple * double(g_size[name])));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    // Scripts run in the worker program beside the program, in the build tree.
    if (!qEnvironmentVariableIsSet("ZB_SCRIPT_WORKER"))
        qputenv("ZB_SCRIPT_WORKER", QFile::encodeName(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/../app/Zelko_Bauart4_script")));
    benchmark::Initialize(&argc, argv);
    prepareDatabase();
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    delete g_db;
    benchmark::Shutdown();
    return 0;
}
