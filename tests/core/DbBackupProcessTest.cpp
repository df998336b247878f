// Backups, restores and unpacking in a process of their own (the helper
// core_backup_helper): killed in the middle, bound in the size of its files,
// or on a small disk of its own.

#include "core/Consts.h"
#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/Folders.h"
#include "core/Messages.h"
#include "core/ServerRestore.h"
#include "core/Versions.h"

#include "TableDigest.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/FbServer.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <zlib.h>

#include <optional>

namespace {

const QString kHelper = QStringLiteral(ZB_BACKUP_HELPER);

// True once the process has stopped itself (or ended), within the deadline.
bool waitUntilStopped(const QProcess &process, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    const QString stat = QStringLiteral("/proc/%1/stat").arg(process.processId());
    while (!deadline.hasExpired()) {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = file.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close >= 0 && text.size() > close + 2 && text.at(close + 2) == 'T')
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(5);
    }
    return false;
}

// The helper, stopped by itself at the first line of the engine's account
// that holds `stopAt`: what it has written so far lies where it put it.
class StoppedHelper
{
public:
    StoppedHelper(const QStringList &arguments, const QString &stopAt, int count = 1)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZB_STOP_AT"), stopAt);
        environment.insert(QStringLiteral("ZB_STOP_COUNT"), QString::number(count));
        m_process.setProcessEnvironment(environment);
        m_process.start(kHelper, arguments);
        m_stopped = m_process.waitForStarted() && waitUntilStopped(m_process, 60000);
    }
    ~StoppedHelper() { kill(); }

    bool stopped() const { return m_stopped; }
    QString output() { return QString::fromUtf8(m_process.readAllStandardOutput() + m_process.readAllStandardError()); }
    // SIGKILL, as a crash or a power cut ends it: nothing of its own runs.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    QProcess m_process;
    bool m_stopped = false;
};

QStringList filesIn(const QString &folder, const QString &pattern = QStringLiteral("*"))
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The temporary-files folder of the test and its helpers.
class PrivateTemp
{
public:
    PrivateTemp() : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(m_dir.path())); }
    ~PrivateTemp() { qputenv("TMPDIR", m_old); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

class KilledBackupTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(archives()));
        SetRegConstStr(QStringLiteral("backup_path"), archives() + QLatin1Char('/'));
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 3000) do begin "
                                     "insert into doc_acc_zag (id_doc, docnum, komment) values (:i, :i, 'Заказ ' || :i); "
                                     "i = i + 1; end end"))
            .execute();
        tr.commit();
        before = DigestTables(db.connection());
    }

    QString archives() const { return home() + QStringLiteral("/archives"); }

    // The database lies in the usual temporary folder; the backups' and the
    // restores' work, the test's and its helpers', in a folder of its own.
    TempDatabase db{TempDatabase::basaScript()};
    PrivateTemp temp;
    std::map<QString, TableDigest> before;
};

// A backup and a restore killed in the middle leave a partial archive, a
// restored file beside the database and the backup's work folder with its
// backup file (the restore unpacks as it restores: it puts nothing in the
// temporary-files folder); the next start removes them, but not what a
// running process or another computer has there. The database stays as it
// was.
TEST_F(KilledBackupTest, LeftoversAreGoneAfterTheNextStart)
{
    const QString zip = QDir(archives()).filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    db.connection().detach();
    const QString dbFolder = QFileInfo(db.path()).path();
    const QString dbName = QFileInfo(db.path()).fileName();
    // Another computer's restore, in a folder both reach.
    const QString elsewhere = db.path() + QStringLiteral(".restore-elsewhere.example_4242_17-0123abcd");
    QFile foreign(elsewhere);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();

    {
        StoppedHelper backup({QStringLiteral("backup"), db.path(), QDir(archives()).filePath(QStringLiteral("new.zip"))},
                             QStringLiteral("writing data for table"));
        ASSERT_TRUE(backup.stopped()) << backup.output().toStdString();
        backup.kill();
    }
    ASSERT_EQ(filesIn(archives(), QStringLiteral("new.zip.part-*")).size(), 1) << filesIn(archives()).join(' ').toStdString();
    ASSERT_EQ(filesIn(temp.path(), QStringLiteral("zb4-backup-*")).size(), 1);

    StoppedHelper restore({QStringLiteral("restore"), db.path(), zip}, QStringLiteral("restoring data for table"));
    ASSERT_TRUE(restore.stopped()) << restore.output().toStdString();
    ASSERT_EQ(filesIn(dbFolder, dbName + QStringLiteral(".restore-*")).size(), 2);
    EXPECT_EQ(filesIn(temp.path()), filesIn(temp.path(), QStringLiteral("zb4-backup-*")));

    // The restore still runs: its files stay, the killed backup's go.
    RemoveLeftoversAtStart(db.path());
    EXPECT_EQ(filesIn(archives()), QStringList{QStringLiteral("copy.zip")});
    EXPECT_EQ(filesIn(temp.path()), QStringList());
    EXPECT_EQ(filesIn(dbFolder, dbName + QStringLiteral(".restore-*")).size(), 2);

    restore.kill();
    RemoveLeftoversAtStart(db.path());
    EXPECT_EQ(filesIn(temp.path()), QStringList());
    EXPECT_EQ(filesIn(dbFolder), (QStringList{dbName, QFileInfo(elsewhere).fileName()}));
    EXPECT_EQ(filesIn(archives()), QStringList{QStringLiteral("copy.zip")});

    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

// A zip of `mebibytes` MiB of zeros as "temp.gbk", a few KB for each MiB:
// after a full flush the deflated form of a MiB of zeros is the same every
// time, so it is made once and repeated.
void writeZeroBomb(const QString &path, qint64 mebibytes, bool zip64, const QByteArray &manifest = {})
{
    const QByteArray zeros(1 << 20, '\0');
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const auto deflated = [&](const QByteArray &in, int flush) {
        QByteArray out(in.size() + 1024, '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    const QByteArray first = deflated(zeros, Z_FULL_FLUSH);
    const QByteArray piece = deflated(zeros, Z_FULL_FLUSH);
    const QByteArray end = deflated(QByteArray(), Z_FINISH);
    deflateEnd(&z);
    ASSERT_EQ(first, piece);
    const uLong crcOfPiece = crc32(0, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    uLong crc = 0;
    for (qint64 i = 0; i < mebibytes; ++i)
        crc = crc32_combine(crc, crcOfPiece, zeros.size());

    QuaZip zip(path);
    zip.setZip64Enabled(zip64);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    {
        QuaZipNewInfo info(QStringLiteral("temp.gbk"));
        info.uncompressedSize = ulong(mebibytes) << 20;
        QuaZipFile entry(&zip);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly, info, nullptr, quint32(crc), Z_DEFLATED, Z_BEST_COMPRESSION, true));
        for (qint64 i = 0; i < mebibytes; ++i)
            entry.write(piece);
        entry.write(end);
        entry.close();
        ASSERT_EQ(entry.getZipError(), ZIP_OK);
    }
    if (!manifest.isEmpty()) {
        QuaZipFile entry(&zip);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("manifest.json"))));
        entry.write(manifest);
        entry.close();
    }
    zip.close();
    ASSERT_EQ(zip.getZipError(), ZIP_OK);
}

int run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(300000);
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray manifestOfSize(qint64 size)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("size"), size}}).toJson();
}

// A small archive that unpacks to gigabytes of zeros is refused before the
// unpacking has written 300 MB (past them the helper's writes would fail,
// which it would report as no room), in the classic format and in Zip64. A
// backup of a megabyte unpacks whole at any ratio.
TEST(BackupBomb, IsRefusedBeforeItFillsTheDisk)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.zip"));
    writeZeroBomb(small, 1, false, manifestOfSize(1 << 20));
    QByteArray unpacked;
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-p"), small, QStringLiteral("temp.gbk")}, &unpacked), 0);
    EXPECT_EQ(unpacked, QByteArray(1 << 20, '\0'));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    EXPECT_EQ(QFileInfo(UnpackBackup(small, QString(), out).file).size(), 1 << 20);
    QFile::remove(QDir(out).filePath(QStringLiteral("temp.gbk")));

    struct Case
    {
        QString name;
        qint64 mebibytes;
        bool zip64;
    };
    for (const Case &c : {Case{QStringLiteral("classic.zip"), 2048, false}, Case{QStringLiteral("zip64.zip"), 5120, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        const QString bomb = dir.filePath(c.name);
        writeZeroBomb(bomb, c.mebibytes, c.zip64);
        EXPECT_LT(QFileInfo(bomb).size(), c.mebibytes * 1100);
        QByteArray words;
        EXPECT_EQ(run(kHelper, {QStringLiteral("unpack"), bomb, out, QStringLiteral("300")}, &words), 1);
        EXPECT_EQ(QString::fromUtf8(words).trimmed(), msg(MsgId::BackupArchiveDamaged));
        EXPECT_EQ(filesIn(out), QStringList());
    }
}

// The manifest is outside input too: the size it declares narrows the
// unpacking's bound and cannot lift it past the ratio to the archive's size.
// A 2 MB archive of a 2 GiB backup that its manifest confirms is refused
// before a byte is written, and so is one whose entry also claims a packed
// size that would pass the ratio.
TEST(BackupBomb, ManifestCannotLiftTheBound)
{
    QTemporaryDir dir;
    constexpr qint64 kMebibytes = 2048;
    const QString bomb = dir.filePath(QStringLiteral("bomb.zip"));
    writeZeroBomb(bomb, kMebibytes, false, manifestOfSize(kMebibytes << 20));
    ASSERT_LT(QFileInfo(bomb).size(), 3 << 20);
    QFile file(bomb);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The packed size in the entry's central record (20 bytes into it).
    const qsizetype central = bytes.lastIndexOf(QByteArrayLiteral("PK\x01\x02"), bytes.lastIndexOf("temp.gbk"));
    ASSERT_GT(central, 0);
    const quint32 claimed = quint32((kMebibytes << 20) / 10);
    for (int i = 0; i < 4; ++i)
        bytes[central + 20 + i] = char((claimed >> (8 * i)) & 0xff);
    const QString lying = dir.filePath(QStringLiteral("lying.zip"));
    QFile out(lying);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    for (const QString &zip : {bomb, lying}) {
        SCOPED_TRACE(zip.toStdString());
        int reports = 0;
        TBackupProgress progress;
        progress.onPercent = [&](int) { ++reports; };
        try {
            UnpackBackup(zip, QString(), work, progress);
            ADD_FAILURE() << "unpacked";
        } catch (const std::exception &e) {
            EXPECT_EQ(ErrorTextForUser(e), msg(MsgId::BackupArchiveDamaged));
        }
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(filesIn(work), QStringList());
    }
}

// Runs the helper with a disk of its own of `kilobytes` at `folder` (a tmpfs
// in a mount namespace of the helper's own); false when this machine lets
// no test mount one.
bool runOnSmallDisk(const QString &folder, int kilobytes, const QStringList &arguments, const QProcessEnvironment &environment,
                    int &status, QByteArray &words)
{
    const QString mount = QStringLiteral("mount -t tmpfs -o size=%1k zbsmall \"$0\" && exec \"$@\"").arg(kilobytes);
    for (const QString &unshare : {QStringLiteral("-m"), QStringLiteral("-rm")}) {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {unshare, QStringLiteral("--propagation"), QStringLiteral("private"),
                                                QStringLiteral("sh"), QStringLiteral("-c"), mount, folder, QStringLiteral("true")});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            continue;
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("unshare"), QStringList{unshare, QStringLiteral("--propagation"), QStringLiteral("private"),
                                                             QStringLiteral("sh"), QStringLiteral("-c"), mount, folder, kHelper} +
                                                     arguments);
        process.waitForFinished(300000);
        status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        words = process.readAllStandardOutput().trimmed();
        return true;
    }
    return false;
}

// No room: to unpack a backup, or for the engine to write one. Each is told
// as such, and nothing is left behind.
TEST_F(KilledBackupTest, NoRoomIsToldAsSuch)
{
    const QString zip = QDir(archives()).filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    db.connection().detach();
    const QString small = QDir(home()).filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));

    int status = 0;
    QByteArray words;
    if (!runOnSmallDisk(small, 64, {QStringLiteral("unpack"), zip, small}, QProcessEnvironment::systemEnvironment(), status, words))
        GTEST_SKIP() << "no test may mount a small disk here";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(QString::fromUtf8(words), msgFormat(MsgId::BackupNoRoomToUnpack, small));

    // The engine's failure reaches its account, or (an interleaving the
    // engine allows) it never does: either way the backup tells the room.
    for (const bool engineSaysWhy : {true, false}) {
        SCOPED_TRACE(engineSaysWhy ? "the engine says why" : "the engine's words are lost");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), small);
        if (!engineSaysWhy)
            environment.insert(QStringLiteral("ZB_ENGINE_WORDS_LOST"), QStringLiteral("1"));
        const QString copy = QDir(archives()).filePath(QStringLiteral("new.zip"));
        ASSERT_TRUE(runOnSmallDisk(small, 64, {QStringLiteral("backup"), db.path(), copy}, environment, status, words));
        EXPECT_EQ(status, 1);
        EXPECT_EQ(words.toStdString(), msg(MsgId::DbErrorDiskFull).toStdString());
        EXPECT_EQ(filesIn(archives()), QStringList{QStringLiteral("copy.zip")});
        EXPECT_EQ(filesIn(small), QStringList());
    }
}

std::map<QString, TableDigest> digestOf(const fb::ConnectionParams &database)
{
    fb::Connection connection(database);
    auto digests = DigestTables(connection);
    connection.detach();
    return digests;
}

// The restore of a database on a server, killed at several of its moments:
// while the archive is restored into a new database, while it is restored
// over the database, and when that is done but not checked. The next start
// (FinishServerRestore) leaves the server's database exactly as it was, and
// says so. Left alone, the restore
// puts the archive's data in place and keeps the database's backup, from
// which the same restore takes it back. A wrong password changes nothing.
TEST(ServerRestore, KilledAtAnyMomentLeavesOneWholeState)
{
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    {
        TempDatabase made(TempDatabase::basaScript());
        fb::Transaction tr(made.connection());
        fb::Query(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 30000) do begin "
                                     "insert into doc_acc_zag (id_doc, docnum, komment, prim) values (:i, :i, "
                                     "'Заказ ' || :i, 'Примечание к заказу ' || :i); "
                                     "insert into spr_const (name, vid_value, s_value, i_value) values "
                                     "('TEST_' || :i, 'S', 'значение ' || :i, :i); i = i + 1; end end"))
            .execute();
        tr.commit();
        made.connection().detach();
        ASSERT_TRUE(QFile::copy(made.path(), server.serverPath(QStringLiteral("furns.fdb"))));
    }
    const fb::ConnectionParams database = server.params(QStringLiteral("furns.fdb"));
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("archive.zip"));
    BackupToZip(database, zip, QString());
    const auto restored = digestOf(database);
    {
        fb::Connection connection(database);
        fb::Transaction tr(connection);
        fb::Query(tr, QStringLiteral("delete from doc_acc_zag where id_doc > 20000")).execute();
        fb::Query(tr, QStringLiteral("update spr_const set s_value = 'другое' where name starting with 'TEST_1'")).execute();
        tr.commit();
    }
    const auto before = digestOf(database);
    ASSERT_NE(before, restored);
    ASSERT_GT(before.size(), 50u);

    const QString folder = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString journal = QDir(folder).filePath(QStringLiteral("server-restore.json"));
    const QStringList helper{QStringLiteral("server-restore"), database.database, database.password, zip, folder};
    const auto kept = [&] {
        const QStringList archives = filesIn(folder, QStringLiteral("before-restore-*.zip"));
        return archives.isEmpty() ? QString() : QDir::toNativeSeparators(QDir(folder).filePath(archives.constLast()));
    };
    struct Moment
    {
        QString line;
        int count;
        bool touched;
    };
    const QString table = QStringLiteral("restoring data for table DOC_ACC_ZAG");
    const QString finishing = QStringLiteral("finishing, closing, and going home");
    for (const Moment &m : {Moment{table, 1, false}, Moment{finishing, 1, false}, Moment{table, 2, true},
                            Moment{finishing, 2, true}}) {
        SCOPED_TRACE(QStringLiteral("%1 #%2").arg(m.line).arg(m.count).toStdString());
        {
            StoppedHelper restore(helper, m.line, m.count);
            ASSERT_TRUE(restore.stopped()) << restore.output().toStdString();
            restore.kill();
        }
        ASSERT_TRUE(QFileInfo::exists(journal));
        const QString words = FinishServerRestore(journal, database);
        EXPECT_EQ(words, m.touched ? msgFormat(MsgId::ServerRestoreInterruptedRolledBack, kept())
                                   : msg(MsgId::ServerRestoreInterruptedUntouched));
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_EQ(digestOf(database), before);
        // Beside the database, at most the new databases of killed restores,
        // which the server's killed service holds.
        const QStringList others =
            filesIn(server.dataDir()).filter(QRegularExpression(QStringLiteral("^(?!furns\\.fdb(\\.restore-|$))")));
        EXPECT_EQ(others, QStringList());
    }

    // Left alone.
    const QStringList serverFiles = filesIn(server.dataDir());
    QProcess whole;
    whole.start(kHelper, helper);
    ASSERT_TRUE(whole.waitForFinished(300000));
    ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    const QString keptArchive = QString::fromUtf8(whole.readAllStandardOutput()).trimmed();
    EXPECT_EQ(QDir::toNativeSeparators(keptArchive), kept());
    EXPECT_EQ(digestOf(database), restored);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(filesIn(server.dataDir()).join(QLatin1Char(' ')).toStdString(), serverFiles.join(QLatin1Char(' ')).toStdString());
    RestoreOnServer(keptArchive, QString(), database, ProgramVersionNumber, {journal, folder});
    EXPECT_EQ(digestOf(database), before);

    const QString locked = dir.filePath(QStringLiteral("locked.zip"));
    BackupToZip(database, locked, QStringLiteral("pw"));
    const QStringList archives = filesIn(folder);
    try {
        RestoreOnServer(locked, QStringLiteral("wrong"), database, ProgramVersionNumber, {journal, folder});
        ADD_FAILURE() << "restored";
    } catch (const std::exception &e) {
        EXPECT_EQ(ErrorTextForUser(e), msg(MsgId::BackupWrongPassword));
    }
    EXPECT_EQ(filesIn(folder), archives);
    EXPECT_EQ(digestOf(database), before);
}

// Another workstation attaches while the archive is restored into the new
// database (after the window's check) and saves an order. The server does
// not replace a database in use: the restore stops there and says that
// others work in the database; the database keeps the other's order, and
// nothing is left for the next start to take back.
TEST(ServerRestore, AWorkstationAttachedMeanwhileKeepsTheDatabaseAndItsWork)
{
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    {
        TempDatabase made(TempDatabase::basaScript());
        fb::Transaction tr(made.connection());
        fb::Query(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 200) do begin "
                                     "insert into doc_acc_zag (id_doc, docnum, komment) values (:i, :i, 'Заказ ' || :i); "
                                     "i = i + 1; end end"))
            .execute();
        tr.commit();
        made.connection().detach();
        ASSERT_TRUE(QFile::copy(made.path(), server.serverPath(QStringLiteral("shop.fdb"))));
    }
    const fb::ConnectionParams database = server.params(QStringLiteral("shop.fdb"));
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("archive.zip"));
    BackupToZip(database, zip, QString());
    const QStringList serverFiles = filesIn(server.dataDir());

    const QString folder = dir.filePath(QStringLiteral("data"));
    const QString journal = QDir(folder).filePath(QStringLiteral("server-restore.json"));
    std::optional<fb::Connection> other;
    try {
        RestoreOnServer(zip, QString(), database, ProgramVersionNumber, {journal, folder}, {}, [&] {
            other.emplace(database);
            fb::Transaction tr(*other);
            fb::Query(tr, QStringLiteral("insert into doc_acc_zag (id_doc, docnum, komment) values (900, 900, 'Чужой')"))
                .execute();
            tr.commit();
        });
        ADD_FAILURE() << "restored over another's attachment";
    } catch (const std::exception &e) {
        EXPECT_EQ(ErrorTextForUser(e), msg(MsgId::BackupRestoreUsersAttached));
    }
    ASSERT_TRUE(other.has_value());
    {
        fb::Transaction tr(*other);
        fb::Query q(tr, QStringLiteral("select komment from doc_acc_zag where id_doc = 900"));
        q.execute();
        ASSERT_TRUE(q.next()) << "the other's order is there";
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("Чужой"));
    }
    other->detach();
    EXPECT_FALSE(QFileInfo::exists(journal)) << "nothing for the next start to take back";
    EXPECT_EQ(FinishServerRestore(journal, database), QString());
    EXPECT_EQ(digestOf(database).at(QStringLiteral("DOC_ACC_ZAG")).rows, 201) << "the other's order stays";
    EXPECT_EQ(filesIn(folder, QStringLiteral("before-restore-*.zip")), QStringList()) << "the database was not touched";
    EXPECT_EQ(filesIn(server.dataDir()), serverFiles) << "the new database is dropped";
}

} // namespace
