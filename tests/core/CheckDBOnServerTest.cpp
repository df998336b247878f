/*
 * Runs the database check on two copies of one seeded database, one reached through a Firebird
 * server and one opened as a local file, and expects the same outcome. Counts, log lines and
 * digests of the tables are collected for each place and then compared. The seeding is done once,
 * before copying, so a difference can come only from the way the check ran.
 */
#include "core/CheckDB.h"

#include "bench/RefCacheBooks.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/TableDigest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The reference books of a large range (20,000 materials and their colour
// prices) with what the check repairs spread through them: materials whose
// colour group changed, conditions whose owners are gone, stale locks and
// reserved numbers, missing rates.
void seed(fb::Connection &connection)
{
    refcachebooks::fill(connection);
    fb::Transaction tr(connection);
    // The order matters: material 505 divides by 5 and by 101, so it first gets colour group 2 and
    // then 3, for which no price group is inserted here. The conditions name owners 101 to 5100,
    // one each, which gives the 5000 deletions expected below. Every third document gets no rate,
    // 1000 of 3000.
    for (const char *sql : {
             "insert into spr_color_group2 (id_group, id_group_zena) values (1, 1)",
             "insert into spr_color_group2 (id_group, id_group_zena) values (1, 2)",
             "insert into spr_color_group2 (id_group, id_group_zena) values (1, 3)",
             "insert into spr_color_group2 (id_group, id_group_zena) values (2, 1)",
             "update spr_mat set id_group_color = iif(mod(id_mat, 5) = 0, 2, 1)",
             "update spr_mat set id_group_color = 3 where mod(id_mat, 101) = 0",
             "execute block as declare i integer = 1; begin while (i <= 5000) do begin "
             "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) "
             "values (1, 1, 100 + :i, 1, 1); i = i + 1; end end",
             // Its identity, which a first connection would give each copy anew.
             "insert into spr_const (name, vid_value, s_value) values ('GUID_DATABASE', 'S', "
             "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}')",
             "insert into lock_records (tip_record, id_record, att_id) values (1, 1, null)",
             "insert into lock_records (tip_record, id_record, att_id) values (1, 2, 999999)",
             "insert into docnum_lock (depno, docnum) values (1, 77)",
             "execute block as declare i integer = 1; begin while (i <= 3000) do begin "
             "insert into doc_acc_zag (id_doc, docnum, is_pack) values (:i, :i, mod(:i, 2)); "
             "insert into doc_acc_cnt_aks (id_doc, id_oper, kurs) values (:i, 1, iif(mod(:i, 3) = 0, null, 2)); "
             "i = i + 1; end end",
         })
        fb::Query(tr, QString::fromUtf8(sql)).execute();
    // The rows must be committed before the caller detaches and copies the file.
    tr.commit();
}

// The database check run on a server's database of a large range does what
// it does to the same database here.
class CheckDBOnServer : public DataModuleTest
{
};

TEST_F(CheckDBOnServer, RepairsAServersDatabaseAsItRepairsOneHere)
{
    // Without a usable server there is nothing to compare, so the test is skipped with the reason.
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    QTemporaryDir dir;
    {
        TempDatabase made(TempDatabase::basaScript());
        seed(made.connection());
        // Detached first, so that no open connection still holds changes when the file is copied.
        made.connection().detach();
        ASSERT_TRUE(QFile::copy(made.path(), server.serverPath(QStringLiteral("furns.fdb"))));
        ASSERT_TRUE(QFile::copy(made.path(), dir.filePath(QStringLiteral("furns.fdb"))));
    }
    // Index 0 is the server and 1 the local file, in the result arrays below as well.
    const TBasaConnectParams places[] = {
        {server.databaseUrl(QStringLiteral("furns.fdb")), server.user(), server.password()},
        {dir.filePath(QStringLiteral("furns.fdb")), QStringLiteral("SYSDBA"), QString()},
    };
    std::map<QString, TableDigest> after[2];
    TCheckDBCounts counts[2];
    QStringList lines[2];
    for (int i = 0; i < 2; ++i) {
        TFrmData data;
        data.Connection = places[i];
        ASSERT_EQ(data.ConnectBasa(), TFrmData::ConnectOk);
        // The lines without their moment.
        TCheckDBLog log;
        // Drops the first two fields separated by spaces, so "day time text here" is kept as "text
        // here"; the moments of the two runs would never match.
        log.add = [&](const QString &line) { lines[i] << line.section(QLatin1Char(' '), 2); };
        // Overwrites the line added last, so an add must have come before it.
        log.replaceLast = [&](const QString &line) { lines[i].last() = line.section(QLatin1Char(' '), 2); };
        int reloads = 0;
        counts[i] = RunDatabaseCheck(data, log, [&] { ++reloads; });
        // The callback for reloading must run exactly once in a check.
        EXPECT_EQ(reloads, 1);
        after[i] = DigestTables(data.BASA);
        data.CloseBasa(false);
    }
    // Equal counts would also come from two checks that found nothing, so these three first show
    // that the seeded faults were repaired.
    EXPECT_EQ(counts[0].conditionsDeleted, 5000);
    EXPECT_GT(counts[0].pricesDeleted, 0);
    EXPECT_GT(counts[0].pricesAdded, 0);
    EXPECT_EQ(counts[0].packagesFixed, counts[1].packagesFixed);
    EXPECT_EQ(counts[0].conditionsChecked, counts[1].conditionsChecked);
    EXPECT_EQ(counts[0].pricesChecked, counts[1].pricesChecked);
    EXPECT_EQ(counts[0].pricesDeleted, counts[1].pricesDeleted);
    EXPECT_EQ(counts[0].pricesAdded, counts[1].pricesAdded);
    EXPECT_EQ(counts[0].reservedNumbersCleared, counts[1].reservedNumbersCleared);
    EXPECT_EQ(lines[0], lines[1]);
    // Goes through the local tables; at() throws if the server's copy lacks one, which fails the
    // test too.
    for (const auto &[table, digest] : after[1])
        EXPECT_TRUE(after[0].at(table) == digest) << table.toStdString() << " " << after[0].at(table).rows << "/" << digest.rows;
}

} // namespace
