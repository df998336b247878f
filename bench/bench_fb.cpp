// The Firebird layer on 100,000 rows of five columns (integer, text, scaled
// numeric, double, and a timestamp of its own in every row) in an embedded
// database:
// - fetching them through fb::Query, reading every value, against a bare
//   loop over the client library (isc_dsql_prepare, isc_dsql_fetch into an
//   XSQLDA) that decodes the same columns into C types, on the same
//   attachment in the same run, and against a bare loop over the object
//   interface the layer uses (IResultSet::fetchNext, on an attachment of
//   its own); goal: the layer within 1.10 times the object-interface loop;
//   the layer's loop reading no value is timed beside them, to tell the
//   fetch from the building of the values; each side's CPU time of the
//   process is printed beside its wall time;
// - inserting them with one prepared statement, and fetching them, against
//   Firebird's own isql-fb on a database of the same shape. isql's time for
//   a script less its start-up and attach, measured just before it.
// The sides run in turn inside every round, the first rotated from round to
// round; the figures are the medians and slowest of the rounds and the
// median and largest of the per-round ratios. A round that fails ends its
// benchmark, which then keeps none of its rounds.

#include "bench/Rounds.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/LocalZone.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTime>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;

const QString kTable = QStringLiteral("RECREATE TABLE BENCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                      "PRICE NUMERIC(18,4), QTY DOUBLE PRECISION, CREATED TIMESTAMP);");

// Every row its own moment, as orders, letters and packages have them: about
// three weeks of a workshop's rows through a daylight-saving change.
QDateTime createdAt(int id)
{
    static const QDateTime first(QDate(2024, 3, 20), QTime(8, 0));
    return first.addMSecs(qint64(id) * 17317);
}

struct Setup
{
    QTemporaryDir dir;
    QString ours;  // the layer's database, attached throughout
    QString isqls; // isql's database, never attached here while isql runs
    fb::Connection connection;
    QString isql;
    QString insertScript;
    QString fetchScript;
    QString startupScript;
};

Setup &setup()
{
    static Setup *s = [] {
        auto *s = new Setup;
        s->ours = s->dir.filePath(QStringLiteral("layer.fdb"));
        s->isqls = s->dir.filePath(QStringLiteral("isql.fdb"));
        s->isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        fb::ConnectionParams params;
        params.user = QStringLiteral("SYSDBA");
        params.database = s->isqls;
        {
            fb::Connection isqlDb;
            isqlDb.create(params);
        }
        params.database = s->ours;
        s->connection.create(params);

        // The same rows in isql's own script form.
        s->insertScript = s->dir.filePath(QStringLiteral("insert.sql"));
        QFile insert(s->insertScript);
        insert.open(QIODevice::WriteOnly);
        for (int id = 1; id <= kRows; ++id) {
            insert.write(QStringLiteral("INSERT INTO BENCH (ID, NAME, PRICE, QTY, CREATED) VALUES "
                                        "(%1, 'Профиль %1', %2, %3, '%4');\n")
                             .arg(id)
                             .arg(QString::number(id * 0.25, 'f', 4))
                             .arg(id * 1.5)
                             .arg(createdAt(id).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                             .toUtf8());
        }
        insert.write("COMMIT;\n");
        s->fetchScript = s->dir.filePath(QStringLiteral("fetch.sql"));
        QFile fetch(s->fetchScript);
        fetch.open(QIODevice::WriteOnly);
        fetch.write("SELECT ID, NAME, PRICE, QTY, CREATED FROM BENCH;\n");
        s->startupScript = s->dir.filePath(QStringLiteral("startup.sql"));
        QFile startup(s->startupScript);
        startup.open(QIODevice::WriteOnly);
        startup.write("SELECT 1 FROM RDB$DATABASE;\n");
        return s;
    }();
    return *s;
}

void recreateTable(const QString &database)
{
    fb::ConnectionParams params;
    params.user = QStringLiteral("SYSDBA");
    params.database = database;
    if (database == setup().ours) {
        fb::ScriptRunner(setup().connection).run(kTable);
        return;
    }
    fb::Connection connection(params);
    fb::ScriptRunner(connection).run(kTable);
}

// isql's seconds for the script less its start-up and attach, both run
// here one after the other.
double runIsql(const QString &script)
{
    const auto run = [](const QString &file) {
        return rounds::Timed([&file] {
            QProcess isql;
            isql.setStandardOutputFile(QProcess::nullDevice());
            isql.start(setup().isql, {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                                      QStringLiteral("UTF8"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                      QStringLiteral("-i"), file, setup().isqls});
            if (!isql.waitForFinished(600000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
                throw std::runtime_error("isql-fb failed: " + isql.readAllStandardError().toStdString());
        });
    };
    const double startup = run(setup().startupScript);
    return run(script) - startup;
}

qint64 countRows(const QString &database)
{
    fb::ConnectionParams params;
    params.user = QStringLiteral("SYSDBA");
    params.database = database;
    std::unique_ptr<fb::Connection> own;
    fb::Connection *connection = &setup().connection;
    if (database != setup().ours) {
        own = std::make_unique<fb::Connection>(params);
        connection = own.get();
    }
    fb::Transaction tr(*connection);
    fb::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM BENCH"));
    q.execute();
    q.next();
    return q.value(0).toLongLong();
}

// Whether the database's table holds every row; false also when it has no
// table yet.
bool filled(const QString &database)
{
    try {
        return countRows(database) == kRows;
    } catch (const fb::Error &) {
        return false;
    }
}

// The fetches read the rows the insert left; run alone, they fill the table
// themselves with the same rows.
void requireRows()
{
    if (filled(setup().ours))
        return;
    recreateTable(setup().ours);
    fb::Transaction tr(setup().connection);
    fb::Query(tr, QStringLiteral("EXECUTE BLOCK AS DECLARE ID INTEGER = 1; BEGIN WHILE (ID <= %1) DO BEGIN "
                                 "INSERT INTO BENCH (ID, NAME, PRICE, QTY, CREATED) VALUES (:ID, 'Профиль ' || :ID, "
                                 ":ID * 0.25, :ID * 1.5, DATEADD(:ID * 17317 MILLISECOND TO TIMESTAMP '2024-03-20 08:00:00')); "
                                 "ID = ID + 1; END END")
                      .arg(kRows))
        .execute();
    tr.commit();
}

void requireIsqlRows()
{
    if (!filled(setup().isqls)) {
        recreateTable(setup().isqls);
        runIsql(setup().insertScript);
    }
}

double layerInsert()
{
    recreateTable(setup().ours);
    return rounds::Timed([] {
        fb::Transaction tr(setup().connection);
        fb::Query insert(tr, QStringLiteral("INSERT INTO BENCH (ID, NAME, PRICE, QTY, CREATED) "
                                            "VALUES (:ID, :NAME, :PRICE, :QTY, :CREATED)"));
        for (int id = 1; id <= kRows; ++id) {
            insert.setParam(QStringLiteral("ID"), id);
            insert.setParam(QStringLiteral("NAME"), QStringLiteral("Профиль %1").arg(id));
            insert.setParam(QStringLiteral("PRICE"), id * 0.25);
            insert.setParam(QStringLiteral("QTY"), id * 1.5);
            insert.setParam(QStringLiteral("CREATED"), createdAt(id));
            insert.execute();
        }
        tr.commit();
    });
}

double isqlInsert()
{
    recreateTable(setup().isqls);
    return runIsql(setup().insertScript);
}

// The layer's loop over the rows reading no value: what the layer adds to
// the engine's fetch before any value is built.
double layerRowsOnly()
{
    int rows = 0;
    const double seconds = rounds::Timed([&rows] {
        fb::Transaction tr(setup().connection);
        fb::Query select(tr, QStringLiteral("SELECT ID, NAME, PRICE, QTY, CREATED FROM BENCH"));
        select.execute();
        while (select.next())
            ++rows;
        tr.commit();
    });
    if (rows != kRows)
        throw std::runtime_error("the layer did not fetch every row");
    return seconds;
}

double layerFetch()
{
    int rows = 0;
    const double seconds = rounds::Timed([&rows] {
        fb::Transaction tr(setup().connection);
        fb::Query select(tr, QStringLiteral("SELECT ID, NAME, PRICE, QTY, CREATED FROM BENCH"));
        select.execute();
        while (select.next()) {
            for (int i = 0; i < 5; ++i)
                benchmark::DoNotOptimize(select.value(i));
            ++rows;
        }
        tr.commit();
    });
    if (rows != kRows)
        throw std::runtime_error("the layer did not fetch every row");
    return seconds;
}

// The reference: the client library's own loop, each value decoded into a C
// type (text copied out with its length, the scaled numeric divided, the
// timestamp broken down by isc_decode_timestamp).
struct BareRow
{
    int id;
    char name[4 * 40 + 1];
    double price;
    double qty;
    std::tm created;
};

bool bareCheck(const ISC_STATUS *status)
{
    return status[0] != 1 || status[1] == 0;
}

template <typename T>
T bareAt(const XSQLVAR &v)
{
    T value;
    std::memcpy(&value, v.sqldata, sizeof value);
    return value;
}

int bareFetch(fb::Transaction &tr)
{
    ISC_STATUS_ARRAY status;
    isc_stmt_handle statement = 0;
    isc_dsql_allocate_statement(status, setup().connection.handle(), &statement);
    if (!bareCheck(status))
        return -1;
    constexpr int kColumns = 5;
    std::vector<char> daBytes(XSQLDA_LENGTH(kColumns));
    auto *da = reinterpret_cast<XSQLDA *>(daBytes.data());
    da->version = SQLDA_VERSION1;
    da->sqln = kColumns;
    const char *sql = "SELECT ID, NAME, PRICE, QTY, CREATED FROM BENCH";
    isc_dsql_prepare(status, tr.handle(), &statement, 0, sql, SQL_DIALECT_V6, da);
    if (!bareCheck(status) || da->sqld != kColumns) {
        isc_dsql_free_statement(status, &statement, DSQL_drop);
        return -1;
    }
    std::vector<std::int64_t> buffer(kColumns * 32);
    short nulls[kColumns];
    for (int i = 0; i < kColumns; ++i) {
        da->sqlvar[i].sqldata = reinterpret_cast<char *>(buffer.data() + i * 32);
        da->sqlvar[i].sqlind = &nulls[i];
    }
    isc_dsql_execute(status, tr.handle(), &statement, SQL_DIALECT_V6, nullptr);
    int rows = 0;
    if (bareCheck(status)) {
        const double scale = std::pow(10.0, -da->sqlvar[2].sqlscale);
        BareRow row;
        while (isc_dsql_fetch(status, &statement, SQL_DIALECT_V6, da) == 0) {
            const XSQLVAR *v = da->sqlvar;
            row.id = nulls[0] < 0 ? 0 : bareAt<ISC_LONG>(v[0]);
            const auto length = nulls[1] < 0 ? short(0) : bareAt<short>(v[1]);
            std::memcpy(row.name, v[1].sqldata + 2, std::size_t(length));
            row.name[length] = 0;
            row.price = nulls[2] < 0 ? 0 : double(bareAt<ISC_INT64>(v[2])) / scale;
            row.qty = nulls[3] < 0 ? 0 : bareAt<double>(v[3]);
            if (nulls[4] >= 0) {
                auto stamp = bareAt<ISC_TIMESTAMP>(v[4]);
                isc_decode_timestamp(&stamp, &row.created);
            }
            benchmark::DoNotOptimize(row);
            ++rows;
        }
    }
    isc_dsql_free_statement(status, &statement, DSQL_drop);
    return rows;
}

double bareFetchTimed()
{
    int rows = 0;
    const double seconds = rounds::Timed([&rows] {
        fb::Transaction tr(setup().connection);
        rows = bareFetch(tr);
        tr.commit();
    });
    if (rows != kRows)
        throw std::runtime_error("the bare loop did not fetch every row");
    return seconds;
}

// The floor: the object interface the layer itself uses, in a bare loop
// (IResultSet::fetchNext into the message buffer), each value decoded as the
// classic loop decodes it. Its own attachment to the layer's database,
// opened once and kept.
Firebird::IAttachment *objectAttachment(Firebird::IMaster *master, Firebird::ThrowStatusWrapper &status)
{
    static Firebird::IAttachment *attachment = [&] {
        Firebird::IXpbBuilder *dpb =
            master->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        Firebird::IProvider *provider = master->getDispatcher();
        const QByteArray path = setup().ours.toLocal8Bit();
        Firebird::IAttachment *a = provider->attachDatabase(&status, path.constData(), dpb->getBufferLength(&status),
                                                            dpb->getBuffer(&status));
        provider->release();
        dpb->dispose();
        return a;
    }();
    return attachment;
}

int objectFetch()
{
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper status(master->getStatus());
    int rows = 0;
    try {
        Firebird::IAttachment *attachment = objectAttachment(master, status);
        // The kind of transaction the layer starts by default.
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
        Firebird::ITransaction *tr = attachment->startTransaction(&status, sizeof tpb, tpb);
        Firebird::IStatement *statement =
            attachment->prepare(&status, tr, 0, "SELECT ID, NAME, PRICE, QTY, CREATED FROM BENCH", SQL_DIALECT_V6,
                                Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata *meta = statement->getOutputMetadata(&status);
        unsigned offset[5];
        unsigned nullOffset[5];
        for (unsigned i = 0; i < 5; ++i) {
            offset[i] = meta->getOffset(&status, i);
            nullOffset[i] = meta->getNullOffset(&status, i);
        }
        const double scale = std::pow(10.0, -meta->getScale(&status, 2));
        std::vector<unsigned char> buffer(meta->getMessageLength(&status));
        Firebird::IResultSet *cursor = statement->openCursor(&status, tr, nullptr, nullptr, meta, 0);
        const unsigned char *b = buffer.data();
        const auto isNull = [&](int i) { return *reinterpret_cast<const short *>(b + nullOffset[i]) != 0; };
        BareRow row;
        while (cursor->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
            row.id = isNull(0) ? 0 : *reinterpret_cast<const ISC_LONG *>(b + offset[0]);
            const auto length = isNull(1) ? short(0) : *reinterpret_cast<const short *>(b + offset[1]);
            std::memcpy(row.name, b + offset[1] + 2, std::size_t(length));
            row.name[length] = 0;
            row.price = isNull(2) ? 0 : double(*reinterpret_cast<const ISC_INT64 *>(b + offset[2])) / scale;
            row.qty = isNull(3) ? 0 : *reinterpret_cast<const double *>(b + offset[3]);
            if (!isNull(4)) {
                auto stamp = *reinterpret_cast<const ISC_TIMESTAMP *>(b + offset[4]);
                isc_decode_timestamp(&stamp, &row.created);
            }
            benchmark::DoNotOptimize(row);
            ++rows;
        }
        cursor->close(&status);
        meta->release();
        statement->free(&status);
        tr->commit(&status);
    } catch (const Firebird::FbException &) {
        status.dispose();
        throw std::runtime_error("the object-interface loop failed");
    }
    status.dispose();
    return rows;
}

double objectFetchTimed()
{
    int rows = 0;
    const double seconds = rounds::Timed([&rows] { rows = objectFetch(); });
    if (rows != kRows)
        throw std::runtime_error("the object-interface loop did not fetch every row");
    return seconds;
}

double processCpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What a side's round cost the process besides its wall time: CPU seconds,
// the times a thread of it was made to give up a processor it still wanted
// (other programs' turn), the times one waited of its own accord (a lock,
// the disk) and the pages it faulted in. A round slow on the clock with CPU
// time as in the others was kept waiting: by the machine when the switches
// are involuntary, by ourselves when they are waits; one slow in CPU time
// too, or with page faults, did more work or met colder memory.
struct Usage
{
    double cpu = 0;
    long switches = 0;
    long waits = 0;
    long faults = 0;
};

Usage usageNow()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return {processCpuSeconds(), r.ru_nivcsw, r.ru_nvcsw, r.ru_minflt + r.ru_majflt};
}

// Each side's usage in every round, in the order of its rounds.
std::map<std::string, std::vector<Usage>> &usages()
{
    static std::map<std::string, std::vector<Usage>> usage;
    return usage;
}

rounds::Side withCpuTime(const std::string &name, std::function<double()> side)
{
    return {name, [name, side] {
                const Usage start = usageNow();
                const double seconds = side();
                const Usage end = usageNow();
                usages()[name].push_back({end.cpu - start.cpu, end.switches - start.switches, end.waits - start.waits,
                                          end.faults - start.faults});
                return seconds;
            }};
}

// The CPU seconds as a group of their own, round by round, once the group's
// wall-time rounds are kept.
void keepCpuRounds(const std::string &group)
{
    if (!rounds::Find(group) || usages().empty())
        return;
    std::size_t count = SIZE_MAX;
    for (const auto &[name, usage] : usages())
        count = std::min(count, usage.size());
    rounds::Group &cpu = rounds::Groups()[group + "-cpu"];
    for (std::size_t r = 0; r < count; ++r) {
        std::map<std::string, double> round;
        for (const auto &[name, usage] : usages()) {
            round[name] = usage[r].cpu;
            cpu.seconds[name].push_back(usage[r].cpu);
        }
        cpu.rounds.push_back(std::move(round));
    }
}

// Each side's median round and slowest round on the clock, with what they
// cost the process, to tell the machine's slow rounds from the side's own.
void printRoundUsage(const std::string &group)
{
    const rounds::Group *g = rounds::Find(group);
    if (!g)
        return;
    std::printf("  rounds on the clock, with the process's CPU time, involuntary context switches, waits and page "
                "faults:\n");
    for (const auto &[name, usage] : usages()) {
        const auto it = g->seconds.find(name);
        if (it == g->seconds.end() || it->second.size() != usage.size() || usage.empty())
            continue;
        const std::vector<double> &wall = it->second;
        std::vector<std::size_t> order(wall.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&wall](std::size_t a, std::size_t b) { return wall[a] < wall[b]; });
        const auto line = [&](const char *which, std::size_t r) {
            std::printf("    %-7s %-8s %s, CPU %s, %ld switches, %ld waits, %ld faults\n", name.c_str(), which,
                        rounds::Duration(wall[r]).c_str(), rounds::Duration(usage[r].cpu).c_str(), usage[r].switches,
                        usage[r].waits, usage[r].faults);
        };
        line("median", order[order.size() / 2]);
        line("slowest", order.back());
    }
}

// Each round inserts with the layer and with isql, the first of the pair
// alternating; each side recreates its table first, untimed.
void BM_Insert(benchmark::State &state)
{
    std::vector<rounds::Side> sides{{"layer", layerInsert}};
    if (!setup().isql.isEmpty())
        sides.push_back({"isql", isqlInsert});
    rounds::Run(state, "insert", sides);
    if (!state.error_occurred() && countRows(setup().ours) != kRows)
        state.SkipWithError("the layer did not insert every row");
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// Each round fetches with the layer, the bare loop, the object-interface
// loop and the layer reading no value, in turn, over enough rounds that the
// median ratio holds still on a loaded machine. isql runs in rounds of its
// own, so that its process (a second of another program starting, working
// and ending) falls between no two sides of the layer's goal: in one
// rotation with them, the side after it was always the layer.
void BM_Fetch(benchmark::State &state)
{
    requireRows();
    rounds::Run(state, "fetch",
                {withCpuTime("layer", layerFetch), withCpuTime("bare", bareFetchTimed),
                 withCpuTime("object", objectFetchTimed), withCpuTime("rows", layerRowsOnly)});
    keepCpuRounds("fetch");
}

// Each round fetches with the layer and with isql, the first of the pair
// alternating.
void BM_FetchBesideIsql(benchmark::State &state)
{
    if (setup().isql.isEmpty()) {
        state.SkipWithError("isql-fb not found");
        return;
    }
    requireRows();
    requireIsqlRows();
    rounds::Run(state, "fetch-isql", {{"layer", layerFetch}, {"isql", [] { return runIsql(setup().fetchScript); }}});
}

BENCHMARK(BM_Insert)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fetch)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchBesideIsql)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary()
{
    const std::string rows = std::to_string(kRows) + " rows";
    rounds::PrintRatioGoal("fetch " + rows + ", the layer against a bare loop over the object interface it uses",
                           "fetch", "layer", "object", 1.10);
    rounds::PrintRatio("fetch " + rows + ", the layer reading no value against the object-interface loop", "fetch",
                       "rows", "object", 0);
    rounds::PrintRatio("fetch " + rows + " in CPU time of the process, the layer against the object-interface loop",
                       "fetch-cpu", "layer", "object", 0);
    rounds::PrintRatio("fetch " + rows + " in CPU time of the process, the layer reading no value against the "
                       "object-interface loop",
                       "fetch-cpu", "rows", "object", 0);
    printRoundUsage("fetch");
    rounds::PrintRatio("fetch " + rows + ", the layer against the classic isc_dsql_fetch loop", "fetch", "layer", "bare",
                       0);
    rounds::PrintRatio("fetch " + rows + ", the classic loop against the object-interface loop", "fetch", "bare",
                       "object", 0);
    rounds::PrintRatio("insert " + rows + ", the layer against isql-fb less its start-up", "insert", "layer", "isql",
                       0);
    rounds::PrintRatio("fetch " + rows + ", the layer against isql-fb less its start-up", "fetch-isql", "layer", "isql",
                       0);
    if (setup().isql.isEmpty())
        std::printf("isql-fb not found (firebird3.0-utils): no comparison with it\n");
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at its start.
    fb::pinLocalTimeZone();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        setup();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    printSummary();
    return 0;
}
