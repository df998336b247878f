/*
 * Checks how failures become an ErrorKind, and how attaching on a separate thread reports its
 * outcome. The kinds are read first from hand-built status vectors, then from errors the engine
 * raises on real files, constraints and locks. The AttachAttempt tests follow one sequence: start,
 * wait, then take, which either fills a connection or throws the stored error. A server that
 * accepts connections and never answers stands in for a hanging one.
 */
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <initializer_list>
#include <vector>

namespace {

using fb::ErrorKind;

// The path may also carry a host and port before the file, as the tests with a server pass it;
// those add a password themselves.
fb::ConnectionParams local(const QString &path)
{
    fb::ConnectionParams params;
    params.database = path;
    params.user = QStringLiteral("SYSDBA");
    return params;
}

// Turns a throw into a value, so that a test can compare the kind in one expression. If nothing is
// thrown, the test is marked failed but goes on with an empty error; exceptions of other types
// pass through.
fb::Error caught(const std::function<void()> &action)
{
    try {
        action();
    } catch (const fb::Error &e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return fb::Error(QString());
}

// Status vectors as the engine and the remote client build them, for the
// causes that a test cannot bring about on its own (a full disk, a folder
// the user may not enter: the suite runs as root).
TEST(ErrorKind, ReadFromTheCodesOfTheStatusVector)
{
    // The vectors below hold the addresses of these arrays as integers, so the arrays must live as
    // long as any vector is read.
    char open[] = "open";
    char file[] = "/data/furns.gdb";
    char host[] = "srv";
    // A status vector is a run of tags, each followed by its value, up to isc_arg_end. This one
    // gives the general I/O error with its two strings, then the operation that failed, then the
    // system's errno.
    const auto io = [&](long operationCode, int osError) {
        return std::vector<ISC_STATUS>{isc_arg_gds, isc_io_error, isc_arg_string, ISC_STATUS(open), isc_arg_string,
                                       ISC_STATUS(file), isc_arg_gds, operationCode, isc_arg_unix, osError, isc_arg_end};
    };
    struct Case
    {
        const char *name;
        std::vector<ISC_STATUS> status;
        ErrorKind kind;
    };
    // One code alone often does not settle the kind. ENOENT while opening means the database is
    // missing, but while creating it means the folder is; isc_network_error is an unreachable
    // server with a lookup failure and a lost connection with a read failure.
    const Case cases[] = {
        {"missing file", io(isc_io_open_err, ENOENT), ErrorKind::DatabaseNotFound},
        {"missing folder", io(isc_io_create_err, ENOENT), ErrorKind::FolderNotFound},
        {"file exists", io(isc_io_create_err, EEXIST), ErrorKind::FileExists},
        {"file not readable", io(isc_io_open_err, EACCES), ErrorKind::NoPermission},
        {"disk full", io(isc_io_open_err, ENOSPC), ErrorKind::DiskFull},
        {"read-only file system", io(isc_io_create_err, EROFS), ErrorKind::ReadOnly},
        {"lock folder", {isc_arg_gds, isc_sys_request, isc_arg_string, ISC_STATUS(open), isc_arg_unix, EACCES, isc_arg_end},
         ErrorKind::NoPermission},
        {"password", {isc_arg_gds, isc_login, isc_arg_end}, ErrorKind::WrongPassword},
        {"privilege", {isc_arg_gds, isc_no_priv, isc_arg_string, ISC_STATUS(open), isc_arg_end}, ErrorKind::NoPermission},
        {"no answer", {isc_arg_gds, isc_connect_reject, isc_arg_end}, ErrorKind::ServerUnreachable},
        {"unknown host",
         {isc_arg_gds, isc_network_error, isc_arg_string, ISC_STATUS(host), isc_arg_gds, isc_net_lookup_err, isc_arg_end},
         ErrorKind::ServerUnreachable},
        {"broken connection",
         {isc_arg_gds, isc_network_error, isc_arg_string, ISC_STATUS(host), isc_arg_gds, isc_net_read_err, isc_arg_end},
         ErrorKind::ConnectionLost},
        {"lock conflict", {isc_arg_gds, isc_lock_conflict, isc_arg_gds, isc_concurrent_transaction, isc_arg_number, 12,
                           isc_arg_end},
         ErrorKind::LockConflict},
        {"other", {isc_arg_gds, isc_dsql_error, isc_arg_end}, ErrorKind::Other},
        // Warnings after the error say nothing about it.
        {"warning", {isc_arg_gds, isc_dsql_error, isc_arg_warning, isc_login, isc_arg_end}, ErrorKind::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fb::Error::fromStatus(c.status.data()).kind(), c.kind);
    }
    // The temporary vector is gone after this statement, so the error must hold its own copy of
    // the codes checked below.
    const fb::Error missing = fb::Error::fromStatus(io(isc_io_open_err, ENOENT).data());
    EXPECT_EQ(missing.gdsCode(), isc_io_error);
    // Only the error codes are listed, in the vector's order; the strings and the errno are left
    // out, and gdsCode gives the first.
    EXPECT_EQ(missing.gdsCodes(), (std::vector<long>{isc_io_error, isc_io_open_err}));
    EXPECT_EQ(missing.osError(), ENOENT);
    EXPECT_EQ(fb::Error(QStringLiteral("refused on our side")).kind(), ErrorKind::Other);
}

// The engine's own errors for what users meet most.
TEST(ErrorKind, OfTheEnginesErrors)
{
    QTemporaryDir dir;
    fb::Connection connection;
    EXPECT_EQ(caught([&] { connection.attach(local(dir.filePath(QStringLiteral("missing.fdb")))); }).kind(),
              ErrorKind::DatabaseNotFound);
    EXPECT_EQ(caught([&] { connection.create(local(dir.filePath(QStringLiteral("no/such/folder.fdb")))); }).kind(),
              ErrorKind::FolderNotFound);

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    EXPECT_EQ(caught([&] { connection.create(local(text)); }).kind(), ErrorKind::FileExists);
    EXPECT_EQ(caught([&] { connection.attach(local(text)); }).kind(), ErrorKind::NotADatabase);
    // Neither the refused create nor the refused attach may have touched the user's file.
    EXPECT_EQ(QFile(text).size(), 8192);

    TempDatabase db;
    // Each table gets one row, and the row in C refers to the one in P. The statements below run
    // in other transactions, so they rely on this work being committed.
    fb::ScriptRunner(db.connection())
        .run(QStringLiteral("CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY);\n"
                            "CREATE TABLE C (ID INTEGER NOT NULL PRIMARY KEY, P_ID INTEGER REFERENCES P (ID));\n"
                            "INSERT INTO P (ID) VALUES (1);\nINSERT INTO C (ID, P_ID) VALUES (1, 1);\n"));
    // A statement of a script keeps its cause under the script's line number.
    const fb::Error scripted =
        caught([&] { fb::ScriptRunner(db.connection()).run(QStringLiteral("INSERT INTO P (ID) VALUES (1);")); });
    EXPECT_EQ(scripted.kind(), ErrorKind::UniqueKey);
    EXPECT_TRUE(scripted.message().startsWith(QStringLiteral("Line 1:"))) << scripted.what();

    fb::Transaction tr(db.connection(), fb::TransactionOptions{fb::TransactionOptions::ReadCommitted, false});
    // A failed statement undoes only its own work, so the same transaction serves for one failure
    // after another.
    const auto run = [&](const QString &sql) { return caught([&] { fb::Query(tr, sql).execute(); }); };
    const fb::Error duplicate = run(QStringLiteral("INSERT INTO P (ID) VALUES (1)"));
    EXPECT_EQ(duplicate.kind(), ErrorKind::UniqueKey);
    EXPECT_EQ(duplicate.sql(), QStringLiteral("INSERT INTO P (ID) VALUES (1)"));
    EXPECT_EQ(run(QStringLiteral("INSERT INTO C (ID, P_ID) VALUES (2, 7)")).kind(), ErrorKind::ForeignKey);
    // The row in C still points to ID 1, so its parent cannot go; the insert above fails from the
    // other side, as no parent 7 exists.
    EXPECT_EQ(run(QStringLiteral("DELETE FROM P")).kind(), ErrorKind::ForeignKey);

    fb::Connection other(db.params());
    fb::Transaction otherTr(other, fb::TransactionOptions{fb::TransactionOptions::ReadCommitted, false});
    // Setting ID to itself changes no value but still writes a new row version, which holds the
    // row until this transaction ends.
    fb::Query(otherTr, QStringLiteral("UPDATE P SET ID = ID")).execute();
    // Both transactions belong to this one thread, so an update that waited for the other to end
    // would never return; the conflict has to come back at once.
    EXPECT_EQ(run(QStringLiteral("UPDATE P SET ID = ID")).kind(), ErrorKind::LockConflict);

}

TEST(ErrorKind, NoServerOnThePortIsUnreachable)
{
    // Listening for a moment yields a port number that was free; the server is destroyed at the
    // end of the block, so nothing answers there when the attach comes.
    int port = 0;
    {
        SilentServer closed;
        ASSERT_TRUE(closed.isListening());
        port = closed.port();
    }
    fb::ConnectionParams params = local(QStringLiteral("127.0.0.1/%1:/data/furns.gdb").arg(port));
    params.password = QStringLiteral("x");
    fb::Connection connection;
    EXPECT_EQ(caught([&] { connection.attach(params); }).kind(), ErrorKind::ServerUnreachable);
}

// ---- attaching on a thread of its own ----

TEST(AttachAttempt, HandsAWorkingAttachmentToTheConnection)
{
    TempDatabase db;
    fb::AttachAttempt attempt(db.params());
    attempt.wait();
    ASSERT_TRUE(attempt.isFinished());
    fb::Connection connection;
    attempt.take(connection);
    ASSERT_TRUE(connection.isAttached());
    EXPECT_TRUE(connection.params().password.isEmpty());
    // A query run from here shows that the attachment, made on another thread, is usable on this
    // one.
    fb::Transaction tr(connection);
    fb::Query q(tr, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    q.execute();
    EXPECT_TRUE(q.next());

    QTemporaryDir dir;
    fb::AttachAttempt missing(local(dir.filePath(QStringLiteral("missing.fdb"))));
    // The failure happens on the attempt's thread and is kept there; waiting does not throw, and
    // only take raises it for the caller.
    missing.wait();
    fb::Connection none;
    EXPECT_EQ(caught([&] { missing.take(none); }).kind(), ErrorKind::DatabaseNotFound);
    EXPECT_FALSE(none.isAttached());
}

// The connection's timeout bounds the wait for a server that never answers,
// and the waiting thread keeps handling its events all the while.
TEST(AttachAttempt, GivesUpOnASilentServerWithinTheTimeout)
{
    SilentServer server;
    ASSERT_TRUE(server.isListening());
    fb::ConnectionParams params = local(server.databaseUrl());
    params.password = QStringLiteral("x");
    params.connectTimeout = 1;
    fb::AttachAttempt attempt(params);
    int ticks = 0;
    QTimer ticker;
    // The timer fires only while this thread handles events, so a count above zero proves that
    // wait does not block them.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Far below the engine's own 180 s: only the timeout ends it this soon.
    attempt.wait(60000);
    ASSERT_TRUE(attempt.isFinished());
    EXPECT_GT(ticks, 0);
    fb::Connection connection;
    EXPECT_EQ(caught([&] { attempt.take(connection); }).kind(), ErrorKind::ServerUnreachable);
    EXPECT_FALSE(connection.isAttached());
}

TEST(AttachAttempt, CancelEndsTheWaitAtOnce)
{
    // The count covers attempts beyond this test's own, so later values are compared with this one
    // and not with zero.
    const int before = fb::AttachAttempt::running();
    {
        SilentServer server;
        ASSERT_TRUE(server.isListening());
        fb::ConnectionParams params = local(server.databaseUrl());
        params.password = QStringLiteral("x");
        // Long enough that the timeout cannot be what ends the wait.
        params.connectTimeout = 600;
        fb::AttachAttempt attempt(params);
        // Once the server has seen the connection, the engine's call is under way, so the cancel
        // meets a call in progress and not one yet to start.
        ASSERT_TRUE(server.waitForConnection(30000));
        // The call to wait holds this thread, so the cancel is queued beforehand and runs from the
        // events handled inside it.
        QTimer::singleShot(0, &attempt, &fb::AttachAttempt::cancel);
        attempt.wait();
        ASSERT_TRUE(attempt.isFinished());
        fb::Connection connection;
        EXPECT_EQ(caught([&] { attempt.take(connection); }).kind(), ErrorKind::Cancelled);
        EXPECT_FALSE(connection.isAttached());
        // The engine's call goes on until the server lets go.
        EXPECT_EQ(fb::AttachAttempt::running(), before + 1);

        // One destroyed while it waits lets its thread finish as well.
        { fb::AttachAttempt dropped(params); }
        // The attempt object is already gone, yet its connection still arrives, since its thread
        // runs on without it.
        ASSERT_TRUE(server.waitForConnection(30000));
    }
    // Leaving the block destroyed the server, which ends the calls still hanging on it; their
    // threads then finish in their own time, so the count is polled for up to 30 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fb::AttachAttempt::running() == before; }, 30000));
}

} // namespace
