/*
 * Checks that a scratch database built from a script file holds the script's rows, admits a second
 * attachment, and is gone from disk once its object ends.
 */
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(TempDatabase, RunsItsScriptAndDropsTheDatabaseAtTheEnd)
{
    QString path;
    {
        TempDatabase db(QStringLiteral("tests/platform/fb/tempdb_script.sql"));
        path = db.path();
        ASSERT_TRUE(QFile::exists(path));
        fb::Connection second(db.params());
        fb::Transaction tr(second);
        fb::Query q(tr, QStringLiteral("SELECT NAME FROM PROFILES WHERE ID = 1"));
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0), QStringLiteral("Рама 60 мм"));
    }
    // The second attachment and its transaction were declared later, so they close before the
    // database is dropped.
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_THROW(TempDatabase(QStringLiteral("tests/platform/fb/no_such_script.sql")), fb::Error);
    EXPECT_THROW(TempDatabase({}, {QStringLiteral("no_such_fixture.sql")}), fb::Error);
}

} // namespace
