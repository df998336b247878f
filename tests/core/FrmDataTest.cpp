#include "core/BasaConnect.h"
#include "core/Consts.h"
#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Folders.h"
#include "core/Log.h"
#include "core/MsgBox.h"
#include "core/Version.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/FbServer.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TempDatabase.h"

#include <ibase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <sys/file.h>

namespace {

class FrmDataTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_connection = {m_dir.filePath(QStringLiteral("furns.gdb")), QStringLiteral("SYSDBA"),
                        QStringLiteral("pinecodex")};
        m_loads = 0;
        m_attached.clear();
    }
    void TearDown() override
    {
        DataModuleTest::TearDown();
    }

    std::unique_ptr<TFrmData> dataModule()
    {
        auto data = std::make_unique<TFrmData>();
        data->Connection = m_connection;
        data->ScriptPath = basaScript();
        data->Hooks.LoadAllSpr = [this] { ++m_loads; };
        data->Hooks.DatabaseAttached = [this](const QString &guid) { m_attached.append(guid); };
        return data;
    }

    static QVariant contextValue(TFrmData &data, const QString &name)
    {
        fb::Query query(data.IBTransaction1,
                        QStringLiteral("select rdb$get_context('USER_SESSION', :name) v from rdb$database"));
        query.setParam(QStringLiteral("name"), name);
        query.execute();
        query.next();
        return query.value(0);
    }

    static void setVersion(fb::Connection &connection, qint64 version)
    {
        fb::Transaction tr(connection);
        fb::Query(tr, QStringLiteral("SET GENERATOR gen_ver TO %1").arg(version)).execute();
        tr.commit();
    }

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

    QTemporaryDir m_dir;
    // What each data module made by dataModule() connects with.
    TBasaConnectParams m_connection;
    int m_loads = 0;
    // The codes the modules' attaches told.
    QStringList m_attached;
};

TEST_F(FrmDataTest, StartsWithNoUserAndEveryRight)
{
    TFrmData data;
    EXPECT_EQ(data.UserId, -1);
    EXPECT_TRUE(data.UserName.isEmpty());
    EXPECT_EQ(data.UserLevel, 0);
    EXPECT_EQ(data.UserLaw, QString(100, QLatin1Char('1')));
    EXPECT_TRUE(std::all_of(data.Rights.begin() + 1, data.Rights.end(), [](bool r) { return r; }));
    EXPECT_EQ(data.MaxSale + data.MaxSaleIzd + data.MaxSaleAks + data.MaxSaleJob + data.MinSale + data.MinSaleIzd +
                  data.MinSaleAks + data.MinSaleJob,
              0.0);
    EXPECT_FALSE(data.RefreshAllowed);
    EXPECT_TRUE(data.ImportMessages.isEmpty());
    EXPECT_FALSE(data.Connected());
}

TEST_F(FrmDataTest, MissingDatabaseRefusedCreationGivesTwoAndCreatesNothing)
{
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::No);
    auto data = dataModule();
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("База данных не найдена по указанному пути."));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Ошибка подключения к базе данных"));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes.shown()[1].text, m_connection.Path + QStringLiteral("\n\rПопытаться создать базу данных по указанному пути?"));
    EXPECT_EQ(boxes.shown()[1].caption, QStringLiteral("Требуется подтверждение"));
    EXPECT_EQ(boxes.shown()[1].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(QFile::exists(m_connection.Path));
    EXPECT_FALSE(data->Connected());
    EXPECT_EQ(m_loads, 0);
}

TEST_F(FrmDataTest, MissingDatabaseIsCreatedFromTheScriptAndGetsAGuidOnce)
{
    // A quote in the password must not change what the creation does.
    m_connection.Pass = QStringLiteral("it's'); drop");
    QString guid;
    {
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::Yes);
        auto data = dataModule();
        ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(data->Connected());
        EXPECT_EQ(data->BasaVersion, zb::kProgramVersionNumber);
        EXPECT_EQ(data->ExpectedVersion, zb::kProgramVersionNumber);
        EXPECT_EQ(data->DatabaseName(), m_connection.Path);
        EXPECT_EQ(QFile::permissions(m_connection.Path) & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(m_loads, 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                        .match(data->DatabaseGuid)
                        .hasMatch())
            << data->DatabaseGuid.toStdString();
        EXPECT_EQ(GetSprConstStr(data->IBTransaction1, QStringLiteral("GUID_DATABASE")), data->DatabaseGuid);
        EXPECT_EQ(contextValue(*data, QStringLiteral("QX_COLOR0")).toString(), QStringLiteral("Любой"));
        EXPECT_EQ(contextValue(*data, QStringLiteral("QX_COLOR-11")).toString(), QStringLiteral("Как артикул 1 снаружи"));
        EXPECT_EQ(contextValue(*data, QStringLiteral("QX_COLOR-43")).toString(), QStringLiteral("Как цвет изделия изнутри"));
        guid = data->DatabaseGuid;
    }
    MsgRecorder boxes;
    auto data = dataModule();
    EXPECT_TRUE(data->DatabaseGuid.isEmpty());
    ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(data->DatabaseGuid, guid);
    // Each attach tells the layers above which database it is.
    EXPECT_EQ(m_attached, QStringList({guid, guid}));
}

TEST_F(FrmDataTest, FailedCreationLeavesNoDatabaseBehind)
{
    const QString script = m_dir.filePath(QStringLiteral("broken.sql"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CREATE TABLE T1 (ID INTEGER);\nCREATE TABLE T1 (ID INTEGER);\n");
    file.close();

    StartLog();
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    auto data = dataModule();
    data->ScriptPath = script;
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    // The statement that failed is for the log, never for the box.
    EXPECT_EQ(boxes.texts().last(),
              QStringLiteral("Ошибка создания базы!\nОшибка базы данных. Подробности записаны в журнал программы."));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral(":E: ")) && log.contains(QStringLiteral("Ошибка создания базы") + m_connection.Path))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SQL: CREATE TABLE T1 (ID INTEGER)"))) << log.toStdString();
    EXPECT_FALSE(QFile::exists(m_connection.Path));
    EXPECT_FALSE(data->Connected());
}

// At the first start the default database does not exist yet: that is no
// error, the offer to create it comes at once.
TEST_F(FrmDataTest, MissingDefaultDatabaseGoesStraightToTheOffer)
{
    m_connection.Path = DefaultBasaPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_connection.Path).path()));
    StartLog();
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    auto data = dataModule();
    ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, m_connection.Path + QStringLiteral("\n\rПопытаться создать базу данных по указанному пути?"));
    EXPECT_TRUE(QFile::exists(m_connection.Path));
    // The log keeps the engine's text, as information.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral(":I: ")) && log.contains(QStringLiteral("No such file or directory")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral(":E: "))) << log.toStdString();
}

// The boxes name the cause in words; what was there stays as it was.
TEST_F(FrmDataTest, ConnectionAndCreationErrorsNameTheCause)
{
    const QString notes = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const struct
    {
        QString path;
        QString connectionError;
        QString creationError;
    } cases[] = {
        {m_dir.filePath(QStringLiteral("no/such/folder/furns.gdb")), QStringLiteral("База данных не найдена по указанному пути."),
         QStringLiteral("Папка, указанная в пути к базе данных, не существует.")},
        // A file that is there is no database to create: no offer.
        {notes, QStringLiteral("Файл не является базой данных или создан несовместимой версией сервера."), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_connection.Path = c.path;
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::Yes);
        auto data = dataModule();
        EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
        QStringList expected{c.connectionError};
        if (!c.creationError.isEmpty())
            expected << c.path + QStringLiteral("\n\rПопытаться создать базу данных по указанному пути?")
                     << QStringLiteral("Ошибка создания базы!\n") + c.creationError;
        EXPECT_EQ(boxes.texts(), expected);
    }
    EXPECT_EQ(QFile(notes).size(), 4096);
}

// Only an attach that found no database file may lead to the offer to create
// one; the codes are those the embedded engine and a server put into the
// status vector.
TEST(DatabaseFileMissing, OnlyAMissingFileLeadsToTheOffer)
{
    char open[] = "open";
    char file[] = "/data/furns.gdb";
    char host[] = "srv";
    const auto io = [&](long operationCode, int osError) {
        std::vector<ISC_STATUS> status{isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS(open), isc_arg_string,
                                       ISC_STATUS(file), isc_arg_gds, operationCode};
        if (osError != 0)
            status.insert(status.end(), {isc_arg_unix, osError});
        status.push_back(isc_arg_end);
        return status;
    };
    const struct
    {
        const char *name;
        std::vector<ISC_STATUS> status;
        bool missing;
    } cases[] = {
        {"no file at the path", io(isc_io_open_err, ENOENT), true},
        {"no folder of the path", io(isc_io_open_err, ENOTDIR), true},
        {"no file at the path on a server", io(isc_io_open_err, 0), true},
        {"wrong password", {isc_arg_gds, isc_login, isc_arg_end}, false},
        {"login refused", {isc_arg_gds, isc_login_error, isc_arg_end}, false},
        {"file not readable", io(isc_io_open_err, EACCES), false},
        {"not a database", {isc_arg_gds, isc_bad_db_format, isc_arg_string, ISC_STATUS(file), isc_arg_end}, false},
        {"server not reached",
         {isc_arg_gds, isc_network_error, isc_arg_string, ISC_STATUS(host), isc_arg_gds, isc_net_connect_err, isc_arg_end},
         false},
        {"no privilege", {isc_arg_gds, isc_no_priv, isc_arg_string, ISC_STATUS(open), isc_arg_end}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DatabaseFileMissing(fb::Error::fromStatus(c.status.data())), c.missing);
    }
}

// A database that is there but refuses the login is reported once; the
// program does not offer to create it over the top.
TEST_F(FrmDataTest, WrongPasswordOnAServerOffersNoCreation)
{
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    {
        fb::Connection existing;
        existing.create(server.params(QStringLiteral("furns.fdb")));
        existing.detach();
    }
    m_connection.Path = server.databaseUrl(QStringLiteral("furns.fdb"));
    m_connection.User = server.user();
    m_connection.Pass = server.password() + QStringLiteral("x");
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    auto data = dataModule();
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Ошибка подключения к базе данных"));
    EXPECT_FALSE(boxes.texts().join(QLatin1Char('|')).contains(QStringLiteral("Попытаться создать")));
    EXPECT_FALSE(data->Connected());

    // The right password opens the database as it was: nothing was made anew.
    data->Connection.Pass = server.password();
    MsgRecorder again;
    EXPECT_NE(data->ConnectBasa(), TFrmData::ConnectFailed);
    EXPECT_TRUE(again.shown().isEmpty()) << again.texts().join(QLatin1Char('|')).toStdString();
    data->CloseBasa(false);
}

// The name the main window shows is that of the database really open: an
// attempt at another path that fails leaves the last one's name.
TEST_F(FrmDataTest, FailedAttemptKeepsTheNameOfTheDatabaseLastOpened)
{
    TempDatabase db(basaScript());
    m_connection.Path = db.path();
    auto data = dataModule();
    {
        MsgRecorder boxes;
        ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(data->DatabaseName(), db.path());
    data->Connection.Path = m_dir.filePath(QStringLiteral("other.gdb"));
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    EXPECT_EQ(data->DatabaseName(), db.path());
}

// An attachment started early serves the connection with the same values;
// values changed meanwhile (the connection dialog) connect to what they name.
TEST_F(FrmDataTest, EarlyAttachServesOnlyTheValuesItStartedWith)
{
    TempDatabase first(basaScript());
    TempDatabase second(basaScript());
    m_connection.Path = first.path();
    for (const bool changed : {false, true}) {
        auto data = dataModule();
        data->StartAttach();
        if (changed)
            data->Connection.Path = second.path();
        MsgRecorder boxes;
        ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(data->DatabaseName(), changed ? second.path() : first.path());
        EXPECT_EQ(data->BASA.params().database, changed ? second.path() : first.path());
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
    // An early attempt that fails is reported like any other.
    m_connection.Path = m_dir.filePath(QStringLiteral("missing.gdb"));
    auto data = dataModule();
    data->StartAttach();
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::No);
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    EXPECT_FALSE(data->Connected());
}

// A process that holds a copy of the database's file while the engine opens
// it (a child forked beside it that has not started its own program yet,
// which under load takes a while) makes the engine refuse the file as another
// engine's. The connection attaches again until the copy is let go, early
// attachment or not; a failure of any other kind is not repeated (above).
TEST_F(FrmDataTest, AttachRefusedAsAnotherEnginesIsMadeAgainUntilTheCopyIsLetGo)
{
    struct Case
    {
        bool early;
        int refusals; // attempts made while the copy is held
    };
    for (const Case c : {Case{true, 1}, Case{true, 3}, Case{false, 2}}) {
        SCOPED_TRACE(testing::Message() << "early " << c.early << ", refusals " << c.refusals);
        TempDatabase db(basaScript());
        m_connection.Path = db.path();
        db.connection().detach();
        QFile file(db.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_EQ(::flock(file.handle(), LOCK_SH | LOCK_NB), 0);

        auto data = dataModule();
        int attempts = 0;
        data->Hooks.WaitForConnection = [&](fb::AttachAttempt &attempt) {
            attempt.wait();
            if (++attempts == c.refusals)
                file.close();
        };
        if (c.early)
            data->StartAttach();
        MsgRecorder boxes;
        ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(attempts, c.refusals + 1);
        EXPECT_TRUE(data->Connected());
        EXPECT_TRUE(boxes.texts().isEmpty());
        data->CloseBasa(false);
    }
}

// A file that another engine keeps open is reported within seconds, as an
// attempt refused for any other reason is.
TEST_F(FrmDataTest, AFileAnotherEngineKeepsOpenIsReported)
{
    TempDatabase db(basaScript());
    m_connection.Path = db.path();
    db.connection().detach();
    QFile file(db.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(file.handle(), LOCK_SH | LOCK_NB), 0);

    auto data = dataModule();
    data->StartAttach();
    MsgRecorder boxes;
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Ошибка базы данных. Подробности записаны в журнал программы."));
    EXPECT_FALSE(data->Connected());
}

// A server that accepts the connection and never answers: the attempt ends
// within the connection's timeout, says so, and offers no database on a
// server it could not reach.
TEST_F(FrmDataTest, SilentServerGivesUpWithinTheTimeoutAndOffersNothing)
{
    SilentServer server;
    ASSERT_TRUE(server.isListening());
    m_connection.Path = server.databaseUrl();
    m_connection.ConnectTimeout = 1;
    MsgRecorder boxes;
    auto data = dataModule();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectFailed);
    // Far below the engine's own 180 s: the setting bounded the wait.
    EXPECT_LT(clock.elapsed(), 60000);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Сервер базы данных недоступен или не отвечает. Проверьте имя сервера и сеть."));
    EXPECT_FALSE(data->Connected());
    EXPECT_EQ(m_loads, 0);
}

// Databases stamped with other versions give each result of the connection.
TEST_F(FrmDataTest, VersionOfTheDatabaseDecidesTheResult)
{
    struct Case
    {
        qint64 version;
        int result;
        qint64 basaVersion;
    };
    const qint64 program = zb::kProgramVersionNumber;
    const Case cases[] = {
        {program, TFrmData::ConnectOk, program},
        {program - 1, TFrmData::ConnectOlder, program - 1},
        {0, TFrmData::ConnectOlder, 0},
        {program + 1, TFrmData::ConnectNewer, program + 1},
        {3020100, TFrmData::ConnectOtherGen, 3020100}, // 3.2.1.0
        {999, TFrmData::ConnectOtherGen, 999},
    };
    TempDatabase db(basaScript());
    m_connection.Path = db.path();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        setVersion(db.connection(), c.version);
        m_loads = 0;
        MsgRecorder boxes;
        auto data = dataModule();
        EXPECT_EQ(data->ConnectBasa(), c.result);
        EXPECT_EQ(data->BasaVersion, c.basaVersion);
        EXPECT_TRUE(boxes.shown().isEmpty());
        // Only a database of the program's own version is taken into use.
        const bool used = c.result == TFrmData::ConnectOk;
        EXPECT_EQ(m_loads, used ? 1 : 0);
        EXPECT_EQ(contextValue(*data, QStringLiteral("QX_COLOR0")).isNull(), !used);
    }
}

TEST_F(FrmDataTest, DatabaseWithoutVersionIsNotTakenForAnOldOne)
{
    TempDatabase db;
    {
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("create table CUSTOMERS (ID integer)")).execute();
        tr.commit();
    }
    m_connection.Path = db.path();
    MsgRecorder boxes;
    auto data = dataModule();
    EXPECT_EQ(data->ConnectBasa(), TFrmData::ConnectOtherGen);
    EXPECT_EQ(data->BasaVersion, 0);
    EXPECT_EQ(m_loads, 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // Nothing was written into it.
    fb::Transaction tr(db.connection());
    fb::Query query(tr, QStringLiteral("select count(*) from rdb$relations where rdb$system_flag = 0"));
    query.execute();
    query.next();
    EXPECT_EQ(query.value(0).toInt(), 1);
}

TEST_F(FrmDataTest, StructureUpgradeNeedsAnUpgraderAndExclusiveUse)
{
    TempDatabase db(basaScript());
    setVersion(db.connection(), 0);
    m_connection.Path = db.path();
    MsgRecorder boxes;
    auto data = dataModule();
    ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOlder);

    // Nothing to run the upgrade with: nothing happens.
    EXPECT_FALSE(data->CanUpdateBasaStructure());
    EXPECT_FALSE(data->UpdateBasaStructure());
    EXPECT_TRUE(boxes.shown().isEmpty());

    int runs = 0;
    bool succeeds = true;
    data->Hooks.UpdateStructure = [&] {
        ++runs;
        return succeeds;
    };
    // The test's own attachment makes two: Retry asks again, Cancel gives up.
    boxes.queueAnswer(MsgAnswer::Retry);
    boxes.queueAnswer(MsgAnswer::Cancel);
    EXPECT_FALSE(data->UpdateBasaStructure());
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Для обновления необходим монопольный доступ к базе, "
                                                    "пусть все остальные пользователи выйдут из программы."));
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::RetryCancel);

    db.connection().detach();
    EXPECT_TRUE(data->UpdateBasaStructure());
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk);

    succeeds = false;
    EXPECT_FALSE(data->UpdateBasaStructure());
    EXPECT_FALSE(data->Connected());
}

TEST_F(FrmDataTest, StaffAndReportRowsTakeTheNextKeyAndArePublished)
{
    TempDatabase db(basaScript());
    m_connection.Path = db.path();
    auto data = dataModule();
    ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk);
    TDataModuleQuery &sotr = data->QSprSotr;
    sotr.Open();
    EXPECT_TRUE(sotr.IsEmpty());
    EXPECT_EQ(sotr.Insert({{QStringLiteral("name"), QStringLiteral("petrov")}, {QStringLiteral("FULL_NAME"), QStringLiteral("Петров")}}), 1);
    EXPECT_EQ(sotr.Insert({{QStringLiteral("NAME"), QStringLiteral("ivanov")}, {QStringLiteral("LAW"), QStringLiteral("101")}}), 2);
    ASSERT_EQ(sotr.RecordCount(), 2);
    EXPECT_EQ(sotr.FieldByName(0, QStringLiteral("name")).toString(), QStringLiteral("ivanov"));
    EXPECT_EQ(sotr.Key(0), 2);
    EXPECT_EQ(sotr.Locate(1), 1);

    // Another attachment sees the rows at once.
    {
        fb::Transaction tr(db.connection());
        fb::Query query(tr, QStringLiteral("select count(*) from SPR_SOTR"));
        query.execute();
        query.next();
        EXPECT_EQ(query.value(0).toInt(), 2);
    }

    // Another attachment renames the row after it was read: a change of other
    // columns keeps the new name.
    {
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("update SPR_SOTR set FULL_NAME = 'Петров П.' where ID_SOTR = 1")).execute();
        tr.commit();
    }
    EXPECT_TRUE(sotr.Modify(sotr.Locate(1), {{QStringLiteral("PASS"), QStringLiteral("x")}, {QStringLiteral("MAX_SALE"), 12.5}}));
    const int petrov = sotr.Locate(1);
    EXPECT_EQ(sotr.FieldByName(petrov, QStringLiteral("PASS")).toString(), QStringLiteral("x"));
    EXPECT_EQ(sotr.FieldByName(petrov, QStringLiteral("FULL_NAME")).toString(), QStringLiteral("Петров П."));
    EXPECT_DOUBLE_EQ(sotr.FieldByName(petrov, QStringLiteral("MAX_SALE")).toDouble(), 12.5);

    {
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("update SPR_SOTR set LAW = '0' where ID_SOTR = 2")).execute();
        tr.commit();
    }
    EXPECT_TRUE(sotr.RefreshRow(sotr.Locate(2)));
    EXPECT_EQ(sotr.FieldByName(sotr.Locate(2), QStringLiteral("LAW")).toString(), QStringLiteral("0"));

    sotr.Delete(sotr.Locate(2));
    EXPECT_EQ(sotr.RecordCount(), 1);
    // Deleted by the other attachment after it was read: nothing written, and said so.
    EXPECT_EQ(sotr.Insert({{QStringLiteral("NAME"), QStringLiteral("sidorov")}}), 2);
    {
        fb::Transaction tr(db.connection());
        fb::Query(tr, QStringLiteral("delete from SPR_SOTR where ID_SOTR = 2")).execute();
        tr.commit();
    }
    EXPECT_FALSE(sotr.Modify(sotr.Locate(2), {{QStringLiteral("DOLJ"), QStringLiteral("Технолог")}}));
    EXPECT_EQ(sotr.Locate(2), -1);
    EXPECT_EQ(sotr.RecordCount(), 1);
    EXPECT_THROW(sotr.Insert({{QStringLiteral("NO_SUCH_COLUMN"), 1}}), fb::Error);
    EXPECT_THROW(sotr.Delete(1), fb::Error);
    EXPECT_THROW(sotr.RefreshRow(-1), fb::Error);
    EXPECT_EQ(sotr.RecordCount(), 1);

    TDataModuleQuery &reports = data->QSprReports;
    reports.Open();
    EXPECT_EQ(reports.Insert({{QStringLiteral("FORM_NAME"), QStringLiteral("Счета.Счет")}, {QStringLiteral("IDX"), 2}}), 1);
    EXPECT_EQ(reports.Insert({{QStringLiteral("FORM_NAME"), QStringLiteral("Акт")}, {QStringLiteral("IDX"), 1}}), 2);
    EXPECT_EQ(reports.FieldByName(0, QStringLiteral("FORM_NAME")).toString(), QStringLiteral("Акт"));
}

// Staff rows written inside a caller's unit of work go or stay with it, while
// a lock is published at once and publishes nothing of the caller's.
TEST_F(FrmDataTest, RowWritesJoinTheCallersUnitAndLocksCommitOnTheirOwn)
{
    TempDatabase db(basaScript());
    m_connection.Path = db.path();
    auto data = dataModule();
    ASSERT_EQ(data->ConnectBasa(), TFrmData::ConnectOk);
    const auto published = [&](const char *table) {
        fb::Transaction tr(db.connection());
        fb::Query query(tr, QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
        query.execute();
        query.next();
        return query.value(0).toInt();
    };
    TDataModuleQuery &sotr = data->QSprSotr;
    sotr.Open();
    {
        TUnitOfWork unit(data->IBTransaction1);
        EXPECT_EQ(sotr.Insert({{QStringLiteral("NAME"), QStringLiteral("ivanov")}}), 1);
        EXPECT_TRUE(sotr.Modify(0, {{QStringLiteral("DOLJ"), QStringLiteral("Технолог")}}));
        EXPECT_EQ(sotr.RecordCount(), 1);
        EXPECT_EQ(data->SpLockSet(1, 42, QStringLiteral("ivanov"), QStringLiteral("10:00:00")).id_status, 0);
        EXPECT_EQ(published("LOCK_RECORDS"), 1);
        EXPECT_EQ(published("SPR_SOTR"), 0);
        // Nothing inside the unit may publish half of it.
        EXPECT_THROW(data->CommitWork(), fb::Error);
        EXPECT_EQ(published("SPR_SOTR"), 0);
        // Left without Commit(): the unit fails.
    }
    sotr.Open();
    EXPECT_TRUE(sotr.IsEmpty());
    data->CommitWork();
    EXPECT_EQ(published("SPR_SOTR"), 0);

    {
        TUnitOfWork unit(data->IBTransaction1);
        sotr.Insert({{QStringLiteral("NAME"), QStringLiteral("petrov")}});
        data->SpLockUnset(1, 42);
        EXPECT_EQ(published("LOCK_RECORDS"), 0);
        EXPECT_EQ(published("SPR_SOTR"), 0);
        unit.Commit();
    }
    EXPECT_EQ(published("SPR_SOTR"), 1);
}

// Two workstations on one database: a lock taken by one is refused to the
// other with the holder's name and time until it is released.
void checkLocks(TFrmData &first, TFrmData &second)
{
    TLockStatus status = first.SpLockSet(1, 42, QStringLiteral("ivanov"), QStringLiteral("10:00:00"));
    EXPECT_EQ(status.id_status, 0);
    status = second.SpLockSet(1, 42, QStringLiteral("petrov"), QStringLiteral("10:01:00"));
    EXPECT_EQ(status.id_status, -1);
    EXPECT_EQ(status.user_name_, QStringLiteral("ivanov"));
    EXPECT_EQ(status.time_lock_, QStringLiteral("10:00:00"));
    EXPECT_EQ(second.SpLockSet(1, 43, QStringLiteral("petrov"), QStringLiteral("10:01:00")).id_status, 0);
    first.SpLockUnset(1, 42);
    EXPECT_EQ(second.SpLockSet(1, 42, QStringLiteral("petrov"), QStringLiteral("10:02:00")).id_status, 0);
    EXPECT_EQ(first.SpLockSet(1, 42, QStringLiteral("ivanov"), QStringLiteral("10:03:00")).user_name_,
              QStringLiteral("petrov"));
}

TEST_F(FrmDataTest, RecordLocksBetweenTwoAttachments)
{
    TempDatabase db(basaScript());
    db.connection().detach();
    m_connection.Path = db.path();
    auto first = dataModule();
    auto second = dataModule();
    ASSERT_EQ(first->ConnectBasa(), TFrmData::ConnectOk);
    ASSERT_EQ(second->ConnectBasa(), TFrmData::ConnectOk);
    EXPECT_EQ(first->AttachedUsers().size(), 2);
    checkLocks(*first, *second);
}

TEST_F(FrmDataTest, RecordLocksOnAServer)
{
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    m_connection.Path = server.databaseUrl(QStringLiteral("furns.fdb"));
    m_connection.User = server.user();
    m_connection.Pass = server.password();
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::Yes);
    auto first = dataModule();
    ASSERT_EQ(first->ConnectBasa(), TFrmData::ConnectOk) << boxes.texts().join(QLatin1Char('|')).toStdString();
    auto second = dataModule();
    ASSERT_EQ(second->ConnectBasa(), TFrmData::ConnectOk);
    checkLocks(*first, *second);
    second->CloseBasa(true);
    first->CloseBasa(true);
}

} // namespace
