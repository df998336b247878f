#include "platform/registry/Registry.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempRegistry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test gets a registry file of its own in a temporary folder.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The application's own file, straight in the configuration folder.
    QString fileName() const { return m_dir.filePath(QCoreApplication::applicationName() + QStringLiteral(".json")); }
    // Where an earlier version kept it: a level down, in the organisation's folder.
    QString earlierFileName() const
    {
        return m_dir.filePath(QCoreApplication::organizationName() + QLatin1Char('/') +
                              QCoreApplication::applicationName() + QStringLiteral(".json"));
    }

    static mode_t modeOf(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    TempRegistry m_dir{QStringLiteral("RegistryTest_%1").arg(TempRegistry::testName())};
};

TEST_F(RegistryTest, OpeningAMissingKeyCreatesNothing)
{
    {
        reg::Key key = reg::Key::open(QStringLiteral("Forms\\tfrmsprmat"));
        EXPECT_FALSE(key.isOpen());
        EXPECT_EQ(key.readInteger(QStringLiteral("left"), 17), 17);
        EXPECT_EQ(key.readString(QStringLiteral("name"), QStringLiteral("d")), QStringLiteral("d"));
        EXPECT_TRUE(key.readBool(QStringLiteral("x"), true));
        EXPECT_FALSE(key.valueExists(QStringLiteral("left")));
        EXPECT_TRUE(key.subKeys().isEmpty());
        EXPECT_FALSE(key.writeInteger(QStringLiteral("left"), 1));
    }
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Forms")));
    EXPECT_FALSE(QFile::exists(fileName()));

    // The root key always opens.
    EXPECT_TRUE(reg::Key::open(QString()).isOpen());
}

TEST_F(RegistryTest, CreatedKeyExistsOnceItHoldsAValue)
{
    {
        reg::Key key = reg::Key::create(QStringLiteral("Forms\\tfrmsprmat"));
        ASSERT_TRUE(key.isOpen());
        EXPECT_TRUE(key.writeInteger(QStringLiteral("left"), 10));
    }
    EXPECT_TRUE(reg::keyExists(QStringLiteral("Forms/tfrmsprmat")));
    EXPECT_TRUE(reg::keyExists(QStringLiteral("\\Forms\\")));
    reg::Key key = reg::Key::open(QStringLiteral("Forms/tfrmsprmat"));
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.path(), QStringLiteral("Forms/tfrmsprmat"));
    EXPECT_EQ(key.readInteger(QStringLiteral("left")), 10);
    EXPECT_TRUE(QFile::exists(fileName()));
}

// Values travel through the file and come back with their types.
TEST_F(RegistryTest, TypedValuesSurviveTheFile)
{
    const QByteArray binary("\0\1\2\xff zero inside", 17);
    const QDateTime when(QDate(2024, 12, 13), QTime(14, 5, 9, 123));
    {
        reg::Key key = reg::Key::create(QStringLiteral("Consts"));
        key.writeString(QStringLiteral("text"), QStringLiteral("Путь до базы: \"x\"\n2"));
        key.writeString(QStringLiteral("digits"), QStringLiteral("5"));
        key.writeInteger(QStringLiteral("int"), std::numeric_limits<int>::min());
        key.writeBool(QStringLiteral("flag"), true);
        key.writeReal(QStringLiteral("real"), 0.1);
        key.writeReal(QStringLiteral("inf"), -std::numeric_limits<double>::infinity());
        key.writeReal(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
        key.writeBinary(QStringLiteral("bin"), binary);
        key.writeBinary(QStringLiteral("empty"), QByteArray());
        key.writeDateTime(QStringLiteral("when"), when);
    }
    // A copy under another name is read from disk, not from the cache of the
    // settings already open in this process.
    const QString original = fileName();
    QCoreApplication::setApplicationName(QCoreApplication::applicationName() + QStringLiteral("_copy"));
    ASSERT_TRUE(QFile::copy(original, fileName()));

    reg::Key key = reg::Key::open(QStringLiteral("Consts"));
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.readString(QStringLiteral("text")), QStringLiteral("Путь до базы: \"x\"\n2"));
    EXPECT_EQ(key.valueType(QStringLiteral("digits")), reg::ValueType::Text);
    EXPECT_EQ(key.readInteger(QStringLiteral("int")), std::numeric_limits<int>::min());
    EXPECT_TRUE(key.readBool(QStringLiteral("flag")));
    EXPECT_EQ(key.valueType(QStringLiteral("flag")), reg::ValueType::Integer);
    EXPECT_EQ(key.readReal(QStringLiteral("real")), 0.1);
    EXPECT_EQ(key.readReal(QStringLiteral("inf")), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(key.readReal(QStringLiteral("nan"))));
    EXPECT_EQ(key.readBinary(QStringLiteral("bin")), binary);
    EXPECT_EQ(key.valueType(QStringLiteral("empty")), reg::ValueType::Binary);
    EXPECT_TRUE(key.readBinary(QStringLiteral("empty"), "default").isEmpty());
    EXPECT_EQ(key.readDateTime(QStringLiteral("when")), when);
    EXPECT_EQ(key.valueType(QStringLiteral("missing")), reg::ValueType::None);
}

// The file is replaced on each write that changes it; one that changes
// nothing leaves it alone.
TEST_F(RegistryTest, WritingWhatTheFileHoldsLeavesTheFileAlone)
{
    const auto inode = [this] {
        struct stat st;
        return ::stat(QFile::encodeName(fileName()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const QDateTime when(QDate(2026, 3, 29), QTime(2, 30, 15, 250));
    const auto writeAll = [&](const QString &text) {
        reg::Key key = reg::Key::create(QStringLiteral("Forms\\TFrmMain"));
        key.writeString(QStringLiteral("name"), text);
        key.writeInteger(QStringLiteral("left"), 12);
        key.writeBool(QStringLiteral("max"), true);
        key.writeReal(QStringLiteral("zoom"), 1.25);
        key.writeBinary(QStringLiteral("state"), QByteArray("\x00\x01\xff", 3));
        key.writeDateTime(QStringLiteral("seen"), when);
    };
    writeAll(QStringLiteral("Главное"));
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));

    writeAll(QStringLiteral("Главное"));
    EXPECT_EQ(inode(), first);

    writeAll(QStringLiteral("Другое"));
    const ino_t changed = inode();
    EXPECT_NE(changed, first);

    // The same text under another type is a change.
    reg::Key::create(QStringLiteral("Forms\\TFrmMain")).writeString(QStringLiteral("left"), QStringLiteral("12"));
    EXPECT_NE(inode(), changed);
    EXPECT_EQ(reg::Key::open(QStringLiteral("Forms\\TFrmMain")).valueType(QStringLiteral("left")), reg::ValueType::Text);
}

TEST_F(RegistryTest, ReadingAnotherTypeIsAnError)
{
    reg::Key key = reg::Key::create(QStringLiteral("Consts"));
    key.writeString(QStringLiteral("CLOUD_REFRESH_TIME"), QStringLiteral("5"));
    key.writeInteger(QStringLiteral("n"), 5);
    EXPECT_THROW(key.readInteger(QStringLiteral("CLOUD_REFRESH_TIME"), 5), reg::Error);
    EXPECT_THROW(key.readBool(QStringLiteral("CLOUD_REFRESH_TIME")), reg::Error);
    EXPECT_THROW(key.readString(QStringLiteral("n")), reg::Error);
    EXPECT_THROW(key.readReal(QStringLiteral("n")), reg::Error);
    EXPECT_THROW(key.readDateTime(QStringLiteral("n")), reg::Error);
    EXPECT_THROW(key.readBinary(QStringLiteral("n")), reg::Error);
}

TEST_F(RegistryTest, ListsAndDeletesValuesAndSubKeys)
{
    reg::Key key = reg::Key::create(QStringLiteral("Forms/tfrmx"));
    key.writeInteger(QStringLiteral("state"), 0);
    key.writeInteger(QStringLiteral("left"), 5);
    // A value and a sub-key may share a name, as in the registry.
    key.writeString(QStringLiteral("spl1"), QStringLiteral("value"));
    reg::Key::create(QStringLiteral("Forms/tfrmx/spl1")).writeString(QStringLiteral("name"), QStringLiteral("s"));
    reg::Key::create(QStringLiteral("Forms/tfrmx/Lview2/c0")).writeInteger(QStringLiteral("width"), 40);

    EXPECT_EQ(key.valueNames(), (QStringList{QStringLiteral("left"), QStringLiteral("spl1"), QStringLiteral("state")}));
    EXPECT_EQ(key.subKeys(), (QStringList{QStringLiteral("Lview2"), QStringLiteral("spl1")}));

    EXPECT_TRUE(key.deleteValue(QStringLiteral("spl1")));
    EXPECT_FALSE(key.deleteValue(QStringLiteral("spl1")));
    EXPECT_EQ(reg::Key::open(QStringLiteral("Forms/tfrmx/spl1")).readString(QStringLiteral("name")), QStringLiteral("s"));

    key.writeString(QStringLiteral("spl1"), QStringLiteral("again"));
    EXPECT_TRUE(key.deleteSubKey(QStringLiteral("spl1")));
    EXPECT_FALSE(key.deleteSubKey(QStringLiteral("spl1")));
    EXPECT_EQ(key.readString(QStringLiteral("spl1")), QStringLiteral("again"));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Forms/tfrmx/spl1")));

    EXPECT_TRUE(reg::deleteKey(QStringLiteral("Forms\\tfrmx\\Lview2")));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Forms/tfrmx/Lview2/c0")));
    EXPECT_TRUE(key.subKeys().isEmpty());

    EXPECT_TRUE(reg::deleteKey(QStringLiteral("Forms")));
    EXPECT_FALSE(reg::keyExists(QStringLiteral("Forms/tfrmx")));
    EXPECT_FALSE(reg::deleteKey(QStringLiteral("Forms")));
    EXPECT_FALSE(reg::deleteKey(QString()));
}

// The file holds sealed passwords: it is the user's alone from its first
// write on, and a file an earlier version left open to others is closed.
TEST_F(RegistryTest, SettingsFileIsTheUsersAlone)
{
    const mode_t old = ::umask(022);
    reg::Key::create(QStringLiteral("Connect")).writeString(QStringLiteral("pass"), QStringLiteral("ZBSEAL1:x"));
    ::umask(old);
    EXPECT_EQ(modeOf(fileName()), 0600u);
    EXPECT_EQ(reg::fileName(), fileName());

    QCoreApplication::setApplicationName(QCoreApplication::applicationName() + QStringLiteral("_open"));
    {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"Connect/pass": {"text": "ZBSEAL1:y"}})");
    }
    ASSERT_TRUE(QFile::setPermissions(fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    reg::Key key = reg::Key::create(QStringLiteral("Connect"));
    EXPECT_EQ(modeOf(fileName()), 0600u);
    // Rewritten, it stays so.
    key.writeString(QStringLiteral("user"), QStringLiteral("sysdba"));
    key = reg::Key::create(QStringLiteral("Connect"));
    EXPECT_EQ(key.readString(QStringLiteral("pass")), QStringLiteral("ZBSEAL1:y"));
    EXPECT_EQ(key.readString(QStringLiteral("user")), QStringLiteral("sysdba"));
    EXPECT_EQ(modeOf(fileName()), 0600u);
}

// A settings file that may not be written loses what is written to it: each
// write says so, and so does the sync of what a key was given before the
// file became read-only.
TEST_F(RegistryTest, ASettingsFileThatCannotBeWrittenIsReported)
{
    ASSERT_TRUE(reg::Key::create(QStringLiteral("NSTR")).writeString(QStringLiteral("local_path"), QStringLiteral("/a/")));
    const QString folder = QFileInfo(fileName()).path();
    OtherUser user({folder, fileName()});
    if (!user.ok())
        GTEST_SKIP() << "no switch to a user who is not root here";
    reg::Key staged = reg::Key::create(QStringLiteral("NSTR"));
    EXPECT_TRUE(staged.writeString(QStringLiteral("ftp_user"), QStringLiteral("dealer")));
    ASSERT_TRUE(QFile::setPermissions(fileName(), QFileDevice::ReadOwner));

    reg::Key key = reg::Key::create(QStringLiteral("NSTR"));
    EXPECT_FALSE(key.writeString(QStringLiteral("local_path"), QStringLiteral("/b/")));
    EXPECT_FALSE(key.writeInteger(QStringLiteral("vid_obmen"), 1));
    EXPECT_FALSE(staged.sync());
    EXPECT_EQ(reg::Key::open(QStringLiteral("NSTR")).readString(QStringLiteral("local_path")), QStringLiteral("/a/"));

    // Writable again, the same keys write.
    ASSERT_TRUE(QFile::setPermissions(fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_TRUE(key.writeString(QStringLiteral("local_path"), QStringLiteral("/b/")));
    EXPECT_TRUE(key.sync());
    EXPECT_EQ(reg::Key::open(QStringLiteral("NSTR")).readString(QStringLiteral("local_path")), QStringLiteral("/b/"));
}

// The settings of an earlier version, one folder level down, move up on the
// first use; the emptied folder goes with them.
TEST_F(RegistryTest, EarlierSettingsFileIsMovedUpOnce)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlierFileName()).path()));
    {
        QFile file(earlierFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"Connect/path": {"text": "/data/furns.gdb"}})");
    }
    EXPECT_EQ(reg::Key::open(QStringLiteral("Connect")).readString(QStringLiteral("path")), QStringLiteral("/data/furns.gdb"));
    EXPECT_TRUE(QFile::exists(fileName()));
    EXPECT_FALSE(QFile::exists(earlierFileName()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(earlierFileName()).path()));
    EXPECT_EQ(modeOf(fileName()), 0600u);

    // A file found there later is another program's business: the moved
    // settings stay as they are.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlierFileName()).path()));
    {
        QFile file(earlierFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"Connect/path": {"text": "/old/furns.gdb"}})");
    }
    reg::Key::create(QStringLiteral("Connect")).writeString(QStringLiteral("user"), QStringLiteral("sysdba"));
    const reg::Key key = reg::Key::open(QStringLiteral("Connect"));
    EXPECT_EQ(key.readString(QStringLiteral("path")), QStringLiteral("/data/furns.gdb"));
    EXPECT_EQ(key.readString(QStringLiteral("user")), QStringLiteral("sysdba"));
    EXPECT_TRUE(QFile::exists(earlierFileName()));
}

} // namespace

// A user's file, with the windows' layouts in it, holds hundreds of values.
// Keys opened one after another share what was read of it: the file is read
// again only when it changed on disk, by this program or another copy.
TEST_F(RegistryTest, KeysShareWhatWasReadUntilTheFileChanges)
{
    {
        reg::Key forms = reg::Key::create(QStringLiteral("Forms"));
        for (int i = 0; i < 600; ++i)
            ASSERT_TRUE(forms.writeInteger(QStringLiteral("w%1").arg(i), i));
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(fileName()).constData(), IN_ACCESS), 0);
    const auto reads = [watch] {
        int count = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
            for (char *p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
                ++count;
        return count;
    };

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(reg::Key::open(QStringLiteral("Forms")).readInteger(QStringLiteral("w%1").arg(i), -1), i);
    EXPECT_EQ(reads(), 0);

    // Another copy of the program changes a value in place.
    {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        text.replace("\"Forms/w7\": {\n        \"integer\": 7\n", "\"Forms/w7\": {\n        \"integer\": 700\n");
        ASSERT_TRUE(file.resize(0));
        ASSERT_EQ(file.write(text), text.size());
    }
    reads();
    EXPECT_EQ(reg::Key::open(QStringLiteral("Forms")).readInteger(QStringLiteral("w7")), 700);
    EXPECT_GT(reads(), 0);
    EXPECT_EQ(reg::Key::open(QStringLiteral("Forms")).readInteger(QStringLiteral("w8")), 8);
    EXPECT_EQ(reads(), 0);
    ::close(watch);
}

// A hand-edited file must not cost the user the settings it still holds.
TEST_F(RegistryTest, DamagedFileIsKeptAndUnknownValuesAreSkipped)
{
    QDir().mkpath(QFileInfo(fileName()).path());
    {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"Path": {"text": "/data/furns.gdb"}, "Consts": {"X": {"integer": 1}}})");
    }
    EXPECT_EQ(reg::Key::open(QString()).readString(QStringLiteral("Path")), QStringLiteral("/data/furns.gdb"));

    {
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{ not json");
    }
    reg::Key key = reg::Key::create(QString());
    EXPECT_TRUE(key.writeString(QStringLiteral("user"), QStringLiteral("sysdba")));
    QFile kept(fileName() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{ not json"));
    // What it holds may be sealed passwords.
    EXPECT_EQ(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}
