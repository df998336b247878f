#pragma once

#include "core/BasaConnect.h"
#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/Versions.h"
#include "platform/registry/Registry.h"
#include "tests/core/TempHome.h"
#include "tests/support/FbServer.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempRegistry.h"

#include <QDir>

#include <memory>

// A test of the data module and its settings: a home and data folder of its
// own, an empty registry of its own, and the program's version set.
class DataModuleTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ASSERT_TRUE(m_registry.isValid());
    }

    // The creation script as the build configured it.
    static QString basaScript() { return QDir(qEnvironmentVariable("ZB_BINARY_DIR")).filePath(QStringLiteral("sql/basa.sql")); }

private:
    TempRegistry m_registry;
};

// The data module connected as the program connects it, to a database made
// from the creation script for the test.
class ConnectedDataModuleTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        m_data.Connection = {m_db.path(), QStringLiteral("SYSDBA"), QString()};
        m_db.connection().detach();
        ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk);
    }
    void TearDown() override
    {
        m_data.CloseBasa(false);
        DataModuleTest::TearDown();
    }

    TempDatabase m_db{TempDatabase::basaScript()};
    TFrmData m_data;
};

// The data module connected as the program connects it to a database that it
// creates on a private server; skipped where the server cannot run. Other
// workstations attach with ServerParams().
class ServerDataModuleTest : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_server = std::make_unique<FbServer>();
        ASSERT_TRUE(m_server->isRunning()) << m_server->errorString().toStdString();
        m_data.Connection = {m_server->databaseUrl(QStringLiteral("furns.fdb")), m_server->user(), m_server->password()};
        m_data.ScriptPath = basaScript();
        m_boxes.queueAnswer(MsgAnswer::Yes); // create the database
        ASSERT_EQ(m_data.ConnectBasa(), TFrmData::ConnectOk) << m_boxes.texts().join(QLatin1Char('|')).toStdString();
        m_boxes.clear();
    }
    void TearDown() override
    {
        if (m_server)
            m_data.CloseBasa(true);
        DataModuleTest::TearDown();
    }

    fb::ConnectionParams ServerParams() const { return m_server->params(QStringLiteral("furns.fdb")); }

    TFrmData m_data;
    MsgRecorder m_boxes;
    std::unique_ptr<FbServer> m_server;
};
