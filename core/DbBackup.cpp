#include "core/DbBackup.h"

#include "core/DBStructure.h"
#include "core/Folders.h"
#include "core/GrowingFile.h"
#include "core/Log.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Services.h"
#include "platform/fb/Transaction.h"
#include "platform/guard/ZipGuard.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <zlib.h>

namespace {

const QString kBackupEntry = QStringLiteral("temp.gbk");
const QString kManifestEntry = QStringLiteral("manifest.json");
constexpr qint64 kChunk = 1 << 20;
// A manifest names a hundred-odd tables: a few kilobytes.
constexpr qint64 kManifestLimit = 1 << 20;

void report(const TBackupProgress &progress, qint64 done, qint64 total)
{
    if (progress.onPercent)
        progress.onPercent(total > 0 ? static_cast<int>(qRound64(100.0 * done / total)) : 100);
}

// A name beside `file` that nothing uses yet.
QString freshNameBeside(const QString &file, const QString &tag)
{
    for (;;) {
        const QString name = QStringLiteral("%1.%2-%3").arg(file, tag).arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                          QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

QByteArray manifestText(const TBackupManifest &manifest)
{
    QJsonArray tables;
    for (const auto &[name, rows] : manifest.tables)
        tables.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("rows"), rows}});
    QJsonObject root{{QStringLiteral("version"), manifest.version}};
    if (!manifest.tables.empty())
        root.insert(QStringLiteral("tables"), tables);
    return QJsonDocument(root).toJson();
}

// False for a text that is no manifest of ours.
bool readManifest(const QByteArray &text, TBackupManifest &manifest)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble())
        return false;
    manifest.present = true;
    manifest.version = version.toInteger(-1);
    for (const QJsonValue &entry : root.value(QStringLiteral("tables")).toArray()) {
        const QJsonValue name = entry.toObject().value(QStringLiteral("name"));
        const QJsonValue rows = entry.toObject().value(QStringLiteral("rows"));
        if (!name.isString() || !rows.isDouble())
            return false;
        manifest.tables.emplace_back(name.toString(), rows.toInteger(-1));
    }
    return true;
}

// A new, empty archive file for its owner alone, so that the rows never lie
// in a file others may read, opened for the archiver to write into.
void createArchive(QuaZip &zip, const QString &zipFile, bool zip64)
{
    QFile create(zipFile);
    if (!create.open(QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        throw TArchiveError(MsgId::BackupCannotCreateFile,
                            QStringLiteral("Cannot create %1: %2").arg(zipFile, create.errorString()));
    create.close();
    zip.setZipName(zipFile);
    zip.setZip64Enabled(zip64);
    if (!zip.open(QuaZip::mdCreate))
        throw TArchiveError(MsgId::BackupCannotCreateFile, QStringLiteral("Cannot create %1").arg(zipFile));
}

void openEntry(QuaZipFile &entry, const QString &name, const QString &zipFile, const QByteArray &password)
{
    QuaZipNewInfo info(name);
    info.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!entry.open(QIODevice::WriteOnly, info, password.isEmpty() ? nullptr : password.constData(), 0, Z_DEFLATED,
                    Z_BEST_SPEED))
        throw TArchiveError(MsgId::BackupCannotWriteFile, QStringLiteral("Cannot write %1").arg(zipFile));
}

void closeEntry(QuaZipFile &entry, const QString &zipFile)
{
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        throw TArchiveError(MsgId::BackupCannotWriteFile, QStringLiteral("Cannot write %1").arg(zipFile));
}

void writeEntry(QuaZip &zip, const QString &name, const QString &zipFile, const QByteArray &password, QIODevice &in,
                const std::function<void(qint64)> &onDone)
{
    QuaZipFile entry(&zip);
    openEntry(entry, name, zipFile, password);
    QByteArray buffer;
    qint64 done = 0;
    while (!(buffer = in.read(kChunk)).isEmpty()) {
        if (entry.write(buffer) != buffer.size())
            throw TArchiveError(MsgId::BackupCannotWriteFile, QStringLiteral("Cannot write %1").arg(zipFile));
        done += buffer.size();
        onDone(done);
    }
    closeEntry(entry, zipFile);
}

// The manifest, the archive's last entry, and the archive closed.
void finishArchive(QuaZip &zip, const TBackupManifest &manifest, const QString &zipFile, const QByteArray &password)
{
    QByteArray text = manifestText(manifest);
    QBuffer manifestIn(&text);
    manifestIn.open(QIODevice::ReadOnly);
    writeEntry(zip, kManifestEntry, zipFile, password, manifestIn, [](qint64) {});
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        throw TArchiveError(MsgId::BackupCannotWriteFile, QStringLiteral("Cannot write %1").arg(zipFile));
}

// Only a backup that does not fit the classic format's 4 GB needs Zip64.
constexpr qint64 kClassicZipLimit = 0xFFFFFFFFLL;

void packArchive(const QString &backupFile, const TBackupManifest &manifest, const QString &zipFile,
                 const QString &password, const TBackupProgress &progress)
{
    QFile in(backupFile);
    if (!in.open(QIODevice::ReadOnly))
        throw TArchiveError(MsgId::BackupCannotWriteFile, in.errorString());
    const qint64 total = in.size();
    QuaZip zip;
    createArchive(zip, zipFile, total >= kClassicZipLimit);
    const QByteArray pass = password.toUtf8();
    report(progress, 0, total);
    writeEntry(zip, kBackupEntry, zipFile, pass, in, [&](qint64 done) { report(progress, done, total); });
    finishArchive(zip, manifest, zipFile, pass);
}

// The service's verbose account, read as it comes: the rows it wrote of each
// table ("writing data for table X", then "N records written"), and any
// failure of the work that the service passes only as a line (a backup file
// that ends early restores "successfully" with the line "ERROR: Backup
// incomplete"): such a line fails the operation.
class ServiceLines
{
public:
    explicit ServiceLines(const TBackupProgress &progress) : m_progress(progress) {}

    fb::LineCallback callback()
    {
        return [this](const QString &line) {
            if (m_error.isEmpty() && line.contains(QLatin1String("ERROR:")))
                m_error = line.trimmed();
            static const QRegularExpression table(QStringLiteral("writing data for table (.+)$"));
            static const QRegularExpression rows(QStringLiteral("^(?:gbak:)?\\s*(\\d+) records written"));
            // A large table reports its count every 10,000 rows on the way;
            // the last report is its whole.
            if (const QRegularExpressionMatch m = table.match(line.trimmed()); m.hasMatch()) {
                m_tables.emplace_back(m.captured(1).trimmed(), -1);
            } else if (const QRegularExpressionMatch m = rows.match(line.trimmed()); m.hasMatch() && !m_tables.empty()) {
                m_tables.back().second = m.captured(1).toLongLong();
            }
            if (m_progress.onLine)
                m_progress.onLine(line);
        };
    }

    void throwOnError() const
    {
        if (!m_error.isEmpty())
            throw fb::Error(m_error);
    }

    // Every table with its count, or nothing when the account was not
    // complete enough to trust.
    std::vector<std::pair<QString, qint64>> tables() const
    {
        for (const auto &[name, rows] : m_tables) {
            if (rows < 0)
                return {};
        }
        return m_tables;
    }

private:
    const TBackupProgress &m_progress;
    QString m_error;
    std::vector<std::pair<QString, qint64>> m_tables;
};

qint64 databaseVersion(fb::Connection &connection)
{
    fb::Transaction transaction(connection);
    fb::Query query(transaction, QStringLiteral("select gen_id(gen_ver, 0) from rdb$database"));
    query.execute();
    const qint64 version = query.next() ? query.value(0).toLongLong() : -1;
    transaction.commit();
    return version;
}

// A server writes the backup to its output, which lands here in the file.
void receiveBackup(const fb::ConnectionParams &database, const QString &backupFile, const TBackupProgress &progress)
{
    QFile out(backupFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TArchiveError(MsgId::BackupCannotWriteFile, out.errorString());
    fb::backupDatabaseToClient(database, [&out, &progress](const char *data, qsizetype size) {
        if (out.write(data, size) != size)
            throw TArchiveError(MsgId::BackupCannotWriteFile, out.errorString());
        if (progress.onPercent)
            progress.onPercent(-1);
    });
    if (!out.flush())
        throw TArchiveError(MsgId::BackupCannotWriteFile, out.errorString());
}

// The rows of the database's tables that a backup holds: its own
// persistent tables (not views, not temporary or external tables).
std::map<QString, qint64> countRows(fb::Connection &connection)
{
    std::map<QString, qint64> counts;
    fb::Transaction transaction(connection);
    {
        fb::Query list(transaction, QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                                   "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                                                   "and coalesce(rdb$relation_type, 0) = 0"));
        list.execute();
        while (list.next())
            counts[list.value(0).toString()] = 0;
    }
    for (auto &[table, rows] : counts) {
        // The name comes from the catalogue.
        fb::Query count(transaction, QStringLiteral("select count(*) from %1").arg(QuoteIdentifier(table)));
        count.execute();
        count.next();
        rows = count.value(0).toLongLong();
    }
    transaction.commit();
    return counts;
}

// Throws TRestoreMismatch naming the first difference between the restored
// database and what its backup held.
void compareWithManifest(fb::Connection &restored, const TBackupManifest &manifest)
{
    if (!manifest.present)
        return;
    if (manifest.version >= 0 && databaseVersion(restored) != manifest.version)
        throw TRestoreMismatch(QString());
    if (manifest.tables.empty())
        return;
    std::map<QString, qint64> counts = countRows(restored);
    for (const auto &[table, rows] : manifest.tables) {
        const auto found = counts.find(table);
        if (found == counts.end() || found->second != rows)
            throw TRestoreMismatch(table);
        counts.erase(found);
    }
    // A table the backup does not name may only be empty.
    for (const auto &[table, rows] : counts) {
        if (rows != 0)
            throw TRestoreMismatch(table);
    }
}

} // namespace

TRestoreMismatch::TRestoreMismatch(const QString &table)
    : std::runtime_error(table.isEmpty() ? std::string("The restored database has another version than its backup")
                                         : QStringLiteral("The restored table %1 differs from its backup").arg(table).toStdString()),
      m_table(table)
{
}

bool IsLocalDatabase(const QString &database)
{
    QString server, path;
    return !database.isEmpty() && SplitServerPath(database, server, path) == 1;
}

// A local database: the engine writes the backup into the private folder
// while the archive's entry is packed from the file as it grows, so that the
// packing costs little more than the backup itself. The archive is kept only
// when the finished file is exactly what was packed; otherwise (the engine
// went back to change what was already packed) it is packed again from the
// finished file.
void backupAndPack(const fb::ConnectionParams &database, const QString &backupFile, TBackupManifest &manifest,
                   const QString &zipFile, const QString &password, const TBackupProgress &progress)
{
    const QByteArray pass = password.toUtf8();
    // The backup's size is known only at its end: a database of a quarter of
    // the classic format's limit or more gets Zip64 from the start.
    const bool zip64 = QFileInfo(database.database).size() >= kClassicZipLimit / 4;
    ServiceLines lines(progress);
    bool packed = false;
    {
        QuaZip zip;
        createArchive(zip, zipFile, zip64);
        QuaZipFile entry(&zip);
        openEntry(entry, kBackupEntry, zipFile, pass);
        TGrowingFileReader reader(backupFile,
                                  [&entry](const char *data, qint64 size) { return entry.write(data, size) == size; });
        // Each line of the engine's account says the file has grown.
        const fb::LineCallback onLine = lines.callback();
        fb::backupDatabase(database, backupFile, [&](const QString &line) {
            onLine(line);
            reader.Grew();
        });
        lines.throwOnError();
        manifest.tables = lines.tables();
        const bool read = reader.Finish();
        closeEntry(entry, zipFile);
        const std::optional<TFileSum> whole = FileSum(backupFile);
        packed = read && whole && whole->size == reader.Size() && whole->crc == reader.Crc() &&
                 (zip64 || whole->size < kClassicZipLimit);
        if (packed)
            finishArchive(zip, manifest, zipFile, pass);
    }
    if (packed) {
        report(progress, 1, 1);
        return;
    }
    WriteLogCode(QLatin1Char('I'),
                 QStringLiteral("The backup was not packed whole while it was written; packing it again: %1").arg(zipFile));
    QFile::remove(zipFile);
    packArchive(backupFile, manifest, zipFile, password, progress);
}

void BackupToZip(const fb::ConnectionParams &database, const QString &zipFile, const QString &password,
                 const TBackupProgress &progress)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw TArchiveError(MsgId::BackupCannotWriteFile, work.errorString());
    const QString backupFile = work.filePath(kBackupEntry);
    TBackupManifest manifest;
    manifest.present = true;
    try {
        fb::Connection connection(database);
        manifest.version = databaseVersion(connection);
    } catch (const fb::Error &) {
        // A database without the version generator is still backed up;
        // its manifest names no version.
    }
    const QString partial = freshNameBeside(zipFile, QStringLiteral("part"));
    try {
        if (IsLocalDatabase(database.database)) {
            backupAndPack(database, backupFile, manifest, partial, password, progress);
        } else {
            receiveBackup(database, backupFile, progress);
            packArchive(backupFile, manifest, partial, password, progress);
        }
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // rename() replaces an existing archive of that name in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(zipFile).constData()) != 0) {
        QFile::remove(partial);
        throw TArchiveError(MsgId::BackupCannotCreateFile, QStringLiteral("Cannot create %1").arg(zipFile));
    }
}

TUnpackedBackup UnpackBackup(const QString &zipFile, const QString &password, const QString &folder,
                             const TBackupProgress &progress)
{
    TUnpackedBackup result;
    const QString target = QDir(folder).filePath(kBackupEntry);
    QuaZip zip(zipFile);
    if (!zip.open(QuaZip::mdUnzip))
        return result;
    const QByteArray pass = password.toUtf8();
    // An archive of an earlier version has no manifest; one that has it must
    // yield it whole.
    if (zip.setCurrentFile(kManifestEntry, QuaZip::csSensitive)) {
        QByteArray text;
        if (zipguard::ReadCurrent(zip, pass, {kManifestLimit}, text) != zipguard::Result::Ok ||
            !readManifest(text, result.manifest))
            return result;
    }
    // Only the one entry is taken, whatever else the archive names, and it
    // is written under our own name: nothing lands outside the folder.
    if (!zip.setCurrentFile(kBackupEntry, QuaZip::csSensitive))
        return result;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly, password.isEmpty() ? nullptr : pass.constData()))
        return result;
    const qint64 total = entry.usize();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return result;
    qint64 done = 0;
    bool ok = true;
    QByteArray buffer;
    report(progress, 0, total);
    while (!(buffer = entry.read(kChunk)).isEmpty()) {
        if (out.write(buffer) != buffer.size()) {
            ok = false;
            break;
        }
        done += buffer.size();
        report(progress, done, total);
    }
    // A wrong password, a damaged entry or a truncated archive shows as an
    // error of the entry (its CRC is checked on close) or as a short read.
    ok = ok && entry.getZipError() == UNZ_OK && done == total;
    entry.close();
    ok = ok && entry.getZipError() == UNZ_OK;
    out.close();
    if (!ok || out.error() != QFile::NoError) {
        QFile::remove(target);
        return result;
    }
    result.file = target;
    return result;
}

QString RestoreToNewFile(const TUnpackedBackup &backup, const fb::ConnectionParams &database,
                         const TBackupProgress &progress)
{
    const QString restored = freshNameBeside(database.database, QStringLiteral("restore"));
    fb::ConnectionParams target = database;
    target.database = restored;
    try {
        ServiceLines lines(progress);
        fb::restoreDatabase(backup.file, target, lines.callback());
        lines.throwOnError();
        fb::Connection check(target);
        // A file without the version generator is none of the program's
        // databases: the query fails.
        databaseVersion(check);
        compareWithManifest(check, backup.manifest);
        check.detach();
    } catch (...) {
        try {
            fb::Connection leftover(target);
            leftover.drop();
        } catch (const fb::Error &) {
            QFile::remove(restored);
        }
        throw;
    }
    return restored;
}

void ReplaceDatabaseFile(const QString &restoredFile, const QString &databaseFile)
{
    if (QFileInfo::exists(databaseFile))
        QFile::setPermissions(restoredFile, QFile::permissions(databaseFile));
    if (std::rename(QFile::encodeName(restoredFile).constData(), QFile::encodeName(databaseFile).constData()) != 0)
        throw fb::Error(QStringLiteral("Cannot replace %1").arg(databaseFile));
}

bool RestoreFromZip(const QString &zipFile, const QString &password, const fb::ConnectionParams &database,
                    const TBackupProgress &progress)
{
    QTemporaryDir work;
    if (!work.isValid())
        return false;
    const TUnpackedBackup backup = UnpackBackup(zipFile, password, work.path(), progress);
    if (backup.file.isEmpty())
        return false;
    const QString restored = RestoreToNewFile(backup, database, progress);
    try {
        ReplaceDatabaseFile(restored, database.database);
    } catch (...) {
        QFile::remove(restored);
        throw;
    }
    return true;
}
