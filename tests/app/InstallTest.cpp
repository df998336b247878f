#include "tests/app/ProgramFixture.h"

#include <QFileInfo>

namespace {

// What readelf tells of an ELF file's dynamic section: the entries of the
// given kind ("NEEDED", "RUNPATH"), in their order.
QStringList dynamicEntries(const QString &file, const QString &kind)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file});
    if (!readelf.waitForFinished(30000))
        return {QStringLiteral("readelf did not finish")};
    const QRegularExpression entry(QStringLiteral("\\(%1\\)\\s+[^\\[]*\\[([^\\]]*)\\]").arg(kind));
    QStringList out;
    for (auto it = entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

class Install : public ProgramTest
{
protected:
    QTemporaryDir m_prefix;
};

} // namespace

// The program leans on the order in which it names its libraries: Qt's
// widgets, GUI and core and the C++ library first, and the library lookup
// (libplatform_libload) ahead of the C library, whose dlopen it overrides.
// The linker keeps that order only as the link line has it: this is the
// order the built program carries.
TEST(ProgramLink, TheLibrariesAreNamedInTheOrderTheProgramNeeds)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "needs readelf";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' build keeps the linker's order";
#endif
    const QStringList needed = dynamicEntries(QStringLiteral(ZB_PROGRAM), QStringLiteral("NEEDED"));
    const QStringList leading{QStringLiteral("libQt6Widgets.so.6"), QStringLiteral("libQt6Gui.so.6"),
                              QStringLiteral("libQt6Core.so.6"), QStringLiteral("libstdc++.so.6"),
                              QStringLiteral("libplatform_libload.so"), QStringLiteral("libc.so.6")};
    EXPECT_EQ(needed.mid(0, leading.size()), leading) << needed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(needed.count(QStringLiteral("libc.so.6")), 1);
}

// `cmake --install` into a prefix gives a program that starts from
// prefix/bin and finds beside itself in prefix/lib/Zelko_Bauart4 its script
// worker, creation script, template database, demonstration archive and
// library lookup; nothing installed looks into the build tree.
TEST_F(Install, TheInstalledProgramStartsFromItsPrefix)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "needs readelf";
    ASSERT_TRUE(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ZB_CMAKE), {QStringLiteral("--install"), QStringLiteral(ZB_BUILD_DIR),
                                             QStringLiteral("--prefix"), m_prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QDir folder(m_prefix.filePath(QStringLiteral("lib/Zelko_Bauart4")));
    for (const char *name : {"Zelko_Bauart4_start", "Zelko_Bauart4_script", "libplatform_libload.so", "basa.sql",
                             "basa.fdb", "demo/obmen.zip"})
        EXPECT_TRUE(QFileInfo(folder.filePath(QLatin1String(name))).isFile()) << name;
    const QFileInfo link(m_prefix.filePath(QStringLiteral("bin/Zelko_Bauart4_start")));
    ASSERT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(), QFileInfo(folder.filePath(QStringLiteral("Zelko_Bauart4_start"))).canonicalFilePath());
    for (const char *name : {"Zelko_Bauart4_start", "Zelko_Bauart4_script", "libplatform_libload.so"}) {
        const QString file = folder.filePath(QLatin1String(name));
        EXPECT_EQ(dynamicEntries(file, QStringLiteral("RUNPATH")), QStringList{QStringLiteral("$ORIGIN")}) << name;
        EXPECT_TRUE(dynamicEntries(file, QStringLiteral("RPATH")).isEmpty()) << name;
    }

    // The build tree is out of reach: the installed copy runs on its own.
    m_programPath = link.filePath();
    start();
    const MainWindow window = waitForMainWindow();
    EXPECT_FALSE(window.id.isEmpty()) << m_program.readAll().toStdString();
    // The folder it looks for its files in is the one it runs from.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(m_program.processId())).canonicalFilePath(),
              QFileInfo(folder.filePath(QStringLiteral("Zelko_Bauart4_start"))).canonicalFilePath());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_program.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    EXPECT_TRUE(mapped.contains(folder.canonicalPath() + QStringLiteral("/libplatform_libload.so")));
    EXPECT_FALSE(mapped.contains(QStringLiteral(ZB_BUILD_DIR))) << "a file of the build tree is in use";
}
