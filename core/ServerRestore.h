#pragma once

#include "core/DbBackup.h"

#include <QString>

#include <functional>

// The restore of a database on a server, whose file the program cannot
// replace: everything goes through the server's backup and restore service,
// and whatever fails or is killed at whatever moment, the server's database
// afterwards holds either the archive's data or exactly what it held before.
//
//  1. the archive is unpacked here (a wrong password stops it);
//  2. the current database is backed up through the service into an archive
//     kept in `keptFolder`, which the user is told of;
//  3. the archive's backup is restored into a new database beside it on the
//     server and checked, while the current one is still untouched;
//  4. only then, when no other session has attached meanwhile (else it stops
//     with the database untouched), the current database is restored over
//     and checked again;
//     when that fails it is restored back from the kept archive;
//  5. the new database is dropped.
//
// A journal file records the step the restore has reached, so that a start
// after a restore that was killed finishes it or takes the database back to
// the kept archive (FinishServerRestore).

// The restore failed after the database was touched. The words say which
// state the server's database is in and where the kept archive lies.
class TServerRestoreError : public TWordedError
{
public:
    using TWordedError::TWordedError;
};

struct TServerRestoreFiles
{
    QString journal;    // the journal of a restore that runs
    QString keptFolder; // where the current database's archive is kept
};

// The journal and the kept archives in the per-user data folder.
TServerRestoreFiles ServerRestoreFiles();

// The whole restore as above. Returns the kept archive of the database as it
// was. Failures before the database was touched throw what RestoreFromZip
// throws, and then no kept archive is left; later ones TServerRestoreError.
// `beforeReplace` lets the program's own connection go.
QString RestoreOnServer(const QString &zipFile, const QString &password, const fb::ConnectionParams &database,
                        qint64 version, const TServerRestoreFiles &files, const TBackupProgress &progress = {},
                        const std::function<void()> &beforeReplace = {});

// After a restore that did not end: brings the database the journal names
// back to one whole state when `database` names it, and says which, for the
// user; empty when there was nothing to do. A journal that cannot be
// finished now (the server cannot be reached) stays for the next start.
QString FinishServerRestore(const QString &journalFile, const fb::ConnectionParams &database);

struct TBasaConnectParams;

// The same at the program's start, for the database the connection names,
// before it attaches; the user is told what was done.
void FinishServerRestoreAtStart(const TBasaConnectParams &connection);
