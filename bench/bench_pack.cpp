// The order package's figures on embedded databases made from the configured
// creation script and the fixture window's books ($ZB_BINARY_DIR/sql/basa.sql,
// $ZB_SOURCE_DIR/tests/fixtures): a package of 100 orders of the fixture
// window, each with its lines, construction and specification rows, written
// to an archive, and the archive imported into a second database. Target:
// both together under 2 s by the median of the rounds' sums. The same for
// packages of 10 and 1,000 orders, every size's export and import in turn
// in each round, with the growth of the import from 10 to 1,000 orders, and
// the memory an import holds at its highest against the size of the
// package's XML (target: at most twice).
// The orders are a workshop's, not copies of one: each has a customer of its
// own, its moment of creation, its dates, contract, comment, note and map,
// an accessory, a job and payments. Each import goes into a database that
// holds neither the orders nor their customers, as the first import of a
// package does. The package holds no windows; it runs on Qt's offscreen
// platform, with or without a display.

#include "bench/Rounds.h"
#include "core/Versions.h"
#include "exchange/PackArchive.h"
#include "exchange/PackImport.h"
#include "orders/AccSums.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/exchange/PackFixture.h"
#include "tests/exchange/PeakMemory.h"
#include "tests/support/FixtureWindow.h"
#include "orders/EventScripts.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QVariant>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kOrders = 100;
constexpr int kLargest = 1000;
constexpr double kTargetSeconds = 2.0;
constexpr int kSizes[] = {10, kOrders, kLargest};

// The package of `orders` orders is package `orders` + 100 (package 1 holds
// the window's order, the order without lines and the copies).
int packOf(int orders)
{
    return 100 + orders;
}

struct Source
{
    fixturewindow::Books books;
    std::unique_ptr<TempDatabase> db = packtest::SourceDatabase();
    Source()
    {
        // The window's order and its copies; the order without lines leaves the packages.
        packtest::AddCopies(*db, kLargest - 1);
        packtest::Exec(*db, QStringLiteral("delete from DOC_PACK_CNT where ID_DOC_ACC = 2"));
        FillCopies(*db, kLargest - 1);
        for (int orders : kSizes) {
            packtest::Exec(*db, QStringLiteral("insert into DOC_PACK_ZAG (ID_DOC, DOCNUM, DOCDATE, CNT_IZD_MAX) "
                                               "values (%1, %1, '2026-03-10', 0)")
                                    .arg(packOf(orders)));
            packtest::Exec(*db, QStringLiteral("insert into DOC_PACK_CNT (ID_DOC, ID_STR, ID_DOC_ACC) select %1, ID_STR, "
                                               "ID_DOC_ACC from DOC_PACK_CNT where ID_DOC = 1 and ID_STR < %2")
                                    .arg(packOf(orders))
                                    .arg(10 + orders - 1));
        }
    }
    // The copies get what the copying leaves out, each its own values: five
    // orders a working day, each created at its own moment.
    static void FillCopies(TempDatabase &db, int count)
    {
        packtest::Exec(
            db,
            QStringLiteral(
                "execute block as declare i integer = 0; declare id integer; declare created timestamp; begin "
                "while (i < %1) do begin "
                "id = 1000 + i; "
                "created = dateadd(mod(i, 5) * 5400 + mod(i * 37, 3000) second to "
                "dateadd(i / 5 day to timestamp '2026-02-09 08:30:00')); "
                "insert into SPR_PRED (ID_PRED, ID_GROUP, NAME, ADRES, PHONE, INN, PASSPORT, COD_PRED, DEPNO) values "
                "(100 + :i, 0, 'Заказчик ' || :i, 'г. Город, ул. Садовая, д. ' || (1 + mod(:i, 60)) || ', кв. ' || "
                "(1 + :i), '+7 900 ' || (1000000 + :i * 7919), 770100 + :i, '45 01 ' || (123456 + :i), 100 + :i, 3); "
                "update DOC_ACC_ZAG set ID_PRED = 100 + :i, DOCDATE = cast(:created as date), DATE_CREATE = :created, "
                "VID_CREATE = 0, DOG_NO = 'Д-' || (100 + :i), FIN_VID = 1 + mod(:i, 2), "
                "FINDATE = dateadd(14 + mod(:i, 10) day to cast(:created as date)), "
                "KOMMENT = 'к заказу ' || (100 + :i), SOTR_NAME = iif(mod(:i, 2) = 0, 'ivanov', 'petrova'), "
                "PRIM = 'Замер ' || (100 + :i) || ascii_char(13) || ascii_char(10) || 'этаж ' || (1 + mod(:i, 16)) || "
                "', подъём <&\"> вручную', IMG_MAP = (select IMG_MAP from DOC_ACC_ZAG where ID_DOC = 1), "
                "ID_VAL = 1, STATUS = mod(:i, 5), USERSTR1 = 'метка ' || :i, "
                "USERDATA2 = dateadd(30 day to cast(:created as date)), S_ONLY_BAUART = 'F', S_IZD_PRC = 5, "
                "PRC_MONT = 12.5, IS_FACT = 1, ADRES_DEST = 'г. Город, ул. Садовая, д. ' || (1 + mod(:i, 60)) "
                "where ID_DOC = :id; "
                "insert into DOC_ACC_CNT_AKS (ID_DOC, ID_OPER, ID_STR, ID_MAT, ID_COLOR, KOL, CNT, W, KOEFF, "
                "ZENA_SEB, ZENA_EXP, KURS, IS_CAD, S_NOT, MASSA) select :id, ID_OPER, ID_STR, ID_MAT, ID_COLOR, "
                "KOL + mod(:i, 3), CNT, W, KOEFF, ZENA_SEB, ZENA_EXP, KURS, IS_CAD, S_NOT, MASSA "
                "from DOC_ACC_CNT_AKS where ID_DOC = 1; "
                "insert into DOC_ACC_JOB (ID_DOC, ID_OPER, ID_MAT, ID_COLOR, KOL, ZENA_SEB, ZENA_EXP, KURS, MASSA) "
                "select :id, ID_OPER, ID_MAT, ID_COLOR, KOL, ZENA_SEB, ZENA_EXP, KURS, MASSA "
                "from DOC_ACC_JOB where ID_DOC = 1; "
                "insert into DOC_ACC_PLAT (ID_DOC, ID_PLAT, DOCDATE, DOCNUM, SYMA, VID, KOMMENT) "
                "select :id, ID_PLAT, dateadd(2 day to cast(:created as date)), DOCNUM, SYMA + :i, VID, "
                "'аванс ' || :i from DOC_ACC_PLAT where ID_DOC = 1; "
                "i = i + 1; end "
                "update DOC_ACC_ZAG set DATE_CREATE = timestamp '2026-02-06 10:15:00', VID_CREATE = 0 "
                "where ID_DOC = 1; end")
                .arg(count));
        fb::Transaction tr(db.connection());
        for (int i = 0; i < count; ++i)
            RecalcAccZagSyma(tr, TEventScriptHooks{}, 1000 + i);
        tr.commit();
    }
};

Source &source()
{
    static Source s;
    return s;
}

// The archive of the package of `orders` orders.
QByteArray exportArchive(int orders)
{
    return exchange::PackZip(QStringLiteral("Pack %1 dep 3").arg(orders),
                             exchange::WritePackXml(packtest::ExportPackage(*source().db, packOf(orders))));
}

// What importing a package holds at its highest, by its size in orders, and
// the size of its XML.
std::map<int, std::pair<qint64, qint64>> g_memory;

// Imports every document of the archive in one transaction.
void importArchive(TempDatabase &target, const QByteArray &archive)
{
    QStringList messages;
    fb::Transaction tr(target.connection());
    for (const exchange::PackXmlEntry &entry : exchange::UnpackPackXml(archive))
        exchange::ImportPackXml(tr, TEventScriptHooks{}, exchange::ReadPackXml(entry.xml), messages);
    tr.commit();
}

// A package of a size: exported from the source and imported into a
// database of its own, which is emptied again after each import, untimed.
class Package
{
public:
    explicit Package(int orders) : m_orders(orders)
    {
        packtest::Exec(*m_target,
                       QStringLiteral("insert into SPR_DEPS (DEPNO, NAME, IS_RECALC_ZENA) values (3, 'Дилер', 'F')"));
        m_booksCustomers = packtest::Scalar(*m_target, QStringLiteral("select count(*) from SPR_PRED")).toInt();
        m_lastBooksCustomer =
            packtest::Scalar(*m_target, QStringLiteral("select coalesce(max(ID_PRED), 0) from SPR_PRED")).toInt();
    }

    double exportIt()
    {
        return rounds::Timed([this] { m_archive = exportArchive(m_orders); });
    }

    double importIt()
    {
        if (m_archive.isEmpty())
            m_archive = exportArchive(m_orders);
        const double seconds = rounds::Timed([this] { importArchive(*m_target, m_archive); });
        const int orders = packtest::Scalar(*m_target, QStringLiteral("select count(*) from DOC_ACC_ZAG")).toInt();
        m_customers =
            packtest::Scalar(*m_target, QStringLiteral("select count(*) from SPR_PRED")).toInt() - m_booksCustomers;
        empty();
        if (orders != m_orders)
            throw std::runtime_error("the import did not write every order");
        return seconds;
    }

    // Once more, untimed, for the memory an import holds, and the part of
    // it that the unpacked and read document takes, held as the import
    // holds it.
    void measureMemory(benchmark::State &state)
    {
        qint64 xml = 0;
        for (const exchange::PackXmlEntry &entry : exchange::UnpackPackXml(m_archive))
            xml += entry.xml.size();
        const qint64 peak = exchangetest::PeakGrowth([&] { importArchive(*m_target, m_archive); });
        empty();
        const qint64 read = exchangetest::PeakGrowth([&] {
            for (const exchange::PackXmlEntry &entry : exchange::UnpackPackXml(m_archive))
                benchmark::DoNotOptimize(exchange::ReadPackXml(entry.xml).children.size());
        });
        g_memory[m_orders] = {peak, xml};
        const std::string n = std::to_string(m_orders);
        state.counters["archive_kb_" + n] = double(m_archive.size()) / 1024;
        state.counters["customers_" + n] = m_customers;
        state.counters["peak_mb_" + n] = double(peak) / (1 << 20);
        state.counters["read_mb_" + n] = double(read) / (1 << 20);
        state.counters["xml_mb_" + n] = double(xml) / (1 << 20);
    }

private:
    void empty()
    {
        packtest::Exec(*m_target, QStringLiteral("delete from DOC_ACC_ZAG"));
        packtest::Exec(*m_target, QStringLiteral("delete from SPR_PRED where ID_PRED > %1").arg(m_lastBooksCustomer));
    }

    int m_orders;
    std::unique_ptr<TempDatabase> m_target = packtest::BooksDatabase();
    int m_booksCustomers = 0;
    int m_lastBooksCustomer = 0;
    int m_customers = 0;
    QByteArray m_archive;
};

// Every size's export and import in turn in each round.
void BM_Packages(benchmark::State &state)
{
    std::vector<std::unique_ptr<Package>> packages;
    std::vector<rounds::Side> sides;
    for (int orders : kSizes) {
        packages.push_back(std::make_unique<Package>(orders));
        Package *p = packages.back().get();
        sides.push_back({"export " + std::to_string(orders), [p] { return p->exportIt(); }});
        sides.push_back({"import " + std::to_string(orders), [p] { return p->importIt(); }});
    }
    rounds::Run(state, "package", sides);
    if (!state.error_occurred())
        for (const auto &p : packages)
            p->measureMemory(state);
}
BENCHMARK(BM_Packages)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Each round's export and import of the size together.
std::vector<double> together(int orders)
{
    std::vector<double> seconds;
    if (const rounds::Group *g = rounds::Find("package"))
        for (const auto &round : g->rounds) {
            const auto exp = round.find("export " + std::to_string(orders));
            const auto imp = round.find("import " + std::to_string(orders));
            if (exp != round.end() && imp != round.end())
                seconds.push_back(exp->second + imp->second);
        }
    return seconds;
}

void PrintSummary()
{
    for (int orders : kSizes) {
        const std::string n = std::to_string(orders);
        const rounds::Stats exp = rounds::StatsOf(rounds::SecondsOf("package", "export " + n));
        const rounds::Stats imp = rounds::StatsOf(rounds::SecondsOf("package", "import " + n));
        const std::vector<double> total = together(orders);
        if (total.empty())
            continue;
        std::printf("package of %d orders: export %s, import %s; ", orders, rounds::MedianAndMax(exp).c_str(),
                    rounds::MedianAndMax(imp).c_str());
        rounds::PrintTime("both together", total, orders == kOrders ? kTargetSeconds : 0);
        const auto memory = g_memory.find(orders);
        if (memory != g_memory.end() && memory->second.first >= 0) {
            const double times = double(memory->second.first) / double(memory->second.second);
            std::printf("  import held %.1f MB at its highest for %.1f MB of XML, %.2f times; target <= 2: %s\n",
                        memory->second.first / 1048576.0, memory->second.second / 1048576.0, times,
                        rounds::Met(times <= 2));
        }
    }
    std::vector<rounds::Size> sizes;
    for (int orders : kSizes)
        sizes.push_back({"import " + std::to_string(orders), double(orders)});
    rounds::PrintGrowth("import", "package", sizes, "orders");
}

} // namespace

int main(int argc, char **argv)
{
    // As the tests of the package do: the offscreen platform, so that the
    // benchmark runs where there is no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
    benchmark::Initialize(&argc, argv);
    // The databases are made before the first figure, not inside it.
    source();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
