#include "exchange/PackArchive.h"

#include "core/Messages.h"
#include "exchange/ArchiveFormat.h"
#include "exchange/PackDocument.h"
#include "platform/file/PrivateFile.h"
#include "platform/guard/ZipGuard.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QFileInfo>
#include <QTextCodec>

#include <sys/stat.h>

#include <algorithm>
#include <zlib.h>

namespace exchange {

QString PackBaseName(const QString &targetPath)
{
    const QString fileName = QFileInfo(targetPath).fileName();
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QByteArray PackZip(const QString &baseName, const QByteArray &xml, const QString &password)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setFileNameCodec(QTextCodec::codecForName("IBM 866"));
    zip.setZip64Enabled(false);
    // With a data descriptor, readers check the password against the entry's
    // time instead of its checksum, which the encryption header is keyed by.
    zip.setDataDescriptorWritingEnabled(false);
    const auto damaged = [] { return PackError(msg(MsgId::PackArchiveDamaged)); };
    if (!zip.open(QuaZip::mdCreate))
        throw damaged();
    QuaZipFile entry(&zip);
    QuaZipNewInfo info(baseName + QStringLiteral(".xml"));
    // Unpacked, the document is the user's alone, as the archive is.
    info.setPermissions(privatefile::Permissions);
    const QByteArray pass = password.toLatin1();
    // Traditional encryption keys its header with the entry's checksum.
    const quint32 crc = quint32(crc32(0L, reinterpret_cast<const Bytef *>(xml.constData()), uInt(xml.size())));
    if (!entry.open(QIODevice::WriteOnly, info, password.isEmpty() ? nullptr : pass.constData(), crc, Z_DEFLATED,
                    Z_BEST_COMPRESSION) ||
        entry.write(xml) != xml.size())
        throw damaged();
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        throw damaged();
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        throw damaged();
    return bytes;
}

namespace {

bool isArchiveName(const QString &name)
{
    static const char *const extensions[] = {".zip", ".jar", ".gz", ".tgz", ".bz2", ".xz", ".7z", ".rar", ".tar"};
    for (const char *ext : extensions)
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isLink(const QuaZipFileInfo64 &info)
{
    // Unix hosts keep the file's mode in the high half of the external
    // attributes; other hosts leave it zero.
    return S_ISLNK((info.externalAttr >> 16) & 0xFFFF);
}

} // namespace

std::vector<PackXmlEntry> UnpackPackXml(const QByteArray &zipBytes, const QString &password)
{
    QByteArray bytes = zipBytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setFileNameCodec(QTextCodec::codecForName("IBM 866"));
    const auto damaged = [] { return PackError(msg(MsgId::PackArchiveDamaged)); };
    if (!zip.open(QuaZip::mdUnzip))
        throw damaged();
    if (zip.getEntriesCount() > MaxPackEntries)
        throw PackError(msg(MsgId::PackArchiveTooManyEntries));
    // Every name is looked at before anything is unpacked.
    std::vector<QString> names;
    qint64 declared = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw damaged();
        if (IsUnsafeEntryName(info.name) || isLink(info))
            throw PackError(msgFormat(MsgId::PackArchiveBadEntry, info.name));
        if (isArchiveName(info.name))
            throw PackError(msgFormat(MsgId::PackArchiveNested, info.name));
        if (++declared > MaxPackEntries)
            throw PackError(msg(MsgId::PackArchiveTooManyEntries));
        if (info.name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) && !info.name.endsWith(QLatin1Char('/')))
            names.push_back(info.name);
    }
    if (zip.getZipError() != UNZ_OK)
        throw damaged();
    std::vector<PackXmlEntry> out;
    qint64 total = 0;
    const QByteArray pass = password.toLatin1();
    for (const QString &name : names) {
        if (!zip.setCurrentFile(name, QuaZip::csSensitive))
            throw damaged();
        QByteArray xml;
        // Room for the size the entry declares, which the unpacker holds to
        // the limits below and checks at the end: the text is not copied
        // over and over as it grows.
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            throw damaged();
        const zipguard::Limits limits{MaxPackXmlSize - total, MaxPackRatio};
        if (qint64(info.uncompressedSize) <= limits.maxBytes &&
            qint64(info.uncompressedSize) <= std::max(limits.ratioFloor, qint64(info.compressedSize) * limits.maxRatio))
            xml.reserve(qsizetype(info.uncompressedSize));
        // The documents together within the size, each within the ratio.
        const zipguard::Result result = zipguard::ReadCurrent(zip, pass, limits, [&xml](const char *data, qint64 n) {
            xml.append(data, qsizetype(n));
            return true;
        });
        if (result == zipguard::Result::TooLarge)
            throw PackError(msg(MsgId::PackArchiveTooLarge));
        if (result != zipguard::Result::Ok)
            throw damaged();
        if (xml.startsWith("PK\x03\x04"))
            throw PackError(msgFormat(MsgId::PackArchiveNested, name));
        total += xml.size();
        out.push_back({name, std::move(xml)});
    }
    return out;
}

} // namespace exchange
