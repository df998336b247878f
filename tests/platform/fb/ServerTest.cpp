/*
 * Runs the database layer over the network against a private server: logging in, passing events
 * between connections, and backing up and restoring. One FbServer is started for the whole suite
 * and shared by its tests, which stay apart by using database files of their own. Where no server
 * is available, each test is skipped in SetUp before it touches the pointer.
 */
#include "platform/fb/Error.h"
#include "platform/fb/EventListener.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Services.h"
#include "platform/fb/Transaction.h"
#include "tests/support/FbServer.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <memory>

namespace {

// The same layer against a private server on loopback: attachments, the
// password check, events between two connections and the service manager.
class ServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (FbServer::unavailableReason().isEmpty())
            server = std::make_unique<FbServer>();
    }
    // Stops the server when the suite ends instead of leaving it to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // Skipping or a failed assertion in SetUp keeps the test body from running, so the bodies
        // can use the server without a null check.
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
    }

    // Returns the first column of the first row, or an invalid QVariant if there is no row. The
    // transaction is never committed, so this is for reading only.
    static QVariant scalar(fb::Connection &connection, const QString &sql)
    {
        fb::Transaction tr(connection);
        fb::Query q(tr, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    static std::unique_ptr<FbServer> server;
};

// Stays null for the whole run when no server is available.
std::unique_ptr<FbServer> ServerTest::server;

TEST_F(ServerTest, AttachesWithTheGeneratedPasswordOnly)
{
    fb::Connection connection;
    connection.create(server->params(QStringLiteral("login.fdb")));
    // The protocol column is null for an embedded attachment, so this value proves that the
    // connection went through the network.
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                                "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")),
              QStringLiteral("TCPv4"));
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")), QStringLiteral("SYSDBA"));
    EXPECT_EQ(connection.info().sqlDialect, 3);
    EXPECT_EQ(connection.attachedUsers(), QStringList{QStringLiteral("SYSDBA")});

    fb::ConnectionParams wrong = server->params(QStringLiteral("login.fdb"));
    wrong.password += QLatin1Char('x');
    try {
        fb::Connection refused(wrong);
        FAIL() << "a wrong password was accepted";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.gdsCode(), isc_login);
        EXPECT_EQ(e.kind(), fb::ErrorKind::WrongPassword);
        // The wrong password is the right one plus a letter, so this check catches either of them
        // being quoted in the message.
        EXPECT_FALSE(e.message().contains(server->password()));
    }
    try {
        fb::Connection missing(server->params(QStringLiteral("missing.fdb")));
        FAIL() << "a missing database was attached";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.kind(), fb::ErrorKind::DatabaseNotFound) << e.what();
    }
    connection.drop();
    EXPECT_FALSE(QFileInfo::exists(server->serverPath(QStringLiteral("login.fdb"))));
}

TEST_F(ServerTest, EventPostedOnOneConnectionReachesAnother)
{
    fb::Connection listening;
    listening.create(server->params(QStringLiteral("events.fdb")));
    fb::Connection posting(server->params(QStringLiteral("events.fdb")));
    // The listener sits on one connection and the posts come from the other, so a reported event
    // must have passed through the server.
    fb::EventListener listener(listening, {QStringLiteral("ORDER_SAVED")});
    QSignalSpy spy(&listener, &fb::EventListener::eventPosted);

    // The first delivery only sets the baseline and comes on its own time:
    // post until one is reported.
    for (int attempt = 0; attempt < 50 && spy.isEmpty(); ++attempt) {
        fb::Transaction tr(posting);
        fb::Query(tr, QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'ORDER_SAVED'; END")).execute();
        // Firebird delivers a posted event only when the posting transaction commits.
        tr.commit();
        // Runs the event loop for up to 100 ms so that the signal can arrive; 50 attempts bound
        // the test to about 5 seconds of waiting.
        spy.wait(100);
    }
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy[0][0], QStringLiteral("ORDER_SAVED"));
    // Posts made before a delivery may be reported together, so the count can be more than 1.
    EXPECT_GE(spy[0][1].toInt(), 1);
}

TEST_F(ServerTest, BacksUpAndRestoresThroughTheServersServiceManager)
{
    {
        // The inner scope closes this connection before the backup starts.
        fb::Connection connection;
        connection.create(server->params(QStringLiteral("source.fdb")));
        fb::ScriptRunner(connection).run(QStringLiteral("CREATE TABLE T (NAME VARCHAR(20));"
                                                        "INSERT INTO T VALUES ('Отлив');"));
    }
    QStringList lines;
    // The backup file is written by the server, hence a server path; it can be examined directly
    // below because the server runs on this machine.
    fb::backupDatabase(server->params(QStringLiteral("source.fdb")), server->serverPath(QStringLiteral("source.fbk")),
                       [&](const QString &line) { lines << line; });
    EXPECT_FALSE(lines.isEmpty());
    EXPECT_GT(QFileInfo(server->serverPath(QStringLiteral("source.fbk"))).size(), 0);

    // Without this the check after the restore would pass on the backup's lines.
    lines.clear();
    fb::restoreDatabase(server->serverPath(QStringLiteral("source.fbk")), server->params(QStringLiteral("copy.fdb")),
                        [&](const QString &line) { lines << line; });
    EXPECT_FALSE(lines.isEmpty());
    fb::Connection copy(server->params(QStringLiteral("copy.fdb")));
    EXPECT_EQ(scalar(copy, QStringLiteral("SELECT NAME FROM T")), QStringLiteral("Отлив"));

    fb::ConnectionParams wrong = server->params(QStringLiteral("source.fdb"));
    wrong.password += QLatin1Char('x');
    // The service manager checks the password too. A separate target name keeps the good backup
    // out of this attempt.
    EXPECT_THROW(fb::backupDatabase(wrong, server->serverPath(QStringLiteral("other.fbk"))), fb::Error);
}

// A server sends the backup in pieces as large as it has ready, up to the
// answer buffer: past 32 KB when it is ahead of the reader, which depends on
// the machine's load (the lengths past 32 KB are checked without a server,
// in ServicesTest). Each piece comes through whole, and the backup restores
// (read here, sent to the server piece by piece) to the same rows.
TEST_F(ServerTest, BackupOverTheConnectionComesWholePieceByPiece)
{
    {
        fb::Connection connection;
        connection.create(server->params(QStringLiteral("large.fdb")));
        fb::ScriptRunner(connection).run(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME VARCHAR(200));"));
        fb::Transaction tr(connection);
        // The loop runs on the server, which spares 20000 round trips. It starts at 0, so the ids
        // go from 0 to 19999 and the last row is the one checked at the end.
        fb::Query(tr, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
                                     "INSERT INTO T VALUES (:I, 'Подоконник ' || :I); I = I + 1; END END"))
            .execute();
        tr.commit();
    }
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("large.fbk"));
    QFile out(local);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    fb::backupDatabaseToClient(server->params(QStringLiteral("large.fdb")), [&](const char *data, qsizetype size) {
        // A failed assertion leaves only this callback, not the test, and that piece is then
        // missing from the file.
        ASSERT_GT(size, 0);
        out.write(data, size);
    });
    // Has to come before the size check and the restore, as buffered bytes reach the file only
    // now.
    out.close();
    // Far more than 32 KB, so the backup is large enough to need a number of pieces.
    EXPECT_GT(out.size(), 500000);

    fb::restoreDatabase(local, server->params(QStringLiteral("large-copy.fdb")));
    fb::Connection copy(server->params(QStringLiteral("large-copy.fdb")));
    EXPECT_EQ(scalar(copy, QStringLiteral("SELECT COUNT(*) FROM T")).toLongLong(), 20000);
    // The count shows that no row was lost; the text of the last row shows that its content came
    // through intact.
    EXPECT_EQ(scalar(copy, QStringLiteral("SELECT NAME FROM T WHERE ID = 19999")), QStringLiteral("Подоконник 19999"));
}

} // namespace
