#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/Messages.h"
#include "core/Versions.h"

#include "TableDigest.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FbServer.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace {

void seedOrders(fb::Connection &connection, int count = 50)
{
    fb::Transaction tr(connection);
    fb::Query insert(tr, QStringLiteral("insert into doc_acc_zag (id_doc, docnum, docdate, komment, prim, img_map, kurs) "
                                        "values (:id, :num, :d, :k, :p, :img, :kurs)"));
    for (int i = 1; i <= count; ++i) {
        insert.setParam(QStringLiteral("id"), i);
        insert.setParam(QStringLiteral("num"), 1000 + i);
        insert.setParam(QStringLiteral("d"), QDate(2026, 1, 1).addDays(i));
        insert.setParam(QStringLiteral("k"), i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("Заказ «%1»").arg(i)));
        insert.setParam(QStringLiteral("p"), QStringLiteral("Примечание\nстрока %1").arg(i));
        insert.setParam(QStringLiteral("img"), QByteArray(200 + i, char(i)));
        insert.setParam(QStringLiteral("kurs"), 1.0 / i);
        insert.execute();
    }
    tr.commit();
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

int run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (out)
        *out = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A zip of the given entries, as any archiver would write it.
void writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries)
{
    QuaZip archive(path);
    ASSERT_TRUE(archive.open(QuaZip::mdCreate));
    for (const auto &[name, bytes] : entries) {
        QuaZipFile entry(&archive);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        entry.write(bytes);
        entry.close();
    }
    archive.close();
}

// The entries of an archive by name.
std::map<QString, QByteArray> readZip(const QString &path)
{
    std::map<QString, QByteArray> entries;
    QuaZip archive(path);
    if (!archive.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFile entry(&archive);
        entry.open(QIODevice::ReadOnly);
        entries[archive.getCurrentFileName()] = entry.readAll();
    }
    return entries;
}

// What the user reads when the restore refuses the archive; empty when it
// restored.
QString restoreRefusal(const QString &zip, const QString &password, const fb::ConnectionParams &database,
                       qint64 version = ProgramVersionNumber)
{
    try {
        RestoreFromZip(zip, password, database, version);
        return QString();
    } catch (const std::exception &e) {
        return ErrorTextForUser(e);
    }
}

// Sets the database's version generator.
void setVersion(fb::Connection &connection, qint64 version)
{
    fb::Transaction tr(connection);
    fb::Query q(tr, QStringLiteral("select gen_id(gen_ver, cast(:v as bigint) - gen_id(gen_ver, 0)) from rdb$database"));
    q.setParam(QStringLiteral("v"), version);
    q.execute();
    q.next();
    tr.commit();
}

QByteArray withoutSize(const QByteArray &manifest)
{
    QJsonObject root = QJsonDocument::fromJson(manifest).object();
    root.remove(QStringLiteral("size"));
    return QJsonDocument(root).toJson();
}

class DbBackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        seedOrders(db.connection());
        before = DigestTables(db.connection());
    }

    // True when no restore file is left beside the database.
    bool aloneInItsFolder() const
    {
        return QDir(QFileInfo(db.path()).path()).entryList(QDir::Files) == QStringList{QFileInfo(db.path()).fileName()};
    }

    TempDatabase db{TempDatabase::basaScript()};
    QTemporaryDir dir;
    std::map<QString, TableDigest> before;
};

TEST_F(DbBackupTest, ArchiveOpensWithUnzipAndRestoresWithGbak)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    QStringList lines;
    int lastPercent = -1;
    TBackupProgress progress;
    progress.onLine = [&](const QString &line) { lines << line; };
    progress.onPercent = [&](int percent) { lastPercent = percent; };
    BackupToZip(db.params(), zip, QStringLiteral("секрет1"), progress);
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_EQ(lastPercent, 100);
    // Nothing but the archive is left beside it, and only the user may read it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("copy.zip")});
    QByteArray mode;
    ASSERT_EQ(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), zip}, &mode), 0);
    EXPECT_EQ(mode.trimmed(), "600");

    QByteArray listing;
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-l"), zip}, &listing), 0);
    EXPECT_TRUE(listing.contains("temp.gbk"));
    EXPECT_TRUE(listing.contains("manifest.json"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // Encrypted: without the password nothing usable comes out.
    EXPECT_NE(run(QStringLiteral("unzip"), {QStringLiteral("-P"), QStringLiteral("wrong"), QStringLiteral("-o"), zip,
                                            QStringLiteral("-d"), out}),
              0);
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-P"), QStringLiteral("секрет1"), QStringLiteral("-o"), zip,
                                            QStringLiteral("-d"), out}),
              0);
    const QString gbakFile = dir.filePath(QStringLiteral("gbak.fdb"));
    QByteArray restoreLog;
    ASSERT_EQ(run(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-v"), QDir(out).filePath(QStringLiteral("temp.gbk")),
                                           gbakFile, QStringLiteral("-user"), db.params().user},
                  &restoreLog),
              0);
    // The engine's own format of this platform, not the transportable one.
    EXPECT_TRUE(restoreLog.contains("restoring data for table")) << restoreLog.toStdString();
    EXPECT_FALSE(restoreLog.contains("transportable backup")) << restoreLog.toStdString();
    fb::ConnectionParams params = db.params();
    params.database = gbakFile;
    fb::Connection restored(params);
    EXPECT_EQ(DigestTables(restored), before);
}

TEST_F(DbBackupTest, RestoreReplacesTheDatabaseWithTheArchivedOne)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    {
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("delete from doc_acc_zag where id_doc > 10")).execute();
        tr.commit();
    }
    ASSERT_NE(DigestTables(db.connection()), before);
    db.connection().detach();

    RestoreFromZip(zip, QString(), db.params(), ProgramVersionNumber);
    EXPECT_TRUE(aloneInItsFolder());
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

// Another workstation attaches while the archive is restored beside the
// database, after the window found no one else there. The database file is
// not replaced under it: what it saved after would go into the file replaced
// and be lost. The restore is refused in words; the database and the other's
// work stay, and nothing is left beside it.
TEST_F(DbBackupTest, AWorkstationAttachedMeanwhileKeepsTheDatabaseAndItsWork)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    db.connection().detach();
    std::optional<fb::Connection> other;
    try {
        RestoreFromZip(zip, QString(), db.params(), ProgramVersionNumber, {}, [&] { other.emplace(db.params()); });
        ADD_FAILURE() << "restored under another workstation";
    } catch (const std::exception &e) {
        EXPECT_EQ(ErrorTextForUser(e), msg(MsgId::BackupRestoreUsersAttached));
    }
    ASSERT_TRUE(other.has_value());
    {
        fb::Transaction tr(*other);
        fb::Query(tr, QStringLiteral("insert into doc_acc_zag (id_doc, docnum) values (9999, 1)")).execute();
        tr.commit();
    }
    other.reset();
    EXPECT_TRUE(aloneInItsFolder());
    db.connection().attach(db.params());
    fb::Transaction tr(db.connection());
    fb::Query q(tr, QStringLiteral("select count(*) from doc_acc_zag where id_doc = 9999"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.toInt(0), 1) << "the other's order is there";
}

// The settings in a database file's header as the engine's statistics tell
// them: those a restore decides.
QStringList headerSettings(const QString &database, const QString &user)
{
    QByteArray out;
    if (run(QStringLiteral("fbsvcmgr"), {QStringLiteral("service_mgr"), QStringLiteral("-user"), user,
                                         QStringLiteral("action_db_stats"), QStringLiteral("dbname"), database,
                                         QStringLiteral("sts_hdr_pages")},
            &out) != 0)
        return {QStringLiteral("no statistics: ") + QString::fromUtf8(out)};
    static const QRegularExpression setting(
        QStringLiteral("^\\s*(Page size|ODS version|Page buffers|Database dialect|Sweep interval:|Attributes)\\s+(.*)$"));
    QStringList settings;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch m = setting.match(line); m.hasMatch())
            settings << m.captured(1) + QLatin1Char('=') + m.captured(2).trimmed();
    }
    return settings;
}

// The restored database has the settings that gbak's own restore of the same
// backup gives: forced writes on, the engine's page buffers, the page size.
TEST_F(DbBackupTest, RestoredDatabaseHasTheSettingsOfGbaksRestore)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    db.connection().detach();
    RestoreFromZip(zip, QString(), db.params(), ProgramVersionNumber);

    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-o"), zip, QStringLiteral("-d"), out}), 0);
    const QString gbakFile = dir.filePath(QStringLiteral("gbak.fdb"));
    ASSERT_EQ(run(QStringLiteral("gbak"), {QStringLiteral("-c"), QDir(out).filePath(QStringLiteral("temp.gbk")), gbakFile,
                                           QStringLiteral("-user"), db.params().user}),
              0);
    const QStringList ours = headerSettings(db.path(), db.params().user);
    EXPECT_EQ(ours.size(), 6) << ours.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ours.contains(QStringLiteral("Attributes=force write"))) << ours.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ours.contains(QStringLiteral("Page buffers=0"))) << ours.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ours, headerSettings(gbakFile, db.params().user));
}

// An archive that does not yield the backup is refused in words that say
// why: the password, the archive, or the file itself; the database stays
// byte for byte as it was, and nothing is left beside it.
TEST_F(DbBackupTest, ArchiveThatYieldsNoBackupIsRefusedInWords)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QStringLiteral("pw"));
    QFile whole(zip);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    const auto forged = [&](const QString &name, const QByteArray &content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    };
    const QString truncated = forged(QStringLiteral("truncated.zip"), bytes.left(bytes.size() / 2));
    // A few bytes changed in the middle of the packed backup: the password
    // is right, the content is not.
    QByteArray changed = bytes;
    for (qsizetype i = changed.size() / 3; i < changed.size() / 3 + 16; ++i)
        changed[i] = static_cast<char>(~changed[i]);
    const QString damaged = forged(QStringLiteral("damaged.zip"), changed);
    const QString other = forged(QStringLiteral("other.zip"), QByteArray());

    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    struct Case
    {
        QString zip, password;
        MsgId words;
    };
    for (const Case &c : {Case{zip, QStringLiteral("wrong"), MsgId::BackupWrongPassword},
                          Case{zip, QString(), MsgId::BackupWrongPassword},
                          Case{damaged, QStringLiteral("pw"), MsgId::BackupArchiveDamaged},
                          Case{truncated, QStringLiteral("pw"), MsgId::BackupArchiveDamaged},
                          Case{other, QString(), MsgId::BackupArchiveDamaged},
                          Case{dir.filePath(QStringLiteral("none.zip")), QString(), MsgId::BackupFileNotFound}}) {
        SCOPED_TRACE(c.zip.toStdString() + " / " + c.password.toStdString());
        EXPECT_EQ(restoreRefusal(c.zip, c.password, db.params()), msg(c.words));
        EXPECT_EQ(fileHash(db.path()), unchanged);
        EXPECT_TRUE(aloneInItsFolder());
    }
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

// The encryption's header tells one wrong password in 256 from the right one
// by a single byte; whatever password passes it by chance must still be told
// as wrong, not as a damaged archive. Nothing is restored for any of them.
TEST_F(DbBackupTest, EveryWrongPasswordIsToldAsSuch)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QStringLiteral("pw"));
    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    // About twelve of these pass the header's byte, the rest fail it.
    for (int i = 0; i < 3000; ++i) {
        const QString password = QStringLiteral("wrong%1").arg(i);
        const QString words = restoreRefusal(zip, password, db.params());
        if (words != msg(MsgId::BackupWrongPassword)) {
            ADD_FAILURE() << password.toStdString() << ": " << words.toStdString();
            break;
        }
    }
    EXPECT_EQ(fileHash(db.path()), unchanged);
    EXPECT_TRUE(aloneInItsFolder());
}

// The backup goes to the restore as it is unpacked, so that the archive is
// known whole only at its end: an entry that holds other bytes than it
// states (its last byte missing or changed, which the engine's restore does
// not need) refuses the archive after the restore has read it, and the
// database stays.
TEST_F(DbBackupTest, BackupThatComesOutOtherThanItsEntryStatesIsRefusedAtItsEnd)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    const QByteArray gbk = readZip(zip)[QStringLiteral("temp.gbk")];
    ASSERT_GT(gbk.size(), 100000);
    // An archive without a manifest, whose records of "temp.gbk" (the local
    // one and the central one) state the size and the checksum of `stated`.
    int archives = 0;
    const auto archiveStating = [&](const QByteArray &content, const QByteArray &stated) {
        const QString path = dir.filePath(QStringLiteral("stating%1.zip").arg(++archives));
        writeZip(path, {{QStringLiteral("temp.gbk"), content}});
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype central = bytes.lastIndexOf(QByteArrayLiteral("PK\x01\x02"));
        EXPECT_GT(central, 0);
        EXPECT_TRUE(bytes.startsWith(QByteArrayLiteral("PK\x03\x04")));
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(stated.constData()), uInt(stated.size())));
        for (int i = 0; i < 4; ++i) {
            bytes[14 + i] = bytes[central + 16 + i] = char((crc >> (8 * i)) & 0xff);
            bytes[22 + i] = bytes[central + 24 + i] = char((quint32(stated.size()) >> (8 * i)) & 0xff);
        }
        file.seek(0);
        file.write(bytes);
        return path;
    };
    QByteArray changed = gbk;
    changed[gbk.size() - 1] = char(~changed[gbk.size() - 1]);
    const QStringList lying{archiveStating(gbk.left(gbk.size() - 1), gbk), archiveStating(changed, gbk)};

    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    for (const QString &path : lying) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(restoreRefusal(path, QString(), db.params()), msg(MsgId::BackupArchiveDamaged));
        EXPECT_EQ(fileHash(db.path()), unchanged);
        EXPECT_TRUE(aloneInItsFolder());
    }
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

// A backup of a newer database is refused, whether its manifest says so
// before anything is restored or (an archive without one) the restored file
// shows it: the next start would refuse it and the current database would be
// gone. A manifest that claims the program's version for a backup of another
// is a forgery. The database stays byte for byte as it was. A backup of an
// older database restores, as it is, for the next start to upgrade; so does
// the return after a failed upgrade, which asks for the version the database
// had.
TEST_F(DbBackupTest, OnlyABackupOfANewerDatabaseIsRefused)
{
    const qint64 older = ProgramVersionNumber - 1;
    const qint64 newerVersion = ProgramVersionNumber + 1;
    const QString newerZip = dir.filePath(QStringLiteral("newer.zip"));
    const QString olderZip = dir.filePath(QStringLiteral("older.zip"));
    setVersion(db.connection(), newerVersion);
    BackupToZip(db.params(), newerZip, QString());
    setVersion(db.connection(), older);
    BackupToZip(db.params(), olderZip, QString());
    setVersion(db.connection(), ProgramVersionNumber);
    std::map<QString, QByteArray> newer = readZip(newerZip);
    std::map<QString, QByteArray> olderEntries = readZip(olderZip);
    const QString bare = dir.filePath(QStringLiteral("bare.zip"));
    writeZip(bare, {{QStringLiteral("temp.gbk"), newer[QStringLiteral("temp.gbk")]}});
    const QString olderBare = dir.filePath(QStringLiteral("older-bare.zip"));
    writeZip(olderBare, {{QStringLiteral("temp.gbk"), olderEntries[QStringLiteral("temp.gbk")]}});
    QJsonObject claim = QJsonDocument::fromJson(newer[QStringLiteral("manifest.json")]).object();
    claim.insert(QStringLiteral("version"), ProgramVersionNumber);
    const QString claimed = dir.filePath(QStringLiteral("claimed.zip"));
    writeZip(claimed, {{QStringLiteral("temp.gbk"), newer[QStringLiteral("temp.gbk")]},
                       {QStringLiteral("manifest.json"), QJsonDocument(claim).toJson()}});

    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    const QString program = NumberToVersion(ProgramVersionNumber);
    struct Case
    {
        QString zip, words;
    };
    for (const Case &c : {Case{newerZip, msgFormat(MsgId::BackupNewerVersion, NumberToVersion(newerVersion), program)},
                          Case{bare, msgFormat(MsgId::BackupNewerVersion, NumberToVersion(newerVersion), program)},
                          Case{claimed, msg(MsgId::BackupRestoreVersionDiffers)}}) {
        SCOPED_TRACE(c.zip.toStdString());
        EXPECT_EQ(restoreRefusal(c.zip, QString(), db.params()), c.words);
        EXPECT_EQ(fileHash(db.path()), unchanged);
        EXPECT_TRUE(aloneInItsFolder());
    }

    const auto versionNow = [&] {
        fb::Transaction tr(db.connection());
        fb::Query version(tr, QStringLiteral("select gen_id(gen_ver, 0) from rdb$database"));
        version.execute();
        version.next();
        return version.value(0).toLongLong();
    };
    for (const auto &[zip, asked] : {std::pair{olderZip, ProgramVersionNumber}, std::pair{olderBare, ProgramVersionNumber},
                                     std::pair{olderZip, older}}) {
        SCOPED_TRACE(zip.toStdString());
        EXPECT_EQ(restoreRefusal(zip, QString(), db.params(), asked), QString());
        EXPECT_TRUE(aloneInItsFolder());
        db.connection().attach(db.params());
        EXPECT_EQ(DigestTables(db.connection()), before);
        EXPECT_EQ(versionNow(), older);
        db.connection().detach();
    }
}

// The manifest's numbers are counts: a version, a row count or a size that
// is negative, fractional, too large to be exact or no number refuses the
// archive before anything is restored.
TEST_F(DbBackupTest, ManifestNumbersMustBeCounts)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    std::map<QString, QByteArray> entries = readZip(zip);
    const QJsonObject manifest = QJsonDocument::fromJson(entries[QStringLiteral("manifest.json")]).object();
    ASSERT_TRUE(manifest.value(QStringLiteral("size")).isDouble());
    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    int archives = 0;
    for (const QJsonValue &value : {QJsonValue(-7), QJsonValue(1.5), QJsonValue(1e300), QJsonValue(QStringLiteral("junk"))}) {
        for (const QString &field : {QStringLiteral("version"), QStringLiteral("size"), QStringLiteral("rows")}) {
            SCOPED_TRACE(field.toStdString() + " " + QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString());
            QJsonObject forged = manifest;
            if (field == QLatin1String("rows")) {
                QJsonArray tables = forged.value(QStringLiteral("tables")).toArray();
                QJsonObject first = tables[0].toObject();
                first.insert(field, value);
                tables[0] = first;
                forged.insert(QStringLiteral("tables"), tables);
            } else {
                forged.insert(field, value);
            }
            const QString path = dir.filePath(QStringLiteral("forged%1.zip").arg(++archives));
            writeZip(path, {{QStringLiteral("temp.gbk"), entries[QStringLiteral("temp.gbk")]},
                            {QStringLiteral("manifest.json"), QJsonDocument(forged).toJson()}});
            EXPECT_EQ(restoreRefusal(path, QString(), db.params()), msg(MsgId::BackupArchiveDamaged));
        }
    }
    EXPECT_EQ(fileHash(db.path()), unchanged);
    EXPECT_TRUE(aloneInItsFolder());
}

// The program's own backups pass the unpacking's bound (at most a hundred
// times the archive): the most repetitive database a workshop can have, a
// hundred thousand orders alike but for their numbers.
TEST_F(DbBackupTest, TheProgramsOwnRepetitiveBackupRestores)
{
    {
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("execute block as declare i integer = 1000; begin while (i < 101000) do begin "
                                     "insert into doc_acc_zag (id_doc, docnum) values (:i, :i); i = i + 1; end end"))
            .execute();
        tr.commit();
    }
    before = DigestTables(db.connection());
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    db.connection().detach();
    EXPECT_EQ(restoreRefusal(zip, QString(), db.params()), QString());
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

// The totals of the orders' lines come back as they were (a restore fires
// no trigger of the lines, and adds no row), and the lines' trigger keeps
// them in the restored database.
TEST_F(DbBackupTest, LineTotalsComeBackAndFollowTheLinesAfterARestore)
{
    {
        fb::Transaction tr(db.connection());
        fb::Query line(tr, QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, kol, f_sqrt, perimetr) "
                                          "values (:d, :s, :k, :f, :p)"));
        for (int i = 1; i <= 40; ++i) {
            line.setParam(QStringLiteral("d"), 1 + i % 9);
            line.setParam(QStringLiteral("s"), i);
            line.setParam(QStringLiteral("k"), 1 + i % 4);
            line.setParam(QStringLiteral("f"), 0.1 * i);
            line.setParam(QStringLiteral("p"), i % 5 == 0 ? QVariant() : QVariant(1.3 * i));
            line.execute();
        }
        tr.commit();
    }
    before = DigestTables(db.connection());
    ASSERT_EQ(before.at(QStringLiteral("DOC_ACC_TOTALS")).rows, 9);
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    db.connection().detach();
    EXPECT_EQ(restoreRefusal(zip, QString(), db.params()), QString());
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);

    fb::Transaction tr(db.connection());
    fb::Query(tr, QStringLiteral("delete from doc_acc_cnt where id_doc = 2")).execute();
    fb::Query(tr, QStringLiteral("update doc_acc_cnt set kol = 10 where id_doc = 3 and id_str = 2")).execute();
    fb::Query total(tr, QStringLiteral("select (select count(*) from doc_acc_totals where id_doc = 2), "
                                       "(select kol_izd from doc_acc_totals where id_doc = 3) from rdb$database"));
    total.execute();
    ASSERT_TRUE(total.next());
    EXPECT_EQ(total.toInt(0), 0);
    // Lines 2, 11, 20, 29, 38 of order 3: counts 3, 4, 1, 2, 3, the first now 10.
    EXPECT_EQ(total.value(1).toLongLong(), 10 + 4 + 1 + 2 + 3);
}

// The manifest is what the backup counted: the version and every table's
// rows, a table of tens of thousands among them (the service tells its count
// on the way too).
TEST_F(DbBackupTest, ArchiveCarriesWhatTheBackupCounted)
{
    {
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("execute block as declare i integer = 1000; begin while (i < 26000) do begin "
                                     "insert into doc_acc_zag (id_doc, docnum) values (:i, :i); i = i + 1; end end"))
            .execute();
        tr.commit();
    }
    before = DigestTables(db.connection());
    ASSERT_EQ(before.at(QStringLiteral("DOC_ACC_ZAG")).rows, 25050);
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QStringLiteral("pw"));
    const TUnpackedBackup unpacked = UnpackBackup(zip, QStringLiteral("pw"), dir.path());
    ASSERT_FALSE(unpacked.file.isEmpty());
    ASSERT_TRUE(unpacked.manifest.present);
    fb::Transaction tr(db.connection());
    fb::Query version(tr, QStringLiteral("select gen_id(gen_ver, 0) from rdb$database"));
    version.execute();
    version.next();
    EXPECT_EQ(unpacked.manifest.version, version.value(0).toLongLong());
    tr.commit();
    std::map<QString, qint64> counted(unpacked.manifest.tables.begin(), unpacked.manifest.tables.end());
    EXPECT_EQ(counted.size(), before.size());
    for (const auto &[table, digest] : before)
        EXPECT_EQ(counted[table], digest.rows) << table.toStdString();
}

// A backup cut short, as a copy that broke off would leave it: the restore
// fails (the engine is never left asking for the rest) and the database file
// stays byte for byte what it was, with or without the manifest of the whole.
TEST_F(DbBackupTest, HalfABackupIsRefusedAndTheDatabaseStays)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    std::map<QString, QByteArray> entries = readZip(zip);
    const QByteArray gbk = entries[QStringLiteral("temp.gbk")];
    ASSERT_GT(gbk.size(), 100000);
    const QByteArray half = gbk.left(gbk.size() / 2);
    const QByteArray manifest = entries[QStringLiteral("manifest.json")];
    const QString older = dir.filePath(QStringLiteral("older.zip"));
    writeZip(older, {{QStringLiteral("temp.gbk"), half}});
    const QString sizeUntold = dir.filePath(QStringLiteral("untold.zip"));
    writeZip(sizeUntold, {{QStringLiteral("temp.gbk"), half}, {QStringLiteral("manifest.json"), withoutSize(manifest)}});
    const QString sizeTold = dir.filePath(QStringLiteral("told.zip"));
    writeZip(sizeTold, {{QStringLiteral("temp.gbk"), half}, {QStringLiteral("manifest.json"), manifest}});

    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    struct Case
    {
        QString zip;
        MsgId words;
    };
    // The engine finds the backup cut short; a manifest that tells the
    // backup's size refuses it before.
    for (const Case &c : {Case{older, MsgId::DbErrorBackupDamaged}, Case{sizeUntold, MsgId::DbErrorBackupDamaged},
                          Case{sizeTold, MsgId::BackupArchiveDamaged}}) {
        SCOPED_TRACE(c.zip.toStdString());
        EXPECT_EQ(restoreRefusal(c.zip, QString(), db.params()), msg(c.words));
        EXPECT_EQ(fileHash(db.path()), unchanged);
        EXPECT_TRUE(aloneInItsFolder());
    }
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

// A restore that opens but holds other rows than its backup counted is
// refused before it replaces anything, naming the first table that differs;
// a manifest that cannot be read refuses the archive.
TEST_F(DbBackupTest, RestoreThatDiffersFromTheManifestIsRefused)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    BackupToZip(db.params(), zip, QString());
    std::map<QString, QByteArray> entries = readZip(zip);
    const QByteArray gbk = entries[QStringLiteral("temp.gbk")];
    const QJsonObject manifest = QJsonDocument::fromJson(entries[QStringLiteral("manifest.json")]).object();
    int archives = 0;
    const auto archiveWith = [&](const QByteArray &text) {
        const QString path = dir.filePath(QStringLiteral("forged%1.zip").arg(++archives));
        writeZip(path, {{QStringLiteral("temp.gbk"), gbk}, {QStringLiteral("manifest.json"), text}});
        return path;
    };
    QJsonObject more = manifest;
    QJsonArray tables = more.value(QStringLiteral("tables")).toArray();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        QJsonObject table = tables[i].toObject();
        if (table.value(QStringLiteral("name")) == QStringLiteral("DOC_ACC_ZAG")) {
            ASSERT_EQ(table.value(QStringLiteral("rows")).toInteger(), 50);
            table.insert(QStringLiteral("rows"), 51);
            tables[i] = table;
        }
    }
    more.insert(QStringLiteral("tables"), tables);
    const QString moreOrders = archiveWith(QJsonDocument(more).toJson());
    const QString unreadable = archiveWith(QByteArrayLiteral("{{"));

    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    try {
        RestoreFromZip(moreOrders, QString(), db.params(), ProgramVersionNumber);
        ADD_FAILURE() << "restored";
    } catch (const TRestoreMismatch &e) {
        EXPECT_EQ(e.table(), QStringLiteral("DOC_ACC_ZAG"));
        EXPECT_TRUE(ErrorTextForUser(e).contains(QStringLiteral("(таблица DOC_ACC_ZAG)"))) << ErrorTextForUser(e).toStdString();
    }
    EXPECT_EQ(restoreRefusal(unreadable, QString(), db.params()), msg(MsgId::BackupArchiveDamaged));
    EXPECT_EQ(fileHash(db.path()), unchanged);
    EXPECT_TRUE(aloneInItsFolder());

    // The archive as the backup wrote it restores.
    RestoreFromZip(zip, QString(), db.params(), ProgramVersionNumber);
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

TEST_F(DbBackupTest, BackupFileThatDoesNotRestoreLeavesTheDatabaseUntouched)
{
    // The archive is whole but its backup file is none: the restore fails,
    // its new file is removed and the database stays.
    const QString zip = dir.filePath(QStringLiteral("bad.zip"));
    {
        QuaZip archive(zip);
        ASSERT_TRUE(archive.open(QuaZip::mdCreate));
        QuaZipFile entry(&archive);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("temp.gbk"))));
        entry.write(QByteArray(100000, 'x'));
        entry.close();
        archive.close();
    }
    db.connection().detach();
    const QByteArray unchanged = fileHash(db.path());
    EXPECT_THROW(RestoreFromZip(zip, QString(), db.params(), ProgramVersionNumber), fb::Error);
    EXPECT_TRUE(aloneInItsFolder());
    EXPECT_EQ(fileHash(db.path()), unchanged);
    db.connection().attach(db.params());
    EXPECT_EQ(DigestTables(db.connection()), before);
}

TEST_F(DbBackupTest, FailedBackupKeepsAnExistingArchive)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    QFile old(zip);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous archive");
    old.close();
    fb::ConnectionParams missing = db.params();
    missing.database = dir.filePath(QStringLiteral("missing.fdb"));
    EXPECT_THROW(BackupToZip(missing, zip, QString()), fb::Error);
    EXPECT_EQ(fileHash(zip), QCryptographicHash::hash("previous archive", QCryptographicHash::Sha256));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("copy.zip")});
}

// An engine that removed its backup file but whose failure never reached
// its account, with room to spare: the backup fails as the database's, not
// as a disk that is full, and an existing archive stays.
TEST_F(DbBackupTest, BackupWhoseFileTheEngineRemovedSilentlyFails)
{
    const QString zip = dir.filePath(QStringLiteral("copy.zip"));
    QFile old(zip);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous archive");
    old.close();
    const TBackupService silent = [](const fb::ConnectionParams &database, const QString &backupFile,
                                     const fb::LineCallback &onLine) {
        fb::backupDatabase(database, backupFile, onLine);
        QFile::remove(backupFile);
    };
    try {
        BackupToZip(db.params(), zip, QString(), {}, silent);
        ADD_FAILURE() << "backed up";
    } catch (const fb::Error &e) {
        EXPECT_EQ(ErrorTextForUser(e).toStdString(), msg(MsgId::DbErrorOther).toStdString());
    }
    EXPECT_EQ(fileHash(zip), QCryptographicHash::hash("previous archive", QCryptographicHash::Sha256));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("copy.zip")});
}

// A server's database comes over the connection into the archive on this
// computer, whole, in the server's large pieces: the program's database with
// thousands of orders. Firebird's own gbak reads the archive's backup, and the
// program's restore puts it in place of a database here, to the same rows.
TEST(DbBackupServer, AServersDatabaseIsBackedUpHereAndRestores)
{
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    // Made here and handed to the server, which is quicker than running the
    // creation script over the connection.
    {
        TempDatabase made(TempDatabase::basaScript());
        seedOrders(made.connection(), 3000);
        made.connection().detach();
        ASSERT_TRUE(QFile::copy(made.path(), server.serverPath(QStringLiteral("orders.fdb"))));
    }
    const fb::ConnectionParams params = server.params(QStringLiteral("orders.fdb"));
    fb::Connection remote(params);
    const auto before = DigestTables(remote);
    ASSERT_EQ(before.at(QStringLiteral("DOC_ACC_ZAG")).rows, 3000);

    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("server.zip"));
    int busy = 0;
    TBackupProgress progress;
    progress.onPercent = [&](int percent) { busy += percent < 0; };
    BackupToZip(params, zip, QStringLiteral("pw"), progress);
    EXPECT_GT(busy, 0);
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-P"), QStringLiteral("pw"), QStringLiteral("-o"), zip,
                                            QStringLiteral("-d"), out}),
              0);
    const QString viaGbak = dir.filePath(QStringLiteral("gbak.fdb"));
    QByteArray restoreLog;
    ASSERT_EQ(run(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-v"), QDir(out).filePath(QStringLiteral("temp.gbk")),
                                           viaGbak, QStringLiteral("-user"), QStringLiteral("SYSDBA")},
                  &restoreLog),
              0);
    EXPECT_TRUE(restoreLog.contains("restoring data for table")) << restoreLog.toStdString();
    EXPECT_FALSE(restoreLog.contains("transportable backup")) << restoreLog.toStdString();
    fb::ConnectionParams here = params;
    here.database = viaGbak;
    here.password.clear();
    {
        fb::Connection restored(here);
        EXPECT_EQ(DigestTables(restored), before);
    }

    // The archive restores a database on this computer too.
    TempDatabase local(TempDatabase::basaScript());
    local.connection().detach();
    RestoreFromZip(zip, QStringLiteral("pw"), local.params(), ProgramVersionNumber);
    local.connection().attach(local.params());
    EXPECT_EQ(DigestTables(local.connection()), before);

    // A database the server does not have leaves no archive.
    fb::ConnectionParams missing = server.params(QStringLiteral("missing.fdb"));
    const QString none = dir.filePath(QStringLiteral("none.zip"));
    EXPECT_THROW(BackupToZip(missing, none, QString()), fb::Error);
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST(DbBackupLocal, LocalPathsAreToldFromServers)
{
    EXPECT_TRUE(IsLocalDatabase(QStringLiteral("/data/furns.gdb")));
    EXPECT_FALSE(IsLocalDatabase(QStringLiteral("srv:/data/furns.gdb")));
    EXPECT_FALSE(IsLocalDatabase(QStringLiteral("srv/3051:/data/furns.gdb")));
    EXPECT_FALSE(IsLocalDatabase(QString()));
}

} // namespace
