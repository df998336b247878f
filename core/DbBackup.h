#pragma once

#include "platform/fb/Connection.h"

#include <QString>

#include <functional>
#include <stdexcept>

// The database's backup as a zip archive holding the engine's backup file
// "temp.gbk", and the restore from such an archive. The backup file only ever
// lives in a private folder (mode 0700) that is removed afterwards: it holds
// every row, password hashes included.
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

// An archive that cannot be written or does not yield the backup file.
class TArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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

// Extracts "temp.gbk" from the archive into `folder`; the path of the
// extracted file, or empty when the archive does not yield it whole (a
// wrong password, a damaged or truncated archive, another content).
QString UnpackBackup(const QString &zipFile, const QString &password, const QString &folder,
                     const TBackupProgress &progress = {});

// Restores a backup file into a new database file beside `database.database`
// and checks that it opens as one of the program's databases (it has the
// version generator). Returns the new file; fb::Error when the restore or the
// check fails, and then no new file is left behind.
QString RestoreToNewFile(const QString &backupFile, const fb::ConnectionParams &database,
                         const TBackupProgress &progress = {});

// Puts the restored file in place of the database file in one step (the old
// file's permissions are kept). The database must not be attached.
void ReplaceDatabaseFile(const QString &restoredFile, const QString &databaseFile);

// The whole restore of a detached database from an archive: unpack into a
// private folder, restore into a new file, check it, and only then replace.
// Any failure leaves the database file untouched. False when the archive does
// not yield the backup file; fb::Error for the restore.
bool RestoreFromZip(const QString &zipFile, const QString &password, const fb::ConnectionParams &database,
                    const TBackupProgress &progress = {});
