#include "core/BasaTemplate.h"

#include "core/Consts.h"
#include "core/Folders.h"
#include "core/Messages.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Removes the file it names unless told that it is finished.
class FileGuard
{
public:
    explicit FileGuard(QByteArray path) : m_path(std::move(path)) {}
    ~FileGuard()
    {
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }
    FileGuard(const FileGuard &) = delete;
    FileGuard &operator=(const FileGuard &) = delete;
    void release() { m_path.clear(); }

private:
    QByteArray m_path;
};

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Copies the template into the open file and makes it durable.
bool copyInto(QFile &source, int fd)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = source.read(buffer.data(), buffer.size());
        if (read < 0)
            return false;
        if (read == 0)
            return ::fsync(fd) == 0;
        if (!writeAll(fd, buffer.constData(), read))
            return false;
    }
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether the copy can serve as the user's new database; `why` says why not.
bool suitable(const fb::ConnectionParams &params, qint64 expectedVersion, QString &why)
{
    try {
        fb::Connection connection(params);
        fb::Transaction transaction(connection);
        fb::Query version(transaction, QStringLiteral("select gen_id(gen_ver, 0), trim(mon$owner), trim(current_user) "
                                                      "from mon$database"));
        version.execute();
        if (!version.next() || version.value(0).toLongLong() != expectedVersion) {
            why = msg(MsgId::DatabaseTemplateOtherVersion);
            return false;
        }
        // The objects belong to whoever ran the script; another user could
        // not work with them.
        if (version.value(1).toString().compare(version.value(2).toString(), Qt::CaseInsensitive) != 0) {
            why = msg(MsgId::DatabaseTemplateOtherOwner);
            return false;
        }
        version.close();
        // The identity of a database is given at its first connection; a
        // template that has one was used as a database and would pass it on.
        if (!GetSprConstStr(transaction, QStringLiteral("GUID_DATABASE")).isEmpty()) {
            why = msg(MsgId::DatabaseTemplateUsed);
            return false;
        }
        transaction.rollback();
        connection.detach();
        return true;
    } catch (const fb::Error &e) {
        why = e.message();
        return false;
    }
}

} // namespace

QString BasaTemplatePathFor(const QString &scriptPath)
{
    return QFileInfo(scriptPath).absolutePath() + QStringLiteral("/basa.fdb");
}

void MakeBasaTemplate(const QString &scriptPath, const QString &path, const QString &user)
{
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    FileGuard guard(QFile::encodeName(part));
    fb::ConnectionParams params;
    params.database = part;
    params.user = user;
    params.charset = QStringLiteral("WIN1251");
    fb::Connection creator;
    creator.create(params);
    fb::ScriptRunner(creator).runFile(scriptPath);
    creator.detach();
    // Every user of the workstation copies it; it holds nothing but the script's result.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::remove(path);
    if (!QFile::rename(part, path))
        throw std::runtime_error("cannot rename " + part.toStdString() + " to " + path.toStdString());
    guard.release();
}

TBasaTemplateCopy CopyBasaTemplate(const QString &templatePath, const fb::ConnectionParams &params,
                                   qint64 expectedVersion, QString *why)
{
    QString reason;
    const auto result = [&](TBasaTemplateCopy r, const QString &text = QString()) {
        if (why)
            *why = text;
        return r;
    };
    QString server, local;
    if (SplitServerPath(params.database, server, local) != 1)
        return result(TBasaTemplateCopy::NotLocal);
    if (!QFileInfo(templatePath).isFile())
        return result(TBasaTemplateCopy::NoTemplate);
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return result(TBasaTemplateCopy::Unsuitable, source.errorString());

    // The copy is made beside the database under a name of its own, private
    // to the user from its first byte (it will hold password hashes), and
    // takes the database's name only when it is whole and checked.
    const QFileInfo target(local);
    QByteArray part = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                        QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0)
        return result(TBasaTemplateCopy::Failed, msg(MsgId::DatabaseTemplateCopyFailed));
    FileGuard guard(part);
    const bool copied = copyInto(source, fd);
    const bool closed = ::close(fd) == 0;
    if (!copied || !closed)
        return result(TBasaTemplateCopy::Failed, msg(MsgId::DatabaseTemplateCopyFailed));

    fb::ConnectionParams check = params;
    check.database = QFile::decodeName(part);
    if (!suitable(check, expectedVersion, reason))
        return result(TBasaTemplateCopy::Unsuitable, reason);

    // A link never replaces a file that appeared meanwhile.
    if (::link(part.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return result(TBasaTemplateCopy::Failed, msg(MsgId::DatabaseTemplateCopyFailed));
    syncFolder(target.absolutePath());
    return result(TBasaTemplateCopy::Copied);
}
