#include "core/DbBackup.h"
#include "core/UnpackingStream.h"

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
// empty folder, with the password the seeds were made with, and streamed
// as the restore's service takes it. A refusal is a TArchiveError; a crash,
// a sanitizer report, a leak, a hang, memory past the run's cap, any other
// exception, a folder that holds anything but the whole backup afterwards,
// or a stream that tells another backup than the one unpacked is a fault.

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
    bool opened = false;
    QByteArray streamed;
    bool streamedWhole = false;
    try {
        const TUnpackedBackup backup = OpenBackup(archive, QStringLiteral("pw"));
        if (backup.size < 0 || backup.size > backup.bound || (backup.manifest.present && backup.manifest.version < 0))
            __builtin_trap();
        opened = true;
        // The restore's ratio; pieces of an odd size, as the service asks.
        TUnpackingStream stream(backup.archive, QStringLiteral("temp.gbk"), backup.password.toUtf8(), {backup.bound, 100});
        char piece[7001];
        while (const qint64 n = stream.Read(piece, sizeof piece))
            streamed.append(piece, n);
        if (stream.Taken() != streamed.size())
            __builtin_trap();
        streamedWhole = stream.Finish() == zipguard::Result::Ok;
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
    // What the restore streams is what the unpacking writes, when the
    // archive opened; a stream that ends whole is a backup that unpacks.
    if (opened && streamedWhole != unpacked)
        __builtin_trap();
    if (unpacked && opened) {
        QFile file(left.first().filePath());
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != streamed)
            __builtin_trap();
    }
    for (const QFileInfo &file : left)
        QFile::remove(file.filePath());
    return 0;
}
