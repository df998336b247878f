#include "platform/file/PrivateFile.h"
#include "tests/support/FileModes.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

using namespace privatefile;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file that an earlier run left open to everybody.
QString openFile(const QTemporaryDir &dir, const char *name, const QByteArray &content)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    EXPECT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    return path;
}

// Whatever the umask, whether the file is new or was there open to others,
// every way of writing leaves it its owner's alone.
TEST(PrivateFile, EveryWayOfWritingLeavesTheFileItsOwnersAlone)
{
    const ScopedUmask permissive;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over a file open to others" : "a new file");
        const auto place = [&](const char *name) {
            return existing ? openFile(dir, name, "old") : dir.filePath(QLatin1String(name));
        };

        const QString written = place(existing ? "w1" : "w0");
        EXPECT_EQ(Write(written, "whole"), QString());
        EXPECT_EQ(FileMode(written), 0600u);
        EXPECT_EQ(contentOf(written), "whole");

        const QString saved = place(existing ? "s1" : "s0");
        QSaveFile save(saved);
        ASSERT_TRUE(Open(save));
        EXPECT_EQ(FileMode(save.fileName()), existing ? 0644u : 0u) << "untouched until it is committed";
        save.write("saved");
        ASSERT_TRUE(save.commit());
        EXPECT_EQ(FileMode(saved), 0600u);

        const QString appended = place(existing ? "a1" : "a0");
        QFile log(appended);
        ASSERT_TRUE(Open(log, QIODevice::Append | QIODevice::Unbuffered));
        EXPECT_EQ(FileMode(appended), 0600u) << "before its first byte";
        log.write("line");
        log.close();
        EXPECT_EQ(contentOf(appended), existing ? "oldline" : "line");

        const QString prepared = place(existing ? "p1" : "p0");
        EXPECT_EQ(Prepare(prepared), QString());
        EXPECT_EQ(FileMode(prepared), 0600u);
        EXPECT_EQ(contentOf(prepared), existing ? "old" : "") << "left for the library to replace";
    }
}

TEST(PrivateFile, ANewFileIsNeverOneThatWasThereAndAFailureWritesNothing)
{
    const ScopedUmask permissive;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString there = openFile(dir, "there", "kept");
    QFile again(there);
    EXPECT_FALSE(Open(again, QIODevice::NewOnly));
    EXPECT_EQ(FileMode(there), 0644u);
    EXPECT_EQ(contentOf(there), "kept");

    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/x"));
    EXPECT_FALSE(Write(nowhere, "x").isEmpty());
    EXPECT_FALSE(Prepare(nowhere).isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("there")});
}

// On a full disk the bytes stayed in the file's buffer until the commit,
// whose closing flush failed unseen: the empty temporary file replaced the
// old one and the write was reported done.
TEST(PrivateFile, AWriteThatTheDiskCannotTakeKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto byWrite = [](const QString &path, const QByteArray &bytes) { return Write(path, bytes).isEmpty(); };
    const auto bySaveFile = [](const QString &path, const QByteArray &bytes) {
        QSaveFile file(path);
        return Open(file) && file.write(bytes) == bytes.size() && Commit(file);
    };
    for (const qsizetype size : {qsizetype(6000), qsizetype(200000)}) {
        for (const bool saveFile : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (saveFile ? " bytes, a QSaveFile" : " bytes, Write"));
            const QString there = openFile(dir, "there", "the old price list");
            const ScopedFullDisk full(1000);
            ASSERT_TRUE(full.Set());
            EXPECT_FALSE((saveFile ? bySaveFile : byWrite)(there, QByteArray(size, 'x')));
            EXPECT_EQ(contentOf(there), "the old price list");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("there")});
        }
    }
}

// The user is told why the file is not there: the disk's own reason, not
// "Writing canceled by application" (the text of the cancelling that keeps
// the old file) nor "Unknown error" (what the commit's closing leaves). A
// writer that goes on writing after a failed write (a PDF, a zip) and
// commits at the end is told the same.
TEST(PrivateFile, AWriteThatTheDiskCannotTakeTellsTheDisksReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString diskFull = QString::fromLocal8Bit(std::strerror(EFBIG));
    const auto byWrite = [](const QString &path, const QByteArray &bytes) { return Write(path, bytes); };
    const auto byPieces = [](const QString &path, const QByteArray &bytes) {
        QSaveFile file(path);
        if (!Open(file))
            return QStringLiteral("not opened");
        for (qsizetype at = 0; at < bytes.size(); at += 500)
            file.write(bytes.mid(at, 500));
        return Commit(file) ? QString() : file.errorString();
    };
    for (const qsizetype size : {qsizetype(6000), qsizetype(200000)}) {
        for (const bool pieces : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (pieces ? " bytes in pieces" : " bytes, Write"));
            const QString path = dir.filePath(QStringLiteral("report.pdf"));
            const ScopedFullDisk full(1000);
            ASSERT_TRUE(full.Set());
            const QString reason = (pieces ? byPieces : byWrite)(path, QByteArray(size, 'x'));
            EXPECT_EQ(reason.toStdString(), diskFull.toStdString());
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

} // namespace
