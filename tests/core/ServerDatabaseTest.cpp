/*
 * Runs backup, restore and structure upgrade against a real Firebird server started for each test.
 * A database is built locally from a script, filled, and copied into the server's folder; from
 * then on it is reached only through the server. Digests of all tables are taken before and after
 * an operation and compared, so a lost or changed row shows up wherever it is. Two tests stop the
 * server from inside a progress callback to check what a broken operation leaves behind.
 */
#include "core/DBComparer.h"
#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/DbUpgrade.h"
#include "core/IBExtract.h"
#include "core/Messages.h"
#include "core/ServerRestore.h"
#include "core/Versions.h"

#include "TableDigest.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/CyrillicText.h"
#include "tests/support/FbServer.h"
#include "tests/support/OwnTransaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using owntransaction::exec;
using owntransaction::scalar;

// Filled in whole 32-bit words, so the size has to be a multiple of four. The same seed gives the
// same bytes in every run, and different seeds keep the blobs of one test apart.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Uses a connection of its own and detaches it before returning, so a digest shows only committed
// rows and keeps no attachment open while the next step replaces the database.
std::map<QString, TableDigest> digestOf(const fb::ConnectionParams &database)
{
    fb::Connection connection(database);
    auto digests = DigestTables(connection);
    connection.detach();
    return digests;
}

// What Firebird's own isql prints for the statements on the server's
// database, in UTF-8.
QString isql(const FbServer &server, const QString &file, const QByteArray &statements)
{
    QProcess process;
    process.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                             QStringLiteral("-user"), server.user(), QStringLiteral("-password"),
                                             server.password(), server.databaseUrl(file)});
    // A failure is returned as text, because the callers compare or search the output and print it
    // when it does not fit.
    if (!process.waitForStarted())
        return QStringLiteral("isql-fb did not start");
    // "set list on" prints each column on a line of its own beside its name, which keeps long
    // texts from being laid out in columns.
    process.write("set list on;\n" + statements + "\nexit;\n");
    // Sends the end of input, so isql does not wait for more statements.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return QStringLiteral("isql-fb did not end");
    // Error messages are part of the result, so a failing statement makes the comparison fail as
    // well.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

class ServerDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running, so on a machine without a server the
        // tests are reported as skipped, not failed.
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        server = std::make_unique<FbServer>();
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    }
    // Made here from the script and handed to the server, which is quicker
    // than filling it over the connection.
    fb::ConnectionParams handOver(TempDatabase &made, const QString &name)
    {
        // The file has to be released before it is copied. The local connection is of no use to
        // the test after this.
        made.connection().detach();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(QFile::copy(made.path(), server->serverPath(name)));
        return server->params(name);
    }

    // Created only after the check in SetUp(), so it stays empty when the tests are skipped.
    std::unique_ptr<FbServer> server;
    QTemporaryDir dir;
};

// A server's database with many tables filled, texts at their columns'
// limits and blobs far past a segment and 64 KB (a 10 MB attachment, a
// product document of 12 MB, a 1 MB report template and letterhead) is
// backed up into an archive here and restored over itself on the server by
// the program: every row comes back byte for byte, as the program reads it
// and as Firebird's own isql does.
TEST_F(ServerDatabase, BackupAndRestoreOnTheServerKeepEveryByteOfLargeRows)
{
    TempDatabase made(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
    // Exactly as many characters as the varchar(250) columns hold.
    const QString komment = cyrillic(250);
    // One block makes 3000 orders with one line each. Every hundredth order also gets a note, so
    // 30 small text blobs lie between rows whose note is null.
    exec(made.connection(),
         QStringLiteral("execute block (k varchar(250) = :k) as declare i integer = 1; begin while (i <= 3000) do begin "
                        "insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs, komment, adres_dest, prim) "
                        "values (:i, 0, :i, '2026-03-02', 1, :k, :k, iif(mod(:i, 100) = 0, :k || :i, null)); "
                        "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, name, komment) "
                        "values (:i, 1, 1, 0, 1, left(:k, 100), :k); i = i + 1; end end"),
         {{QStringLiteral("k"), komment}});
    // 70000 characters are more than 65535 bytes in any encoding, so this text cannot pass as a
    // single 64 KB piece.
    exec(made.connection(), QStringLiteral("update doc_acc_zag set prim = :p where id_doc = 1"),
         {{QStringLiteral("p"), cyrillic(70000)}});
    exec(made.connection(), QStringLiteral("update doc_acc_cnt set scheme2 = :d, scheme = :s where id_doc = 2"),
         {{QStringLiteral("d"), randomBytes(12 * 1024 * 1024, 1)}, {QStringLiteral("s"), randomBytes(300 * 1024, 2)}});
    exec(made.connection(),
         QStringLiteral("insert into doc_acc_files (id_doc, id_file, file_name, file_ext, komment, body) "
                        "values (3, 1, :k, 'BIN', :k, :b)"),
         {{QStringLiteral("k"), komment}, {QStringLiteral("b"), randomBytes(10 * 1024 * 1024, 3)}});
    // The report body is bound as UTF-8 bytes, while its comment is bound as text.
    exec(made.connection(),
         QStringLiteral("insert into spr_rep_forms (id_form, form_name, form_body, komment) values (1, :k, :b, :t)"),
         {{QStringLiteral("k"), komment}, {QStringLiteral("b"), cyrillic(512 * 1024).toUtf8()},
          {QStringLiteral("t"), cyrillic(100000)}});
    exec(made.connection(), QStringLiteral("insert into spr_blank (id_blank, name, full_name, body) values (1, :n, :k, :b)"),
         {{QStringLiteral("n"), komment.left(100)}, {QStringLiteral("k"), komment}, {QStringLiteral("b"), randomBytes(1024 * 1024, 4)}});
    const fb::ConnectionParams database = handOver(made, QStringLiteral("furns.fdb"));

    // The reference for the whole test, taken before the backup and before the rows are spoiled.
    const auto archived = digestOf(database);
    // Reads lengths and hashes in place of the blobs themselves, which would be megabytes of
    // output. The last statement prints a full comment, so its letters are compared as well.
    const QByteArray read =
        "select octet_length(body) n, hash(body) h from doc_acc_files;\n"
        "select octet_length(scheme2) n, hash(scheme2) h, octet_length(scheme) s, hash(scheme) hs from doc_acc_cnt "
        "where id_doc = 2;\n"
        "select octet_length(form_body) n, hash(form_body) h, char_length(komment) k, hash(komment) hk "
        "from spr_rep_forms;\n"
        "select octet_length(body) n, hash(body) h from spr_blank;\n"
        "select char_length(prim) n, hash(prim) h from doc_acc_zag where id_doc = 1;\n"
        "select komment, char_length(komment) n from doc_acc_zag where id_doc = 3000;\n";
    const QString readBefore = isql(*server, QStringLiteral("furns.fdb"), read);
    // 10 * 1024 * 1024 bytes, the size of the attachment. It shows that isql really read the data,
    // since two equal error messages would also compare equal later.
    EXPECT_TRUE(readBefore.contains(QStringLiteral("10485760"))) << readBefore.toStdString();
    EXPECT_TRUE(readBefore.contains(komment)) << readBefore.toStdString();
    int filled = 0;
    for (const auto &[table, digest] : archived)
        filled += digest.rows > 0;
    // Guards the comparison itself: digests of mostly empty tables would agree without proving
    // much.
    ASSERT_GE(filled, 20) << "many tables hold rows";

    const QString zip = dir.filePath(QStringLiteral("archive.zip"));
    BackupToZip(FbServer::asProgram(database), zip, QStringLiteral("pw"));
    {
        // Spoils three tables in different ways: rows deleted, a blob set to null, a blob
        // overwritten. The scope ends the connection before the restore starts.
        fb::Connection connection(database);
        exec(connection, QStringLiteral("delete from doc_acc_files"));
        exec(connection, QStringLiteral("update doc_acc_cnt set scheme2 = null"));
        exec(connection, QStringLiteral("update spr_rep_forms set form_body = 'x'"));
    }
    // Without this check a restore that does nothing would pass the test.
    ASSERT_NE(digestOf(database), archived);

    const QString folder = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Needs the password used for the archive. The journal file and the working folder lie in a
    // directory of the test's own, created just above.
    RestoreOnServer(zip, QStringLiteral("pw"), FbServer::asProgram(database), ProgramVersionNumber,
                    {QDir(folder).filePath(QStringLiteral("server-restore.json")), folder});
    EXPECT_EQ(digestOf(database), archived);
    // The same statements must print the same output as before the backup, which is a second
    // reading independent of the digests.
    EXPECT_EQ(isql(*server, QStringLiteral("furns.fdb"), read), readBefore);
    fb::Connection restored(database);
    EXPECT_EQ(scalar(restored, QStringLiteral("select octet_length(body) from doc_acc_files")).toLongLong(), 10 * 1024 * 1024);
    EXPECT_EQ(scalar(restored, QStringLiteral("select prim from doc_acc_zag where id_doc = 1")).toString(), cyrillic(70000));
    EXPECT_EQ(scalar(restored, QStringLiteral("select komment from doc_acc_zag where id_doc = 3000")).toString(), komment);
}

// The structure upgrade run on a server's database of the previous
// structure over the program's connection: the report template and the event
// script, text blobs there of 1 MB and more, become their UTF-8 bytes whole,
// and every other row stays.
TEST_F(ServerDatabase, UpgradeOfAServersDatabaseKeepsLargeRows)
{
    TempDatabase made(TempDatabase::fixturePath(QStringLiteral("basa_previous.sql")));
    const QString template_ = cyrillic(600 * 1024);
    const QString script = QStringLiteral("// скрипт события\n") + cyrillic(100 * 1024);
    const QString komment = cyrillic(250);
    // is_manual is left null in all 2000 lines on purpose of the check near the end, which expects
    // the upgrade to have turned each into 'F'.
    exec(made.connection(),
         QStringLiteral("execute block (k varchar(250) = :k) as declare i integer = 1; begin while (i <= 2000) do begin "
                        "insert into doc_acc_zag (id_doc, docnum, komment) values (:i, :i, :k); "
                        "insert into doc_acc_cnt (id_doc, id_str, is_manual, komment) values (:i, 1, null, :k); "
                        "i = i + 1; end end"),
         {{QStringLiteral("k"), komment}});
    exec(made.connection(), QStringLiteral("insert into spr_rep_forms (id_form, form_name, form_body) values (1, :k, :b)"),
         {{QStringLiteral("k"), komment}, {QStringLiteral("b"), template_}});
    exec(made.connection(), QStringLiteral("insert into spr_events (id_event, name, body) values (1, 'e', :b)"),
         {{QStringLiteral("b"), script}});
    exec(made.connection(), QStringLiteral("insert into doc_acc_files (id_doc, id_file, body) values (1, 1, :b)"),
         {{QStringLiteral("b"), randomBytes(10 * 1024 * 1024, 5)}});
    const fb::ConnectionParams database = handOver(made, QStringLiteral("old.fdb"));
    // Taken in the previous structure; only tables that exist here are compared after the upgrade.
    const auto before = digestOf(database);

    fb::Connection connection(FbServer::asProgram(database));
    const TUpgradeResult result = UpgradeStructure(connection, TempDatabase::basaScript(), dir.path());
    // Stops the test with the error and the statement that failed, as nothing below makes sense on
    // a half-upgraded structure.
    ASSERT_TRUE(result.ok) << result.error.toStdString() << "\n" << result.failedStatement.toStdString();
    // Shows that statements were really run and the upgrade did not take the structure for a
    // current one.
    EXPECT_GT(result.executed, 30);

    // One structure is read from the program's script and the other from a script extracted from
    // the upgraded database. Both go through the same reader, so an empty list of steps means
    // there is nothing left to upgrade.
    TDbStructure master, live;
    {
        QFile file(TempDatabase::basaScript());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        master.ReadScript(QString::fromUtf8(file.readAll()));
        fb::Transaction tr(connection);
        TIBExtract extractor(tr);
        extractor.ExtractSchemaScript();
        live.ReadScript(extractor.SchemaLines.join(QStringLiteral("\r\n")));
    }
    EXPECT_TRUE(CompareStructures(master, live).steps.empty());

    const auto after = digestOf(database);
    for (const auto &[table, digest] : before) {
        SCOPED_TRACE(table.toStdString());
        // at() throws if the upgrade dropped a table, so a missing table fails the test too. The
        // row count must hold for every table, changed or not.
        EXPECT_EQ(after.at(table).rows, digest.rows);
        // The upgrade rewrites values in these three tables, so their hashes may differ. Their
        // contents are checked one by one below.
        if (table != QLatin1String("DOC_ACC_CNT") && table != QLatin1String("SPR_REP_FORMS") &&
            table != QLatin1String("SPR_EVENTS")) {
            EXPECT_EQ(after.at(table).hash, digest.hash);
        }
    }
    const QByteArray body = scalar(connection, QStringLiteral("select form_body from spr_rep_forms")).toByteArray();
    EXPECT_EQ(body.size(), template_.toUtf8().size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both texts of over a megabyte;
    // the size check above gives the readable hint.
    EXPECT_TRUE(body == template_.toUtf8());
    EXPECT_TRUE(scalar(connection, QStringLiteral("select body from spr_events")).toByteArray() == script.toUtf8());
    EXPECT_EQ(scalar(connection, QStringLiteral("select form_name from spr_rep_forms")).toString(), komment);
    // All 2000 nulls have become 'F'.
    EXPECT_EQ(scalar(connection, QStringLiteral("select count(*) from doc_acc_cnt where is_manual = 'F'")).toInt(), 2000);
    EXPECT_EQ(scalar(connection, QStringLiteral("select komment from doc_acc_cnt where id_doc = 2000")).toString(), komment);
}

// The server goes down while the backup comes over the connection: the
// backup fails in words, and neither an archive nor a part of one is left.
TEST_F(ServerDatabase, AServerThatGoesDownDuringTheBackupLeavesNoArchive)
{
    TempDatabase made(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
    exec(made.connection(), QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (1, 1)"));
    exec(made.connection(), QStringLiteral("insert into doc_acc_files (id_doc, id_file, body) values (1, 1, :b)"),
         {{QStringLiteral("b"), randomBytes(20 * 1024 * 1024, 6)}});
    const fb::ConnectionParams database = handOver(made, QStringLiteral("furns.fdb"));
    const QString zip = dir.filePath(QStringLiteral("archive.zip"));
    int pieces = 0;
    TBackupProgress progress;
    // Called while the backup is running. The server is stopped at the first report only; the
    // counter goes on, so further reports would be noticed.
    progress.onPercent = [&](int) {
        if (++pieces == 1)
            server->stop();
    };
    try {
        BackupToZip(FbServer::asProgram(database), zip, QString(), progress);
        // Reached only if the backup claims success without its server.
        ADD_FAILURE() << "backed up";
    } catch (const std::exception &e) {
        EXPECT_FALSE(ErrorTextForUser(e).isEmpty());
    }
    // Exactly one report: the server was stopped during the backup, and no progress was announced
    // after that.
    EXPECT_EQ(pieces, 1);
    // Hidden files are listed too, so a partly written file under a hidden name would also be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The server goes down and comes back while the archive is restored over
// its database: the program takes the database back to what it held, says
// so, and leaves nothing for the next start to finish.
TEST_F(ServerDatabase, AServerThatRestartsWhileTheDatabaseIsReplacedGetsItBackWhole)
{
    TempDatabase made(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
    exec(made.connection(),
         QStringLiteral("execute block as declare i integer = 1; begin while (i <= 20000) do begin "
                        "insert into doc_acc_zag (id_doc, docnum, komment) values (:i, :i, 'Заказ ' || :i); "
                        "i = i + 1; end end"));
    const fb::ConnectionParams database = handOver(made, QStringLiteral("furns.fdb"));
    const QString zip = dir.filePath(QStringLiteral("archive.zip"));
    BackupToZip(FbServer::asProgram(database), zip, QString());
    {
        // The archive holds 20000 orders and the database now only 10000. That difference lets the
        // final check tell a database taken back from one restored out of the archive.
        fb::Connection connection(database);
        exec(connection, QStringLiteral("delete from doc_acc_zag where id_doc > 10000"));
    }
    const auto before = digestOf(database);

    const QString folder = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const TServerRestoreFiles files{QDir(folder).filePath(QStringLiteral("server-restore.json")), folder};
    int orders = 0;
    TBackupProgress progress;
    // The counter rises only for lines about the orders table, since && leaves the second part out
    // for others. The first such line passes, the second stops and restarts the server before the
    // callback returns.
    progress.onLine = [&](const QString &line) {
        // The second restore of the orders is the one over the database.
        if (line.contains(QLatin1String("restoring data for table DOC_ACC_ZAG")) && ++orders == 2) {
            server->stop();
            EXPECT_TRUE(server->restart()) << server->errorString().toStdString();
        }
    };
    try {
        RestoreOnServer(zip, QString(), FbServer::asProgram(database), ProgramVersionNumber, files, progress);
        ADD_FAILURE() << "restored";
    } catch (const TServerRestoreError &e) {
        // With an empty argument the message is reduced to its fixed words; the real one must
        // begin with them and may go on with the cause. Any other type of exception is not caught
        // here and fails the test.
        EXPECT_TRUE(e.words().startsWith(msgFormat(MsgId::ServerRestoreRolledBack, QString())))
            << e.words().toStdString() << " / " << e.what();
    }
    // Proves that the interruption took place; with fewer such lines the server would never have
    // been stopped.
    EXPECT_EQ(orders, 2);
    // The state with 10000 orders, not the one in the archive.
    EXPECT_EQ(digestOf(database), before);
    EXPECT_FALSE(QFileInfo::exists(files.journal));
    // With the journal gone there is nothing to finish, which the empty text reports.
    EXPECT_EQ(FinishServerRestore(files.journal, database), QString());
}

// A server's database in a folder of a Cyrillic name is attached, backed up
// and restored on the server by the program as any other.
TEST_F(ServerDatabase, ADatabaseInAFolderOfACyrillicNameIsBackedUpAndRestored)
{
    TempDatabase made(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
    exec(made.connection(), QStringLiteral("insert into doc_acc_zag (id_doc, docnum, komment) values (1, 1, :k)"),
         {{QStringLiteral("k"), cyrillic(250)}});
    // Has to exist before the hand-over, because QFile::copy() does not create folders.
    ASSERT_TRUE(QDir(server->dataDir()).mkpath(QStringLiteral("Цех №1")));
    const fb::ConnectionParams database = handOver(made, QStringLiteral("Цех №1/База заказов.fdb"));
    const auto archived = digestOf(database);

    const QString zip = dir.filePath(QStringLiteral("Копия.zip"));
    BackupToZip(FbServer::asProgram(database), zip, QString());
    {
        fb::Connection connection(database);
        exec(connection, QStringLiteral("delete from doc_acc_zag"));
    }
    // Makes sure the deletion shows in the digests, so that equality after the restore means
    // something.
    ASSERT_NE(digestOf(database), archived);
    const QString folder = dir.filePath(QStringLiteral("Данные"));
    ASSERT_TRUE(QDir().mkpath(folder));
    RestoreOnServer(zip, QString(), FbServer::asProgram(database), ProgramVersionNumber,
                    {QDir(folder).filePath(QStringLiteral("server-restore.json")), folder});
    EXPECT_EQ(digestOf(database), archived);
    // The restore must leave no folder of its own beside the database's, and the next check asks
    // the same for files next to the database.
    EXPECT_EQ(QDir(server->dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Цех №1")});
    EXPECT_EQ(QDir(server->serverPath(QStringLiteral("Цех №1"))).entryList(QDir::Files),
              QStringList{QStringLiteral("База заказов.fdb")});
}

} // namespace
