#pragma once

#include "core/Versions.h"
#include "platform/registry/Registry.h"
#include "tests/core/TempHome.h"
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
