#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

// Points the user's home, and with it the per-user data folder, at a fresh
// temporary folder for the length of a test.
class TempHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void TearDown() override { qputenv("HOME", m_oldHome); }

    QString home() const { return m_home.path(); }
    QString appData() const { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
};
