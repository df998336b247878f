#include "core/DbBackup.h"

#include "platform/file/PrivateFile.h"
#include "core/Consts.h"
#include "core/DBStructure.h"
#include "core/Folders.h"
#include "core/GrowingFile.h"
#include "core/Log.h"
#include "core/UnpackingStream.h"
#include "core/Versions.h"
#include "core/WorkFiles.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Services.h"
#include "platform/fb/Transaction.h"
#include "platform/guard/ZipGuard.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <quazip/unzip.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <ibase.h>
#include <map>
#include <optional>
#include <unistd.h>
#include <zlib.h>

namespace {

const QString kBackupEntry = QStringLiteral("temp.gbk");
const QString kManifestEntry = QStringLiteral("manifest.json");
constexpr qint64 kChunk = 1 << 20;
// More than the engine's backup writes at once.
constexpr qint64 kEngineWrite = 1 << 20;
// A manifest names a hundred-odd tables: a few kilobytes.
constexpr qint64 kManifestLimit = 1 << 20;
// Only a backup that does not fit the classic format's 4 GB needs Zip64.
constexpr qint64 kClassicZipLimit = 0xFFFFFFFFLL;
// An archive without the manifest's size comes from a program that wrote
// no Zip64: its backup has less than 4 GB.
// The engine's backup file packs to a tenth of its size or so; past a
// hundredth it is no backup, whatever its manifest says.
constexpr qint64 kUnpackRatio = 100;
// No workshop's database comes near it; a manifest cannot lift it.
constexpr qint64 kUnpackCap = 256LL << 30;
// The largest count a manifest holds exactly (a JSON number is a double).
constexpr double kLargestCount = 9007199254740992.0;

// The names of the files and work folders of a backup and a restore while
// they are being made (core/WorkFiles.h).
const QString kPartial = QStringLiteral("part");
const QString kRestored = QStringLiteral("restore");
const QString kBackupWork = QStringLiteral("backup");
const QStringList kLeftoverKinds{kPartial, kRestored, kBackupWork};

void report(const TBackupProgress &progress, qint64 done, qint64 total)
{
    if (progress.onPercent)
        progress.onPercent(total > 0 ? static_cast<int>(qRound64(100.0 * done / total)) : 100);
}

QByteArray manifestText(const TBackupManifest &manifest)
{
    QJsonArray tables;
    for (const auto &[name, rows] : manifest.tables)
        tables.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("rows"), rows}});
    QJsonObject root{{QStringLiteral("version"), manifest.version}};
    if (manifest.size >= 0)
        root.insert(QStringLiteral("size"), manifest.size);
    if (!manifest.tables.empty())
        root.insert(QStringLiteral("tables"), tables);
    return QJsonDocument(root).toJson();
}

// A count: a whole number, not negative, that a double holds exactly.
bool readCount(const QJsonValue &value, qint64 &count)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number > kLargestCount || std::floor(number) != number)
        return false;
    count = static_cast<qint64>(number);
    return true;
}

// False for a text that is no manifest of ours: its version, row counts and
// size must be counts.
bool readManifest(const QByteArray &text, TBackupManifest &manifest)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    if (!readCount(root.value(QStringLiteral("version")), manifest.version))
        return false;
    if (root.contains(QStringLiteral("size")) && !readCount(root.value(QStringLiteral("size")), manifest.size))
        return false;
    const QJsonValue tables = root.value(QStringLiteral("tables"));
    if (!tables.isUndefined() && !tables.isArray())
        return false;
    for (const QJsonValue &entry : tables.toArray()) {
        const QJsonValue name = entry.toObject().value(QStringLiteral("name"));
        qint64 rows = 0;
        if (!name.isString() || !readCount(entry.toObject().value(QStringLiteral("rows")), rows))
            return false;
        manifest.tables.emplace_back(name.toString(), rows);
    }
    manifest.present = true;
    return true;
}

// A new, empty archive file for its owner alone, so that the rows never lie
// in a file others may read, opened for the archiver to write into.
void createArchive(QuaZip &zip, const QString &zipFile, bool zip64)
{
    QFile create(zipFile);
    if (!privatefile::Open(create, QIODevice::NewOnly))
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

void packArchive(const QString &backupFile, TBackupManifest manifest, const QString &zipFile,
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
    writeEntry(zip, kBackupEntry, zipFile, pass, in, [&](qint64 done) {
        manifest.size = done;
        report(progress, done, total);
    });
    finishArchive(zip, manifest, zipFile, pass);
}

// The service's verbose account, read as it comes: the rows it wrote of each
// table ("writing data for table X", then "N records written") or restored
// ("restoring data for table X", "N records restored"), and any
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
            static const QRegularExpression table(QStringLiteral("(?:writing|restoring) data for table (.+)$"));
            static const QRegularExpression rows(QStringLiteral("^(?:gbak:)?\\s*(\\d+) records (?:written|restored)"));
            // A large table reports its count every 10,000 rows on the way;
            // the last report is its whole. Most lines name none of these:
            // a plain search passes them by before any expression is tried.
            const QString text = line.trimmed();
            if (text.contains(QLatin1String(" data for table "))) {
                if (const QRegularExpressionMatch m = table.match(text); m.hasMatch())
                    m_tables.emplace_back(m.captured(1).trimmed(), -1);
            } else if (text.contains(QLatin1String(" records "))) {
                if (const QRegularExpressionMatch m = rows.match(text); m.hasMatch() && !m_tables.empty())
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
    if (!privatefile::Open(out, QIODevice::WriteOnly | QIODevice::Truncate))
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
// rows and what the backup held. `counts` names every table of the restored
// database, or (`onlyFilled`) only those that hold rows.
void compareCounts(const TBackupManifest &manifest, std::map<QString, qint64> counts, bool onlyFilled)
{
    for (const auto &[table, rows] : manifest.tables) {
        const auto found = counts.find(table);
        if (found == counts.end() ? !onlyFilled || rows != 0 : found->second != rows)
            throw TRestoreMismatch(table);
        if (found != counts.end())
            counts.erase(found);
    }
    // A table the backup does not name may only be empty.
    for (const auto &[table, rows] : counts) {
        if (rows != 0)
            throw TRestoreMismatch(table);
    }
}

// The same for the restored database, with the version; the rows as the
// restore counted them when it told them (`restoredRows`), else counted
// here.
void compareWithManifest(fb::Connection &restored, const TBackupManifest &manifest,
                         const std::map<QString, qint64> *restoredRows)
{
    if (!manifest.present)
        return;
    if (manifest.version >= 0 && databaseVersion(restored) != manifest.version)
        throw TRestoreMismatch(QString());
    if (manifest.tables.empty())
        return;
    if (restoredRows)
        compareCounts(manifest, *restoredRows, true);
    else
        compareCounts(manifest, countRows(restored), false);
}

// The classic zip encryption: its keys, and the byte that closes the
// 12-byte header of an encrypted entry.
class ZipKeys
{
public:
    explicit ZipKeys(const QByteArray &password)
    {
        for (const char c : password)
            update(static_cast<unsigned char>(c));
    }

    unsigned char decrypt(unsigned char c)
    {
        const quint32 temp = (m_keys[2] & 0xffff) | 2;
        c ^= static_cast<unsigned char>(((temp * (temp ^ 1)) >> 8) & 0xff);
        update(c);
        return c;
    }

private:
    static quint32 crc(quint32 value, unsigned char c) { return s_table[(value ^ c) & 0xff] ^ (value >> 8); }

    void update(unsigned char c)
    {
        m_keys[0] = crc(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813 + 1;
        m_keys[2] = crc(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
    }

    static inline const z_crc_t *s_table = get_crc_table();
    quint32 m_keys[3] = {0x12345678, 0x23456789, 0x34567890};
};

// Whether the password opens the current entry. The encryption's header
// decrypts to a last byte that the writer took from the entry's checksum,
// or from its time when the sizes follow the data: a wrong password shows
// there (but for one time in 256, when the checksum then fails). An entry
// that cannot be read so far passes, for the unpacking to find it damaged.
bool passwordOpens(QuaZip &zip, const QByteArray &password)
{
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.getUnzFile(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        !(info.flag & 1))
        return true;
    if (password.isEmpty())
        return false;
    QuaZipFile entry(&zip);
    int method = 0;
    int level = 0;
    if (!entry.open(QIODevice::ReadOnly, &method, &level, true))
        return true;
    unsigned char header[12];
    const bool read = entry.read(reinterpret_cast<char *>(header), sizeof header) == qint64(sizeof header);
    entry.close();
    if (!read)
        return true;
    ZipKeys keys(password);
    unsigned char last = 0;
    for (const unsigned char c : header)
        last = keys.decrypt(c);
    const unsigned char check = (info.flag & 8) ? (info.dosDate >> 8) & 0xff : (info.crc >> 24) & 0xff;
    return last == check;
}

[[noreturn]] void refuseDamaged(const QString &zipFile, const QString &why)
{
    throw TArchiveError(MsgId::BackupArchiveDamaged, QStringLiteral("%1: %2").arg(zipFile, why));
}

[[noreturn]] void refuseWrongPassword(const QString &zipFile)
{
    throw TArchiveError(MsgId::BackupWrongPassword, QStringLiteral("%1: wrong password").arg(zipFile));
}

// The current entry through the zip guard into memory; a wrong password and
// a damaged entry refused in words. One wrong password in 256 passes the
// encryption header's check byte; an encrypted entry within its bound whose
// content then does not come out is taken for such a password, the far more
// likely cause than damage that spared the header.
QByteArray readSmallEntry(QuaZip &zip, const QString &zipFile, const QByteArray &password)
{
    if (!passwordOpens(zip, password))
        refuseWrongPassword(zipFile);
    QByteArray text;
    const zipguard::Result result = zipguard::ReadCurrent(zip, password, {kManifestLimit}, text);
    if (result == zipguard::Result::Ok)
        return text;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip.getUnzFile(), &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        (info.flag & 1) && qint64(info.uncompressed_size) <= kManifestLimit)
        refuseWrongPassword(zipFile);
    refuseDamaged(zipFile, QStringLiteral("the manifest cannot be read"));
}

bool isNoRoom(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

[[noreturn]] void refuseNoRoom(const QString &folder, const QString &why)
{
    throw TArchiveError(msgFormat(MsgId::BackupNoRoomToUnpack, QDir::toNativeSeparators(folder)),
                        QStringLiteral("%1: %2").arg(folder, why));
}

// The restore's service on the backup: the extracted file, or the archive
// unpacked on a thread of its own as the service reads it. A backup that
// does not come out of the archive whole refuses the archive, whatever the
// service made of what it got. Returns the rows the restore told it
// restored of each table that holds any; empty when its account is not
// whole or names no table (then the rows are counted in the database).
std::optional<std::map<QString, qint64>> runRestore(const TUnpackedBackup &backup, const fb::ConnectionParams &target,
                                                    bool replace, const TBackupProgress &progress)
{
    ServiceLines lines(progress);
    // A new database file here goes to the disk while it is restored, so
    // that the sync before it takes the database's place is short.
    TWriteBehind writeBehind(IsLocalDatabase(target.database) ? target.database : QString());
    const auto account = [&lines]() -> std::optional<std::map<QString, qint64>> {
        const std::vector<std::pair<QString, qint64>> tables = lines.tables();
        if (tables.empty())
            return std::nullopt;
        return std::map<QString, qint64>(tables.begin(), tables.end());
    };
    const fb::LineCallback onLine = [&writeBehind, read = lines.callback()](const QString &line) {
        read(line);
        writeBehind.Poke();
    };
    if (!backup.file.isEmpty()) {
        fb::restoreDatabase(backup.file, target, onLine, replace);
        lines.throwOnError();
        return account();
    }
    TUnpackingStream stream(backup.archive, kBackupEntry, backup.password.toUtf8(), {backup.bound, kUnpackRatio});
    const auto refuse = [&](zipguard::Result result) {
        refuseDamaged(backup.archive, result == zipguard::Result::TooLarge
                                          ? QStringLiteral("%1 unpacks past its bound").arg(kBackupEntry)
                                          : QStringLiteral("%1 is damaged (%2 of %3 bytes read)")
                                                .arg(kBackupEntry)
                                                .arg(stream.Taken())
                                                .arg(backup.size));
    };
    int shown = -2;
    const auto input = [&](char *data, qint64 size) {
        writeBehind.Poke();
        const qint64 n = stream.Read(data, size);
        const int percent = backup.size > 0 ? static_cast<int>(100 * stream.Taken() / backup.size) : 100;
        if (percent != shown && progress.onPercent) {
            shown = percent;
            progress.onPercent(percent);
        }
        return n;
    };
    try {
        fb::restoreDatabase(input, target, onLine, replace);
    } catch (const fb::Error &) {
        // An unpacking that failed ends the service's input early.
        if (stream.Failed())
            refuse(stream.Finish());
        throw;
    }
    if (const zipguard::Result result = stream.Finish(); result != zipguard::Result::Ok)
        refuse(result);
    lines.throwOnError();
    return account();
}

// The engine removes its backup file when the backup fails. A service that
// ended as if it had succeeded without it lost its words on the way: the
// engine's status and its account are not read in one step. The file's
// growth then tells the likely reason: one that had taken all the room of
// its folder but for one of the engine's writes ran out of room.
[[noreturn]] void refuseLostBackup(const QString &backupFile, qint64 reached)
{
    const QString folder = QFileInfo(backupFile).absolutePath();
    const qint64 room = QStorageInfo(folder).bytesAvailable();
    if (room >= 0 && reached + kEngineWrite >= room)
        throw fb::Error(QStringLiteral("The backup service ended without its file %1: it had grown to %2 bytes "
                                       "with %3 bytes free in the folder")
                            .arg(backupFile)
                            .arg(reached)
                            .arg(room),
                        0, isc_gbak_disk_space_ex);
    throw fb::Error(QStringLiteral("The backup service ended without its file %1").arg(backupFile));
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
                   const QString &zipFile, const QString &password, const TBackupProgress &progress,
                   const TBackupService &service)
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
        // The archive goes to the disk while it is packed, so that the sync
        // before it takes its name is short.
        TWriteBehind archiveBehind(zipFile);
        TGrowingFileReader reader(backupFile, [&entry, &archiveBehind](const char *data, qint64 size) {
            archiveBehind.Poke();
            return entry.write(data, size) == size;
        });
        // Each line of the engine's account says the file has grown.
        const fb::LineCallback onLine = lines.callback();
        service(database, backupFile, [&](const QString &line) {
            onLine(line);
            reader.Grew();
        });
        lines.throwOnError();
        manifest.tables = lines.tables();
        const bool read = reader.Finish();
        closeEntry(entry, zipFile);
        const std::optional<TFileSum> whole = FileSum(backupFile);
        if (!whole && !QFileInfo::exists(backupFile))
            refuseLostBackup(backupFile, reader.Size());
        packed = read && whole && whole->size == reader.Size() && whole->crc == reader.Crc() &&
                 (zip64 || whole->size < kClassicZipLimit);
        if (packed) {
            manifest.size = whole->size;
            finishArchive(zip, manifest, zipFile, pass);
        }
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
                 const TBackupProgress &progress, const TBackupService &service)
{
    RemoveBackupLeftovers({QFileInfo(zipFile).absolutePath()});
    TWorkFolder work(kBackupWork);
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
    const QString partial = OwnedNameBeside(zipFile, kPartial);
    try {
        if (IsLocalDatabase(database.database)) {
            backupAndPack(database, backupFile, manifest, partial, password, progress, service);
        } else {
            receiveBackup(database, backupFile, progress);
            packArchive(backupFile, manifest, partial, password, progress);
        }
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // The rename replaces an existing archive of that name in one step.
    if (!RenameSynced(partial, zipFile)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        throw TArchiveError(MsgId::BackupCannotCreateFile, QStringLiteral("Cannot create %1: %2").arg(zipFile, why));
    }
}

TBackupVersionError::TBackupVersionError(qint64 backupVersion, qint64 expectedVersion)
    : TWordedError(msgFormat(MsgId::BackupNewerVersion, NumberToVersion(backupVersion), NumberToVersion(expectedVersion)),
                   QStringLiteral("The backup holds a database of version %1, newer than %2").arg(backupVersion).arg(expectedVersion))
{
}

TUnpackedBackup OpenBackup(const QString &zipFile, const QString &password)
{
    if (!QFileInfo(zipFile).isFile())
        throw TArchiveError(MsgId::BackupFileNotFound, QStringLiteral("No file %1").arg(zipFile));
    QuaZip zip(zipFile);
    if (!zip.open(QuaZip::mdUnzip))
        refuseDamaged(zipFile, QStringLiteral("no zip archive"));
    const QByteArray pass = password.toUtf8();
    TUnpackedBackup result;
    // An archive of an earlier version has no manifest; one that has it must
    // yield it whole.
    if (zip.setCurrentFile(kManifestEntry, QuaZip::csSensitive) &&
        !readManifest(readSmallEntry(zip, zipFile, pass), result.manifest))
        refuseDamaged(zipFile, QStringLiteral("the manifest is not one of a backup"));
    // Only the one entry is taken, whatever else the archive names, and it
    // is written under our own name: nothing lands outside the folder.
    if (!zip.setCurrentFile(kBackupEntry, QuaZip::csSensitive))
        refuseDamaged(zipFile, QStringLiteral("no %1").arg(kBackupEntry));
    if (!passwordOpens(zip, pass))
        refuseWrongPassword(zipFile);
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        refuseDamaged(zipFile, QStringLiteral("no entry information"));

    // The manifest is outside input too: the size it declares only narrows
    // the bound, the smallest of that size (the classic format's limit for an
    // archive without it), the absolute cap and the ratio to what the archive
    // holds (its file's size: the sizes its entry states may lie). The zip
    // guard counts the bytes themselves; what the entry declares is checked
    // first, so that a bomb is refused before anything is unpacked.
    const bool declared = result.manifest.size >= 0;
    const qint64 total = qint64(info.uncompressedSize);
    const qint64 packed = qBound<qint64>(1, qint64(info.compressedSize), QFileInfo(zipFile).size());
    zipguard::Limits limits{qMin(declared ? result.manifest.size : kClassicZipLimit, kUnpackCap), kUnpackRatio};
    limits.maxBytes = qMin(limits.maxBytes, qMax(packed * limits.maxRatio, limits.ratioFloor));
    if ((declared && total != result.manifest.size) || total > limits.maxBytes)
        refuseDamaged(zipFile, QStringLiteral("%1 would unpack to %2 bytes from %3").arg(kBackupEntry).arg(total).arg(packed));
    result.archive = zipFile;
    result.password = password;
    result.bound = limits.maxBytes;
    result.size = total;
    return result;
}

TUnpackedBackup UnpackBackup(const QString &zipFile, const QString &password, const QString &folder,
                             const TBackupProgress &progress)
{
    TUnpackedBackup result = OpenBackup(zipFile, password);
    const qint64 total = result.size;
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < total)
        refuseNoRoom(folder, QStringLiteral("%1 bytes needed, %2 free").arg(total).arg(storage.bytesAvailable()));

    const QString target = QDir(folder).filePath(kBackupEntry);
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        if (isNoRoom(error))
            refuseNoRoom(folder, QString::fromLocal8Bit(std::strerror(error)));
        throw TArchiveError(MsgId::BackupCannotWriteFile,
                            QStringLiteral("Cannot create %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(error))));
    }
    qint64 done = 0;
    int writeError = 0;
    report(progress, 0, total);
    QuaZip zip(zipFile);
    const bool opened = zip.open(QuaZip::mdUnzip) && zip.setCurrentFile(kBackupEntry, QuaZip::csSensitive);
    const zipguard::Limits limits{result.bound, kUnpackRatio};
    const zipguard::Result unpacked =
        !opened ? zipguard::Result::Damaged
                : zipguard::ReadCurrent(zip, password.toUtf8(), limits, [&](const char *data, qint64 size) {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeError = n < 0 ? errno : ENOSPC;
                return false;
            }
            data += n;
            size -= n;
            done += n;
        }
        report(progress, done, total);
        return true;
    });
    if (::close(fd) != 0 && writeError == 0)
        writeError = errno;
    if (unpacked != zipguard::Result::Ok || writeError != 0) {
        QFile::remove(target);
        if (writeError != 0 && isNoRoom(writeError))
            refuseNoRoom(folder, QString::fromLocal8Bit(std::strerror(writeError)));
        if (writeError != 0)
            throw TArchiveError(MsgId::BackupCannotWriteFile, QStringLiteral("Cannot write %1: %2")
                                                                   .arg(target, QString::fromLocal8Bit(std::strerror(writeError))));
        refuseDamaged(zipFile, unpacked == zipguard::Result::TooLarge
                                   ? QStringLiteral("%1 unpacks past its bound").arg(kBackupEntry)
                                   : QStringLiteral("%1 is damaged (%2 of %3 bytes)").arg(kBackupEntry).arg(done).arg(total));
    }
    result.file = target;
    result.archive.clear();
    result.password.clear();
    return result;
}

void CheckRestoredDatabase(const fb::ConnectionParams &restored, const TBackupManifest &manifest, qint64 version,
                           const std::map<QString, qint64> *restoredRows)
{
    fb::Connection check(restored);
    // A file without the version generator is none of the program's
    // databases: the query fails.
    const qint64 restoredVersion = databaseVersion(check);
    compareWithManifest(check, manifest, restoredRows);
    // An archive without a manifest shows its version only here.
    if (restoredVersion > version)
        throw TBackupVersionError(restoredVersion, version);
    check.detach();
}

void RestoreOver(const TUnpackedBackup &backup, const fb::ConnectionParams &database, qint64 version,
                 const TBackupProgress &progress)
{
    if (backup.manifest.present && backup.manifest.version > version)
        throw TBackupVersionError(backup.manifest.version, version);
    const auto restoredRows = runRestore(backup, database, true, progress);
    CheckRestoredDatabase(database, backup.manifest, version, restoredRows ? &*restoredRows : nullptr);
}

void RestoreIntoNew(const TUnpackedBackup &backup, const fb::ConnectionParams &target, qint64 version,
                    const TBackupProgress &progress)
{
    // An older database is restored and upgraded at the next start; a newer
    // one that start would refuse, and the current database would be gone.
    if (backup.manifest.present && backup.manifest.version > version)
        throw TBackupVersionError(backup.manifest.version, version);
    try {
        const auto restoredRows = runRestore(backup, target, false, progress);
        CheckRestoredDatabase(target, backup.manifest, version, restoredRows ? &*restoredRows : nullptr);
    } catch (...) {
        try {
            fb::Connection leftover(target);
            leftover.drop();
        } catch (const fb::Error &) {
            QFile::remove(target.database);
        }
        throw;
    }
}

QString RestoreToNewFile(const TUnpackedBackup &backup, const fb::ConnectionParams &database, qint64 version,
                         const TBackupProgress &progress)
{
    fb::ConnectionParams target = database;
    target.database = OwnedNameBeside(database.database, kRestored);
    RestoreIntoNew(backup, target, version, progress);
    return target.database;
}

void ReplaceDatabaseFile(const QString &restoredFile, const QString &databaseFile)
{
    if (QFileInfo::exists(databaseFile))
        QFile::setPermissions(restoredFile, QFile::permissions(databaseFile));
    if (!RenameSynced(restoredFile, databaseFile))
        throw fb::Error(QStringLiteral("Cannot replace %1: %2").arg(databaseFile, QString::fromLocal8Bit(std::strerror(errno))));
}

int OtherAttachments(const fb::ConnectionParams &database)
{
    fb::Connection connection(database);
    int others = 0;
    {
        fb::Transaction transaction(connection);
        fb::Query q(transaction, QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0 "
                                                "and mon$attachment_id <> current_connection"));
        q.execute();
        q.next();
        others = q.value(0).toInt();
    }
    others = std::max(others, int(connection.attachedUsers().size()) - 1);
    connection.detach();
    return others;
}

void RestoreFromZip(const QString &zipFile, const QString &password, const fb::ConnectionParams &database,
                    qint64 version, const TBackupProgress &progress, const std::function<void()> &beforeReplace)
{
    RemoveBackupLeftovers({QFileInfo(database.database).absolutePath()});
    const TUnpackedBackup backup = OpenBackup(zipFile, password);
    if (progress.onUnpacked)
        progress.onUnpacked();
    const QString restored = RestoreToNewFile(backup, database, version, progress);
    try {
        if (beforeReplace)
            beforeReplace();
        // Another workstation may have attached since the window's check:
        // what it saved into the file replaced under it would be lost.
        if (OtherAttachments(database) > 0)
            throw TWordedError(msg(MsgId::BackupRestoreUsersAttached),
                               QStringLiteral("Others attached to %1 before its restore").arg(database.database));
        ReplaceDatabaseFile(restored, database.database);
    } catch (...) {
        QFile::remove(restored);
        throw;
    }
}

void RemoveBackupLeftovers(const QStringList &folders)
{
    const int removed = RemoveLeftovers(folders, kLeftoverKinds);
    if (removed > 0)
        WriteLogCode(QLatin1Char('I'), QStringLiteral("Removed %1 files left by a backup or restore that did not end").arg(removed));
}

void RemoveLeftoversAtStart(const QString &databasePath)
{
    QStringList folders;
    if (IsLocalDatabase(databasePath))
        folders << QFileInfo(databasePath).absolutePath();
    folders << GetRegConstStr(QStringLiteral("backup_path"), QString()) << GetDataFolder() + QStringLiteral("UPD");
    RemoveBackupLeftovers(folders);
}
