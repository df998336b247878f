/*
 * Names working files and folders after the process that made them, puts finished files in place
 * durably, and clears away what ended processes left. OwnedNameBeside and TWorkFolder build names
 * around ownerTag, and RemoveLeftovers parses the same tag back, so the name format and the
 * patterns must change together. A replacement keeps a strict order: sync the content, rename,
 * sync the folder. Files about to lose their names are first held by a descriptor, which
 * LetGoInBackground closes later. The code relies on Linux: /proc, O_PATH and sync_file_range.
 */
#include "core/WorkFiles.h"

#include "core/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct ProcessStat
{
    char state = 0;
    qint64 start = 0; // clock ticks after the system's start
};

// The process's state and start time from /proc; nothing when there is no
// such process.
std::optional<ProcessStat> readStat(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    // The command name in parentheses may hold anything; the fields after
    // it are the state (third field) and, 19 further on, the start time.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // simplified() removes the blank after the parenthesis and the final newline; otherwise the
    // split would begin with an empty field and each index would be off by one.
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 start = fields[19].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcessStat{fields[0].at(0), start};
}

// This computer's name as names carry it: letters, digits and dots only, so
// that the separators "_" and "-" stay unambiguous.
QString computerName()
{
    QString name = QSysInfo::machineHostName();
    for (QChar &c : name) {
        // isLetterOrNumber also accepts letters beyond ASCII, which the pattern in RemoveLeftovers
        // does not, hence the second test. "my-pc_2" becomes "my.pc.2".
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.'))
            c = QLatin1Char('.');
    }
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

// Built on the first call and then kept, so all names of one process carry the same tag, such as
// "pc_812_45107".
const QString &ownerTag()
{
    static const QString tag = [] {
        const qint64 pid = ::getpid();
        const std::optional<ProcessStat> self = readStat(pid);
        return QStringLiteral("%1_%2_%3").arg(computerName()).arg(pid).arg(self ? self->start : 0);
    }();
    return tag;
}

// True when the owner named by a leftover's name cannot be using it: a
// process of this computer that has ended (or whose id another process has
// taken since, or that is only waiting to be reaped).
bool ownerEnded(const QString &computer, const QString &pid, const QString &start)
{
    // The /proc of this computer says nothing about another one's processes, so their files count
    // as in use.
    if (computer != computerName())
        return false;
    const std::optional<ProcessStat> stat = readStat(pid.toLongLong());
    return !stat || stat->state == 'Z' || stat->state == 'X' || stat->start != start.toLongLong();
}

// Padded to eight lowercase digits, 255 giving "000000ff", as the patterns in RemoveLeftovers
// require.
QString randomDigits()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// Syncing a file does not cover its name; the entry lives in the folder, which needs an fsync of
// its own.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A hold on the file itself (not a link's target), which needs no right to
// read it; -1 when there is none.
int holdFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *p = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        // May take only part of the bytes; the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since repeating it could go on forever.
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

// Only looks for a free name and reserves nothing, so the creation should be exclusive, as in
// WriteNewFile.
QString OwnedNameBeside(const QString &target, const QString &kind)
{
    for (;;) {
        const QString name = QStringLiteral("%1.%2-%3-%4").arg(target, kind, ownerTag(), randomDigits());
        if (!QFileInfo::exists(name))
            return name;
    }
}

TWorkFolder::TWorkFolder(const QString &kind)
    : m_dir(GetTempDir() + QStringLiteral("zb4-%1-%2-XXXXXX").arg(kind, ownerTag()))
{
}

// The files are held before the names are removed, so the removal itself frees no blocks of
// theirs. Only the top level is listed; files in subfolders are removed as well, but without a
// hold.
TWorkFolder::~TWorkFolder()
{
    if (!m_dir.isValid())
        return;
    std::vector<int> held;
    const QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : files) {
        if (const int fd = holdFile(m_dir.filePath(name)); fd >= 0)
            held.push_back(fd);
    }
    m_dir.remove();
    for (const int fd : held)
        LetGoInBackground(fd);
}

// Takes over the descriptor: the caller must not use or close it afterwards. If no thread can be
// started, it is closed right here.
void LetGoInBackground(int fd)
{
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error &) {
        ::close(fd);
    }
}

TWriteBehind::TWriteBehind(const QString &file) : m_file(QFile::encodeName(file))
{
    m_clock.start();
}

TWriteBehind::~TWriteBehind()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void TWriteBehind::Poke()
{
    constexpr qint64 kEveryMs = 50;
    if (m_file.isEmpty() || m_clock.elapsed() < kEveryMs)
        return;
    m_clock.restart();
    // The file may not exist yet, so a failed open is tried again at the next due poke.
    if (m_fd < 0)
        m_fd = ::open(m_file.constData(), O_RDONLY | O_CLOEXEC);
    // A length of 0 means up to the end of the file. This only starts the writing and makes
    // nothing durable; SyncFile is still needed.
    if (m_fd >= 0)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool SyncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // close may overwrite errno, and callers read the reason for a failed sync from it.
    const int error = errno;
    ::close(fd);
    errno = error;
    return ok;
}

bool RenameSynced(const QString &from, const QString &to)
{
    if (!SyncFile(from))
        return false;
    // Must come before the rename, after which the path names the new file. A result of -1 is
    // normal when there is nothing to replace.
    const int replaced = holdFile(to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        if (replaced >= 0)
            ::close(replaced);
        errno = error;
        return false;
    }
    // The new name is in place; a folder whose file system cannot sync it
    // keeps it all the same.
    syncFolder(QFileInfo(to).absolutePath());
    if (replaced >= 0)
        LetGoInBackground(replaced);
    return true;
}

QString WriteNewFile(const QString &folder, const QString &prefix, const QByteArray &content)
{
    const QString partial = OwnedNameBeside(QDir(folder).filePath(prefix), QStringLiteral("part"));
    const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString();
    // Synced before the rename below, so the final name cannot come to stand for content that is
    // not yet on the disk.
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    ::close(fd);
    if (written) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = QDir(folder).filePath(prefix + randomDigits().toUpper() + QStringLiteral(".tmp"));
            // The name is taken first, so that no other run can have it,
            // and at once replaced by the whole file.
            const int taken = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (taken < 0) {
                // Only a taken name is worth another try with new digits; any other error would
                // just repeat.
                if (errno == EEXIST)
                    continue;
                break;
            }
            ::close(taken);
            if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(name).constData()) != 0) {
                // Removes the empty placeholder; the partial file goes after the loop.
                QFile::remove(name);
                break;
            }
            syncFolder(folder);
            return name;
        }
    }
    QFile::remove(partial);
    return QString();
}

int RemoveLeftovers(const QStringList &folders, const QStringList &kinds)
{
    QStringList escaped;
    for (const QString &kind : kinds)
        escaped << QRegularExpression::escape(kind);
    const QString alternatives = escaped.join(QLatin1Char('|'));
    static const QString owner = QStringLiteral("([A-Za-z0-9.]+)_(\\d+)_(\\d+)");
    // The kinds sit in a group that does not capture, so captures 1 to 3 are the computer, process
    // id and start time.
    const QRegularExpression besideName(QStringLiteral("^.+\\.(?:%1)-%2-[0-9a-f]{8}$").arg(alternatives, owner));
    const QRegularExpression workName(QStringLiteral("^zb4-(?:%1)-%2-[A-Za-z0-9]{6}$").arg(alternatives, owner));
    const uint self = ::geteuid();
    int removed = 0;

    QStringList seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).canonicalPath();
        // The canonical path is empty for a folder that does not exist, and makes two spellings of
        // one folder equal, so it is scanned once.
        if (path.isEmpty() || seen.contains(path))
            continue;
        seen << path;
        const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : entries) {
            const QRegularExpressionMatch m = besideName.match(entry.fileName());
            // The removal stands last in the chain: it runs only once all tests have passed, and
            // only a successful one is counted.
            if (m.hasMatch() && !entry.isSymLink() && entry.ownerId() == self &&
                ownerEnded(m.captured(1), m.captured(2), m.captured(3)) && QFile::remove(entry.filePath()))
                ++removed;
        }
    }

    const QFileInfoList work =
        QDir(GetTempDir()).entryInfoList({QStringLiteral("zb4-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : work) {
        const QRegularExpressionMatch m = workName.match(entry.fileName());
        if (m.hasMatch() && !entry.isSymLink() && entry.ownerId() == self &&
            ownerEnded(m.captured(1), m.captured(2), m.captured(3)) && QDir(entry.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}
