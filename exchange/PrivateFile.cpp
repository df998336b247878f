#include "exchange/PrivateFile.h"

#include <QSaveFile>

namespace exchange {

QString WritePrivateFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The temporary file is made private before it holds anything; a file
    // it replaces would otherwise lend it its own mode.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace exchange
