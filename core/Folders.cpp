#include "core/Folders.h"

#include "platform/file/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// What stands before the first colon of a local path: nothing, its root or
// a relative path's dot.
bool isLocalPathHead(const QString &head)
{
    return head.isEmpty() || head.startsWith(QLatin1Char('/')) || head.startsWith(QLatin1Char('\\')) ||
           head.startsWith(QLatin1Char('.'));
}

} // namespace

QString GetSpecialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::AppData:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    case SpecialFolder::Desktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case SpecialFolder::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return QString();
}

QString GetDataFolder()
{
    return GetSpecialFolder(SpecialFolder::AppData) + QStringLiteral("/Orvanex/");
}

QString GetDesktopFolder()
{
    return GetSpecialFolder(SpecialFolder::Desktop) + QLatin1Char('/');
}

QString GetDocumentsFolder()
{
    const QString documents = GetSpecialFolder(SpecialFolder::Documents);
    if (!documents.isEmpty() && QDir().mkpath(documents))
        return withSeparator(documents);
    return withSeparator(QDir::homePath());
}

QString GetTempDir()
{
    return withSeparator(QDir::tempPath());
}

QString CreateUniqueTempFile(const QString &folder, const QString &prefix)
{
    const QString dir = withSeparator(folder);
    // A taken name is tried again with other digits; the exclusive open
    // makes sure no two runs share a file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = dir + prefix +
                             QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')).toUpper() +
                             QStringLiteral(".tmp");
        QFile file(name);
        if (privatefile::Open(file, QIODevice::NewOnly))
            return name;
        if (!QFile::exists(name))
            return QString();
    }
    return QString();
}

bool MakeLocalFilePrivate(const QString &path)
{
    QString server, local;
    if (SplitServerPath(path, server, local) != 1)
        return false;
    return ::chmod(QFile::encodeName(local).constData(), S_IRUSR | S_IWUSR) == 0;
}

int SplitServerPath(const QString &text, QString &server, QString &path)
{
    const qsizetype colons = text.count(QLatin1Char(':'));
    const QString head = text.left(text.indexOf(QLatin1Char(':')));
    // Two colons are a host and a drive path on a Windows server
    // ("srv:D:\base"); one is a host and a path on a Linux server
    // ("srv:/base") unless it follows a drive letter ("D:\base").
    if (!isLocalPathHead(head) && (colons == 2 || (colons == 1 && head.size() > 1))) {
        server = head;
        path = text.mid(head.size() + 1);
        return 2;
    }
    server.clear();
    path = text;
    return 1;
}
