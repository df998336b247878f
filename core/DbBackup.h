#pragma once

#include "core/DbError.h"
#include "core/Messages.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Services.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

// The database's backup as a zip archive holding the engine's backup file
// "temp.gbk" and, beside it, a manifest of what the backup holds; and the
// restore from such an archive. The backup file only ever lives in a private
// work folder (mode 0700) that is removed afterwards, and the archive is the
// user's alone (mode 0600): it holds every row, password hashes included.
// Files that are being written carry their owner in their names (see
// core/WorkFiles.h), so that what a killed backup or restore leaves behind is
// removed by the next backup, restore or start.
//
// The backup works on a database on this computer and on a server, whose
// backup comes over the connection. The restore here replaces a database
// file that the engine of this process reaches by a local path (the embedded
// engine, the program's default); a database on a server is restored through
// the server (core/ServerRestore.h).

struct TBackupProgress
{
    std::function<void(const QString &line)> onLine; // the service's verbose output
    std::function<void(int percent)> onPercent;      // packing and unpacking; -1 while a size is unknown
    // A restore's archive is checked (a server's: unpacked), the restore
    // begins; the percentage then follows the backup the service has read.
    std::function<void()> onUnpacked;
};

// An archive that cannot be written or read, or that is refused: a wrong
// password, a damaged archive, no room to unpack it.
class TArchiveError : public TWordedError
{
public:
    TArchiveError(MsgId words, const QString &detail) : TWordedError(msg(words), detail) {}
    TArchiveError(const QString &words, const QString &detail) : TWordedError(words, detail) {}
};

// A backup of a database newer than the version asked for.
class TBackupVersionError : public TWordedError
{
public:
    TBackupVersionError(qint64 backupVersion, qint64 newestVersion);
};

// What a backup holds, as the backup itself counted it: the database version
// and every table's rows. The restore compares the restored database with it
// before the restored file takes the database's place.
struct TBackupManifest
{
    bool present = false; // archives of earlier versions have none
    qint64 version = -1;  // gen_ver; -1 when unknown
    qint64 size = -1;     // bytes of "temp.gbk"; -1 in manifests that do not tell it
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

// True for a database path on this computer, whose file the restore replaces.
bool IsLocalDatabase(const QString &database);

// Backs the database up into `zipFile`. The archive is written under a name
// of its own beside it and takes its name only when complete and durable,
// so a failure leaves an existing file of that name as it was. An empty
// password writes no encryption. fb::Error for the service, TArchiveError
// for the archive.
// The engine's backup of a database on this computer into a file, its
// account line by line (fb::backupDatabase).
using TBackupService =
    std::function<void(const fb::ConnectionParams &database, const QString &backupFile, const fb::LineCallback &onLine)>;
void BackupToZip(const fb::ConnectionParams &database, const QString &zipFile, const QString &password,
                 const TBackupProgress &progress = {}, const TBackupService &service = fb::backupDatabase);

// A backup ready to restore: the extracted "temp.gbk" (UnpackBackup), or the
// checked archive that the restore unpacks as it reads it (OpenBackup).
struct TUnpackedBackup
{
    QString file; // the extracted "temp.gbk"; empty when the archive is read
    TBackupManifest manifest;
    QString archive;  // the checked archive, when `file` is empty
    QString password; // the archive's
    qint64 bound = 0; // the unpacking's bound in bytes
    qint64 size = 0;  // bytes of "temp.gbk" as the archive states them
};

// Checks the archive before anything is unpacked and reads its manifest,
// whose numbers must be counts. The unpacking is bounded by the smallest of
// the size the manifest declares (the classic zip format's 4 GB for an
// archive without one), a ratio to the packed size and an absolute cap; the
// restore refuses the archive when the backup passes it, or when it does
// not come out whole. TArchiveError for a missing file, a wrong password
// and a damaged or forged archive.
TUnpackedBackup OpenBackup(const QString &zipFile, const QString &password);

// Checks the archive as OpenBackup does and extracts "temp.gbk" into
// `folder`. TArchiveError too for a backup that does not come out whole and
// for no room in the folder; nothing is left in the folder then.
TUnpackedBackup UnpackBackup(const QString &zipFile, const QString &password, const QString &folder,
                             const TBackupProgress &progress = {});

// Restores a backup into a new file beside `database.database` and checks
// it: it opens as one of the program's databases of `version` or older (a
// manifest of a newer one is refused before anything is restored; an older
// database is upgraded by the next start) and, when the archive has a
// manifest, holds the version and the row counts the manifest names.
// Returns the new file; fb::Error when the restore fails,
// TBackupVersionError or TRestoreMismatch when the check refuses it, and
// then no new file is left.
//
// The version asked for is the program's for a restore the user starts
// (ProgramVersionNumber); a database that a failed structure upgrade returns
// to its backup asks for the version it had before the upgrade, which that
// backup holds.
QString RestoreToNewFile(const TUnpackedBackup &backup, const fb::ConnectionParams &database, qint64 version,
                         const TBackupProgress &progress = {});
// The same into the new database `target` names.
void RestoreIntoNew(const TUnpackedBackup &backup, const fb::ConnectionParams &target, qint64 version,
                    const TBackupProgress &progress = {});

// The check of a restored database: it opens as one of the program's
// databases of `version` or older and holds what the manifest names: its
// rows as the restore's service told it restored them (`restoredRows`, the
// tables that hold any), or counted in the database when not given.
// TBackupVersionError or TRestoreMismatch when it does not.
void CheckRestoredDatabase(const fb::ConnectionParams &restored, const TBackupManifest &manifest, qint64 version,
                           const std::map<QString, qint64> *restoredRows = nullptr);

// Restores a backup over the database itself, through the service of the
// engine or server that holds it (a database on a server, whose file is out
// of the program's reach), and checks it. No one may be attached to it. What
// the database held is gone from the moment the service starts: the caller
// keeps a backup of it first.
void RestoreOver(const TUnpackedBackup &backup, const fb::ConnectionParams &database, qint64 version,
                 const TBackupProgress &progress = {});

// Puts the restored file in place of the database file in one step (the old
// file's permissions are kept), the file durable before and the folder
// after. The database must not be attached.
void ReplaceDatabaseFile(const QString &restoredFile, const QString &databaseFile);

// The sessions of others attached to the database: as the monitoring
// tables show them, and as the database's list of users does (which names
// every attachment, whoever may see it in the monitoring tables). Counted
// through an attachment of its own.
int OtherAttachments(const fb::ConnectionParams &database);

// The whole restore of a database from an archive: check the archive,
// restore into a new file what is unpacked as the restore reads it, check
// the new file, and only then replace the database file, which must not be
// attached from then on: `beforeReplace` lets it go. Another workstation
// attached by then refuses the replace (TWordedError). Any failure throws
// (TArchiveError, TBackupVersionError, TRestoreMismatch, fb::Error) and
// leaves the database file untouched.
void RestoreFromZip(const QString &zipFile, const QString &password, const fb::ConnectionParams &database,
                    qint64 version, const TBackupProgress &progress = {},
                    const std::function<void()> &beforeReplace = {});

// Removes what backups and restores killed on this computer left behind:
// partial archives and restored files in the folders, and the work folders
// with their backup files in the temporary-files folder. What belongs to a
// running process, or to another computer, stays.
void RemoveBackupLeftovers(const QStringList &folders);
// The same at the program's start: beside the database when it is on this
// computer, in the folder of the last backup and in the structure upgrade's
// folder UPD.
void RemoveLeftoversAtStart(const QString &databasePath);
