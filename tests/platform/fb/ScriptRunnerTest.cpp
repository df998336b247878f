/*
 * Checks how an SQL script is cut into statements and how those are run against a database.
 * splitScript() turns the text into statements with their starting lines; ScriptRunner executes
 * them in order, reports each through a callback and raises an fb::Error naming the line where one
 * fails. The splitting tests need no database, while the runner tests use a temporary one and read
 * the results back with scalar().
 */
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Transaction.h"
#include "tests/support/OwnTransaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <ibase.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using owntransaction::scalar;

QStringList texts(const std::vector<fb::ScriptStatement> &statements)
{
    QStringList list;
    for (const fb::ScriptStatement &s : statements)
        list << s.text;
    return list;
}

TEST(SplitScript, HonoursTerminatorsLiteralsAndComments)
{
    // Empty statements and comments ahead of a statement vanish, while comments inside one stay in
    // its text. SET TERM is consumed by the splitter: after "SET TERM ^ ;" the semicolons in the
    // procedure body no longer split, and the line itself yields no statement.
    const struct
    {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"A; B;\n;  C", {"A", "B", "C"}},
        {"INSERT INTO T VALUES ('a;b', 'it''s;');", {"INSERT INTO T VALUES ('a;b', 'it''s;')"}},
        {"-- note; with 'quote\nA /* inner; 'x */ B; /* lead; */ C;", {"A /* inner; 'x */ B", "C"}},
        {"SELECT \"x;y\" FROM T; SELECT q'{;}' FROM T;", {"SELECT \"x;y\" FROM T", "SELECT q'{;}' FROM T"}},
        {"SET TERM ^ ;\nCREATE P AS BEGIN X; Y; END^\nSET TERM ; ^\nZ;",
         {"CREATE P AS BEGIN X; Y; END", "Z"}},
        {"set term !! ;\nA; B!!\nset term ;!!\nC;", {"A; B", "C"}},
        {"-- only a comment\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(texts(fb::splitScript(QString::fromUtf8(c.script))), c.statements);
    }
}

TEST(SplitScript, ReportsTheLineEachStatementStartsOn)
{
    const auto statements = fb::splitScript(QStringLiteral("A;\n\n/* two\nlines */\nB\n;\n'x\ny'; C;"));
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].line, 1);
    EXPECT_EQ(statements[1].line, 5);
    EXPECT_EQ(statements[2].line, 7);
    EXPECT_EQ(statements[3].line, 8);
}

TEST(ScriptRunner, RunsACreationScript)
{
    TempDatabase db;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("create.sql"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(/* Creation script */
SET SQL DIALECT 3;
SET NAMES WIN1251;
CREATE DATABASE 'ignored.fdb' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 4096;

CREATE TABLE COLORS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30));
-- used at once: the DDL above must be committed already
INSERT INTO COLORS VALUES (1, 'Белый; матовый');
INSERT INTO COLORS VALUES (2, '-- не комментарий');
COMMIT WORK;

SET TERM ^ ;
CREATE TRIGGER COLORS_BI FOR COLORS BEFORE INSERT AS
BEGIN
  NEW.NAME = UPPER(NEW.NAME); /* ; inside */
END^
SET TERM ; ^
INSERT INTO COLORS VALUES (3, 'дуб');
)");
    // Closing flushes the buffered text; the runner opens the file by its path and would otherwise
    // miss some of it.
    file.close();

    fb::ScriptRunner runner(db.connection());
    QStringList seen;
    // Keeps the first two words of each statement, enough to tell them apart in the list below.
    runner.setStatementCallback([&](const fb::ScriptStatement &s) { seen << s.text.section(QLatin1Char(' '), 0, 1); });
    runner.runFile(path);

    EXPECT_EQ(seen, (QStringList{"SET SQL", "SET NAMES", "CREATE DATABASE", "CREATE TABLE", "INSERT INTO",
                                 "INSERT INTO", "COMMIT WORK", "CREATE TRIGGER", "INSERT INTO"}));
    // CREATE DATABASE reached the callback but was not carried out: the page size is still that of
    // the temporary database, not the script's 4096.
    EXPECT_EQ(db.connection().info().pageSize, 8192);
    // Only the third name is in upper case, because the trigger did not exist when the first two
    // rows went in.
    EXPECT_EQ(scalar(db.connection(),
                     QStringLiteral("SELECT LIST(NAME, '|') FROM (SELECT NAME FROM COLORS ORDER BY ID)")),
              QStringLiteral("Белый; матовый|-- не комментарий|ДУБ"));
}

TEST(ScriptRunner, ReportsTheFailingStatementAndKeepsWhatWasCommitted)
{
    TempDatabase db;
    const QString script = QStringLiteral("CREATE TABLE A (ID INTEGER);\n"
                                          "INSERT INTO A VALUES (1);\n"
                                          "INSERT INTO MISSING VALUES (1);\n"
                                          "CREATE TABLE B (ID INTEGER);\n");
    try {
        fb::ScriptRunner(db.connection()).run(script);
        // Reached only if no error was thrown; FAIL() returns from the test and is not caught
        // below.
        FAIL() << "the script ran through";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.sql(), QStringLiteral("INSERT INTO MISSING VALUES (1)"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Line 3: "))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("MISSING"))) << e.what();
        EXPECT_EQ(e.sqlCode(), -204);
    }
    const QString tableCount = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '%1'");
    EXPECT_EQ(scalar(db.connection(), tableCount.arg(QLatin1Char('A'))), 1);
    EXPECT_EQ(scalar(db.connection(), QStringLiteral("SELECT COUNT(*) FROM A")), 0); // not committed
    EXPECT_EQ(scalar(db.connection(), tableCount.arg(QLatin1Char('B'))), 0);

    EXPECT_THROW(fb::ScriptRunner(db.connection()).run(QStringLiteral("SET SQL DIALECT 1;")), fb::Error);
    EXPECT_THROW(fb::ScriptRunner(db.connection()).runFile(QStringLiteral("/nonexistent/script.sql")), fb::Error);
}

} // namespace
