/*
 * Runs a connection through its life on real database files with the embedded engine: create,
 * report, drop, refuse and detach. Each test opens its own database, by plain path or through
 * TempDatabase, and then checks both what the connection says and what the engine or the file
 * system shows.
 */
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/OwnTransaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using owntransaction::scalar;

fb::ConnectionParams local(const QString &path, const QString &user = QStringLiteral("SYSDBA"))
{
    fb::ConnectionParams params;
    params.database = path;
    params.user = user;
    return params;
}

TEST(Connection, CreatesReportsAndDropsADatabase)
{
    QTemporaryDir dir;
    // Cyrillic letters and a space in the name show that the path reaches the file system
    // unharmed, since QFile looks for the same string.
    const QString path = dir.filePath(QStringLiteral("Новая база.fdb"));
    fb::ConnectionParams params = local(path);
    params.password = QStringLiteral("not used by the embedded engine");
    fb::Connection connection;
    connection.create(params, {16384, QStringLiteral("WIN1251")});
    ASSERT_TRUE(connection.isAttached());
    EXPECT_TRUE(QFile::exists(path));
    // A password was set before the call, so an empty one here means the connection does not hand
    // it back.
    EXPECT_TRUE(connection.params().password.isEmpty());

    const fb::DatabaseInfo info = connection.info();
    EXPECT_EQ(info.pageSize, 16384);
    EXPECT_EQ(info.sqlDialect, 3);
    EXPECT_EQ(info.odsMajor, 12);
    EXPECT_GE(info.odsMinor, 0);
    EXPECT_TRUE(info.serverVersion.contains(QStringLiteral("Firebird 3"))) << info.serverVersion.toStdString();
    // System names are CHAR columns padded with blanks, hence the TRIM; RDB$DATABASE has exactly
    // one row, which suits a scalar query.
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")),
              QStringLiteral("WIN1251"));
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")), QStringLiteral("SYSDBA"));
    // The attachment's character set is separate from the database's default: text travels as UTF8
    // though the database was created with WIN1251.
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT TRIM(C.RDB$CHARACTER_SET_NAME) FROM MON$ATTACHMENTS A "
                                                "JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = "
                                                "A.MON$CHARACTER_SET_ID WHERE A.MON$ATTACHMENT_ID = "
                                                "CURRENT_CONNECTION")),
              QStringLiteral("UTF8"));

    connection.drop();
    EXPECT_FALSE(connection.isAttached());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Connection, ListsTheAttachedUsers)
{
    TempDatabase db;
    fb::Connection second(local(db.path(), QStringLiteral("OPERATOR")));
    QStringList users = db.connection().attachedUsers();
    // The order of the names is not part of what is checked.
    users.sort();
    EXPECT_EQ(users, (QStringList{QStringLiteral("OPERATOR"), QStringLiteral("SYSDBA")}));
    second.detach();
    EXPECT_EQ(db.connection().attachedUsers(), QStringList{QStringLiteral("SYSDBA")});
}

TEST(Connection, RefusesWhatItCannotOpen)
{
    QTemporaryDir dir;
    fb::Connection connection;
    try {
        connection.attach(local(dir.filePath(QStringLiteral("missing.fdb"))));
        FAIL() << "attached to a missing file";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.gdsCode(), isc_io_error);
    }
    EXPECT_FALSE(connection.isAttached());

    fb::ConnectionParams params = local(dir.filePath(QStringLiteral("x.fdb")));
    params.charset = QStringLiteral("KOI8R");
    EXPECT_THROW(connection.create(params), fb::Error);
    // A refused create must leave no file behind.
    EXPECT_FALSE(QFile::exists(params.database));
    EXPECT_THROW(connection.info(), fb::Error);
}

TEST(Connection, DetachingRollsBackWhatIsStillOpen)
{
    TempDatabase db;
    fb::Connection connection(db.params());
    // The transaction and the query outlive the attachment here: after the detach they must report
    // themselves closed or throw, and their destructors still run later, on a connection already
    // detached.
    fb::Transaction tr(connection);
    fb::Query q(tr, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    q.execute();
    connection.detach();
    EXPECT_FALSE(tr.isActive());
    EXPECT_FALSE(connection.isAttached());
    EXPECT_THROW(q.execute(), fb::Error);
}

} // namespace
