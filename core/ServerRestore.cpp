#include "core/ServerRestore.h"

#include "core/BasaConnect.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/WorkFiles.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include "platform/file/PrivateFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace {

// The steps a journal records. While "restoring" the database is untouched;
// from "replacing" on it is being restored over (or back); "done" holds the
// archive's data and only the new database is left to drop.
const QString kRestoring = QStringLiteral("restoring");
const QString kReplacing = QStringLiteral("replacing");
const QString kDone = QStringLiteral("done");

// A restore that was killed may leave its service on the server for a while
// (a restore reading from the killed program ends when it finds its input
// gone): the database is in its hands until then.
constexpr qint64 kServerBusyMs = 60000;

struct Journal
{
    QString database; // as the connection names it
    QString fresh;    // the new database the archive is restored into
    QString kept;     // the archive of the database as it was
    QString step;
};

void writeJournal(const QString &file, const Journal &journal)
{
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("database"), journal.database},
                                                      {QStringLiteral("fresh"), journal.fresh},
                                                      {QStringLiteral("kept"), journal.kept},
                                                      {QStringLiteral("step"), journal.step}})
                                .toJson();
    const QString partial = OwnedNameBeside(file, QStringLiteral("part"));
    QFile out(partial);
    if (!privatefile::Open(out, QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(text) != text.size() ||
        !out.flush()) {
        QFile::remove(partial);
        throw TArchiveError(MsgId::BackupCannotWriteFile, QStringLiteral("Cannot write %1").arg(file));
    }
    out.close();
    // The journal names its step only once it is durable.
    if (!RenameSynced(partial, file)) {
        QFile::remove(partial);
        throw TArchiveError(MsgId::BackupCannotWriteFile, QStringLiteral("Cannot write %1").arg(file));
    }
}

bool readJournal(const QString &file, Journal &journal)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject root = QJsonDocument::fromJson(in.read(1 << 16)).object();
    journal.database = root.value(QStringLiteral("database")).toString();
    journal.fresh = root.value(QStringLiteral("fresh")).toString();
    journal.kept = root.value(QStringLiteral("kept")).toString();
    journal.step = root.value(QStringLiteral("step")).toString();
    return !journal.database.isEmpty() && !journal.fresh.isEmpty() && !journal.kept.isEmpty() &&
           (journal.step == kRestoring || journal.step == kReplacing || journal.step == kDone);
}

fb::ConnectionParams withDatabase(const fb::ConnectionParams &params, const QString &database)
{
    fb::ConnectionParams other = params;
    other.database = database;
    return other;
}

// Runs `work` until it succeeds or the server has been busy past the
// deadline; the last failure is thrown then.
void untilServerFree(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            work();
            return;
        } catch (const fb::Error &) {
            if (clock.elapsed() > kServerBusyMs)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

// Drops the new database. It holds a copy, nothing that is missed: one that
// is gone already, or that cannot be dropped, is only logged (a restore into
// it that was killed leaves it held by the server's service).
void dropFresh(const fb::ConnectionParams &database, const QString &fresh)
{
    try {
        fb::Connection connection(withDatabase(database, fresh));
        connection.drop();
    } catch (const fb::Error &e) {
        WriteLogCode(QLatin1Char('I'),
                     QStringLiteral("The restore's new database %1 was not dropped: %2").arg(fresh, QString::fromUtf8(e.what())));
    }
}

// The database restored from its kept archive and checked against it.
void restoreKept(const Journal &journal, const fb::ConnectionParams &database)
{
    TWorkFolder work(QStringLiteral("restore"));
    if (!work.isValid())
        throw TArchiveError(MsgId::BackupCannotWriteFile, work.errorString());
    const TUnpackedBackup kept = UnpackBackup(journal.kept, QString(), work.path());
    // The kept archive holds the version the database had, whatever it is.
    const qint64 version = kept.manifest.version >= 0 ? kept.manifest.version : std::numeric_limits<qint64>::max();
    untilServerFree([&] { RestoreOver(kept, database, version); });
}

// A name of its own for the kept archive, from the time.
QString keptName(const QString &folder)
{
    const QString stamp = FileNameStamp(QDateTime::currentDateTime());
    QString name = QDir(folder).filePath(QStringLiteral("before-restore-%1.zip").arg(stamp));
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = QDir(folder).filePath(QStringLiteral("before-restore-%1-%2.zip").arg(stamp).arg(n));
    return name;
}

} // namespace

TServerRestoreFiles ServerRestoreFiles()
{
    return {GetDataFolder() + QStringLiteral("server-restore.json"), GetDataFolder() + QStringLiteral("UPD")};
}

QString RestoreOnServer(const QString &zipFile, const QString &password, const fb::ConnectionParams &database,
                        qint64 version, const TServerRestoreFiles &files, const TBackupProgress &progress,
                        const std::function<void()> &beforeReplace)
{
    if (!QDir().mkpath(files.keptFolder))
        throw TArchiveError(MsgId::BackupCannotCreateFile, QStringLiteral("Cannot create %1").arg(files.keptFolder));
    TWorkFolder work(QStringLiteral("restore"));
    if (!work.isValid())
        throw TArchiveError(MsgId::BackupCannotWriteFile, work.errorString());
    const TUnpackedBackup backup = UnpackBackup(zipFile, password, work.path(), progress);
    if (backup.manifest.present && backup.manifest.version > version)
        throw TBackupVersionError(backup.manifest.version, version);
    if (progress.onUnpacked)
        progress.onUnpacked();

    Journal journal;
    journal.database = database.database;
    journal.kept = keptName(files.keptFolder);
    journal.fresh = OwnedNameBeside(database.database, QStringLiteral("restore"));
    journal.step = kRestoring;
    BackupToZip(database, journal.kept, QString(), progress);
    WriteLogCode(QLatin1Char('I'), msgFormat(MsgId::ServerRestoreKept, journal.kept));

    // Up to here the database is untouched: a failure takes back the rest.
    try {
        writeJournal(files.journal, journal);
        RestoreIntoNew(backup, withDatabase(database, journal.fresh), version, progress);
    } catch (...) {
        QFile::remove(files.journal);
        QFile::remove(journal.kept);
        throw;
    }

    if (beforeReplace)
        beforeReplace();
    // Another workstation may have attached since the window's check; the
    // server would refuse to replace the database in its hands, and what it
    // saved since the kept archive was made would be lost by taking the
    // database back to that archive.
    try {
        if (OtherAttachments(database) > 0)
            throw TWordedError(msg(MsgId::BackupRestoreUsersAttached),
                               QStringLiteral("Others attached to %1 before its restore").arg(database.database));
    } catch (...) {
        dropFresh(database, journal.fresh);
        QFile::remove(files.journal);
        QFile::remove(journal.kept);
        throw;
    }
    journal.step = kReplacing;
    writeJournal(files.journal, journal);
    try {
        RestoreOver(backup, database, version, progress);
    } catch (const std::exception &e) {
        LogError(e, msg(MsgId::BackupDatabaseCreationError));
        try {
            restoreKept(journal, database);
        } catch (const std::exception &back) {
            LogError(back, msg(MsgId::BackupDatabaseCreationError));
            // The journal stays: the next start tries again.
            throw TServerRestoreError(msgFormat(MsgId::ServerRestoreRollbackFailed, QDir::toNativeSeparators(journal.kept)),
                                      QString::fromUtf8(back.what()));
        }
        dropFresh(database, journal.fresh);
        QFile::remove(files.journal);
        throw TServerRestoreError(msgFormat(MsgId::ServerRestoreRolledBack, QDir::toNativeSeparators(journal.kept)),
                                  QString::fromUtf8(e.what()));
    }
    journal.step = kDone;
    writeJournal(files.journal, journal);
    dropFresh(database, journal.fresh);
    QFile::remove(files.journal);
    return journal.kept;
}

QString FinishServerRestore(const QString &journalFile, const fb::ConnectionParams &database)
{
    if (!QFileInfo::exists(journalFile))
        return QString();
    Journal journal;
    if (!readJournal(journalFile, journal)) {
        WriteLogCode(QLatin1Char('E'), QStringLiteral("The server restore's journal %1 cannot be read").arg(journalFile));
        return QString();
    }
    if (journal.database != database.database)
        return QString();
    const QString kept = QDir::toNativeSeparators(journal.kept);
    QString words;
    if (journal.step == kRestoring) {
        // The database was never touched: its backup is not needed.
        QFile::remove(journal.kept);
        words = msg(MsgId::ServerRestoreInterruptedUntouched);
    } else if (journal.step == kDone) {
        words = msgFormat(MsgId::ServerRestoreInterruptedDone, kept);
    } else {
        try {
            restoreKept(journal, database);
        } catch (const std::exception &e) {
            LogError(e, msg(MsgId::BackupDatabaseCreationError));
            return msgFormat(MsgId::ServerRestoreRollbackFailed, kept);
        }
        words = msgFormat(MsgId::ServerRestoreInterruptedRolledBack, kept);
    }
    dropFresh(database, journal.fresh);
    QFile::remove(journalFile);
    WriteLogCode(QLatin1Char('I'), words);
    return words;
}

void FinishServerRestoreAtStart(const TBasaConnectParams &connection)
{
    if (IsLocalDatabase(connection.Path) || !QFileInfo::exists(ServerRestoreFiles().journal))
        return;
    fb::ConnectionParams database;
    database.database = connection.Path;
    database.user = connection.User;
    database.password = connection.Pass;
    database.connectTimeout = connection.ConnectTimeout;
    const QString words = FinishServerRestore(ServerRestoreFiles().journal, database);
    if (!words.isEmpty())
        ShowInfo(words);
}
