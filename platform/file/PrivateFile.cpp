#include "platform/file/PrivateFile.h"

#include <QFile>
#include <QSaveFile>

namespace privatefile {

namespace {

// Cancelling a QSaveFile, and the closing in its commit, put texts of their
// own ("Writing canceled by application", "Unknown error") where the disk's
// reason for a failed write was: the reason is put back through QIODevice's
// setter, which only a subclass may name.
struct Reason : QSaveFile
{
    static void Restore(QSaveFile &file, const QString &text) { (file.*&Reason::setErrorString)(text); }
};

// A flush that the disk takes in part fails without a reason; the next one,
// which writes the rest, fails with it. Flushes go on while they move on.
bool FlushAll(QSaveFile &file)
{
    for (qint64 left = file.bytesToWrite();;) {
        if (file.flush())
            return true;
        const qint64 now = file.bytesToWrite();
        if (now >= left)
            return false;
        left = now;
    }
}

} // namespace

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
    if (!Open(file))
        return file.errorString();
    // A write that the disk takes only in part returns short without an
    // error: the write of the rest is the one that fails and tells why.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
        if (now <= 0)
            break;
        written += now;
    }
    if (written != bytes.size() || !Commit(file))
        return file.errorString();
    return {};
}

bool Commit(QSaveFile &file)
{
    // QSaveFile::commit() does not see its own closing flush fail (a full
    // disk): it would put a half-written file in the old one's place. A
    // write that failed before, which a writer of many pieces may not have
    // looked at, ends it the same way.
    if (FlushAll(file) && file.error() == QFileDevice::NoError)
        return file.commit();
    const QString reason = file.errorString();
    file.cancelWriting();
    Reason::Restore(file, reason);
    return false;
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
