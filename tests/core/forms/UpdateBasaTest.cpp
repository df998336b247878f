#include "core/BasaConnect.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/ServerRestore.h"
#include "core/forms/UpdateBasa.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Where the database of the previous structure lies.
enum class BasaPlace { Here, OnServer };

// The data module with the structure upgrade installed, connected as the
// program connects it to a database of the previous structure, made here
// and, for one on a server, handed to a private server (skipped where the
// server cannot run).
class UpgradeFixture : public DataModuleTest
{
protected:
    explicit UpgradeFixture(BasaPlace place) : m_place(place) {}

    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (m_place == BasaPlace::OnServer) {
            if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
                GTEST_SKIP() << why.toStdString();
            m_server = std::make_unique<FbServer>();
            ASSERT_TRUE(m_server->isRunning()) << m_server->errorString().toStdString();
        }
        m_db.emplace(TempDatabase::fixturePath(QStringLiteral("basa_previous.sql")));
        m_db->connection().detach();
        if (m_server) {
            const QString file = QStringLiteral("furns.fdb");
            ASSERT_TRUE(QFile::copy(m_db->path(), m_server->serverPath(file)));
            m_data.Connection = {m_server->databaseUrl(file), m_server->user(), m_server->password()};
        } else {
            m_data.Connection = {m_db->path(), QStringLiteral("SYSDBA"), QString()};
        }
        InstallStructureUpgrade(m_data);
        m_data.ScriptPath = TempDatabase::basaScript();
    }
    void TearDown() override
    {
        if (m_db)
            m_data.CloseBasa(false);
        DataModuleTest::TearDown();
    }

    QVariant scalar(const QString &sql)
    {
        fb::Query q(m_data.IBTransaction1, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    const BasaPlace m_place;
    std::unique_ptr<FbServer> m_server;
    std::optional<TempDatabase> m_db;
    TFrmData m_data;
    QTemporaryDir m_dir;
};

// A local database, for what only a file here shows.
class UpdateBasaTest : public UpgradeFixture
{
protected:
    UpdateBasaTest() : UpgradeFixture(BasaPlace::Here) {}
};

// The same steps on a database here and on a server: the program backs
// either up before the first statement and takes it back to that backup
// when a statement fails (on a server through the server's restore).
class UpdateBasaPlaces : public UpgradeFixture, public ::testing::WithParamInterface<BasaPlace>
{
protected:
    UpdateBasaPlaces() : UpgradeFixture(GetParam()) {}
};

// Upgraded without a question, its backup kept in UPD; the database opens.
TEST_P(UpdateBasaPlaces, OlderDatabaseIsBackedUpUpgradedAndOpens)
{
    MsgRecorder boxes;
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
    ASSERT_TRUE(m_data.UpdateBasaStructure()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes.texts(), QStringList());
    const QDir upd(GetDataFolder() + QStringLiteral("UPD"));
    EXPECT_EQ(upd.entryList({QStringLiteral("before-upgrade-*.zip")}, QDir::Files).size(), 1);
    EXPECT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'IX_DOC_ACC_ZAG_PRED'")).toInt(), 1);
}

TEST_P(UpdateBasaPlaces, FailedUpgradeLeavesTheDatabaseAndItsVersionAsTheyWere)
{
    const QString master = m_dir.filePath(QStringLiteral("basa.sql"));
    QFile in(TempDatabase::basaScript());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QFile out(master);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The unique index cannot be built on two orders of one customer.
    out.write(QString::fromUtf8(in.readAll())
                  .replace(QStringLiteral("CREATE INDEX \"IX_DOC_ACC_ZAG_PRED\""),
                           QStringLiteral("CREATE UNIQUE INDEX \"IX_DOC_ACC_ZAG_PRED\""))
                  .toUtf8());
    out.close();
    m_data.ScriptPath = master;

    MsgRecorder boxes;
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
    fb::Query(m_data.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, id_pred, komment) values (1, 5, 'Заказ')"))
        .execute();
    fb::Query(m_data.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, id_pred) values (2, 5)")).execute();
    m_data.CommitWork();
    EXPECT_FALSE(m_data.UpdateBasaStructure());
    // The refusal in words; the engine's text and the statement go to the log.
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::UpgradeErrorMark) + QLatin1Char('\n') + msg(MsgId::DbErrorUniqueKey),
                                          msg(MsgId::UpgradeFailed) + QLatin1Char('\n') +
                                              msg(MsgId::UpgradeRestoredFromBackup)}));
    // The backup taken before the upgrade is the user's alone.
    const QDir upd(GetDataFolder() + QStringLiteral("UPD"));
    const QStringList backups = upd.entryList({QStringLiteral("before-upgrade-*.zip")}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^before-upgrade-\\d\\d\\.\\d\\d\\.\\d{4}_\\d\\d_\\d\\d_\\d\\d\\.zip$"))
                    .match(backups[0])
                    .hasMatch())
        << backups[0].toStdString();
    EXPECT_EQ(QFile::permissions(upd.filePath(backups[0])), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Nothing is left of a server's restore: no journal, and no archive of
    // the half-upgraded database.
    EXPECT_FALSE(QFile::exists(ServerRestoreFiles().journal));
    EXPECT_EQ(QDir(ServerRestoreFiles().keptFolder).entryList({QStringLiteral("before-restore-*")}, QDir::Files),
              QStringList());

    // Back to the backup: the old structure, the old version, the rows.
    EXPECT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
    EXPECT_EQ(m_data.BasaVersion, 4000000);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$indices where rdb$index_name in "
                                    "('IX_DOC_ACC_ZAG_PRED', 'IX_AKS_NABOR_CNT_MAT')")).toInt(),
              0);
    EXPECT_TRUE(scalar(QStringLiteral("select rdb$null_flag from rdb$relation_fields where rdb$relation_name = 'DOC_ACC_CNT' "
                                      "and rdb$field_name = 'IS_MANUAL'"))
                    .isNull());
}

INSTANTIATE_TEST_SUITE_P(Where, UpdateBasaPlaces, ::testing::Values(BasaPlace::Here, BasaPlace::OnServer),
                         [](const ::testing::TestParamInfo<BasaPlace> &info) {
                             return info.param == BasaPlace::Here ? std::string("Here") : std::string("OnServer");
                         });

// Another workstation attaches after the data module found this one alone,
// while the backup is taken: the upgrade does not run under it (it would go
// on working while the structure changes, and what it stored after the
// backup would be lost if the upgrade went back to that backup). Asked
// again, the user may wait for it to leave; given up, nothing has changed.
TEST_F(UpdateBasaTest, AWorkstationAttachedMeanwhileStopsTheUpgradeBeforeAnythingChanges)
{
    const QString exclusive = msg(MsgId::UpgradeNeedsExclusiveAccess) + msg(MsgId::OtherUsersMustQuit);
    const struct
    {
        const char *name;
        MsgAnswer answer;
        bool upgraded;
    } cases[] = {{"given up", MsgAnswer::Cancel, false}, {"waited for", MsgAnswer::Retry, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
        ASSERT_EQ(m_data.AttachedUsers().size(), 1);
        std::optional<fb::Connection> other(std::in_place, m_db->params());
        QStringList asked;
        bool upgraded = false;
        {
            MsgHandlerScope answer([&](const MsgRequest &request) {
                asked << request.text;
                if (c.answer == MsgAnswer::Retry)
                    other.reset();
                return c.answer;
            });
            // As the data module runs it once it has counted the users.
            upgraded = m_data.Hooks.UpdateStructure();
        }
        EXPECT_EQ(asked, QStringList{exclusive});
        EXPECT_EQ(upgraded, c.upgraded);
        other.reset();
        m_data.CloseBasa(false);
        EXPECT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder) << "the version is set by the data module";
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'IX_DOC_ACC_ZAG_PRED'")).toInt(),
                  c.upgraded ? 1 : 0);
        m_data.CloseBasa(false);
    }
    // A backup given up is not left behind; the one the upgrade ran after is.
    const QDir upd(GetDataFolder() + QStringLiteral("UPD"));
    EXPECT_EQ(upd.entryList({QStringLiteral("before-upgrade-*.zip")}, QDir::Files).size(), 1);
}

// A master script that cannot be read and a folder UPD that cannot be made
// stop the upgrade before anything changes, said in the user's language.
TEST_F(UpdateBasaTest, FilesThatFailAreSaidInWords)
{
    const QString missing = m_dir.filePath(QStringLiteral("basa.sql"));
    const QString upd = GetDataFolder() + QStringLiteral("UPD");
    struct Case
    {
        std::function<void()> arrange;
        QString words;
    };
    const Case cases[] = {
        {[&] { m_data.ScriptPath = missing; }, msgFormat(MsgId::UpgradeCannotReadScript, missing)},
        // A file where the folder should be.
        {[&] {
             m_data.ScriptPath = TempDatabase::basaScript();
             ASSERT_TRUE(QDir(upd).removeRecursively());
             QFile file(upd);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         msgFormat(MsgId::UpgradeCannotCreateFolder, upd)},
    };
    for (const Case &c : cases) {
        c.arrange();
        MsgRecorder boxes;
        ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
        EXPECT_FALSE(m_data.UpdateBasaStructure());
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::UpgradeFailed) + QLatin1Char('\n') + c.words});
        ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
        EXPECT_EQ(m_data.BasaVersion, 4000000);
        m_data.CloseBasa(false);
    }
}

} // namespace
