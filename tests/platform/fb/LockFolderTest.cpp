#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A user and group id that nobody on this machine has.
uid_t unusedId()
{
    for (uid_t id = 61000; id < 65000; ++id) {
        if (!::getpwuid(id) && !::getgrgid(id))
            return id;
    }
    return 0;
}

struct LockCase
{
    const char *name;
    bool preset; // FIREBIRD_LOCK names a folder before the program starts
};

void PrintTo(const LockCase &c, std::ostream *os)
{
    *os << c.name;
}

class LockFolderTest : public ::testing::TestWithParam<LockCase>
{
};

// The helper creates and opens an embedded database as a user who is not
// root; the test suite itself may well run as root, and then the helper runs
// under an id that nobody has, with no home and no groups, as a desktop user
// outside the server's group.
TEST_P(LockFolderTest, UserWhoIsNotRootCreatesAndOpensADatabase)
{
    const uid_t id = ::geteuid() == 0 ? unusedId() : ::geteuid();
    ASSERT_NE(id, 0u) << "no free user id";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("run"));
    QDir(dir.path()).mkpath(QStringLiteral("db"));
    QDir(dir.path()).mkpath(QStringLiteral("preset"));
    // The helper is copied to where that user can reach it.
    const QString helper = dir.filePath(QStringLiteral("helper"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZB_LOCK_FOLDER_HELPER), helper));
    for (const char *name : {"", "/run", "/db", "/preset", "/helper"}) {
        const QByteArray path = QFile::encodeName(dir.path()) + name;
        ASSERT_EQ(::chown(path.constData(), id, id), 0) << path.constData();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("run"))).constData(), 0700), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("nohome")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    const QString expected =
        dir.filePath(GetParam().preset ? QStringLiteral("preset") : QStringLiteral("run/firebird"));
    if (GetParam().preset)
        env.insert(QStringLiteral("FIREBIRD_LOCK"), expected);

    QProcess process;
    process.setProcessEnvironment(env);
    if (::geteuid() == 0) {
        process.setChildProcessModifier([id] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
                ::_exit(127);
        });
    }
    process.start(helper, {dir.filePath(QStringLiteral("db/furns.gdb"))});
    ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    if (process.exitCode() == 127) {
        GTEST_SKIP() << "no switch to a user who is not root here: " << err.toStdString();
    }

    EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_EQ(out, "lock folder: " + QFile::encodeName(expected) + "\nopened\n") << err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, id);
    if (!GetParam().preset) {
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, LockFolderTest,
                         ::testing::Values(LockCase{"RuntimeFolder", false}, LockCase{"Preset", true}),
                         [](const ::testing::TestParamInfo<LockCase> &info) { return std::string(info.param.name); });

} // namespace
