/*
 * Runs the same script tests on a temporary database here and on one a test server holds, through
 * one fixture whose parameter picks the place. Set-up points `connection` at the chosen database,
 * creates the table and an endless procedure, then opens the transaction it hands to the host.
 * Scripts go in through compileAndRun, and value() reads back in that same transaction, so a test
 * sees rows nobody has committed.
 */
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "platform/script/ScriptHost.h"
#include "platform/script/ScriptWorker.h"
#include "tests/platform/script/CompileAndRun.h"
#include "tests/support/FbServer.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

// Where the script's database lies.
enum class BasaPlace { Here, OnServer };

// A script's queries run in the program's transaction, on a database here
// and on a server's over the program's connection (Windows-1251); the
// server's case is skipped where the server cannot run.
class ScriptHostPlaces : public ::testing::TestWithParam<BasaPlace>
{
protected:
    void SetUp() override
    {
        if (GetParam() == BasaPlace::OnServer) {
            // The skip returns from SetUp at once and the test body is not run, but TearDown still
            // is, with `server` and `tr` null.
            if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
                GTEST_SKIP() << why.toStdString();
            server = std::make_unique<FbServer>();
            ASSERT_TRUE(server->isRunning()) << server->errorString().toStdString();
            serverConnection.create(FbServer::asProgram(server->params(QStringLiteral("script.fdb"))));
            connection = &serverConnection;
        } else {
            db = std::make_unique<TempDatabase>();
            connection = &db->connection();
        }
        // SET TERM makes ^ the terminator, so the semicolons inside the procedure body do not end
        // its statement. FOREVER never reaches SUSPEND: fetching its first row keeps the engine
        // busy without end.
        fb::ScriptRunner(*connection)
            .run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(250), NOTE BLOB SUB_TYPE TEXT);"
                                "SET TERM ^ ;"
                                "CREATE PROCEDURE FOREVER RETURNS (N INTEGER) AS BEGIN N = 0; "
                                "WHILE (1 = 1) DO N = N + 1; SUSPEND; END^"
                                "SET TERM ; ^"));
        tr = std::make_unique<fb::Transaction>(*connection);
        host.setDatabase(*tr);
    }
    void TearDown() override
    {
        // The transaction runs on the connection, so it ends before the connection is dropped.
        tr.reset();
        if (server)
            serverConnection.drop();
    }

    // First column of the first row, or an invalid QVariant when there is no row, which toInt()
    // turns into 0.
    QVariant value(const QString &sql)
    {
        fb::Query q(*tr, sql);
        q.execute();
        return q.next() ? q.value(0) : QVariant();
    }

    std::unique_ptr<FbServer> server;
    fb::Connection serverConnection;
    std::unique_ptr<TempDatabase> db;
    // Not owned: points at serverConnection or at the connection inside `db`.
    fb::Connection *connection = nullptr;
    std::unique_ptr<fb::Transaction> tr;
    TScriptWorkers workers;
    // Declared after `workers`, so it is destroyed before the pool it was made with.
    ScriptHost host{workers};
};

// Texts at the column's limit and a note past 64 KB go in and come out whole.
TEST_P(ScriptHostPlaces, AScriptWritesAndReadsLongTextsWhole)
{
    // The name grows by 17 characters a turn to 255 and is cut to the column's 250; the note grows
    // by 23 to 70012 and stays uncut, hence the "at least" check below. A mismatch is thrown with
    // the length that was read.
    const auto error = compileAndRun(host, QStringLiteral(
        "var name = ''; while (name.length < 250) name += 'Ёжик в тумане №1 ';\n"
        "name = name.substring(0, 250);\n"
        "var note = ''; while (note.length < 70000) note += 'Подоконник «Премиум» — ';\n"
        "var add = Basa.query('insert into T (ID, NAME, NOTE) values (1, :name, :note)');\n"
        "add.setParam('name', name);\n"
        "add.setParam('note', note);\n"
        "add.exec();\n"
        "var q = Basa.query('select NAME, NOTE from T where ID = 1');\n"
        "q.open();\n"
        "if (q.field('NAME') !== name) throw 'name ' + q.field('NAME').length;\n"
        "if (q.field('NOTE') !== note) throw 'note ' + q.field('NOTE').length;"));
    EXPECT_FALSE(error) << error->message().toStdString();
    EXPECT_EQ(value(QStringLiteral("select char_length(NAME) from T")).toInt(), 250);
    EXPECT_GE(value(QStringLiteral("select char_length(NOTE) from T")).toInt(), 70000);
}

// The time limit holds inside a statement too: the engine (on a server, the
// server) cancels it, the run ends as interrupted and the transaction goes
// on with its rows.
TEST_P(ScriptHostPlaces, AStatementRunningAtTheLimitIsCancelled)
{
    fb::Query(*tr, QStringLiteral("insert into T (ID, NAME) values (1, 'один')")).execute();
    fb::Query(*tr, QStringLiteral("insert into T (ID) values (2)")).execute();
    host.setTimeLimit(300ms);
    // The second script swallows whatever error the statement raises and then loops, so the limit
    // has to end the script as well. The third must count a four-way join before it has a row to
    // give.
    for (const char *text : {"Basa.query('select N from FOREVER').open();",
                             "try { Basa.query('select N from FOREVER').open(); } catch (e) {}\nwhile (true) {}",
                             "Basa.query('select count(*) from rdb$types a, rdb$types b, rdb$types c, "
                             "rdb$types d').open();"}) {
        const auto error = compileAndRun(host, QString::fromLatin1(text));
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), ScriptError::Interrupted) << text << ": " << error->message().toStdString();
        // Still 2 after each interruption: the earlier rows survive, and the transaction takes a
        // new statement.
        EXPECT_EQ(value(QStringLiteral("select count(*) from T where ID > 0")).toInt(), 2) << text;
    }
    host.setTimeLimit(ScriptHost::kDefaultTimeLimit);
    EXPECT_FALSE(compileAndRun(host, QStringLiteral("Basa.query('select count(*) from T').open();")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from T")).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Where, ScriptHostPlaces, ::testing::Values(BasaPlace::Here, BasaPlace::OnServer),
                         [](const ::testing::TestParamInfo<BasaPlace> &info) {
                             // Names the cases in test names, as in
                             // Where/ScriptHostPlaces.AStatementRunningAtTheLimitIsCancelled/OnServer,
                             // where gtest would otherwise put an index.
                             return info.param == BasaPlace::Here ? std::string("Here") : std::string("OnServer");
                         });

} // namespace
