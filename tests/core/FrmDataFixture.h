#pragma once

#include "core/BasaConnect.h"
#include "core/FrmData.h"
#include "core/Versions.h"
#include "platform/registry/Registry.h"
#include "tests/core/TempHome.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempRegistry.h"

#include <QDir>

// A test of the data module and its settings: a home and data folder of its
// own, an empty registry of its own, and the program's version set.
class DataModuleTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        ASSERT_TRUE(m_registry.isValid());
        InitProgramVersion();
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
        BasaPath = m_db.path();
        BasaUser = QStringLiteral("SYSDBA");
        BasaPass.clear();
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
