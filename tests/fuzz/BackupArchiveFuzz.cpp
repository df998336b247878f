#include "core/DbBackup.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as a backup archive, as the restore does: the
// archive checked and its manifest read, then the backup unpacked into an
// empty folder, with the password the seeds were made with. A refusal is a
// TArchiveError; a crash, a sanitizer report, a leak, a hang, memory past the
// run's cap, any other exception, or a folder that holds anything but the
// whole backup afterwards is a fault.

namespace {

QTemporaryDir *work = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    work = &dir;
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString archive = work->filePath(QStringLiteral("in.zip"));
    const QString folder = work->filePath(QStringLiteral("out"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            __builtin_trap();
    }
    try {
        const TUnpackedBackup opened = OpenBackup(archive, QStringLiteral("pw"));
        if (opened.size < 0 || opened.size > opened.bound || (opened.manifest.present && opened.manifest.version < 0))
            __builtin_trap();
    } catch (const TArchiveError &) {
    }
    bool unpacked = false;
    qint64 stated = 0;
    try {
        const TUnpackedBackup backup = UnpackBackup(archive, QStringLiteral("pw"), folder);
        unpacked = true;
        stated = backup.size;
        if (backup.file != QDir(folder).filePath(QStringLiteral("temp.gbk")))
            __builtin_trap();
    } catch (const TArchiveError &) {
    }
    const QFileInfoList left = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (unpacked ? left.size() != 1 || left.first().size() != stated : !left.isEmpty())
        __builtin_trap();
    for (const QFileInfo &file : left)
        QFile::remove(file.filePath());
    return 0;
}
