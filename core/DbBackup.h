#pragma once

#include "core/Messages.h"
#include "platform/fb/Connection.h"

#include <QString>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

// The database's backup as a zip archive holding the engine's backup file
// "temp.gbk" and, beside it, a manifest of what the backup holds; and the
// restore from such an archive. The backup file only ever lives in a private
// folder (mode 0700) that is removed afterwards, and the archive is the
// user's alone (mode 0600): it holds every row, password hashes included.
//
// The backup works on a database on this computer and on a server, whose
// backup comes over the connection. The restore works on a database that the
// engine of this process reaches by a local path (the embedded engine, the
// program's default): on a server it would have to replace the database file
// on the server's machine, out of the program's reach.

struct TBackupProgress
{
    std::function<void(const QString &line)> onLine; // the service's verbose output
    std::function<void(int percent)> onPercent;      // packing and unpacking; -1 while a size is unknown
};

// An archive that cannot be written or read. `words` is what the user reads;
// what() holds the system's account for the log.
class TArchiveError : public std::runtime_error
{
public:
    TArchiveError(MsgId words, const QString &detail) : std::runtime_error(detail.toStdString()), m_words(words) {}
    MsgId words() const { return m_words; }

private:
    MsgId m_words;
};

// What a backup holds, as the backup itself counted it: the database version
// and every table's rows. The restore compares the restored database with it
// before the restored file takes the database's place.
struct TBackupManifest
{
    bool present = false; // archives of earlier versions have none
    qint64 version = -1;  // gen_ver; -1 when unknown
    // In the backup's order; empty when the backup did not count them (a
    // server's backup comes without its verbose account).
    std::vector<std::pair<QString, qint64>> tables;
};

// A restored database that differs from its backup's manifest: the backup
// file was incomplete or damaged. `table` names the first table that differs;
// empty when the version differs.
class TRestoreMismatch : public std::runtime_error
{
public:
    explicit TRestoreMismatch(const QString &table);
    const QString &table() const { return m_table; }

private:
    QString m_table;
};

// True for a database path the restore can work on.
bool IsLocalDatabase(const QString &database);

// Backs the database up into `zipFile`. The archive is written under a
// temporary name beside it and takes its name only when complete, so a
// failure leaves an existing file of that name as it was. An empty password
// writes no encryption. fb::Error for the service, TArchiveError for the
// archive.
void BackupToZip(const fb::ConnectionParams &database, const QString &zipFile, const QString &password,
                 const TBackupProgress &progress = {});

struct TUnpackedBackup
{
    QString file; // the extracted "temp.gbk"; empty when the archive did not yield it whole
    TBackupManifest manifest;
};

// Extracts "temp.gbk" from the archive into `folder` and reads the archive's
// manifest. The file stays empty when the archive does not yield the backup
// whole, or its manifest readable (a wrong password, a damaged or truncated
// archive, another content).
TUnpackedBackup UnpackBackup(const QString &zipFile, const QString &password, const QString &folder,
                             const TBackupProgress &progress = {});

// Restores a backup into a new database file beside `database.database` and
// checks it: it opens as one of the program's databases (it has the version
// generator) and, when the archive has a manifest, holds the version and the
// row counts the manifest names. Returns the new file; fb::Error when the
// restore fails, TRestoreMismatch when the check finds a difference, and then
// no new file is left behind.
QString RestoreToNewFile(const TUnpackedBackup &backup, const fb::ConnectionParams &database,
                         const TBackupProgress &progress = {});

// Puts the restored file in place of the database file in one step (the old
// file's permissions are kept). The database must not be attached.
void ReplaceDatabaseFile(const QString &restoredFile, const QString &databaseFile);

// The whole restore of a detached database from an archive: unpack into a
// private folder, restore into a new file, check it, and only then replace.
// Any failure leaves the database file untouched. False when the archive does
// not yield the backup file; fb::Error or TRestoreMismatch for the restore.
bool RestoreFromZip(const QString &zipFile, const QString &password, const fb::ConnectionParams &database,
                    const TBackupProgress &progress = {});
