// Backup and restore of a database with 100,000 orders: the program's zip
// backup and restore against Firebird's own gbak on the same database file.
// Our backup includes packing the archive, our restore unpacking it and
// checking the new file before it takes the database's place; gbak's times
// include starting the program. The ratios are printed at the end (target:
// within 1.2 of gbak).

#include "core/DbBackup.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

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
            fb::Query insert(tr, QStringLiteral(
                                     "insert into doc_acc_zag (id_doc, depno, docnum, docdate, id_pred, komment, kurs, "
                                     "sotr_name, adres_dest, s_acc_syma) values (:id, 1, :id, :d, :p, :k, 1, "
                                     "'Иванов', :a, :s)"));
            for (int i = 1; i <= kOrders; ++i) {
                insert.setParam(QStringLiteral("id"), i);
                insert.setParam(QStringLiteral("d"), QDate(2020, 1, 1).addDays(i % 2000));
                insert.setParam(QStringLiteral("p"), i % 500);
                insert.setParam(QStringLiteral("k"), QStringLiteral("Заказ номер %1, окна ПВХ").arg(i));
                insert.setParam(QStringLiteral("a"), QStringLiteral("г. Город, ул. Улица, д. %1").arg(i % 300));
                insert.setParam(QStringLiteral("s"), i * 1.25);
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

std::map<std::string, double> &seconds()
{
    static std::map<std::string, double> s;
    return s;
}

template <typename Work>
void timed(benchmark::State &state, const char *name, Work &&work)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    seconds()[name] = total / static_cast<double>(state.iterations());
}

void gbak(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("gbak"), arguments + QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        std::fprintf(stderr, "gbak failed: %s\n", process.readAllStandardError().constData());
}

void BM_BackupOurs(benchmark::State &state)
{
    Setup &s = setup();
    timed(state, "backup ours", [&] { BackupToZip(s.db.params(), s.zip, QString()); });
}

void BM_BackupGbak(benchmark::State &state)
{
    Setup &s = setup();
    timed(state, "backup gbak", [&] {
        QFile::remove(s.gbk);
        gbak({QStringLiteral("-b"), s.db.path(), s.gbk});
    });
}

void BM_RestoreOurs(benchmark::State &state)
{
    Setup &s = setup();
    timed(state, "restore ours", [&] { RestoreFromZip(s.zip, QString(), s.db.params()); });
}

void BM_RestoreGbak(benchmark::State &state)
{
    Setup &s = setup();
    const QString target = s.dir.filePath(QStringLiteral("gbak.fdb"));
    timed(state, "restore gbak", [&] {
        QFile::remove(target);
        gbak({QStringLiteral("-c"), s.gbk, target});
    });
}

BENCHMARK(BM_BackupOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupGbak)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreGbak)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void summary()
{
    auto &t = seconds();
    for (const char *what : {"backup", "restore"}) {
        const double ours = t[std::string(what) + " ours"];
        const double theirs = t[std::string(what) + " gbak"];
        if (theirs > 0)
            std::printf("%-8s ours %.3f s, gbak %.3f s: ratio %.2f (target <= 1.20)\n", what, ours, theirs,
                        ours / theirs);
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
