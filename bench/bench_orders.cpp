// The order code's figures (medians with --benchmark_repetitions=3), each on
// an embedded database made from the configured creation script
// ($ZB_BINARY_DIR/sql/basa.sql, the build's own by default; the fixture
// window's books come from $ZB_SOURCE_DIR/tests/fixtures):
// - saving the fixture window into an order line (its rows, the line's
//   prices and the order's totals, published);
// - recalculating an order of 500 lines of 20 specification rows each: every
//   line's prices, then the order's totals (target: under 0.1 s, printed
//   with its ratio at the end);
// - opening the journal on a period of 100,000 orders up to its first
//   screen of rows (target: 50 ms by the median and the slowest round);
// - reading the journal of 50k, 100k, 200k and 400k orders into the main
//   window's grid up to its first paint, every size in every round (the
//   first turning round by round), each read cold (after another size) and
//   at once again warm, against the Firebird layer reading the same select,
//   once with texts that repeat and once with texts of each order's own
//   (target: the grid at most twice the layer by the median of the rounds'
//   ratios, linear in the orders, cold and warm);
// - the first search on a freshly opened journal of 100,000 orders, typed
//   key by key faster than the window answers, in the column "№" for the
//   number of an old order (the 61,234th of the period) and in "Заказчик"
//   for that order's customer; that order's date, sum and comment as the
//   cells show them; and keys no order continues (under "№", a date, a sum,
//   a comment, the customer's address and the count of products): from the
//   first key to its row shown (target: 0.3 s by
//   the median and the slowest round), the longest the window's thread was
//   held meanwhile (target: 50 ms), and the heap the search left grown, a
//   row read; both sets of texts;
// - "2" typed under "№": the window's thread held while the grid reads the
//   rest for its filter (target: 50 ms), and the footer's sums of the
//   orders it keeps, read by the grid's own filter;
// - the journal's incremental search over those orders once read, per key:
//   typing an order number, and a key that no order continues, which
//   compares every row (target: under 50 ms a key, printed with its ratio).
// The orders are shaped like a workshop's: see JournalOrders.

#include "bench/MedianTimes.h"
#include "bench/Rounds.h"
#include "bench/WorkshopTexts.h"
#include "core/FrmData.h"
#include "orders/AccIzd.h"
#include "orders/AccJournal.h"
#include "orders/AccJournalSeeker.h"
#include "orders/AccJournalSql.h"
#include "orders/AccJournalTotals.h"
#include "orders/AccSums.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LocalZone.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "platform/grid/DatasetModel.h"
#include "platform/grid/GridView.h"
#include "tests/support/FixtureWindow.h"
#include "tests/support/TempDatabase.h"
#include "orders/EventScripts.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kLines = 500;
constexpr int kRowsPerLine = 20;
constexpr int kOrders = 100000;
constexpr double kRecalcTargetSeconds = 0.1;
constexpr double kFirstScreenTargetSeconds = 0.05;
constexpr double kSearchKeyTargetSeconds = 0.05;
// The grid reads the journal at no more than this many times the layer.
constexpr double kGridToLayerTarget = 2;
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
        AddIzdToAcc(tr, TEventScriptHooks{}, 1, *w.izd, "document", "picture", {QStringLiteral("Окно"), 1, {}});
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
        RecalcAcc(tr, TEventScriptHooks{}, idDoc);
        tr.commitRetaining();
    }
}
BENCHMARK(BM_RecalcOrderOf500Lines)->Unit(benchmark::kMillisecond);

// The journal's databases: kGrowthMax orders shaped like a workshop's (a
// customer, contract, comment and delivery address, a status, a letterhead,
// a house type and a currency, a creation moment to the second, a readiness
// date, sums, a note, every seventh in the cloud), one to three lines each,
// and every fourth order in one of the packages of a hundred orders, each
// sent at its own moment. Their dates put the first 50,000 in January 2026,
// the next 50,000 in February, the next 100,000 in March and the last
// 200,000 in April, so that a period from January 1 holds 50k, 100k, 200k or
// 400k orders. Two sets of texts: repeated (one comment in every order, 500
// customers, delivery addresses of 200 houses, a note on every tenth) and
// distinct (each order its own customer, comment and delivery address, as
// people write them, and a note of a few lines on two in three; see
// WorkshopTexts.h). Each database is made once and kept in the temporary
// folder under a name with its data version and the creation script's
// digest; every run reads a copy of its own.
enum class Texts { Repeated, Distinct };
constexpr Texts kTexts[] = {Texts::Repeated, Texts::Distinct};
constexpr int kGrowthMax = 400000;
// Raised whenever fillJournalOrders fills otherwise.
constexpr int kJournalDataVersion = 1;

const char *textsName(Texts texts)
{
    return texts == Texts::Repeated ? "repeated texts" : "distinct texts";
}

QDate PeriodEndFor(int orders)
{
    switch (orders) {
    case 50000:
        return QDate(2026, 1, 31);
    case 100000:
        return QDate(2026, 2, 28);
    case 200000:
        return QDate(2026, 3, 31);
    default:
        return QDate(2026, 4, 30);
    }
}

const QDate kPeriodBeg(2026, 1, 1);

void fillJournalOrders(fb::Transaction &tr, Texts texts)
{
    using namespace workshoptexts;
    const bool distinct = texts == Texts::Distinct;
    const int customers = distinct ? kGrowthMax : 500;
    run(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into spr_pred (id_pred, name, adres, phone) values (:i, %2, %3, "
                           "'+7 900 000 ' || :i); i = i + 1; end end")
                .arg(customers)
                .arg(distinct ? CustomerName(QStringLiteral(":i")) : QStringLiteral("'Заказчик ' || :i"),
                     distinct ? Address(QStringLiteral(":i")) : QStringLiteral("'г. Город, ул. Садовая, д. ' || :i")));
    run(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 5) do begin "
                           "update or insert into spr_status (id_status, idx, name, color) "
                           "values (1000 + :i, :i, 'Статус ' || :i, 255 * :i) matching (id_status); "
                           "i = i + 1; end end"));
    run(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 4) do begin "
                           "insert into spr_tip_doms (id_tip, name, vid) values (:i, 'Тип дома ' || :i, 0); "
                           "if (i <= 3) then insert into spr_val (id_val, short_name, name, kurs) "
                           "values (:i, 'В' || :i, 'Валюта ' || :i, :i); "
                           "if (i <= 2) then insert into spr_blank (id_blank, idx, name) values (:i, :i, 'Бланк ' || :i); "
                           "i = i + 1; end end"));
    run(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                           "insert into doc_pack_zag (id_doc, docnum, docdate, date_send) values (:i, :i, "
                           "dateadd(:i * 100 / 3334 day to date '2026-01-01'), "
                           "dateadd(mod(:i * 7919, 86400) second to cast(dateadd(:i * 100 / 3334 day to "
                           "date '2026-01-02') as timestamp))); i = i + 1; end end")
                .arg(kGrowthMax / 100));
    const QString customer = distinct ? QStringLiteral(":i") : QStringLiteral("mod(:i, 500) + 1");
    const QString comment = distinct ? Comment(QStringLiteral(":i")) : QStringLiteral("'Окна в кухню и зал, монтаж с откосами'");
    const QString note = distinct ? QStringLiteral("iif(mod(:i, 3) = 0, null, %1)").arg(Note(QStringLiteral(":i")))
                                  : QStringLiteral("iif(mod(:i, 10) = 0, 'Позвонить за день', null)");
    const QString delivery = distinct ? DeliveryAddress(QStringLiteral(":i"))
                                      : QStringLiteral("'ул. Лесная, д. ' || mod(:i, 200) || ', кв. ' || mod(:i, 90)");
    run(tr, QStringLiteral(
                "execute block as declare i integer = 1; declare d date; declare k integer; "
                "begin while (i <= %1) do begin "
                "d = case when i <= 50000 then dateadd(mod(:i, 31) day to date '2026-01-01') "
                "when i <= 100000 then dateadd(mod(:i, 28) day to date '2026-02-01') "
                "when i <= 200000 then dateadd(mod(:i, 31) day to date '2026-03-01') "
                "else dateadd(mod(:i, 30) day to date '2026-04-01') end; "
                "insert into doc_acc_zag (id_doc, depno, docnum, docdate, docyear, id_pred, dog_no, fin_vid, "
                "findate, is_fact, is_pack, kurs, sotr_name, komment, prim, adres_dest, status, syma, syma_dolg, "
                "seb_syma, massa, date_full_plat, date_create, vid_create, userdata1, userstr1, id_blank, "
                "typ_doma, id_val, cloud_id_doc, cloud_status) "
                "values (:i, mod(:i, 3), :i, :d, 2026, %2, 'Д-' || :i, mod(:i, 4), "
                "dateadd(14 day to :d), iif(mod(:i, 3) = 0, 1, 0), 0, 1, 'admin', %3, %4, %5, 1001 + mod(:i, 5), "
                "1000 + mod(:i, 50000) / 7.0, iif(mod(:i, 2) = 0, 0, 500.25), 700.5, 85.5, "
                "iif(mod(:i, 2) = 0, :d, null), "
                "dateadd(28800 + mod(:i * 7919, 36000) second to cast(:d as timestamp)), 0, "
                "iif(mod(:i, 4) = 0, dateadd(3 day to :d), null), iif(mod(:i, 5) = 0, 'Этаж ' || mod(:i, 9), null), "
                "1 + mod(:i, 2), 1 + mod(:i, 4), 1 + mod(:i, 3), iif(mod(:i, 7) = 0, :i, null), "
                "iif(mod(:i, 7) = 0, 1, null)); "
                "k = 0; while (k <= mod(i, 3)) do begin "
                "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr) "
                "values (:i, :k + 1, :k + 1, 0, 1 + :k, 1.5 - 0.25 * :k, 5 + :k); k = k + 1; end "
                "if (mod(i, 4) = 0) then insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) "
                "values ((:i - 1) / 100 + 1, :i, :i); i = i + 1; end end")
                .arg(kGrowthMax)
                .arg(customer, comment, note, delivery));
}

// The database of the texts, made once (see above); its path.
QString journalDatabase(Texts texts)
{
    QFile script(TempDatabase::basaScript());
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("the creation script sql/basa.sql is missing: build the program first");
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(script.readAll(), QCryptographicHash::Sha1).toHex().left(12));
    const QDir cache(QDir::temp().filePath(QStringLiteral("zb-bench-orders")));
    if (!QDir().mkpath(cache.path()))
        throw std::runtime_error("no folder for the journal's databases in the temporary folder");
    const QString path = cache.filePath(QStringLiteral("journal-%1-%2-v%3-%4.fdb")
                                            .arg(kGrowthMax)
                                            .arg(texts == Texts::Repeated ? QStringLiteral("repeated") : QStringLiteral("distinct"))
                                            .arg(kJournalDataVersion)
                                            .arg(digest));
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "making the journal's database with %s once, for later runs too: %s\n", textsName(texts),
                 qPrintable(path));
    TempDatabase db(TempDatabase::basaScript());
    {
        fb::Transaction tr(db.connection());
        fillJournalOrders(tr, texts);
        tr.commit();
    }
    db.connection().detach();
    // Whole or not at all: another run sees the finished file only.
    const QString part = path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    if (!QFile::copy(db.path(), part) || !QFile::rename(part, path)) {
        QFile::remove(part);
        if (!QFile::exists(path))
            throw std::runtime_error("the journal's database could not be kept");
    }
    return path;
}

// An old order of the journal: the 61,234th of the period.
constexpr int kOldOrder = 61234;

struct JournalOrders
{
    explicit JournalOrders(Texts texts)
    {
        const QString source = journalDatabase(texts);
        const QString path = dir.filePath(QStringLiteral("journal.fdb"));
        if (!dir.isValid() || !QFile::copy(source, path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
            throw std::runtime_error("the journal's database could not be copied");
        fb::ConnectionParams params;
        params.database = path;
        params.user = QStringLiteral("SYSDBA");
        data.BASA.attach(params);
        // A window more in the old order: an area no other order has.
        {
            fb::Transaction tr(data.BASA);
            run(tr, QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr) "
                                   "values (%1, 9, 9, 0, 1, 0.123457, 3.21)")
                        .arg(kOldOrder));
            tr.commit();
        }
        journal = std::make_unique<TAccJournal>(data, noWindow);
        journal->SetUser(true, QStringLiteral("admin"));
    }
    ~JournalOrders()
    {
        journal.reset();
        data.CloseBasa(false);
    }
    QTemporaryDir dir;
    TFrmData data;
    const TEventScriptHooks noWindow; // no main window refreshes
    std::unique_ptr<TAccJournal> journal;
};

std::unique_ptr<JournalOrders> g_orders[2];

JournalOrders &Orders(Texts texts = Texts::Repeated)
{
    std::unique_ptr<JournalOrders> &orders = g_orders[int(texts)];
    if (!orders)
        orders = std::make_unique<JournalOrders>(texts);
    return *orders;
}

// The main window's journal columns: caption and field.
const std::pair<const char *, const char *> kJournalColumns[] = {
    {"ColIsFact", "IS_FACT"},       {"ColIdPack", "IDPACK"},          {"ColIsPlat", "IS_PLAT"},
    {"ColDateFullPlat", "DATE_FULL_PLAT"}, {"ColDocDate", "DOCDATE"}, {"ColDocNum", "DOCNUM"},
    {"ColDepNo", "DEPNO"},          {"ColPredName", "PRED_NAME"},     {"ColDogNo", "DOG_NO"},
    {"ColPredAdres", "PRED_ADRES"}, {"ColFinVid", "FIN_VID"},         {"ColFinDate", "FINDATE"},
    {"ColValName", "VAL_NAME"},     {"ColKurs", "KURS"},              {"ColKolIzd", "KOL_IZD"},
    {"ColSquare", "SQUARE"},        {"ColPerim", "PERIM"},            {"ColSyma", "SYMA"},
    {"ColSymaDolg", "SYMA_DOLG"},   {"ColSotrName", "SOTR_NAME"},     {"ColKomment", "KOMMENT"},
    {"ColTipDom", "TIP_DOM_NAME"},  {"ColBlank", "BLANK_NAME"},       {"ColAdresDest", "ADRES_DEST"},
    {"ColDateExp", "DATE_EXP"},     {"ColUserData1", "USERDATA1"},    {"ColUserData2", "USERDATA2"},
    {"ColUserData3", "USERDATA3"},  {"ColUserStr1", "USERSTR1"},      {"ColStatusColor", "STATUS2_COLOR"},
    {"ColStatusName", "STATUS2_NAME"}, {"ColIdDoc", "ID_DOC"},        {"ColMassa", "MASSA"},
    {"ColPredPhone", "PRED_PHONE"}, {"ColCloudIdDoc", "CLOUD_ID_DOC"}, {"ColCloudStatus", "CLOUD_STATUS"}};

// The journal's grid as the main window builds it, on the journal's orders
// of a period.
struct JournalGrid
{
    explicit JournalGrid(int orders = kOrders, Texts texts = Texts::Repeated) : model(&Orders(texts).journal->QSpDocAccZag),
          seeker(Orders(texts).data, Orders(texts).journal->QSpDocAccZag)
    {
        TAccJournal &journal = *Orders(texts).journal;
        journal.QSpDocAccZag.close();
        journal.OpenPeriod(kPeriodBeg, PeriodEndFor(orders));
        Dataset &zag = journal.QSpDocAccZag;
        QList<GridColumn> columns;
        for (const auto &[name, field] : kJournalColumns)
            columns.append({QLatin1String(name), QLatin1String(field), zag.fieldIndex(QLatin1String(field)), {}});
        grid.setColumns(columns);
        grid.setKeyField(zag.fieldIndex(QStringLiteral("ID_DOC")));
        grid.setSourceModel(&model);
        BindGridToDataset(&grid, &zag);
        // As the main window has it: the search finds an order not read
        // yet beside the window.
        grid.setSeeker(&seeker);
        grid.resize(800, 600);
    }
    void readAll()
    {
        while (grid.gridModel()->canFetchMore(QModelIndex()))
            grid.gridModel()->fetchMore(QModelIndex());
    }
    // The search starts from the first order in the column "№".
    void restart()
    {
        grid.setCurrentIndex(grid.gridModel()->index(0, grid.columnByName(QStringLiteral("ColDocNum"))));
    }
    DatasetModel model;
    TAccJournalSeeker seeker;
    GridView grid;
};

const char *const kFirstScreen = "journal of 100000 orders: first screen";

void BM_OpenJournalOf100000Orders(benchmark::State &state)
{
    TAccJournal &journal = *Orders().journal;
    int rows = 0;
    rounds::Run(state, kFirstScreen, [&] {
        journal.QSpDocAccZag.close();
        return rounds::Timed([&] {
            journal.OpenPeriod(kPeriodBeg, PeriodEndFor(kOrders));
            rows = journal.QSpDocAccZag.rowCount();
        });
    });
    state.counters["first_screen_rows"] = rows;
}
BENCHMARK(BM_OpenJournalOf100000Orders)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

constexpr int kGrowth[] = {50000, 100000, 200000, 400000};
double g_heapPerRow[2] = {};

// The heap in use: the arenas' chunks and the large blocks mapped apart (a
// column's array past a size), which the arenas' figure leaves out.
std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::string readingsGroup(Texts texts)
{
    return std::string("journal readings, ") + textsName(texts);
}

std::string readingSide(const char *what, int orders)
{
    return std::string(what) + " " + std::to_string(orders);
}

// Every size in every round, the first turning round by round so that the
// machine's drift falls on all alike: the layer's fetch of the select (the
// reference), then the grid reading every order (rows laid out and the
// first screen painted, as a sort or a grouping reads them) cold, right
// after another size, and at once again warm. The time shown is the cold
// grid's of the largest size.
void BM_JournalReadings(benchmark::State &state)
{
    const Texts texts = kTexts[state.range(0)];
    JournalOrders &o = Orders(texts);
    Dataset &zag = o.journal->QSpDocAccZag;
    const auto layer = [&](int orders) {
        fb::Query select(o.data.IBTransaction1, AccJournalZagSelect());
        for (const QString &name : select.paramNames())
            select.setParam(name, zag.param(name));
        select.setParam(QStringLiteral("dat_beg"), kPeriodBeg);
        select.setParam(QStringLiteral("dat_end"), PeriodEndFor(orders));
        select.execute();
        const int fields = select.fieldCount();
        int rows = 0;
        while (select.next()) {
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(select.value(i));
            ++rows;
        }
        if (rows != orders)
            throw std::runtime_error("the layer missed orders");
    };
    double heapPerRow = 0;
    const auto grid = [&](int orders) {
        zag.close();
        const std::size_t heapBefore = HeapInUse();
        auto g = std::make_unique<JournalGrid>(orders, texts);
        g->readAll();
        benchmark::DoNotOptimize(g->grid.grab());
        if (g->grid.gridModel()->rowCount() != orders)
            throw std::runtime_error("the grid missed orders");
        heapPerRow = (double(HeapInUse()) - double(heapBefore)) / orders;
    };
    rounds::Group &group = rounds::Groups()[readingsGroup(texts)];
    std::size_t round = group.rounds.size();
    for (auto _ : state) {
        std::map<std::string, double> times;
        try {
            for (std::size_t k = 0; k < std::size(kGrowth); ++k) {
                const int orders = kGrowth[(round + k) % std::size(kGrowth)];
                times[readingSide("layer", orders)] = rounds::Timed([&] { layer(orders); });
                times[readingSide("grid cold", orders)] = rounds::Timed([&] { grid(orders); });
                zag.close();
                times[readingSide("grid warm", orders)] = rounds::Timed([&] { grid(orders); });
                zag.close();
            }
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
        state.SetIterationTime(times[readingSide("grid cold", kGrowth[std::size(kGrowth) - 1])]);
        for (const auto &[name, seconds] : times)
            group.seconds[name].push_back(seconds);
        group.rounds.push_back(std::move(times));
        ++round;
    }
    g_heapPerRow[int(texts)] = heapPerRow;
}
BENCHMARK(BM_JournalReadings)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The first search a user makes on the freshly opened journal of 100,000
// orders, from its first order, the keys typed one after another faster than
// the window shows each answer:
// - the number of an old order (the 61,234th of the period) in "№";
// - that order's customer, in "Заказчик";
// - a key no order continues, in "№": the orders' numbers alone are read.
constexpr double kFirstSearchTargetSeconds = 0.3;
constexpr double kHeldTargetSeconds = 0.05;
constexpr int kFirstSearchRounds = 5;
enum class FirstSearch {
    OldOrderNumber, CustomerName, MissingKey, OrderDate, OrderSum, OrderComment, MissingDate, MissingSum, MissingComment,
    MissingAddress, MissingProducts, MissingProductCount, MissingArea, OrderUnderFilter, MissingUnderFilter,
    OrderSent, MissingSent, OrderArea
};
const char *const kFirstSearchNames[] = {"an old order's number", "that order's customer", "a key no order continues",
                                         "that order's date", "that order's sum", "that order's comment",
                                         "a date no order has", "a sum no order's begins with",
                                         "a comment no order's begins with",
                                         "a customer's address no order's begins with",
                                         "a count of products no order's begins with",
                                         "a count of products no order has", "an area no order's begins with",
                                         "that order's number under the filter row (\"2\" under \"№\")",
                                         "a comment no order's begins with, under the filter row (\"2\" under \"№\")",
                                         "the moment its neighbour's package was sent",
                                         "a moment only other orders' packages were sent",
                                         "that order's area, which no other order's begins with"};
// The column and field of each search after the first three, and the key of
// those no order continues; the searches under the filter row keep the
// orders whose number holds "2".
struct OtherSearch
{
    FirstSearch kind;
    const char *column, *field, *missing;
    bool filtered = false;
};
// The moment the package of the old order's neighbour (the old order is in
// none) was sent: the packages of the journal's orders were sent in January,
// those of the orders after it until the 1st of May.
const char *const kNeighboursPackageSent =
    "select k.date_send from doc_pack_cnt c join doc_pack_zag k on k.id_doc = c.id_doc "
    "where c.id_doc_acc = :id + 2 order by c.id_doc rows 1";
// The old order's area as the journal sums it: one line more than the
// others' gives it an area of its own (JournalOrders).
const char *const kOldOrdersArea = "select coalesce(sum(f_sqrt * kol), 0) from doc_acc_cnt where id_doc = :id";
const OtherSearch kOtherSearches[] = {
    {FirstSearch::OrderDate, "ColDocDate", "DOCDATE", nullptr},
    {FirstSearch::OrderSum, "ColSyma", "SYMA", nullptr},
    {FirstSearch::OrderComment, "ColKomment", "KOMMENT", nullptr},
    {FirstSearch::MissingDate, "ColDocDate", "DOCDATE", "4"},
    {FirstSearch::MissingSum, "ColSyma", "SYMA", "9"},
    {FirstSearch::MissingComment, "ColKomment", "KOMMENT", "Ъ"},
    {FirstSearch::MissingAddress, "ColPredAdres", "PRED_ADRES", "Ъ"},
    {FirstSearch::MissingProducts, "ColKolIzd", "KOL_IZD", "x"},
    {FirstSearch::MissingProductCount, "ColKolIzd", "KOL_IZD", "99999"},
    {FirstSearch::MissingArea, "ColSquare", "SQUARE", "99999"},
    {FirstSearch::OrderUnderFilter, "ColDocNum", "DOCNUM", nullptr, true},
    {FirstSearch::MissingUnderFilter, "ColKomment", "KOMMENT", "Ъ", true},
    {FirstSearch::OrderSent, "ColDateExp", "DATE_EXP", nullptr},
    {FirstSearch::MissingSent, "ColDateExp", "DATE_EXP", "01.05.2026"},
    {FirstSearch::OrderArea, "ColSquare", "SQUARE", nullptr},
};

// The window's event loop while work goes on beside it, as the program runs
// it: asleep until there is something to do, so that the readings beside
// the window have the machine as they have it there (a loop that spins
// takes a processor from them). A tick wakes it at least every millisecond
// to look again; the time of a turn overstates the window's hold by that
// millisecond at most.
class WindowLoop
{
public:
    WindowLoop()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.start(1);
    }
    // One turn: the seconds it took.
    double turn() const
    {
        return rounds::Timed([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
    }

private:
    QTimer m_tick;
};

struct SearchFigures
{
    std::vector<double> shown; // first key to the row shown
    std::vector<double> held;  // the longest the window's thread was held
    // Under the filter row: the longest it was held after the row was shown,
    // while the grid read the rest of the journal for its filter.
    std::vector<double> heldReadingOn;
    // Without it: the longest it was held while the view, at the end of the
    // rows read, had the next blocks read.
    std::vector<double> heldScrolledOn;
    std::vector<double> heapPerRow;
    std::vector<double> rowsRead;
};
std::map<std::pair<Texts, FirstSearch>, SearchFigures> g_firstSearch;

void BM_JournalFirstSearch(benchmark::State &state)
{
    const Texts texts = kTexts[state.range(0)];
    const auto kind = FirstSearch(state.range(1));
    JournalOrders &o = Orders(texts);
    QString key = QStringLiteral("x");
    const char *column = "ColDocNum";
    if (kind == FirstSearch::OldOrderNumber) {
        key = QString::number(kOldOrder);
    } else if (kind == FirstSearch::CustomerName) {
        fb::Query name(o.data.IBTransaction1, QStringLiteral("select p.name from doc_acc_zag z join spr_pred p on "
                                                             "p.id_pred = z.id_pred where z.id_doc = :id"));
        name.setParam(QStringLiteral("id"), kOldOrder);
        name.execute();
        if (!name.next()) {
            state.SkipWithError("the old order has no customer");
            return;
        }
        key = name.toString(0);
        column = "ColPredName";
    }
    const auto other = std::find_if(std::begin(kOtherSearches), std::end(kOtherSearches),
                                    [&](const OtherSearch &o) { return o.kind == kind; });
    if (other != std::end(kOtherSearches)) {
        column = other->column;
        if (other->missing)
            key = QString::fromUtf8(other->missing);
    }
    SearchFigures &figures = g_firstSearch[{texts, kind}];
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<JournalGrid>(kOrders, texts);
        GridView &grid = g->grid;
        // The old order's text in the column, as the grid shows it.
        const auto text = grid.gridModel()->textFunction(grid.columnByName(QLatin1String(column)));
        const bool filtered = other != std::end(kOtherSearches) && other->filtered;
        if (filtered) {
            grid.gridModel()->setColumnFilter(grid.columnByName(QStringLiteral("ColDocNum")), QStringLiteral("2"));
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        if (other != std::end(kOtherSearches) && !other->missing) {
            fb::Query value(o.data.IBTransaction1,
                            kind == FirstSearch::OrderSent   ? QLatin1String(kNeighboursPackageSent)
                            : kind == FirstSearch::OrderArea ? QLatin1String(kOldOrdersArea)
                                                             : QStringLiteral("select %1 from doc_acc_zag where id_doc = :id").arg(QLatin1String(other->field)));
            value.setParam(QStringLiteral("id"), kOldOrder);
            value.execute();
            if (!value.next()) {
                state.SkipWithError("the old order is missing");
                return;
            }
            key = text(value.isNull(0) ? QVariant() : value.value(0));
        }
        grid.setCurrentIndex(grid.gridModel()->index(0, grid.columnByName(QLatin1String(column))));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const int firstScreen = grid.gridModel()->rowCount();
        const std::size_t heapBefore = HeapInUse();
        double held = 0;
        const auto hold = [&held](auto &&work) { held = std::max(held, rounds::Timed(work)); };
        const auto start = std::chrono::steady_clock::now();
        for (const QChar letter : key)
            hold([&] { grid.keyboardSearch(QString(letter)); });
        const auto deadline = start + std::chrono::seconds(60);
        const WindowLoop loop;
        while (grid.searching() && std::chrono::steady_clock::now() < deadline)
            held = std::max(held, loop.turn());
        const double shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int rowsRead = grid.gridModel()->rowCount() - firstScreen;
        const double heap = double(HeapInUse()) - double(heapBefore);
        state.SetIterationTime(shown);
        figures.shown.push_back(shown);
        figures.held.push_back(held);
        figures.rowsRead.push_back(rowsRead);
        figures.heapPerRow.push_back(rowsRead > 0 ? heap / rowsRead : 0);
        if (filtered) {
            double heldAfter = 0;
            const auto readOn = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (grid.gridModel()->canFetchMore(QModelIndex()) && std::chrono::steady_clock::now() < readOn)
                heldAfter = std::max(heldAfter, loop.turn());
            figures.heldReadingOn.push_back(heldAfter);
        } else if (grid.gridModel()->canFetchMore(QModelIndex())) {
            // The view at the end of the rows read after the row shown, three
            // blocks on, as scrolling there asks for them: after a jump the
            // first of them needs the database to pass over the rows before.
            double heldAfter = 0;
            const auto readOn = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            for (int block = 0; block < 3 && grid.gridModel()->canFetchMore(QModelIndex()); ++block) {
                const int rows = grid.sourceModel()->rowCount();
                while (grid.sourceModel()->rowCount() == rows && grid.gridModel()->canFetchMore(QModelIndex()) &&
                       std::chrono::steady_clock::now() < readOn)
                    heldAfter = std::max(heldAfter, rounds::Timed([&] {
                                             grid.gridModel()->fetchMore(QModelIndex());
                                             loop.turn();
                                         }));
            }
            figures.heldScrolledOn.push_back(heldAfter);
        }
        // The order's number finds the order; its customer's name the first
        // order of that customer (with repeated texts, an early one).
        const Dataset &zag = o.journal->QSpDocAccZag;
        const char *error = nullptr;
        if (kind == FirstSearch::MissingKey || (other != std::end(kOtherSearches) && other->missing)) {
            // The moment's first figures are those of the journal's own
            // orders' moments: only the whole of it is refused.
            const bool begun = kind == FirstSearch::MissingSent;
            if (begun ? grid.incrementalSearchText() == key : !grid.incrementalSearchText().isEmpty())
                error = "an order's text began with the missing key";
            else if (rowsRead != 0 && !filtered && !begun)
                error = "orders were read for a key none continues";
        } else if (other != std::end(kOtherSearches)) {
            if (grid.incrementalSearchText() != key ||
                !text(zag.field(QLatin1String(other->field))).startsWith(key, Qt::CaseInsensitive))
                error = "the searched row was not found";
        } else if (grid.incrementalSearchText() != key ||
                   (kind == FirstSearch::OldOrderNumber ? zag.field(QStringLiteral("ID_DOC")).toInt() != kOldOrder
                                                        : zag.field(QStringLiteral("PRED_NAME")).toString() != key)) {
            error = "the searched row was not found";
        }
        g.reset();
        o.journal->QSpDocAccZag.close();
        if (error) {
            state.SkipWithError(error);
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_JournalFirstSearch)
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(int(FirstSearch::OldOrderNumber), int(FirstSearch::OrderArea), 1)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFirstSearchRounds);

// What the journal's search costs an order's save: its indices, and the
// totals of the lines the lines' trigger keeps per order. On three copies of
// the journal's database: as made, without the totals' trigger, and without
// the trigger and the search indices (as before the search). In each round,
// on each copy in turn, an order's header alone is edited and committed (its
// comment and contract number: no line, no trigger), an order is saved as the
// order window saves it (a new order of 5 to 20 windows, each line written
// with its product and published by its own commit, the sums recalculated,
// committed), and another header is edited right after the save. The first
// header edit comes a round after the copy's last save; the one right after
// the save shares its moments with the engine's own threads, which clean up
// the old record versions that save's commits left.
const char *const kSearchIndices[] = {"IX_DOC_ACC_ZAG_UP_KOMMENT", "IX_DOC_ACC_ZAG_SYMA", "IX_SPR_PRED_UP_ADRES",
                                      "IX_SPR_PRED_UP_PHONE"};
constexpr double kSaveWithIndicesGoal = 1.05;
constexpr const char *kSaveGroup = "order saved";
constexpr const char *kHeaderGroup = "order's header saved";
constexpr const char *kHeaderAfterSaveGroup = "order's header saved right after a save";
// The engine's counters over a piece of work on a copy: the pages its
// attachment wrote, read and fetched, the commits it made, and the pages the
// engine's own threads (garbage collector, cache writer) fetched meanwhile.
// Unlike the times, the load does not change the attachment's.
struct EngineCounters
{
    double writes = 0;
    double reads = 0;
    double fetches = 0;
    double commits = 0;
    double background = 0;
};
std::vector<EngineCounters> g_saveCounters[3], g_headerCounters[3], g_headerAfterSaveCounters[3];
const char *const kSaveCopies[] = {"with the search indices and the line totals", "without the line totals",
                                   "without either"};

void BM_OrderSaveAgainstSearchIndices(benchmark::State &state)
{
    fixturewindow::Books books;
    const fixturewindow::Window w = fixturewindow::Build();
    struct Copy
    {
        QTemporaryDir dir;
        fb::Connection connection;
        int next = 10000000;
        int edited = 1;
    };
    Copy copies[3];
    const QString source = journalDatabase(Texts::Repeated);
    for (Copy &copy : copies) {
        const QString path = copy.dir.filePath(QStringLiteral("journal.fdb"));
        if (!copy.dir.isValid() || !QFile::copy(source, path) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)) {
            state.SkipWithError("the journal's database could not be copied");
            return;
        }
        fb::ConnectionParams params;
        params.database = path;
        params.user = QStringLiteral("SYSDBA");
        copy.connection.attach(params);
    }
    QStringList dropped[3] = {{}, {QStringLiteral("drop trigger doc_acc_cnt_totals")},
                              {QStringLiteral("drop trigger doc_acc_cnt_totals")}};
    for (const char *index : kSearchIndices)
        dropped[2] << QStringLiteral("drop index %1").arg(QLatin1String(index));
    for (int c = 0; c < 3; ++c)
        for (const QString &statement : dropped[c]) {
            fb::Transaction tr(copies[c].connection);
            run(tr, statement);
            tr.commit();
        }
    const TEventScriptHooks hooks;
    // The counters so far; the transaction that reads them is the next
    // transaction's predecessor, so the commits between two readings are
    // the transactions begun between them, less the second reading's own.
    const auto countersOf = [](fb::Connection &connection) {
        fb::Transaction tr(connection);
        fb::Query q(tr, QStringLiteral("select i.mon$page_writes, i.mon$page_reads, i.mon$page_fetches, "
                                       "(select mon$next_transaction from mon$database), "
                                       "(select sum(s.mon$page_fetches) from mon$attachments b join mon$io_stats s "
                                       "on s.mon$stat_id = b.mon$stat_id where b.mon$system_flag = 1) "
                                       "from mon$attachments a join mon$io_stats i on i.mon$stat_id = a.mon$stat_id "
                                       "where a.mon$attachment_id = current_connection"));
        q.execute();
        EngineCounters c;
        if (q.next())
            c = {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                 q.value(4).toDouble()};
        tr.commit();
        return c;
    };
    // Times the work on the copy and keeps its counters.
    const auto counted = [&](Copy &copy, std::vector<EngineCounters> *kept, const auto &work) {
        const EngineCounters before = countersOf(copy.connection);
        const double seconds = rounds::Timed(work);
        const EngineCounters after = countersOf(copy.connection);
        kept[&copy - copies].push_back({after.writes - before.writes, after.reads - before.reads,
                                        after.fetches - before.fetches,
                                        after.commits - before.commits - 1, after.background - before.background});
        return seconds;
    };
    const auto save = [&](Copy &copy) {
        const int id = copy.next++;
        const int windows = 5 + id % 16;
        return counted(copy, g_saveCounters, [&] {
            fb::Transaction tr(copy.connection);
            fb::Query header(tr, QStringLiteral("insert into doc_acc_zag (id_doc, is_pack, depno, docnum, docdate, "
                                                "sotr_name, kurs, id_pred, dog_no, komment, adres_dest) values (:id, 0, "
                                                "0, :id, :d, 'admin', 1, 1, :dog, :komment, :adres)"));
            header.setParam(QStringLiteral("id"), id);
            header.setParam(QStringLiteral("d"), QDate(2026, 3, 1 + id % 28));
            header.setParam(QStringLiteral("dog"), QStringLiteral("Д-%1").arg(id));
            header.setParam(QStringLiteral("komment"), QStringLiteral("Окно ПВХ в кухню, замер %1").arg(id));
            header.setParam(QStringLiteral("adres"), QStringLiteral("г. Орёл, ул. Ленина, д. %1").arg(id % 200));
            header.execute();
            for (int n = 0; n < windows; ++n)
                AddIzdToAcc(tr, hooks, id, *w.izd, "document", "picture", {QStringLiteral("Окно"), 1 + n % 3, {}});
            RecalcAccZagSyma(tr, hooks, id);
            tr.commit();
        });
    };
    const auto edit = [&](Copy &copy, std::vector<EngineCounters> *kept) {
        const int id = copy.edited++;
        return counted(copy, kept, [&] {
            fb::Transaction tr(copy.connection);
            fb::Query edit(tr, QStringLiteral("update doc_acc_zag set komment = :komment, dog_no = :dog where id_doc = :id"));
            edit.setParam(QStringLiteral("id"), id);
            edit.setParam(QStringLiteral("komment"), QStringLiteral("Окно ПВХ в кухню и балкон, замер %1").arg(id));
            edit.setParam(QStringLiteral("dog"), QStringLiteral("Д-%1/2").arg(id));
            edit.execute();
            tr.commit();
        });
    };
    // A round edits a header, saves an order and edits another header, on
    // each copy in turn, the first copy rotated.
    const auto keep = [](const char *group, std::map<std::string, double> times) {
        rounds::Group &g = rounds::Groups()[group];
        for (const auto &[name, seconds] : times)
            g.seconds[name].push_back(seconds);
        g.rounds.push_back(std::move(times));
    };
    int round = 0;
    for (auto _ : state) {
        std::map<std::string, double> saved, edited, editedAfterSave;
        for (int k = 0; k < 3; ++k) {
            const int c = (round + k) % 3;
            edited[kSaveCopies[c]] = edit(copies[c], g_headerCounters);
            saved[kSaveCopies[c]] = save(copies[c]);
            editedAfterSave[kSaveCopies[c]] = edit(copies[c], g_headerAfterSaveCounters);
        }
        state.SetIterationTime(saved[kSaveCopies[0]]);
        keep(kSaveGroup, std::move(saved));
        keep(kHeaderGroup, std::move(edited));
        keep(kHeaderAfterSaveGroup, std::move(editedAfterSave));
        ++round;
    }
}
BENCHMARK(BM_OrderSaveAgainstSearchIndices)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// "2" typed under "№" of the freshly opened journal of 100,000 orders: the
// grid reads the rest of the journal in slices for its filter while the
// window answers (the longest the window's thread was held: target 50 ms),
// and the footer's sums of the orders it keeps, read beside the window by
// the grid's own filter (no target: the footer shows that they are being
// summed until they come).
struct FilterFigures
{
    std::vector<double> held, rowsShown, sums;
};
FilterFigures g_filter;

void BM_JournalFilter(benchmark::State &state)
{
    JournalOrders &o = Orders();
    for (auto _ : state) {
        auto g = std::make_unique<JournalGrid>(kOrders);
        GroupingProxyModel &model = *g->grid.gridModel();
        const Dataset &zag = o.journal->QSpDocAccZag;
        // The window as it stands before the user types: its own first
        // layout done.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        double held = 0;
        const auto hold = [&held](auto &&work) { held = std::max(held, rounds::Timed(work)); };
        const auto start = std::chrono::steady_clock::now();
        hold([&] { model.setColumnFilter(g->grid.columnByName(QStringLiteral("ColDocNum")), QStringLiteral("2")); });
        const WindowLoop loop;
        while (zag.canFetchMore())
            held = std::max(held, loop.turn());
        const double shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        TAccJournalTotals totals;
        const double sums = rounds::Timed(
            [&] { totals = SumAccJournal(o.data.IBTransaction1, AccJournalQueryOf(zag), model.rowFilter()); });
        state.SetIterationTime(shown);
        g_filter.held.push_back(held);
        g_filter.rowsShown.push_back(shown);
        g_filter.sums.push_back(sums);
        const bool same = totals.count == model.rowCount();
        g.reset();
        o.journal->QSpDocAccZag.close();
        if (!same) {
            state.SkipWithError("the footer counted other orders than the grid shows");
            break;
        }
    }
}
BENCHMARK(BM_JournalFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The journal's grid on the 100,000 orders, searching the column "№" from
// the first order; every order read, as after a sort.
struct JournalSearch
{
    JournalSearch() { g.readAll(); }
    void restart() { g.restart(); }
    JournalGrid g;
    GridView &grid = g.grid;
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

const char *verdict(bool met)
{
    return met ? "met" : "not met";
}

double maxOf(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void PrintReadings()
{
    for (const Texts texts : kTexts) {
        const std::string group = readingsGroup(texts);
        if (!rounds::Find(group))
            continue;
        for (const int orders : kGrowth)
            for (const char *what : {"grid cold", "grid warm"})
                rounds::PrintRatio("journal of " + std::to_string(orders) + " orders, " + textsName(texts) + ", " + what,
                                   group, readingSide(what, orders), readingSide("layer", orders), kGridToLayerTarget);
        for (const char *what : {"grid cold", "grid warm"}) {
            std::vector<rounds::Size> sizes;
            for (const int orders : kGrowth)
                sizes.push_back({readingSide(what, orders), double(orders)});
            rounds::PrintGrowth(std::string("journal, ") + textsName(texts) + ", " + what, group, sizes, "orders");
        }
        std::printf("journal with %s: the grid and its dataset hold %.0f bytes of heap a row\n", textsName(texts),
                    g_heapPerRow[int(texts)]);
    }
}

void PrintSummary(const MedianTimes &summary)
{
    const auto find = [&summary](const std::string &name) -> std::optional<double> {
        const auto it = summary.median.find(name);
        return it == summary.median.end() ? std::nullopt : std::optional<double>(it->second);
    };
    if (const auto recalc = find("BM_RecalcOrderOf500Lines"))
        std::printf("order of %d lines: recalculation %.1f ms, %.2f of the %.0f ms target\n", kLines, *recalc * 1e3,
                    *recalc / kRecalcTargetSeconds, kRecalcTargetSeconds * 1e3);
    const std::vector<double> firstScreen = rounds::SecondsOf(kFirstScreen);
    if (rounds::PrintTime(kFirstScreen, firstScreen, kFirstScreenTargetSeconds))
        std::printf("  slowest round within %s: %s\n", rounds::Duration(kFirstScreenTargetSeconds).c_str(),
                    verdict(maxOf(firstScreen) <= kFirstScreenTargetSeconds));
    PrintReadings();
    for (const auto &[what, f] : g_firstSearch) {
        const auto &[texts, kind] = what;
        const std::string title = std::string("journal of ") + std::to_string(kOrders) + " orders, " + textsName(texts) +
                                  ", first search for " + kFirstSearchNames[int(kind)];
        if (!rounds::PrintTime(title + ", to its row shown", f.shown, kFirstSearchTargetSeconds))
            continue;
        std::printf("  slowest round within %s: %s; the window's thread held at most: median %s, slowest %s, "
                    "target %s: %s; rows read: median %.0f; heap grown a row read: median %.0f bytes\n",
                    rounds::Duration(kFirstSearchTargetSeconds).c_str(), verdict(maxOf(f.shown) <= kFirstSearchTargetSeconds),
                    rounds::Duration(MedianOf(f.held)).c_str(), rounds::Duration(maxOf(f.held)).c_str(),
                    rounds::Duration(kHeldTargetSeconds).c_str(), verdict(maxOf(f.held) <= kHeldTargetSeconds),
                    MedianOf(f.rowsRead), MedianOf(f.heapPerRow));
        if (!f.heldReadingOn.empty())
            std::printf("  after the row shown, while the grid reads the rest for its filter, the window's thread held "
                        "at most: median %s, slowest %s, target %s: %s\n",
                        rounds::Duration(MedianOf(f.heldReadingOn)).c_str(), rounds::Duration(maxOf(f.heldReadingOn)).c_str(),
                        rounds::Duration(kHeldTargetSeconds).c_str(), verdict(maxOf(f.heldReadingOn) <= kHeldTargetSeconds));
        if (!f.heldScrolledOn.empty())
            std::printf("  after the row shown, the view at the end of the rows read for three blocks more, the window's "
                        "thread held at most: median %s, slowest %s, target %s: %s\n",
                        rounds::Duration(MedianOf(f.heldScrolledOn)).c_str(), rounds::Duration(maxOf(f.heldScrolledOn)).c_str(),
                        rounds::Duration(kHeldTargetSeconds).c_str(), verdict(maxOf(f.heldScrolledOn) <= kHeldTargetSeconds));
    }
    const auto printCounters = [](const char *what, const std::vector<EngineCounters> *kept) {
        if (kept[0].empty())
            return;
        std::printf("  %s, medians of the engine's counters:\n", what);
        for (int c = 0; c < 3; ++c) {
            const auto median = [&](double EngineCounters::*field) {
                std::vector<double> v;
                for (const EngineCounters &counters : kept[c])
                    v.push_back(counters.*field);
                return MedianOf(v);
            };
            std::printf("    %s: commits %.0f, pages written %.0f, read %.0f, fetched %.0f, pages the engine's own "
                        "threads fetched meanwhile %.0f\n",
                        kSaveCopies[c], median(&EngineCounters::commits), median(&EngineCounters::writes),
                        median(&EngineCounters::reads), median(&EngineCounters::fetches), median(&EngineCounters::background));
        }
    };
    for (const auto &[group, what, kept] :
         {std::tuple(kSaveGroup, "an order of 5 to 20 windows saved", g_saveCounters),
          std::tuple(kHeaderGroup, "an order's comment saved alone", g_headerCounters),
          std::tuple(kHeaderAfterSaveGroup, "an order's comment saved alone right after a save", g_headerAfterSaveCounters)}) {
        rounds::PrintRatioGoal(std::string(what) + ", on 100000 orders, with the journal's search indices and line totals "
                               "against without either", group, kSaveCopies[0], kSaveCopies[2], kSaveWithIndicesGoal);
        rounds::PrintRatioGoal(std::string(what) + ", the line totals' trigger alone", group, kSaveCopies[0],
                               kSaveCopies[1], kSaveWithIndicesGoal);
        printCounters(what, kept);
    }
    if (rounds::PrintTime("journal of 100000 orders, \"2\" under \"№\": every order read and the kept ones shown",
                          g_filter.rowsShown, 0))
        std::printf("  the window's thread held at most: median %s, slowest %s, target %s: %s; the footer's sums of "
                    "the kept orders beside the window: median %s, slowest %s\n",
                    rounds::Duration(MedianOf(g_filter.held)).c_str(), rounds::Duration(maxOf(g_filter.held)).c_str(),
                    rounds::Duration(kHeldTargetSeconds).c_str(), verdict(maxOf(g_filter.held) <= kHeldTargetSeconds),
                    rounds::Duration(MedianOf(g_filter.sums)).c_str(), rounds::Duration(maxOf(g_filter.sums)).c_str());
    if (const auto typing = find("BM_JournalSearchTypingPerKey")) {
        const double perKey = *typing / double(std::strlen(kTypedNumber));
        std::printf("journal search of %d orders: %.2f ms a typed key, %.3f of the %.0f ms target\n", kOrders,
                    perKey * 1e3, perKey / kSearchKeyTargetSeconds, kSearchKeyTargetSeconds * 1e3);
    }
    if (const auto missing = find("BM_JournalSearchMissingKey"))
        std::printf("journal search of %d orders: %.2f ms a key no order continues, %.3f of the %.0f ms target\n",
                    kOrders, *missing * 1e3, *missing / kSearchKeyTargetSeconds, kSearchKeyTargetSeconds * 1e3);
}

} // namespace

int main(int argc, char **argv)
{
    // The journal's grid needs widgets, not a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does at start: timestamps read without a zone file lookup each.
    fb::pinLocalTimeZone();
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
    for (std::unique_ptr<JournalOrders> &orders : g_orders)
        orders.reset();
    PrintSummary(summary);
    return 0;
}
