#pragma once

#include "exchange/SettingsArchive.h"

#include <functional>

namespace fb {
class Transaction;
}

namespace exchange {

// Called once per table with the progress position (0 to ProgressSteps) and
// the status text, so that a window repaints.
using ProgressFn = std::function<void(int position, const QString &status)>;

struct ExportOptions
{
    bool movePred = true; // suppliers' names with the materials
    bool moveRep = true;  // report templates and their variables
    QString version;      // the writing program's version text
};

// Reads the settings tables in the transaction into a document. SPR_CONST
// leaves out the database's own rows DEPNO and ADMIN_PERIOD_BACKUP.
SettingsDocument ExportSettings(fb::Transaction &transaction, const ExportOptions &options,
                                const ProgressFn &progress = {});

// The archive's path in an exchange folder, whether or not its text ends in
// a separator.
QString ArchivePathIn(const QString &folder);

// Writes the archive to the path as privatefile::Write does. Throws
// ArchiveError with the file system's reason.
void SaveArchive(const QString &path, const QByteArray &zip);

} // namespace exchange
