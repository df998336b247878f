#pragma once

// The program as main() wires it, over the order tests' database with the
// fixture window's reference books and no staff users.
//
//   class MyTest : public ProgramTest { ... };   // SetUp prepares the books
//   startProgram();                              // after any data of its own

#include "app/Program.h"
#include "core/Consts.h"
#include "core/MsgBox.h"
#include "tests/orders/OrderOpsFixture.h"
#include "tests/support/FixtureWindow.h"

#include <memory>

class ProgramTest : public OrderOpsTest
{
protected:
    void SetUp() override
    {
        OrderOpsTest::SetUp();
        if (scalar(QStringLiteral("select count(*) from spr_rsh_sys_mont where name = 'Монтаж стандарт'")).toInt() == 0)
            s_db->runScript(TempDatabase::fixturePath(QStringLiteral("window.sql")));
        exec(QStringLiteral("delete from SPR_SOTR"));
    }
    void TearDown() override
    {
        m_program.reset();
        OrderOpsTest::TearDown();
    }
    // Loads the books into the cache and builds the program on the database.
    void startProgram()
    {
        LoadAllSpr(m_data.IBTransaction1, fixturewindow::RateDate());
        // The window's cloud runs find a closed port on this machine, never the real service.
        RegWriteSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("Url"), QStringLiteral("https://127.0.0.1:9"));
        RegWriteSubkeyStr(QStringLiteral("Cloud"), QStringLiteral("CaFile"), QString());
        RegWriteSubkeyInt(QStringLiteral("Cloud"), QStringLiteral("Timeout"), 5);
        m_program = std::make_unique<TProgram>();
        m_program->AttachDataModule(m_data);
    }

    std::unique_ptr<TProgram> m_program;
    MsgRecorder m_boxes;
};
