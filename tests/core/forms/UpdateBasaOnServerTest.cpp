/*
 * Runs the structure upgrade on a database held by a private Firebird server, once with the
 * program's own script and once with a script made to fail. The fixture builds a database of the
 * previous structure, copies its file to the server and points the data module at it by URL. A
 * test connects first, which must report an older structure, then upgrades, then connects again to
 * read what is really in the database.
 */
#include "core/BasaConnect.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/ServerRestore.h"
#include "core/forms/UpdateBasa.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The structure upgrade of a database on a server that fails part-way: the
// program backed the database up first, as it does for one here, and takes
// it back to that backup through the server, rows, structure and version.
class UpdateBasaOnServer : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // A skip here ends SetUp and the test body is not run, but TearDown still is, with
        // m_server left null.
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_server = std::make_unique<FbServer>();
        ASSERT_TRUE(m_server->isRunning()) << m_server->errorString().toStdString();
        {
            TempDatabase made(TempDatabase::fixturePath(QStringLiteral("basa_previous.sql")));
            // The file itself is copied next, so the connection that built it has to let go of it
            // first.
            made.connection().detach();
            ASSERT_TRUE(QFile::copy(made.path(), m_server->serverPath(QStringLiteral("furns.fdb"))));
        }
        m_data.Connection = {m_server->databaseUrl(QStringLiteral("furns.fdb")), m_server->user(), m_server->password()};
        InstallStructureUpgrade(m_data);
    }
    void TearDown() override
    {
        // Without a server the data module was never given a connection, so there is nothing to
        // close.
        if (m_server)
            m_data.CloseBasa(false);
        DataModuleTest::TearDown();
    }

    // The first column of the first row, or a null value when the query gives no row. It reads
    // through the data module's transaction, so ConnectBasa has to come before it.
    QVariant scalar(const QString &sql)
    {
        fb::Query q(m_data.IBTransaction1, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    // Declared before m_data and so destroyed after it: the server outlives the data module
    // connected to it.
    std::unique_ptr<FbServer> m_server;
    TFrmData m_data;
    QTemporaryDir m_dir;
};

// Upgraded without a question, its backup kept in UPD; the database opens.
TEST_F(UpdateBasaOnServer, AServersDatabaseIsBackedUpAndUpgraded)
{
    m_data.ScriptPath = TempDatabase::basaScript();
    MsgRecorder boxes;
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
    ASSERT_TRUE(m_data.UpdateBasaStructure()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(boxes.texts(), QStringList());
    const QDir upd(GetDataFolder() + QStringLiteral("UPD"));
    EXPECT_EQ(upd.entryList({QStringLiteral("before-upgrade-*.zip")}, QDir::Files).size(), 1);
    EXPECT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'IX_DOC_ACC_ZAG_PRED'")).toInt(), 1);
}

// The rows are stored before the upgrade and the script fails on them, so what is checked
// afterwards can only have come from the backup.
TEST_F(UpdateBasaOnServer, AFailedUpgradeTakesTheServersDatabaseBackToItsBackup)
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
    // Closing writes out what is still buffered; the upgrade reads this file by its path.
    out.close();
    m_data.ScriptPath = master;

    MsgRecorder boxes;
    ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
    fb::Query(m_data.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, id_pred, komment) values (1, 5, 'Заказ')"))
        .execute();
    fb::Query(m_data.IBTransaction1, QStringLiteral("insert into doc_acc_zag (id_doc, id_pred) values (2, 5)")).execute();
    // Other transactions see the rows only once they are committed, and both the backup and the
    // index build depend on them.
    m_data.CommitWork();
    EXPECT_FALSE(m_data.UpdateBasaStructure());
    // Two messages in this order: why the statement was refused, then that the upgrade failed and
    // the backup was put back.
    EXPECT_EQ(boxes.texts(), (QStringList{msg(MsgId::UpgradeErrorMark) + QLatin1Char('\n') + msg(MsgId::DbErrorUniqueKey),
                                          msg(MsgId::UpgradeFailed) + QLatin1Char('\n') +
                                              msg(MsgId::UpgradeRestoredFromBackup)}));
    const QDir upd(GetDataFolder() + QStringLiteral("UPD"));
    EXPECT_EQ(upd.entryList({QStringLiteral("before-upgrade-*.zip")}, QDir::Files).size(), 1);
    // Nothing is left of the server's restore: no journal, and no archive of
    // the half-upgraded database.
    EXPECT_FALSE(QFile::exists(ServerRestoreFiles().journal));
    EXPECT_EQ(QDir(ServerRestoreFiles().keptFolder).entryList({QStringLiteral("before-restore-*")}, QDir::Files),
              QStringList());

    // Back to the backup: the old structure, the old version, the rows.
    EXPECT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOlder);
    EXPECT_EQ(m_data.BasaVersion, 4000000);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from doc_acc_zag")).toInt(), 2);
    // Both indexes must be missing, not only the one whose statement failed.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from rdb$indices where rdb$index_name in "
                                    "('IX_DOC_ACC_ZAG_PRED', 'IX_AKS_NABOR_CNT_MAT')")).toInt(),
              0);
    EXPECT_TRUE(scalar(QStringLiteral("select rdb$null_flag from rdb$relation_fields where rdb$relation_name = 'DOC_ACC_CNT' "
                                      "and rdb$field_name = 'IS_MANUAL'"))
                    .isNull());
}

} // namespace
