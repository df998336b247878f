/*
 * Packs, unpacks and lists zip archives for report scripts inside one work folder. Each name a
 * script passes for a folder or archive goes through resolve(), whose empty answer makes the
 * operation fail before it opens a file. Packing writes to a QSaveFile that replaces the target
 * only at the commit; unpacking first walks the whole archive to check names and declared sizes,
 * then extracts entry by entry while counting the real bytes. The registered script functions hold
 * their own copy of the helper object and turn missing arguments into empty strings.
 */
#include "orders/ReportZip.h"

#include "platform/file/PrivateFile.h"
#include "platform/guard/ZipGuard.h"
#include "platform/report/ReportExpression.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Both paths must already be cleaned, as the test is a plain prefix comparison. The added "/"
// keeps a sibling out: "/work2/a" is not inside "/work".
bool isInside(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// A name as archives and scripts from elsewhere may write it: "\" and drive
// letters belong to other systems and are never taken for plain characters.
bool isForeignOrAbsolute(const QString &name)
{
    return QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')) ||
           (name.size() >= 2 && name.at(1) == QLatin1Char(':'));
}

// What one extraction may write: far above the files reports pack, and
// little enough that an archive of zeros cannot fill the disk.
constexpr qint64 MaxUnzipBytes = qint64(1) << 30;
// An entry packed to 40960 bytes may unpack to 10240000; one of 10 MiB (10485760) is refused. The
// test applies only to entries above the floor below.
constexpr qint64 MaxUnzipRatio = 250;
constexpr qint64 MaxUnzipRatioFloor = 1 << 20; // smaller files may pack any better

// The converted wildcard is anchored, so the mask must cover the whole name: "*.txt" does not
// match "a.txt.bak".
bool matches(const QString &mask, const QString &name)
{
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

} // namespace

ReportArchives::ReportArchives(const QString &workFolder) : m_workFolder(QDir::cleanPath(QDir(workFolder).absolutePath()))
{
}

QString ReportArchives::resolve(const QString &relative) const
{
    if (isForeignOrAbsolute(relative))
        return {};
    // Cleaning folds the ".." parts before the prefix test, so "a/../../x" shows up as lying
    // outside. An empty name comes out as the work folder itself, which is how a blank directory
    // gets its default.
    const QString path = QDir::cleanPath(m_workFolder + QLatin1Char('/') + relative);
    if (!isInside(path, m_workFolder))
        return {};
    // Nothing below the work folder may be a link, not even a dangling one:
    // no link is followed and none is written through.
    QString current = m_workFolder;
    // Walks down from the work folder one part at a time, since a link may sit at any level and
    // not just at the end.
    for (const QString &part : QDir(m_workFolder).relativeFilePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // relativeFilePath answers "." when the path is the work folder itself.
        if (part == QLatin1String("."))
            continue;
        current += QLatin1Char('/') + part;
        const QFileInfo info(current);
        // Must come before the exists() test: exists() follows links and is false for a dangling
        // one, which would then pass as a file yet to be made.
        if (info.isSymLink())
            return {};
        // Nothing can lie below a part that does not exist, so the remaining parts need no look.
        if (!info.exists())
            break;
    }
    return path;
}

int ReportArchives::ZipFilesToArchive(const QString &fileMask, const QString &archiveName,
                                      const QString &directory) const
{
    const QFileInfo maskInfo(fileMask);
    const bool hasFolder = fileMask.contains(QLatin1Char('/')) || fileMask.contains(QLatin1Char('\\'));
    const QString base = resolve(hasFolder ? maskInfo.path() : directory.trimmed());
    const QString archive = resolve(archiveName);
    if (base.isEmpty() || archive.isEmpty() || maskInfo.fileName().isEmpty() || !QFileInfo(base).isDir())
        return -1;
    // QDir::System is needed to list dangling links too, so that the check below meets them
    // instead of silently leaving them out.
    const QFileInfoList files =
        QDir(base).entryInfoList({maskInfo.fileName()}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        if (file.isSymLink())
            return -1;
    }
    QSaveFile out(archive);
    if (!privatefile::Open(out))
        return -1;
    QuaZip zip(&out);
    // By default QuaZip closes its device together with the archive, but a QSaveFile must be
    // finished by a commit and does not allow a plain close().
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate))
        return -1;
    for (const QFileInfo &file : files) {
        // The archive being written may lie in the base folder itself.
        if (file.absoluteFilePath() == QFileInfo(archive).absoluteFilePath())
            continue;
        QFile in(file.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly))
            return -1;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(file.fileName(), file.absoluteFilePath()), nullptr, 0,
                        Z_DEFLATED, 9))
            return -1;
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(1 << 16);
            // An empty chunk before the end of the file is a read error; without this test the
            // loop would not end.
            if (chunk.isEmpty() || entry.write(chunk) != chunk.size())
                return -1;
        }
        entry.close();
        // close() returns nothing, so a failure while finishing the entry shows only in the error
        // code.
        if (entry.getZipError() != ZIP_OK)
            return -1;
    }
    // Closing writes the archive's central directory, so it has to succeed before the file is
    // committed.
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        return -1;
    return privatefile::Commit(out) ? 0 : -1;
}

int ReportArchives::UnzipFilesFromArchive(const QString &fileMask, const QString &archiveName,
                                          const QString &directory) const
{
    const QString base = resolve(directory.trimmed());
    const QString archive = resolve(archiveName);
    const QString mask = QFileInfo(fileMask).fileName();
    if (base.isEmpty() || archive.isEmpty() || mask.isEmpty())
        return -1;
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return -1;
    // Every matching name, and the sizes the archive declares, are checked
    // before the first file is written; the bytes themselves are counted as
    // they come.
    QStringList names;
    qint64 declared = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (name.endsWith(QLatin1Char('/')) || !matches(mask, QFileInfo(name).fileName()))
            continue;
        const QString target = QDir::cleanPath(base + QLatin1Char('/') + name);
        // The target is turned back into a name relative to the work folder because resolve()
        // takes only such names; this runs the link check on the stored path as well.
        if (isForeignOrAbsolute(name) || !isInside(target, base) ||
            resolve(QDir(m_workFolder).relativeFilePath(target)).isEmpty())
            return -1;
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return -1;
        const qint64 size = qint64(info.uncompressedSize);
        declared += size;
        if (declared > MaxUnzipBytes || (size > MaxUnzipRatioFloor && size > qint64(info.compressedSize) * MaxUnzipRatio))
            return -1;
        names << name;
    }
    // goToNextFile also returns false on an error, so the code tells a damaged archive from its
    // normal end.
    if (zip.getZipError() != UNZ_OK)
        return -1;
    qint64 written = 0;
    for (const QString &name : names) {
        const QString target = QDir::cleanPath(base + QLatin1Char('/') + name);
        if (!QDir().mkpath(QFileInfo(target).path()))
            return -1;
        if (!zip.setCurrentFile(name))
            return -1;
        QSaveFile out(target);
        if (!privatefile::Open(out))
            return -1;
        // The limit of 1 GiB is for the whole extraction: after 300 MiB written, the next entry
        // may bring at most 724 MiB. It counts real bytes, as the declared sizes may be false.
        const zipguard::Limits limits{MaxUnzipBytes - written, MaxUnzipRatio, MaxUnzipRatioFloor};
        const zipguard::Result result = zipguard::ReadCurrent(zip, {}, limits, [&](const char *data, qint64 n) {
            written += n;
            return out.write(data, n) == n;
        });
        // Each file is committed by itself, so when a later entry fails the files before it stay
        // in place.
        if (result != zipguard::Result::Ok || !privatefile::Commit(out))
            return -1;
    }
    return 0;
}

QString ReportArchives::ListArchiveFiles(const QString &archiveName) const
{
    const QString archive = resolve(archiveName);
    if (archive.isEmpty())
        return {};
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    QStringList names;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (!name.endsWith(QLatin1Char('/')))
            names << name;
    }
    // A list cut short by an error is dropped; the caller gets the same empty answer as for an
    // archive without files.
    if (zip.getZipError() != UNZ_OK)
        return {};
    return names.join(QStringLiteral("\r\n"));
}

void RegisterReportArchiveFunctions(report::SimpleEvaluator &evaluator, const ReportArchives &archives)
{
    // A missing argument reads as empty text, which makes the directory optional in scripts.
    const auto text = [](const QVariantList &args, int index) {
        return index < args.size() ? args.at(index).toString() : QString();
    };
    evaluator.addFunction(QStringLiteral("АрхивироватьФайлы"), [archives, text](const QVariantList &args) -> QVariant {
        return archives.ZipFilesToArchive(text(args, 0), text(args, 1), text(args, 2));
    });
    evaluator.addFunction(QStringLiteral("РазархивироватьФайлы"), [archives, text](const QVariantList &args) -> QVariant {
        return archives.UnzipFilesFromArchive(text(args, 0), text(args, 1), text(args, 2));
    });
    evaluator.addFunction(QStringLiteral("СписокФайловИзАрхива"), [archives, text](const QVariantList &args) -> QVariant {
        return archives.ListArchiveFiles(text(args, 0));
    });
}
