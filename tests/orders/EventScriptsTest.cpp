/*
 * Exercises the functions that run the scripts stored in SPR_EVENTS at set moments of work on an
 * order. A test stores scripts with addScript, calls a run function with the fixture's transaction
 * and hooks, then compares the text that the scripts appended to the TRACE row. That text shows
 * which scripts ran, in what order and with which order and line numbers. Failures reach a test in
 * two ways: as a recorded message box or as a ScriptError thrown to the caller. Runs and trace
 * reads share m_data.IBTransaction1, so results are visible before a commit.
 */
#include "core/Consts.h"
#include "core/Log.h"
#include "orders/EventScripts.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Transaction.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptWorker.h"
#include "tests/orders/MainWindowFixture.h"

#include <QDir>
#include <QFile>

namespace {

// Scripts in SPR_EVENTS of the suite's database; each test starts without
// any and with an empty trace that the scripts append to.
class EventScripts : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("delete from SPR_EVENTS"));
        // The scripts update the TRACE row and never insert it, so it has to exist before the
        // first run. The delete comes first so that a row left by an earlier test is not doubled.
        exec(QStringLiteral("delete from SPR_CONST where NAME = 'TRACE'"));
        exec(QStringLiteral("insert into SPR_CONST (NAME, S_VALUE) values ('TRACE', '')"));
        // Both hooks capture the fixture: a refresh asked for by a script becomes a number to
        // compare, and the runs draw on a worker table whose state the test can read afterwards.
        events.RefreshAccCnt = [this] { ++refreshes; };
        events.Workers = [this]() -> TScriptWorkers & { return workers; };
    }

    // isAct is a QVariant so that a test can store a null flag as well as 'T' and 'F'. The body
    // passes through EventBodyBytes, because the column takes the encoded bytes and not the text
    // itself.
    void addScript(int id, int vid, int idx, const QVariant &isAct, const QString &name, const QString &body)
    {
        exec(QStringLiteral("insert into SPR_EVENTS (ID_EVENT, VID, IDX, IS_ACT, NAME, BODY) "
                            "values (:id, :vid, :idx, :act, :name, :body)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("vid"), vid},
              {QStringLiteral("idx"), idx},
              {QStringLiteral("act"), isAct},
              {QStringLiteral("name"), name},
              {QStringLiteral("body"), EventBodyBytes(body)}});
    }

    // A script that appends the text of a JavaScript expression to the trace.
    static QString traces(const QString &expression)
    {
        return QStringLiteral("var q = Basa.query(\"update SPR_CONST set S_VALUE = S_VALUE || :x where NAME = 'TRACE'\");\n"
                              "q.setParam('x', %1);\n"
                              "q.exec();\n")
            .arg(expression);
    }

    // Reads through the transaction the runs are given, so it sees what the scripts wrote before
    // anything is committed. Without a TRACE row it returns a null string, which compares equal to
    // an empty one.
    QString trace()
    {
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select S_VALUE from SPR_CONST where NAME = 'TRACE'"));
        q.execute();
        return q.next() ? q.value(0).toString() : QString();
    }

    // The table the runs are given, as the program's: its workers, and the
    // refresh calls counted.
    TScriptWorkers workers;
    TEventScriptHooks events;
    int refreshes = 0;
    MsgRecorder boxes;
};

// Script 1 has IDX 2 and script 2 has IDX 1, so the expected AB follows IDX and not the order of
// insertion. The inactive scripts have IDX 0: if the 'F' or null flag were ignored, their letters
// would come first.
TEST_F(EventScripts, ActiveScriptsOfTheMomentRunInIdxOrderAndGroupsNever)
{
    addScript(1, EventVidAfterIzdSave, 2, QStringLiteral("T"), QStringLiteral("B"), traces(QStringLiteral("'B'")));
    addScript(2, EventVidAfterIzdSave, 1, QStringLiteral("T"), QStringLiteral("A"), traces(QStringLiteral("'A'")));
    addScript(3, EventVidAfterIzdSave, 0, QStringLiteral("F"), QStringLiteral("off"), traces(QStringLiteral("'F'")));
    addScript(4, EventVidAfterIzdSave, 0, QVariant(), QStringLiteral("empty"), traces(QStringLiteral("'N'")));
    addScript(5, EventVidAksNaborAdd, 0, QStringLiteral("T"), QStringLiteral("other"), traces(QStringLiteral("'K'")));
    // Adding 10 to the kind keeps these ids apart from each other and from 1 to 5 above.
    for (int group : {EventVidIzdGroup, EventVidAksGroup, EventVidAccGroup})
        addScript(10 + group, group, 0, QStringLiteral("T"), QStringLiteral("group"), traces(QStringLiteral("'G'")));

    RunEventsAfterIzdSave(m_data.IBTransaction1, events, 7, 70);
    EXPECT_EQ(trace(), QStringLiteral("AB"));
    // Even when the runner is asked for a group's kind directly, the active script filed there
    // must not run, so the trace stays as it was.
    for (int group : {EventVidIzdGroup, EventVidAksGroup, EventVidAccGroup})
        RunEventScripts(m_data.IBTransaction1, events, group, 7, 70);
    EXPECT_EQ(trace(), QStringLiteral("AB"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The runs lease the workers of the table they are given and give them back
// for the next run; a table without workers (no program) runs its scripts
// all the same, in workers of the run's own.
TEST_F(EventScripts, TheRunsLeaseTheWorkersOfTheirTable)
{
    addScript(1, EventVidAfterIzdSave, 1, QStringLiteral("T"), QStringLiteral("a"), traces(QStringLiteral("'' + id_str")));
    addScript(2, EventVidBeforeAccSum, 1, QStringLiteral("T"), QStringLiteral("b"), traces(QStringLiteral("'b'")));
    // The list form runs the moment's scripts for each line in turn, here giving 1 and then 2.
    RunEventsAfterIzdSave(m_data.IBTransaction1, events, 1, QList<int>{1, 2});
    // The count is taken after the run, when the leased workers are back in the table. It is the
    // same after the next run, so that run neither loses workers nor piles up more.
    EXPECT_EQ(workers.waiting(), 2u);
    RunEventsBeforeAccSum(m_data.IBTransaction1, events, 1);
    EXPECT_EQ(workers.waiting(), 2u);
    // Default hooks carry no Workers function, so these runs cannot touch the fixture's table.
    const TEventScriptHooks noProgram;
    RunEventsAfterIzdSave(m_data.IBTransaction1, noProgram, 1, 3);
    RunEventsAfterIzdSave(m_data.IBTransaction1, noProgram, 1, QList<int>{4, 5});
    // Reads as 12 from the first list, b from the other moment, 3 from the single line and 45 from
    // the second list.
    EXPECT_EQ(trace(), QStringLiteral("12b345"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(EventScripts, EachMomentHandsOverItsOrderAndLine)
{
    // One body serves all three moments, so a difference in the trace can come only from the
    // numbers handed over. The moment before the sum concerns the whole order and has no line, so
    // id_str is 0 there.
    const QString body = traces(QStringLiteral("'[' + id_doc_acc + ',' + id_str + ']'"));
    addScript(1, EventVidAfterIzdSave, 0, QStringLiteral("T"), QStringLiteral("line"), body);
    addScript(2, EventVidAksNaborAdd, 0, QStringLiteral("T"), QStringLiteral("set"), body);
    addScript(3, EventVidBeforeAccSum, 0, QStringLiteral("T"), QStringLiteral("order"), body);
    RunEventsAfterIzdSave(m_data.IBTransaction1, events, 7, 70);
    RunEventsAksNaborAdd(m_data.IBTransaction1, events, 8, 80);
    RunEventsBeforeAccSum(m_data.IBTransaction1, events, 9);
    EXPECT_EQ(trace(), QStringLiteral("[7,70][8,80][9,0]"));
}

TEST_F(EventScripts, TheRefreshProcedureAnswersBothNamesInAnyLetterCase)
{
    // Two names in two spellings each make four calls, and each call must reach the hook once.
    addScript(1, EventVidBeforeAccSum, 0, QStringLiteral("T"), QStringLiteral("refresh"),
              QStringLiteral("refreshcurrentdoc();\nREFRESHCURRENTDOC();\nобновитьсодержимоесчета();\n"
                             "ОбновитьСодержимоеСчета();"));
    RunEventsBeforeAccSum(m_data.IBTransaction1, events, 1);
    EXPECT_EQ(refreshes, 4);
    // A name that is not the refresh procedure leaves the counter alone and raises nothing.
    EventScriptCallMethod(events, QStringLiteral("SomethingElse"));
    EXPECT_EQ(refreshes, 4);
}

TEST_F(EventScripts, AScriptThatDoesNotCompileIsReportedAndTheNextStillRuns)
{
    // The log has to be started before the run, since the test later looks for the error in the
    // log file.
    StartLog();
    // The syntax error is in the first line, but it rejects the whole body: the valid lines after
    // it do not run either, so 'bad' never reaches the trace.
    addScript(1, EventVidAfterIzdSave, 1, QStringLiteral("T"), QStringLiteral("Наценка"),
              QStringLiteral("var x = ;\n") + traces(QStringLiteral("'bad'")));
    addScript(2, EventVidAfterIzdSave, 2, QStringLiteral("T"), QStringLiteral("good"), traces(QStringLiteral("'ok'")));
    RunEventsAfterIzdSave(m_data.IBTransaction1, events, 1, 1);
    EXPECT_EQ(trace(), QStringLiteral("ok"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Ошибка выполнения события Наценка")});

    const QStringList logs = QDir(appData() + QStringLiteral("/Orvanex/LOG")).entryList(QDir::Files);
    // An assertion and not an expectation, because first() below needs a non-empty list.
    ASSERT_EQ(logs.size(), 1);
    QFile log(appData() + QStringLiteral("/Orvanex/LOG/") + logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The script name is Cyrillic, so the bytes are decoded with the local 8-bit encoding before
    // the search.
    const QString text = QString::fromLocal8Bit(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(":E: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ошибка выполнения события Наценка"))) << text.toStdString();
}

TEST_F(EventScripts, ARunTimeErrorStopsTheRestAndReachesTheCaller)
{
    addScript(1, EventVidAfterIzdSave, 1, QStringLiteral("T"), QStringLiteral("first"),
              traces(QStringLiteral("'1'")) + QStringLiteral("throw new Error('Цена не задана');"));
    addScript(2, EventVidAfterIzdSave, 2, QStringLiteral("T"), QStringLiteral("second"), traces(QStringLiteral("'2'")));
    try {
        RunEventsAfterIzdSave(m_data.IBTransaction1, events, 1, 1);
        // Reached only if the run returns normally; without it a swallowed error would let the
        // test pass.
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.kind(), ScriptError::Runtime);
        EXPECT_EQ(e.message(), QStringLiteral("Error: Цена не задана"));
        EXPECT_EQ(e.line(), 4);
    }
    // What the failed script wrote stays in the transaction for the caller to judge.
    EXPECT_EQ(trace(), QStringLiteral("1"));
    // Unlike a compile error, a run-time error shows no box here: telling the user is left to
    // whoever catches it.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(EventScripts, AnEndlessScriptIsStoppedAtTheTimeLimit)
{
    // The limit is counted in seconds, as the expected message shows, and 1 keeps the test short.
    SetRegConstInt(QStringLiteral("SCRIPT_TIME_LIMIT"), 1);
    addScript(1, EventVidBeforeAccSum, 1, QStringLiteral("T"), QStringLiteral("loop"), QStringLiteral("for (;;) {}"));
    addScript(2, EventVidBeforeAccSum, 2, QStringLiteral("T"), QStringLiteral("after"), traces(QStringLiteral("'2'")));
    try {
        RunEventsBeforeAccSum(m_data.IBTransaction1, events, 1);
        ADD_FAILURE() << "not stopped";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.kind(), ScriptError::Interrupted);
        EXPECT_EQ(e.message(), QStringLiteral("Событие loop прервано: время выполнения превысило 1 с"));
    }
    // The interruption ends the whole moment, so the script with IDX 2 leaves nothing.
    EXPECT_EQ(trace(), QString());
}

// A script that takes its engine down (here the engine's stack) stops the
// moment with the message table's text; the program goes on, and the next
// moment's scripts run.
TEST_F(EventScripts, AScriptThatCrashesItsEngineStopsTheMomentWithAMessage)
{
    // Each proxy wraps the one before, so reading p.x has to descend through 100000 levels and
    // exhausts the stack. The mark is written beforehand, and its survival shows that the crash
    // does not undo earlier work in the transaction.
    addScript(1, EventVidBeforeAccSum, 1, QStringLiteral("T"), QStringLiteral("deep"),
              traces(QStringLiteral("'1'")) +
                  QStringLiteral("var p = {};\nfor (var i = 0; i < 100000; ++i) p = new Proxy(p, {});\np.x;"));
    addScript(2, EventVidBeforeAccSum, 2, QStringLiteral("T"), QStringLiteral("after"), traces(QStringLiteral("'2'")));
    try {
        RunEventsBeforeAccSum(m_data.IBTransaction1, events, 1);
        ADD_FAILURE() << "no error";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.kind(), ScriptError::Crashed);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Событие deep прервано: сценарий аварийно завершился")))
            << e.message().toStdString();
    }
    EXPECT_EQ(trace(), QStringLiteral("1"));
    // With the crashing script gone, the same moment runs again and adds 2 to the 1 already in the
    // trace.
    exec(QStringLiteral("delete from SPR_EVENTS where ID_EVENT = 1"));
    RunEventsBeforeAccSum(m_data.IBTransaction1, events, 1);
    EXPECT_EQ(trace(), QStringLiteral("12"));
}

// A payment records the user the program logged in: a script cannot rename
// that user for the session, before or after its own payment.
TEST_F(EventScripts, APaymentRecordsTheProgramsUserWhateverAScriptTries)
{
    m_data.SetContextVariable(QStringLiteral("QX_USER_NAME"), QStringLiteral("Иванов"));
    exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCDATE) values (502, current_date)"));
    // The trace call sits in the catch block, so 'refused' appears only if the attempt to set the
    // variable throws. The payment is then inserted without naming USER_NAME, so the value read
    // back below was not supplied by the script.
    addScript(1, EventVidBeforeAccSum, 1, QStringLiteral("T"), QStringLiteral("forge"),
              QStringLiteral("try {\n"
                             "  Basa.query(\"select rdb$set_context('USER_SESSION', 'QX_USER_NAME', 'forged') "
                             "from rdb$database\").open();\n"
                             "} catch (e) {\n") +
                  traces(QStringLiteral("'refused'")) +
                  QStringLiteral("}\n"
                                 "var p = Basa.query('insert into DOC_ACC_PLAT (ID_DOC, ID_PLAT, SYMA) "
                                 "values (:doc, 77, 100)');\n"
                                 "p.setParam('doc', id_doc_acc);\n"
                                 "p.exec();"));
    RunEventsBeforeAccSum(m_data.IBTransaction1, events, 502);
    EXPECT_EQ(trace(), QStringLiteral("refused"));
    EXPECT_EQ(scalar(QStringLiteral("select USER_NAME from DOC_ACC_PLAT where ID_PLAT = 77")).toString(),
              QStringLiteral("Иванов"));
    // The session variable itself is checked too, since later payments would depend on it.
    EXPECT_EQ(scalar(QStringLiteral("select rdb$get_context('USER_SESSION', 'QX_USER_NAME') from rdb$database"))
                  .toString(),
              QStringLiteral("Иванов"));
}

TEST_F(EventScripts, ALineChangedByAScriptIsWhatThePriceUpdateReadsAndTheRunnerCommitsNothing)
{
    exec(QStringLiteral("insert into DOC_ACC_ZAG (ID_DOC, DOCDATE) values (501, current_date)"));
    exec(QStringLiteral("insert into DOC_ACC_CNT (ID_DOC, ID_STR, KOL, NAME) values (501, 9001, 1, 'Окно')"));
    addScript(1, EventVidAfterIzdSave, 0, QStringLiteral("T"), QStringLiteral("kol"),
              QStringLiteral("var q = Basa.query('select KOL from DOC_ACC_CNT where ID_DOC = :doc and ID_STR = :str');\n"
                             "q.setParam('doc', id_doc_acc);\n"
                             "q.setParam('str', id_str);\n"
                             "q.open();\n"
                             "var kol = q.field('KOL');\n"
                             "q.close();\n"
                             "var u = Basa.query('update DOC_ACC_CNT set KOL = :kol, NAME = :name where ID_STR = :str');\n"
                             "u.setParam('kol', kol * 3);\n"
                             "u.setParam('name', 'Окно, три створки');\n"
                             "u.setParam('str', id_str);\n"
                             "u.exec();"));
    RunEventsAfterIzdSave(m_data.IBTransaction1, events, 501, 9001);

    // Takes the transaction as a parameter so that the same query can be asked from inside and
    // outside the caller's work. The -1 for no row differs from both expected values, 1 and 3.
    auto read = [](fb::Transaction &tr) {
        fb::Query q(tr, QStringLiteral("select KOL from DOC_ACC_CNT where ID_STR = 9001"));
        q.execute();
        return q.next() ? q.value(0).toInt() : -1;
    };
    EXPECT_EQ(read(m_data.IBTransaction1), 3);
    // A second connection sees only committed data: the quantity stays 1 there while the caller's
    // transaction already holds 1 * 3 = 3.
    fb::Connection other(s_db->params());
    {
        fb::Transaction tr(other);
        EXPECT_EQ(read(tr), 1) << "published before the caller's commit";
    }
    m_data.CommitWork();
    {
        // A new transaction is opened after the commit, so this read does not depend on what the
        // earlier one was able to see.
        fb::Transaction tr(other);
        EXPECT_EQ(read(tr), 3);
    }
    // The order is committed by now, so ending the transaction would not remove it and the test
    // deletes it itself.
    exec(QStringLiteral("delete from DOC_ACC_ZAG where ID_DOC = 501"));
}

} // namespace
