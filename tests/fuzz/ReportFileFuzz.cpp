#include "orders/ReportFile.h"
#include "orders/ReportZip.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as the report files that come from elsewhere: a zip
// as the report scripts' archive functions list and unpack it into their
// work folder, anything else as a template file. A template file that is
// read writes and reads back the same; an archive lands nothing outside the
// folder it is unpacked into, and the work folder holds no link afterwards.
// A refusal is a ReportFileError or -1; a crash, a sanitizer report, a leak,
// a hang, memory past the run's cap or any other exception is a fault.

namespace {

QTemporaryDir *root = nullptr;

bool sameReport(const ReportFile &a, const ReportFile &b)
{
    if (a.name != b.name || a.body != b.body || a.tip != b.tip || a.idx != b.idx || a.komment != b.komment ||
        a.userLevel != b.userLevel || a.img != b.img || a.vars.size() != b.vars.size())
        return false;
    for (qsizetype i = 0; i < a.vars.size(); ++i)
        if (a.vars[i].tipVal != b.vars[i].tipVal || a.vars[i].id != b.vars[i].id || a.vars[i].name != b.vars[i].name)
            return false;
    return true;
}

// Everything below the root but the work folder's archive and the folder
// the archive is unpacked into; links anywhere.
bool strayFiles(const QString &rootPath)
{
    QDirIterator it(rootPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QString work = rootPath + QStringLiteral("/work");
    const QString out = work + QStringLiteral("/out");
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isSymLink())
            return true;
        if (path == work || path == work + QStringLiteral("/in.zip") || path == out ||
            path.startsWith(out + QLatin1Char('/')))
            continue;
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    root = &dir;
    QDir(dir.path()).mkdir(QStringLiteral("work"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith("PK")) {
        try {
            const ReportFile report = ReadReportFile(bytes);
            if (!sameReport(ReadReportFile(WriteReportFile(report, QStringLiteral("4.0.0.1"))), report))
                __builtin_trap();
        } catch (const ReportFileError &) {
        }
        return 0;
    }
    const QString work = root->filePath(QStringLiteral("work"));
    {
        QFile file(work + QStringLiteral("/in.zip"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            __builtin_trap();
    }
    const ReportArchives archives(work);
    archives.ListArchiveFiles(QStringLiteral("in.zip"));
    const int result = archives.UnzipFilesFromArchive(QStringLiteral("*"), QStringLiteral("in.zip"), QStringLiteral("out"));
    if ((result != 0 && result != -1) || strayFiles(root->path()))
        __builtin_trap();
    QDir(work + QStringLiteral("/out")).removeRecursively();
    return 0;
}
