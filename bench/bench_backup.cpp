// Backup and restore of a workshop's database, of 100,000 orders and of the
// largest, 300,000: the program's zip backup and restore against Firebird's
// own gbak on the same database file, gbak told to make the same kind of
// backup as ours (the engine's own format, transactions in limbo left out),
// so that both do the same work. Ours keeps the engine's verbose account (it
// is the backup window's log); gbak runs without it for the goal, and with
// it (-v, its account read through a pipe) as a third side, printed beside
// without a goal. Our backup includes packing the archive, our restore
// unpacking it and checking the new file before it takes the database's
// place; gbak's times include starting the program. Both do a workshop's
// job as it recurs: ours replaces the archive and the database it made in
// the round before, gbak writes over its backup of the round before and
// restores with -rep over its database of the round before, so each side
// pays for putting its old file away inside its own time.
// The orders are a workshop's: each with its own creation moment, its
// contract, note, comment, address and sums. Ours and gbak run in turn in
// every round; the medians and slowest rounds and the median and largest
// per-round ratio are printed at the end with the goal: ours within gbak's
// time (1.0) at 100,000 orders, within 1.2 of it at the largest.

#include "bench/Rounds.h"
#include "core/DbBackup.h"
#include "core/Versions.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kOrders = 100000;
constexpr int kLargest = 300000;

struct Setup
{
    TempDatabase db{TempDatabase::basaScript()};
    QTemporaryDir dir;
    QString zip;
    QString gbk;
};

std::unique_ptr<Setup> makeSetup(int orders)
{
    auto s = std::make_unique<Setup>();
    {
        fb::Transaction tr(s->db.connection());
        fb::Query insert(
            tr, QStringLiteral(
                    "insert into doc_acc_zag (id_doc, depno, docnum, docdate, date_create, vid_create, id_pred, "
                    "dog_no, fin_vid, findate, id_val, kurs, sotr_name, komment, prim, adres_dest, status, "
                    "s_acc_prc, s_acc_syma, s_izd_syma, s_aks_syma, s_job_syma, s_only_bauart, s_not_mont, "
                    "prc_mont, syma_mont, seb_syma, syma, syma_dolg, massa, userdata1, userstr1) values (:id, "
                    "1, :id, :d, :created, 0, :p, :dog, 1, :fin, 1, 1, :sotr, :k, :prim, :a, :status, 5, :acc, "
                    ":izd, :aks, :job, 'F', 0, 7.5, :mont, :seb, :s, :dolg, :m, :user1, :user2)"));
        const QStringList staff{QStringLiteral("Иванов И.И."), QStringLiteral("Петрова А.С."),
                                QStringLiteral("Сидоров К.В.")};
        for (int i = 1; i <= orders; ++i) {
            // Fifty orders a working day, between eight and six.
            const QDateTime created(QDate(2020, 1, 9).addDays(i / 50),
                                    QTime(8, 0).addSecs((i % 50) * 720 + (i * 37) % 600));
            const double sum = 15000 + (i * 7919) % 240000 + (i % 100) * 0.01;
            insert.setParam(QStringLiteral("id"), i);
            insert.setParam(QStringLiteral("d"), created.date());
            insert.setParam(QStringLiteral("created"), created);
            insert.setParam(QStringLiteral("p"), 1 + i % 500);
            insert.setParam(QStringLiteral("dog"), QStringLiteral("Д-%1/%2").arg(i).arg(created.date().year()));
            insert.setParam(QStringLiteral("fin"), created.date().addDays(14 + i % 30));
            insert.setParam(QStringLiteral("sotr"), staff[i % staff.size()]);
            insert.setParam(QStringLiteral("k"), QStringLiteral("Заказ номер %1, окна ПВХ").arg(i));
            insert.setParam(QStringLiteral("prim"),
                            QStringLiteral("Замер %1. Подъём на %2 этаж, лифт есть.\nДемонтаж старых окон, вывоз "
                                           "мусора. Отливы и подоконники по замеру.")
                                .arg(created.toString(QStringLiteral("dd.MM.yyyy hh:mm")))
                                .arg(1 + i % 16));
            insert.setParam(QStringLiteral("a"), QStringLiteral("г. Город, ул. Улица, д. %1").arg(i % 300));
            insert.setParam(QStringLiteral("status"), i % 5);
            insert.setParam(QStringLiteral("s"), sum);
            insert.setParam(QStringLiteral("acc"), sum * 0.05);
            insert.setParam(QStringLiteral("izd"), sum * 0.8);
            insert.setParam(QStringLiteral("aks"), sum * 0.12);
            insert.setParam(QStringLiteral("job"), sum * 0.08);
            insert.setParam(QStringLiteral("mont"), sum * 0.075);
            insert.setParam(QStringLiteral("seb"), sum * 0.6);
            insert.setParam(QStringLiteral("dolg"), i % 3 ? 0.0 : sum * 0.3);
            insert.setParam(QStringLiteral("m"), 40 + i % 400 * 0.5);
            insert.setParam(QStringLiteral("user1"), created.date().addDays(21));
            insert.setParam(QStringLiteral("user2"), QStringLiteral("Источник: %1").arg(i % 7));
            insert.execute();
        }
        tr.commit();
    }
    s->db.connection().detach();
    s->zip = s->dir.filePath(QStringLiteral("ours.zip"));
    s->gbk = s->dir.filePath(QStringLiteral("gbak.gbk"));
    return s;
}

// One database of each size, made at its first use; dropped, with its
// folder, at the end of the run.
std::map<int, std::unique_ptr<Setup>> &setups()
{
    static std::map<int, std::unique_ptr<Setup>> made;
    return made;
}

Setup &setup(int orders)
{
    std::unique_ptr<Setup> &s = setups()[orders];
    if (!s)
        s = makeSetup(orders);
    return *s;
}

std::string group(const char *what, int orders)
{
    return std::string(what) + " " + std::to_string(orders);
}

void gbak(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gbak"), arguments + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("gbak failed: " + process.readAllStandardError().toStdString());
}

// Ours and gbak in turn in every round, the first of them rotating, so that
// the machine's drift falls on all alike.
void BM_Backup(benchmark::State &state)
{
    const int orders = static_cast<int>(state.range(0));
    Setup &s = setup(orders);
    rounds::Run(state, group("backup", orders),
                {{"ours", [&] { return rounds::Timed([&] { BackupToZip(s.db.params(), s.zip, QString()); }); }},
                 {"gbak", [&] {
                      return rounds::Timed([&] { gbak({QStringLiteral("-b"), QStringLiteral("-nt"), QStringLiteral("-l"), s.db.path(), s.gbk}); });
                  }},
                 {"gbak -v", [&] {
                      return rounds::Timed([&] {
                          gbak({QStringLiteral("-b"), QStringLiteral("-v"), QStringLiteral("-nt"), QStringLiteral("-l"), s.db.path(), s.gbk});
                      });
                  }}});
}

// Each restores what its backup above wrote.
void BM_Restore(benchmark::State &state)
{
    const int orders = static_cast<int>(state.range(0));
    Setup &s = setup(orders);
    const QString target = s.dir.filePath(QStringLiteral("gbak.fdb"));
    rounds::Run(state, group("restore", orders),
                {{"ours", [&] { return rounds::Timed([&] { RestoreFromZip(s.zip, QString(), s.db.params(), ProgramVersionNumber); }); }},
                 {"gbak", [&] { return rounds::Timed([&] { gbak({QStringLiteral("-rep"), s.gbk, target}); }); }},
                 {"gbak -v",
                  [&] { return rounds::Timed([&] { gbak({QStringLiteral("-rep"), QStringLiteral("-v"), s.gbk, target}); }); }}});
}

BENCHMARK(BM_Backup)->Arg(kOrders)->Arg(kLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_Restore)->Arg(kOrders)->Arg(kLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void summary()
{
    for (const char *what : {"backup", "restore"}) {
        for (const auto &[orders, goal] : {std::pair{kOrders, 1.0}, std::pair{kLargest, 1.2}})
        {
            rounds::PrintRatioGoal(std::string(what) + " of " + std::to_string(orders) + " orders, ours against gbak",
                                   group(what, orders), "ours", "gbak", goal);
            // The same work with gbak telling its account as ours does.
            rounds::PrintRatio(std::string(what) + " of " + std::to_string(orders) + " orders, ours against gbak -v",
                               group(what, orders), "ours", "gbak -v", 0);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    setups().clear();
    benchmark::Shutdown();
    return 0;
}
