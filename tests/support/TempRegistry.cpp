/*
 * Redirects settings through m_folder for the object's lifetime; m_renamed records whether the
 * destructor has an application name to restore.
 */
#include "tests/support/TempRegistry.h"

#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

TempRegistry::TempRegistry(const QString &appName) : m_folder(m_dir.path())
{
    if (appName.isEmpty())
        return;
    m_appName = QCoreApplication::applicationName();
    m_renamed = true;
    QCoreApplication::setApplicationName(appName);
}

TempRegistry::~TempRegistry()
{
    if (m_renamed)
        QCoreApplication::setApplicationName(m_appName);
}

QString TempRegistry::testName()
{
    // Call only while a test runs: outside one, current_test_info() is null.
    return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
}
