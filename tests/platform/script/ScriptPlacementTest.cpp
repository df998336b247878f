/*
 * Runs the same five scripts twice, first with default TScriptWorkers and then with workers leased
 * inside the process, and requires equal outcomes. A run compiles and executes one script on the
 * shared transaction under a savepoint, reads the table and rolls back, so both passes meet the
 * same rows. Equal outcomes alone would also come from two engines failing alike, so the first
 * pass is then checked against fixed expectations.
 */
#include "bench/ScriptInProcess.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "platform/script/ScriptHost.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What a script's run left: how it ended, the procedure's calls and the
// table as the script left it.
struct Outcome
{
    int kind = -1; // -1: it ran to its end
    QString message;
    int line = 0;
    int calls = 0;
    QString table;

    // The message takes part too, so both placements must word an error identically, not just
    // agree on its kind and line.
    bool operator==(const Outcome &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show an outcome when
// a comparison fails.
void PrintTo(const Outcome &o, std::ostream *out)
{
    *out << "kind " << o.kind << " line " << o.line << " calls " << o.calls << " '" << o.message.toStdString()
         << "' [" << o.table.toStdString() << "]";
}

QString tableText(fb::Transaction &tr)
{
    // The order is fixed because the rows are compared as one text.
    fb::Query q(tr, QStringLiteral("SELECT ID, NAME, PRICE FROM T ORDER BY ID"));
    q.execute();
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    return rows.join(QStringLiteral("; "));
}

Outcome runOnce(TScriptWorkers &workers, fb::Transaction &tr, const QString &text)
{
    Outcome out;
    // Opened before the host gets the transaction, so that it covers whatever the script changes.
    fb::Savepoint unit(tr);
    {
        ScriptHost host(workers);
        host.setVariable(QStringLiteral("id_first"), 1);
        host.setDatabase(tr);
        // The lambda holds out by reference, which is sound because out outlives the host's block.
        // Calls made before a script throws stay counted.
        host.addProcedure(QStringLiteral("Check"), {}, {}, [&out](const QString &) { ++out.calls; });
        // Compile errors come back as a value while run throws them; both end in the same three
        // fields, so the caller can tell them apart by kind.
        if (const std::optional<ScriptError> error = host.compile(text)) {
            out.kind = error->kind();
            out.message = error->message();
            out.line = error->line();
        } else {
            try {
                host.run();
            } catch (const ScriptError &e) {
                out.kind = e.kind();
                out.message = e.message();
                out.line = e.line();
            }
        }
    }
    // Read after the host is gone but before the rollback: a script that stops halfway still shows
    // the changes it made before its error.
    out.table = tableText(tr);
    // Without this the first script's higher price would still be there for the next scripts and
    // for the second pass.
    unit.rollback();
    return out;
}

// The engine that benchmarks run inside their own process, to compare the
// worker's cost with, runs a script as the worker does: the same rows,
// changes, refusals, procedure calls and errors with their lines.
TEST(ScriptPlacement, AnEngineInsideTheProcessRunsScriptsAsTheWorkerDoes)
{
    TempDatabase db;
    fb::ScriptRunner(db.connection())
        .run(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), PRICE DOUBLE PRECISION);"
                            "INSERT INTO T VALUES (1, 'один', 10.5);"
                            "INSERT INTO T VALUES (2, NULL, 20);"));
    // The test's further 78 rows are inserted through the transaction that the scripts read, so
    // the scripts see them without a commit.
    fb::Transaction tr(db.connection());
    // More rows than one batch brings, so the read goes back for more.
    for (int id = 3; id <= 80; ++id)
        fb::Query(tr, QStringLiteral("INSERT INTO T VALUES (%1, 'строка %1', %1)").arg(id)).execute();

    // In order: a run that succeeds, one that throws after a change, an unknown column, a refused
    // DDL statement and a syntax error. The first calls "check" though the procedure was added as
    // "Check", so the case of the name must not matter.
    const QString scripts[] = {
        QStringLiteral("var q = Basa.query('select ID, NAME from T where ID >= :from order by ID');\n"
                       "q.setParam('from', id_first);\n"
                       "var n = 0;\n"
                       "for (q.open(); !q.eof; q.next()) ++n;\n"
                       "var u = Basa.query('update T set PRICE = PRICE + :n where ID = 1');\n"
                       "u.setParam('n', n);\n"
                       "if (u.exec() !== 1) throw new Error('not updated');\n"
                       "check();"),
        QStringLiteral("var q = Basa.query('select ID from T');\nq.open();\nq.close();\n"
                       "Basa.query('delete from T where ID = 2').exec();\nCheck();\n"
                       "throw new Error('stopped');"),
        QStringLiteral("Basa.query('select NOPE from T').open();"),
        QStringLiteral("Basa.query('drop table T').exec();"),
        QStringLiteral("var a = 1;\n\nvar b = ;"),
    };
    TScriptWorkers workers;
    std::vector<Outcome> inWorker;
    for (const QString &text : scripts)
        inWorker.push_back(runOnce(workers, tr, text));
    TScriptWorkers inProcessWorkers(LeaseInProcessScriptWorker);
    std::vector<Outcome> inProcess;
    for (const QString &text : scripts)
        inProcess.push_back(runOnce(inProcessWorkers, tr, text));

    EXPECT_EQ(inWorker, inProcess);
    // The scripts did what they say in the worker.
    ASSERT_EQ(inWorker.size(), std::size(scripts));
    EXPECT_EQ(inWorker[0].kind, -1) << inWorker[0].message.toStdString();
    EXPECT_EQ(inWorker[0].calls, 1);
    // The script counts the 80 rows from ID 1 on and adds that to the first price: 10.5 + 80 =
    // 90.5.
    EXPECT_TRUE(inWorker[0].table.startsWith(QStringLiteral("1 один 90.5;"))) << inWorker[0].table.toStdString();
    EXPECT_EQ(inWorker[1].kind, ScriptError::Runtime);
    // The throw stands on the sixth line of the script, after the delete and the call.
    EXPECT_EQ(inWorker[1].line, 6);
    EXPECT_EQ(inWorker[1].calls, 1);
    // Row 2 would follow row 1 and its separator, so its absence shows that the delete outlived
    // the throw.
    EXPECT_FALSE(inWorker[1].table.contains(QStringLiteral("; 2 ")));
    EXPECT_EQ(inWorker[2].kind, ScriptError::Runtime);
    EXPECT_TRUE(inWorker[2].message.contains(QStringLiteral("NOPE"))) << inWorker[2].message.toStdString();
    EXPECT_EQ(inWorker[3].kind, ScriptError::Runtime);
    EXPECT_TRUE(inWorker[3].message.contains(QStringLiteral("DDL"))) << inWorker[3].message.toStdString();
    EXPECT_EQ(inWorker[4].kind, ScriptError::Syntax);
    EXPECT_EQ(inWorker[4].line, 3);
    // The table as it was after each.
    EXPECT_EQ(tableText(tr), inWorker[2].table);
}

} // namespace
