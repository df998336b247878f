#pragma once

#include <QString>

namespace report {
class SimpleEvaluator;
}

// The zip helpers behind the archive functions of report scripts, kept to
// one work folder of the user's: every archive, folder and file name they are
// given is taken relative to it, and a name that is absolute, leads out of it
// (by ".." or a drive) or passes a link below it (even a dangling one) is
// refused before anything is made or opened. The folder stands in for the
// program's folder as the default. Errors of any kind answer -1 (or an
// empty list), never an exception.
class ReportArchives
{
public:
    explicit ReportArchives(const QString &workFolder);

    // Creates the archive anew (an existing one is replaced only once the new
    // one is complete) from the files of the base folder matching the name or
    // mask, compressed at level 9, sub-folders left out. The base folder is
    // the folder part of fileMask, else directory when not blank, else the
    // work folder. A link among those files is refused. 0 on success.
    int ZipFilesToArchive(const QString &fileMask, const QString &archiveName, const QString &directory) const;
    // Extracts the stored files whose name matches the mask into directory
    // (the work folder when blank), keeping their stored paths. An archive
    // holding a matching name that is absolute, uses "\" or a drive, or climbs
    // out with ".." is refused before anything is written, and so is one
    // declaring more than 1 GiB in all; a file unpacking past that, or past
    // 250 times its packed size, stops the extraction. 0 on success.
    int UnzipFilesFromArchive(const QString &fileMask, const QString &archiveName, const QString &directory) const;
    // The stored paths of the files (not folders), separated by CR LF.
    QString ListArchiveFiles(const QString &archiveName) const;

    const QString &workFolder() const { return m_workFolder; }

private:
    // The absolute path for a name relative to the work folder; empty when
    // the name is refused.
    QString resolve(const QString &relative) const;

    QString m_workFolder;
};

// АрхивироватьФайлы(mask, archive[, directory]), РазархивироватьФайлы(mask,
// archive[, directory]) and СписокФайловИзАрхива(archive) on those helpers.
void RegisterReportArchiveFunctions(report::SimpleEvaluator &evaluator, const ReportArchives &archives);
