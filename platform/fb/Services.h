#pragma once

#include "platform/fb/Connection.h"

#include <functional>

namespace fb {

using LineCallback = std::function<void(const QString &line)>;

// Backup and restore through the engine's service manager, reporting the
// verbose output line by line as it comes (a backup's in pieces of a few
// hundred lines, within a second or two of the engine writing them). `database.database` names the
// database as for attaching: a local path makes the embedded engine do the
// work; "host:/path" or "host/port:/path" makes that server do it, and then
// the backup file too is a path on the server. A backup leaves transactions
// in limbo out and is written in the engine's own (non-transportable)
// format. Failures throw fb::Error.
void backupDatabase(const ConnectionParams &database, const QString &backupFile, const LineCallback &onLine = {});
// Backs the database up through the service manager's output instead of a
// file, so that a server's database lands on this computer: `onData` gets the
// backup as it comes, in pieces.
using DataCallback = std::function<void(const char *data, qsizetype size)>;
void backupDatabaseToClient(const ConnectionParams &database, const DataCallback &onData);
// Restores into a new database file; an existing file is never overwritten
// unless `replace` is given, and then only while no one is attached to it.
// The backup file is read here, on this computer, and handed to the service
// piece by piece as it asks: a backup that ends early fails the restore. (Read
// by the engine itself, such a file makes it ask on the program's terminal for
// the backup's "next volume", and with no answer it reports success.)
void restoreDatabase(const QString &backupFile, const ConnectionParams &database, const LineCallback &onLine = {},
                     bool replace = false);
// The same from a backup that comes piece by piece as the service asks:
// `input` fills at most `size` bytes and returns how many it gave, 0 at the
// backup's end. It may throw to end the restore.
using InputCallback = std::function<qint64(char *data, qint64 size)>;
void restoreDatabase(const InputCallback &input, const ConnectionParams &database, const LineCallback &onLine = {},
                     bool replace = false);

} // namespace fb
