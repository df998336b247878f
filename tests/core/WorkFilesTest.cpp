// Files that take another's place and the private work folders: what a file
// replaces, and what a work folder held, is let go once its name is gone,
// also where that is left to a thread of its own.

#include "core/WorkFiles.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <dirent.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Device and inode together tell one file from another whatever its path, so a file can still be
// recognised after its name is removed or given to another file.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
};

// Uses lstat, so a link yields its own identity and not that of the file it leads to. A path with
// nothing there gives no value.
std::optional<FileId> idOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// True while a descriptor of this process refers to the file, also one
// whose last name is gone.
bool held(const FileId &id)
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(fds)) {
        struct stat st;
        const QByteArray path = QByteArray("/proc/self/fd/") + entry->d_name;
        // Here stat follows the entry to the open file itself, which works even when no name is
        // left. The descriptor that opendir uses is listed too, but it refers to the /proc folder
        // and so cannot match.
        if (entry->d_name[0] != '.' && ::stat(path.constData(), &st) == 0 && st.st_dev == id.device &&
            st.st_ino == id.inode)
            found = true;
    }
    ::closedir(fds);
    return found;
}

// Polls every millisecond, since the last descriptor may be closed by another thread. A file that
// is not held passes at once.
bool letGoWithin(const FileId &id, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (held(id)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only an upper limit: the polling ends as soon as the file is let go.
constexpr int kDeadlineMs = 10000;

} // namespace

TEST(RenameSynced, PutsTheNewFileInItsPlaceAndLetsWhatItReplacedGo)
{
    struct Case
    {
        const char *what;
        bool fileThere;
        bool linkThere;
    };
    for (const Case &c : {Case{"a new name", false, false}, Case{"over a file", true, false},
                          Case{"over a link, whose file stays", false, true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString from = dir.filePath(QStringLiteral("new"));
        const QString to = dir.filePath(QStringLiteral("target"));
        const QString linked = dir.filePath(QStringLiteral("linked"));
        // 3 MiB of 'n' against 2 MiB of 'o' in the old file: both length and bytes show which of
        // the two is read back.
        const QByteArray content(3 << 20, 'n');
        ASSERT_TRUE(writeFile(from, content));
        if (c.fileThere) {
            ASSERT_TRUE(writeFile(to, QByteArray(2 << 20, 'o')));
        }
        if (c.linkThere) {
            ASSERT_TRUE(writeFile(linked, "kept"));
            ASSERT_TRUE(QFile::link(linked, to));
        }
        // Must be taken before the rename, after which the name leads to the new file. It is empty
        // for a new name, and in the link case it is the link's own identity.
        const std::optional<FileId> replaced = idOf(to);

        ASSERT_TRUE(RenameSynced(from, to));

        EXPECT_EQ(readFile(to), content);
        EXPECT_FALSE(QFile::exists(from));
        if (replaced) {
            EXPECT_TRUE(letGoWithin(*replaced, kDeadlineMs));
        }
        if (c.linkThere) {
            EXPECT_EQ(readFile(linked), QByteArray("kept"));
            // Asked without waiting, unlike for the replaced entry: the file behind the link was
            // not replaced, so nothing should have it open.
            EXPECT_FALSE(held(*idOf(linked)));
        }
    }
}

TEST(RenameSynced, ARenameThatFailsKeepsBothAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.filePath(QStringLiteral("new"));
    const QString to = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(writeFile(from, "new"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(writeFile(to + QStringLiteral("/inside"), "inside"));
    const FileId folder = *idOf(to);

    // Cleared so that a value left by an earlier call cannot pass for the one the failed rename
    // sets.
    errno = 0;
    EXPECT_FALSE(RenameSynced(from, to));
    EXPECT_EQ(errno, EISDIR);

    EXPECT_EQ(readFile(from), QByteArray("new"));
    EXPECT_EQ(readFile(to + QStringLiteral("/inside")), QByteArray("inside"));
    EXPECT_FALSE(held(folder));
}

TEST(WorkFolder, GoesWithWhatItHeld)
{
    QString path;
    std::optional<FileId> file;
    {
        // The folder object ends with this block, which is what removes the folder; the path and
        // the identity are declared outside so they can be checked afterwards.
        TWorkFolder work(QStringLiteral("test"));
        ASSERT_TRUE(work.isValid());
        path = work.path();
        ASSERT_TRUE(writeFile(work.filePath(QStringLiteral("work.gbk")), QByteArray(3 << 20, 'w')));
        file = idOf(work.filePath(QStringLiteral("work.gbk")));
        ASSERT_TRUE(file);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(letGoWithin(*file, kDeadlineMs));
}
