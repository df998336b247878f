#include "platform/file/PrivateFile.h"

#include <QFile>
#include <QSaveFile>

namespace privatefile {

bool Open(QFileDevice &file, QIODevice::OpenMode mode)
{
    if (auto *save = qobject_cast<QSaveFile *>(&file)) {
        if (!save->open(mode))
            return false;
        if (save->setPermissions(Permissions))
            return true;
        save->cancelWriting();
        return false;
    }
    auto *plain = qobject_cast<QFile *>(&file);
    if (!plain)
        return false;
    // A file that is there keeps its mode when it is opened: it is made
    // private first, and left as it was when it cannot be.
    if (!mode.testFlag(QIODevice::NewOnly) && plain->exists() && !plain->setPermissions(Permissions))
        return false;
    return plain->open(mode | QIODevice::WriteOnly, Permissions);
}

QString Write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!Open(file) || file.write(bytes) != bytes.size() || !Commit(file))
        return file.errorString();
    return {};
}

bool Commit(QSaveFile &file)
{
    // QSaveFile::commit() does not see its own closing flush fail (a full
    // disk): it would put a half-written file in the old one's place.
    if (!file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString Prepare(const QString &path)
{
    QFile file(path);
    // Appending leaves what is there for the library to replace.
    if (!Open(file, QIODevice::Append))
        return file.errorString();
    file.close();
    return {};
}

} // namespace privatefile
