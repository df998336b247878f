#include "core/DbBackup.h"

#include "core/Folders.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Services.h"
#include "platform/fb/Transaction.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <zlib.h>

namespace {

const QString kBackupEntry = QStringLiteral("temp.gbk");
constexpr qint64 kChunk = 1 << 20;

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

void packFile(const QString &source, const QString &zipFile, const QString &password, const TBackupProgress &progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw TArchiveError(in.errorString().toStdString());
    const qint64 total = in.size();
    QuaZip zip(zipFile);
    // Only a backup that does not fit the classic format's 4 GB needs Zip64.
    zip.setZip64Enabled(total >= 0xFFFFFFFFLL);
    if (!zip.open(QuaZip::mdCreate))
        throw TArchiveError(QStringLiteral("Cannot create %1").arg(zipFile).toStdString());
    QuaZipFile entry(&zip);
    const QByteArray pass = password.toUtf8();
    QuaZipNewInfo info(kBackupEntry, source);
    if (!entry.open(QIODevice::WriteOnly, info, password.isEmpty() ? nullptr : pass.constData(), 0, Z_DEFLATED,
                    Z_BEST_SPEED))
        throw TArchiveError(QStringLiteral("Cannot write %1").arg(zipFile).toStdString());
    QByteArray buffer;
    qint64 done = 0;
    report(progress, 0, total);
    while (!(buffer = in.read(kChunk)).isEmpty()) {
        if (entry.write(buffer) != buffer.size())
            throw TArchiveError(QStringLiteral("Cannot write %1").arg(zipFile).toStdString());
        done += buffer.size();
        report(progress, done, total);
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        throw TArchiveError(QStringLiteral("Cannot write %1").arg(zipFile).toStdString());
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        throw TArchiveError(QStringLiteral("Cannot write %1").arg(zipFile).toStdString());
}

// The service passes some failures of the work only as output lines (a
// backup file that ends early restores "successfully" with the line "ERROR:
// Backup incomplete"): such a line fails the operation.
fb::LineCallback watchLines(const TBackupProgress &progress, QString &error)
{
    return [&progress, &error](const QString &line) {
        if (error.isEmpty() && line.contains(QLatin1String("ERROR:")))
            error = line.trimmed();
        if (progress.onLine)
            progress.onLine(line);
    };
}

void throwOnServiceError(const QString &error)
{
    if (!error.isEmpty())
        throw fb::Error(error);
}

// A server writes the backup to its output, which lands here in the file.
void receiveBackup(const fb::ConnectionParams &database, const QString &backupFile, const TBackupProgress &progress)
{
    QFile out(backupFile);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TArchiveError(out.errorString().toStdString());
    fb::backupDatabaseToClient(database, [&out, &progress](const char *data, qsizetype size) {
        if (out.write(data, size) != size)
            throw TArchiveError(out.errorString().toStdString());
        if (progress.onPercent)
            progress.onPercent(-1);
    });
    if (!out.flush())
        throw TArchiveError(out.errorString().toStdString());
}

} // namespace

bool IsLocalDatabase(const QString &database)
{
    QString server, path;
    return !database.isEmpty() && SplitServerPath(database, server, path) == 1;
}

void BackupToZip(const fb::ConnectionParams &database, const QString &zipFile, const QString &password,
                 const TBackupProgress &progress)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw TArchiveError(work.errorString().toStdString());
    const QString backupFile = work.filePath(kBackupEntry);
    if (IsLocalDatabase(database.database)) {
        QString error;
        fb::backupDatabase(database, backupFile, watchLines(progress, error));
        throwOnServiceError(error);
    } else {
        receiveBackup(database, backupFile, progress);
    }

    const QString partial = freshNameBeside(zipFile, QStringLiteral("part"));
    try {
        packFile(backupFile, partial, password, progress);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    // rename() replaces an existing archive of that name in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(zipFile).constData()) != 0) {
        QFile::remove(partial);
        throw TArchiveError(QStringLiteral("Cannot create %1").arg(zipFile).toStdString());
    }
}

QString UnpackBackup(const QString &zipFile, const QString &password, const QString &folder,
                     const TBackupProgress &progress)
{
    const QString target = QDir(folder).filePath(kBackupEntry);
    QuaZip zip(zipFile);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    // Only the one entry is taken, whatever else the archive names, and it
    // is written under our own name: nothing lands outside the folder.
    if (!zip.setCurrentFile(kBackupEntry, QuaZip::csSensitive))
        return {};
    QuaZipFile entry(&zip);
    const QByteArray pass = password.toUtf8();
    if (!entry.open(QIODevice::ReadOnly, password.isEmpty() ? nullptr : pass.constData()))
        return {};
    const qint64 total = entry.usize();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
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
        return {};
    }
    return target;
}

QString RestoreToNewFile(const QString &backupFile, const fb::ConnectionParams &database, const TBackupProgress &progress)
{
    const QString restored = freshNameBeside(database.database, QStringLiteral("restore"));
    fb::ConnectionParams target = database;
    target.database = restored;
    try {
        QString error;
        fb::restoreDatabase(backupFile, target, watchLines(progress, error));
        throwOnServiceError(error);
        fb::Connection check(target);
        {
            fb::Transaction transaction(check);
            fb::Query query(transaction, QStringLiteral("select gen_id(gen_ver, 0) from rdb$database"));
            query.execute();
            query.next();
            transaction.commit();
        }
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
    const QString backupFile = UnpackBackup(zipFile, password, work.path(), progress);
    if (backupFile.isEmpty())
        return false;
    const QString restored = RestoreToNewFile(backupFile, database, progress);
    try {
        ReplaceDatabaseFile(restored, database.database);
    } catch (...) {
        QFile::remove(restored);
        throw;
    }
    return true;
}
