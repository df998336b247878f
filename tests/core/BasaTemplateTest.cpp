#include "core/BasaConnect.h"
#include "core/BasaTemplate.h"
#include "core/Consts.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/IBExtract.h"
#include "core/Log.h"
#include "core/MsgBox.h"
#include "core/Version.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/TableDigest.h"
#include "tests/support/TempDatabase.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// The template the build made beside the program.
QString builtTemplate()
{
    return QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("app/basa.fdb"));
}

// What a database is made of: its structure as a script, its generators with
// their values, and its rows.
struct DatabaseContent
{
    QStringList schema;
    std::map<QString, qint64> generators;
    std::map<QString, TableDigest> tables;
};

DatabaseContent ContentOf(const fb::ConnectionParams &params)
{
    DatabaseContent content;
    fb::Connection connection(params);
    {
        fb::Transaction transaction(connection);
        TIBExtract extract(transaction);
        extract.ExtractSchemaScript();
        content.schema = extract.SchemaLines;
        fb::Query names(transaction, QStringLiteral("select trim(rdb$generator_name) from rdb$generators "
                                                    "where coalesce(rdb$system_flag, 0) = 0"));
        names.execute();
        QStringList generators;
        while (names.next())
            generators << names.value(0).toString();
        for (const QString &name : generators) {
            // The name comes from the catalogue, quoted.
            fb::Query value(transaction, QStringLiteral("select gen_id(\"%1\", 0) from rdb$database").arg(name));
            value.execute();
            value.next();
            content.generators[name] = value.value(0).toLongLong();
        }
    }
    content.tables = DigestTables(connection);
    return content;
}

fb::ConnectionParams SysdbaParams(const QString &path)
{
    fb::ConnectionParams p;
    p.database = path;
    p.user = QStringLiteral("SYSDBA");
    p.charset = QStringLiteral("WIN1251");
    return p;
}

// Changes a database in place through a connection of its own.
void AlterDatabase(const QString &path, const std::function<void(fb::Transaction &)> &change)
{
    fb::Connection connection(SysdbaParams(path));
    fb::Transaction transaction(connection);
    change(transaction);
    transaction.commit();
    connection.detach();
}

class BasaTemplateTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::exists(builtTemplate())) << "the build makes the template";
        // The program's folder: the script with the template beside it.
        m_script = m_dir.filePath(QStringLiteral("program/basa.sql"));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("program"))));
        ASSERT_TRUE(QFile::copy(basaScript(), m_script));
        m_template = BasaTemplatePathFor(m_script);
        ASSERT_TRUE(QFile::copy(builtTemplate(), m_template));
        ASSERT_TRUE(QFile::setPermissions(m_template, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
        m_connection = {m_dir.filePath(QStringLiteral("data/furns.gdb")), QStringLiteral("SYSDBA"),
                        QStringLiteral("pinecodex")};
    }
    void TearDown() override
    {
        DataModuleTest::TearDown();
    }

    static fb::ConnectionParams params(const QString &path) { return SysdbaParams(path); }

    // The text of this test's log (StartLog at its beginning).
    static QString logText()
    {
        const QDir folder(GetDataFolder() + QStringLiteral("LOG"));
        const QStringList files = folder.entryList(QDir::Files);
        if (files.size() != 1)
            return QString();
        QFile file(folder.filePath(files.first()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList dataFolder() const
    {
        return QDir(m_dir.filePath(QStringLiteral("data")))
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Connects as the program does, answering Yes to the creation.
    int connectCreating(MsgRecorder &boxes)
    {
        boxes.queueAnswer(MsgAnswer::Yes);
        TFrmData data;
        data.Connection = m_connection;
        data.ScriptPath = m_script;
        const int result = data.ConnectBasa();
        m_version = data.BasaVersion;
        m_guid = data.DatabaseGuid;
        data.CloseBasa(true);
        return result;
    }

    QTemporaryDir m_dir;
    QString m_script;
    QString m_template;
    TBasaConnectParams m_connection;
    qint64 m_version = 0;
    QString m_guid; // of the last connection
};

// A database copied from the template is the one the script makes, private
// to the user, and gets an identity of its own at its first connection.
TEST_F(BasaTemplateTest, NewDatabaseFromTheTemplateEqualsOneFromTheScript)
{
    StartLog();
    MsgRecorder boxes;
    ASSERT_EQ(connectCreating(boxes), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_version, zb::kProgramVersionNumber);
    EXPECT_EQ(QFile::permissions(m_connection.Path) & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(dataFolder(), QStringList{QStringLiteral("furns.gdb")});
    EXPECT_FALSE(m_guid.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("База данных создана из шаблона ") + m_template)) << logText().toStdString();

    const QString guid = m_guid;
    {
        fb::Connection fromTemplate(params(m_connection.Path));
        fb::Transaction transaction(fromTemplate);
        EXPECT_EQ(GetSprConstStr(transaction, QStringLiteral("GUID_DATABASE")), guid);
    }
    // The template itself stays without one.
    {
        fb::Connection connection(params(m_template));
        fb::Transaction transaction(connection);
        EXPECT_TRUE(GetSprConstStr(transaction, QStringLiteral("GUID_DATABASE")).isEmpty());
    }

    // The same first connection on a database that the script made.
    TempDatabase scripted(basaScript());
    scripted.connection().detach();
    {
        fb::Connection connection(params(scripted.path()));
        fb::Transaction transaction(connection);
        SetSprConst(transaction, QStringLiteral("GUID_DATABASE"), QLatin1Char('S'), guid, 0, 0, QDateTime());
        transaction.commit();
    }
    const DatabaseContent a = ContentOf(params(m_connection.Path));
    const DatabaseContent b = ContentOf(params(scripted.path()));
    EXPECT_GT(a.schema.size(), 100);
    EXPECT_EQ(a.schema, b.schema);
    EXPECT_EQ(a.generators, b.generators);
    EXPECT_EQ(a.generators.at(QStringLiteral("GEN_VER")), zb::kProgramVersionNumber);
    EXPECT_TRUE(a.tables == b.tables);
}

// A template that does not fit is left alone and the script makes the
// database; nothing of the attempt stays beside it.
TEST_F(BasaTemplateTest, UnfitTemplateFallsBackToTheScript)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &templatePath)> spoil;
        TBasaTemplateCopy expected;
    };
    const Case cases[] = {
        {"missing", [](const QString &path) { QFile::remove(path); }, TBasaTemplateCopy::NoTemplate},
        {"other version",
         [](const QString &path) {
             AlterDatabase(path, [](fb::Transaction &tr) {
                 fb::Query(tr, QStringLiteral("SET GENERATOR gen_ver TO %1").arg(zb::kProgramVersionNumber - 1)).execute();
             });
         },
         TBasaTemplateCopy::Unsuitable},
        {"used as a database",
         [](const QString &path) {
             AlterDatabase(path, [](fb::Transaction &tr) {
                 SetSprConst(tr, QStringLiteral("GUID_DATABASE"), QLatin1Char('S'), QStringLiteral("{X}"), 0, 0,
                             QDateTime());
             });
         },
         TBasaTemplateCopy::Unsuitable},
        {"cut short",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         TBasaTemplateCopy::Unsuitable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(m_template) || !QFile::exists(m_template));
        ASSERT_TRUE(QFile::copy(builtTemplate(), m_template));
        ASSERT_TRUE(QFile::setPermissions(m_template, QFile::ReadOwner | QFile::WriteOwner));
        c.spoil(m_template);
        QString why;
        EXPECT_EQ(CopyBasaTemplate(m_template, params(m_connection.Path), zb::kProgramVersionNumber, &why), c.expected);
        EXPECT_EQ(why.isEmpty(), c.expected == TBasaTemplateCopy::NoTemplate) << why.toStdString();
        EXPECT_EQ(dataFolder(), QStringList());
    }

    // Through the program: the last spoilt template, and the script makes it.
    StartLog();
    MsgRecorder boxes;
    ASSERT_EQ(connectCreating(boxes), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_version, zb::kProgramVersionNumber);
    EXPECT_EQ(dataFolder(), QStringList{QStringLiteral("furns.gdb")});
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Шаблон базы данных не использован, база создается по скрипту: ")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("создана из шаблона"))) << log.toStdString();
}

// A server makes its databases itself: the template is not copied there,
// and nothing is written locally.
TEST_F(BasaTemplateTest, ServerPathIsNotCopied)
{
    QString why;
    EXPECT_EQ(CopyBasaTemplate(m_template, params(QStringLiteral("localhost:") + m_connection.Path), zb::kProgramVersionNumber, &why),
              TBasaTemplateCopy::NotLocal);
    EXPECT_EQ(dataFolder(), QStringList());
}

// A copy that cannot be finished leaves nothing: not at the path, not beside.
TEST_F(BasaTemplateTest, FailedCopyLeavesNoFile)
{
    // The folder of the database is missing: the copy has nowhere to go.
    QString why;
    fb::ConnectionParams missing = params(m_dir.filePath(QStringLiteral("gone/furns.gdb")));
    EXPECT_EQ(CopyBasaTemplate(m_template, missing, zb::kProgramVersionNumber, &why), TBasaTemplateCopy::Failed);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("gone"))));

    // A file at the path is never replaced, and the copy made for it is removed.
    QFile existing(m_connection.Path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    EXPECT_EQ(CopyBasaTemplate(m_template, params(m_connection.Path), zb::kProgramVersionNumber, &why), TBasaTemplateCopy::Failed);
    EXPECT_EQ(dataFolder(), QStringList{QStringLiteral("furns.gdb")});
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("mine"));
    existing.close();
    ASSERT_TRUE(QFile::remove(m_connection.Path));

    // Neither the template nor the script works: the creation fails whole.
    QFile file(m_template);
    ASSERT_TRUE(file.resize(file.size() / 3));
    QFile script(m_script);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write("CREATE TABLE T1 (ID INTEGER);\nCREATE TABLE T1 (ID INTEGER);\n");
    script.close();
    StartLog();
    MsgRecorder boxes;
    EXPECT_EQ(connectCreating(boxes), TFrmData::ConnectFailed);
    EXPECT_EQ(dataFolder(), QStringList());
}

} // namespace
