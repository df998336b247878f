#pragma once

#include "model/SprCache.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <memory>

// One database with the reference fixture for the suite; every test works in
// a transaction of its own that is rolled back, so rows a test adds are gone
// for the next.
class RefDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_error.clear();
        try {
            s_db = new TempDatabase(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
        } catch (const fb::Error &e) {
            s_error = e.message() + QLatin1Char(' ') + e.sql();
        }
    }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_db) << s_error.toStdString();
        m_tr = std::make_unique<fb::Transaction>(s_db->connection());
    }
    void TearDown() override
    {
        SprCache::makeCurrent(nullptr);
        m_tr.reset();
    }

    void exec(const QString &sql)
    {
        fb::Query q(*m_tr, sql);
        q.execute();
    }

    static inline TempDatabase *s_db = nullptr;
    static inline QString s_error;
    std::unique_ptr<fb::Transaction> m_tr;
};
