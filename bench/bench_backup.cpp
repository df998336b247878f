// Backup and restore of a database with 100,000 orders: the program's zip
// backup and restore against Firebird's own gbak on the same database file.
// Our backup includes packing the archive, our restore unpacking it and
// checking the new file before it takes the database's place; gbak's times
// include starting the program. The orders are a workshop's: each with its
// own creation moment, its contract, note, comment, address and sums. The
// ratios are printed at the end from the medians of every iteration of every
// repetition, ours and gbak run in turn (target: within 1.2 of gbak).

#include "bench/MedianTimes.h"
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
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kOrders = 100000;

struct Setup
{
    TempDatabase db{TempDatabase::basaScript()};
    QTemporaryDir dir;
    QString zip;
    QString gbk;
};

Setup &setup()
{
    static Setup *s = [] {
        auto *s = new Setup;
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
            for (int i = 1; i <= kOrders; ++i) {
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
    }();
    return *s;
}

// The seconds of every iteration of each benchmark, repetitions included.
std::map<std::string, std::vector<double>> &seconds()
{
    static std::map<std::string, std::vector<double>> s;
    return s;
}

// Ours and gbak in turn in every iteration, the first of the pair
// alternating, so that the machine's drift falls on both alike. Each work
// returns whether it did its work; a failed iteration ends the benchmark with
// an error and none of its times count. The time shown is ours.
template <typename Ours, typename Theirs>
void sideBySide(benchmark::State &state, const std::string &what, Ours &&ours, Theirs &&theirs)
{
    std::vector<double> oursTimes;
    std::vector<double> theirTimes;
    int round = 0;
    for (auto _ : state) {
        bool done = true;
        const auto timed = [&done](auto &work) {
            const auto start = std::chrono::steady_clock::now();
            done = work() && done;
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        double mine = 0;
        double theirsTime = 0;
        if (round++ % 2 == 0) {
            mine = timed(ours);
            theirsTime = timed(theirs);
        } else {
            theirsTime = timed(theirs);
            mine = timed(ours);
        }
        state.SetIterationTime(mine);
        if (!done) {
            state.SkipWithError((what + " failed").c_str());
            return;
        }
        oursTimes.push_back(mine);
        theirTimes.push_back(theirsTime);
    }
    std::vector<double> &all = seconds()[what + " ours"];
    all.insert(all.end(), oursTimes.begin(), oursTimes.end());
    std::vector<double> &gbakAll = seconds()[what + " gbak"];
    gbakAll.insert(gbakAll.end(), theirTimes.begin(), theirTimes.end());
}

bool gbak(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gbak"), arguments + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "gbak failed: %s\n", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// Our backup and restore report failure by exceptions.
template <typename Call>
bool ours(Call &&call)
{
    try {
        call();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

void BM_Backup(benchmark::State &state)
{
    Setup &s = setup();
    sideBySide(
        state, "backup", [&] { return ours([&] { BackupToZip(s.db.params(), s.zip, QString()); }); },
        [&] {
            QFile::remove(s.gbk);
            return gbak({QStringLiteral("-b"), s.db.path(), s.gbk});
        });
}

// Each restores what its backup above wrote.
void BM_Restore(benchmark::State &state)
{
    Setup &s = setup();
    const QString target = s.dir.filePath(QStringLiteral("gbak.fdb"));
    sideBySide(
        state, "restore", [&] { return ours([&] { RestoreFromZip(s.zip, QString(), s.db.params(), ProgramVersionNumber); }); },
        [&] {
            QFile::remove(target);
            return gbak({QStringLiteral("-c"), s.gbk, target});
        });
}

BENCHMARK(BM_Backup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Restore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void summary()
{
    const auto &t = seconds();
    const auto at = [&t](const std::string &name) {
        const auto it = t.find(name);
        return it == t.end() ? 0.0 : MedianOf(it->second);
    };
    for (const char *what : {"backup", "restore"}) {
        const double ours = at(std::string(what) + " ours");
        const double theirs = at(std::string(what) + " gbak");
        if (ours > 0 && theirs > 0)
            std::printf("%-8s %d orders: ours %.3f s, gbak %.3f s (medians): ratio %.2f (target <= 1.20)\n", what,
                        kOrders, ours, theirs, ours / theirs);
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
    benchmark::Shutdown();
    return 0;
}
