#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The zip that carries an order package: one entry "<name>.xml" at its root,
// deflated at the highest level, encrypted with the traditional zip
// encryption when a password is given. That encryption is what peers read
// and no protection of the data: anyone with the archive can open it.
//
// Reading takes outside input and keeps everything in memory, so no entry
// name ever becomes a path. An archive is refused as a whole when an entry
// name is unsafe (absolute, "..", a drive, a backslash), an entry is a link
// or another archive, it has too many entries, or its documents unpack to
// more than MaxPackXmlSize or at a ratio above MaxPackRatio.
namespace exchange {

// The entry's name for a target file: the file name without its folder, cut
// before its first "." ("a.b.zip" gives "a").
QString PackBaseName(const QString &targetPath);

QByteArray PackZip(const QString &baseName, const QByteArray &xml, const QString &password = {});

struct PackXmlEntry
{
    QString name; // the entry's name in the archive
    QByteArray xml;
};

// Every "*.xml" entry of the archive in archive order. An encrypted entry
// is opened with the password; a plain one without it. Throws PackError.
std::vector<PackXmlEntry> UnpackPackXml(const QByteArray &zip, const QString &password = {});

constexpr qint64 MaxPackXmlSize = qint64(256) << 20;
constexpr int MaxPackEntries = 64;
constexpr qint64 MaxPackRatio = 250;

} // namespace exchange
