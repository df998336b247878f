/*
 * Makes or reuses a per-user lock folder, and sets the environment variable only after the folder
 * has passed its checks.
 */
#include "platform/fb/LockFolder.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace fb {

QString usePrivateLockFolder()
{
    constexpr const char *kVariable = "FIREBIRD_LOCK";
    if (qEnvironmentVariableIsSet(kVariable))
        return qEnvironmentVariable(kVariable);

    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    const QString folder = runtime + QStringLiteral("/firebird");
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat info {};
    // An existing folder is accepted by mkdir's EEXIST, so its type and owner are checked here;
    // lstat does not follow a symbolic link, which therefore fails S_ISDIR.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return QString();
    qputenv(kVariable, path);
    return folder;
}

} // namespace fb
