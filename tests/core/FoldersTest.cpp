/*
 * Checks how a database address is split into server and path, which folders are reported for a
 * user, and how unique temporary files are made. The split runs through a table of plain strings,
 * while the Folders tests use a TempHome and compare against its paths. The folder getters return
 * names ending in a slash but appData() and home() do not, which explains the slashes added in the
 * comparisons.
 */
#include "core/Folders.h"

#include "TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A result of 2 means a server was split off, 1 that the whole text is the path.
struct SplitCase
{
    const char *text;
    int result;
    const char *server;
    const char *path;
};

TEST(SplitServerPath, ServerAndPath)
{
    // A colon after a single letter is a drive unless a second drive follows: D:\base stays whole,
    // x:D:\base has server x. Text starting with / or ./ keeps its colons as part of the file
    // name, and a:b:c:d is not split at all.
    const SplitCase cases[] = {
        {"srv:D:\\base\\furns.gdb", 2, "srv", "D:\\base\\furns.gdb"},
        {"x:D:\\base\\furns.gdb", 2, "x", "D:\\base\\furns.gdb"},
        {"D:\\base\\furns.gdb", 1, "", "D:\\base\\furns.gdb"},
        {"srv:/base/furns.gdb", 2, "srv", "/base/furns.gdb"},
        {"192.168.0.5:/base/furns.gdb", 2, "192.168.0.5", "/base/furns.gdb"},
        {"srv/3051:/base/furns.gdb", 2, "srv/3051", "/base/furns.gdb"},
        {"srv:/base/a:b.gdb", 2, "srv", "/base/a:b.gdb"},
        {"/home/u/.local/share/Orvanex/furns.gdb", 1, "", "/home/u/.local/share/Orvanex/furns.gdb"},
        {"/base/a:b.gdb", 1, "", "/base/a:b.gdb"},
        {"/base/a:b:c.gdb", 1, "", "/base/a:b:c.gdb"},
        {"./a:b.gdb", 1, "", "./a:b.gdb"},
        {"furns.gdb", 1, "", "furns.gdb"},
        {"a:b:c:d", 1, "", "a:b:c:d"},
        {"", 1, "", ""},
    };
    for (const SplitCase &c : cases) {
        // Starts with a leftover value to prove that a text without a server clears it.
        QString server = QStringLiteral("old"), path;
        EXPECT_EQ(SplitServerPath(QString::fromUtf8(c.text), server, path), c.result) << c.text;
        EXPECT_EQ(server, QString::fromUtf8(c.server)) << c.text;
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.text;
    }
}

using Folders = TempHome;

TEST_F(Folders, DataFolderIsOrvanexInTheUsersDataLocation)
{
    EXPECT_TRUE(appData().startsWith(home()));
    EXPECT_EQ(GetDataFolder(), appData() + QStringLiteral("/Orvanex/"));
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData), appData());
    // Asking for the name must not create the folder.
    EXPECT_FALSE(QFileInfo::exists(GetDataFolder()));
    EXPECT_TRUE(GetDesktopFolder().startsWith(home()));
    EXPECT_TRUE(GetDesktopFolder().endsWith(QStringLiteral("/Desktop/")));
    // Has to come before the first GetDocumentsFolder() call, which is expected to create the
    // folder.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Documents")));
    EXPECT_EQ(GetDocumentsFolder(), home() + QStringLiteral("/Documents/"));
    EXPECT_TRUE(QFileInfo(GetDocumentsFolder()).isDir());
    EXPECT_TRUE(GetTempDir().endsWith(QLatin1Char('/')));
    EXPECT_FALSE(GetTempDir().endsWith(QStringLiteral("//")));
    EXPECT_TRUE(QDir(GetTempDir()).exists());
    // A value outside the enumeration gives an empty string.
    EXPECT_EQ(GetSpecialFolder(static_cast<SpecialFolder>(99)), QString());
}

TEST_F(Folders, UniqueTempFilesAreNewAndPrivate)
{
    const QString first = CreateUniqueTempFile(home(), QStringLiteral("ZB4"));
    // The slash at the end must make no difference: both files belong directly in home().
    const QString second = CreateUniqueTempFile(home() + QLatin1Char('/'), QStringLiteral("ZB4"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    const QRegularExpression name(QStringLiteral("^ZB4[0-9A-F]{8}\\.tmp$"));
    for (const QString &f : {first, second}) {
        const QFileInfo info(f);
        EXPECT_EQ(info.absolutePath(), home());
        EXPECT_TRUE(name.match(info.fileName()).hasMatch()) << info.fileName().toStdString();
        // The file already exists, empty, when its name is returned, so the name is taken.
        EXPECT_EQ(info.size(), 0);
        // None of the group and other bits may be set.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  QFile::Permissions());
    }
    // A missing folder is neither created nor an exception; the empty name reports the failure.
    EXPECT_EQ(CreateUniqueTempFile(home() + QStringLiteral("/missing"), QStringLiteral("ZB4")), QString());
}

} // namespace
