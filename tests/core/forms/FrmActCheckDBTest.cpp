/*
 * Runs the database check on a connected test database holding deliberately broken rows, then
 * compares the tables, the returned counts and the log with what the repair should leave. The
 * tests fill the tables through the fixture, commit, start the check directly or through its
 * window, and read the result back as one string per query. Beside the plain repair they cover a
 * second attached session, an error in the middle of the run, and the question the window asks
 * before it starts.
 */
#include "core/BasaConnect.h"
#include "core/CheckDB.h"
#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/forms/FrmActCheckDB.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class CheckDBTest : public ConnectedDataModuleTest
{
protected:

    // Leaves the transaction open, so several statements can go in together; the caller commits
    // them.
    void exec(const QString &sql)
    {
        fb::Query q(m_data.IBTransaction1, sql);
        q.execute();
    }
    // Flattens a result into one string: fields joined by commas, rows by blanks, so three rows of
    // three fields read "1,1,10 1,1,20 99,5,5". Values are trimmed because fixed-width columns
    // come padded, NULL is spelled out, and no rows give an empty string. The order is only fixed
    // when the query has an order by.
    QString rows(const QString &sql)
    {
        fb::Query q(m_data.IBTransaction1, sql);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString().trimmed());
            out << row.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char(' '));
    }

    // Conditions of every kind, each with and without its owner; prices of a
    // material that changed its colour group and of one whose group has no
    // price groups; stale and live locks, a reserved number, missing rates
    // and user levels.
    void seed()
    {
        // Conditions are matched to their owners by vid and the two object numbers. For vid 1 the
        // pair 10/100 has a filling row and 10/101 has none; for vid 5 the header 50/0 exists but
        // row 50/7 does not; for vid 6 the kit row 60/600 exists; for vid 7 nothing is inserted
        // for 70/700. Changing a row here changes the counts the tests expect.
        for (const char *sql : {
                 "insert into spr_rsh_zapoln_spec (id_sys, id_soed_zapoln, id_str) values (1, 10, 100)",
                 "insert into spr_rsh_sys_mont (id_sys, id_mont) values (1, 50)",
                 "insert into aks_nabor_cnt (id_nabor, id_str) values (60, 600)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (1, 1, 10, 100, 1)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (1, 1, 10, 101, 1)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (1, 5, 50, 0, 1)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (1, 5, 50, 7, 1)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (0, 6, 60, 600, 1)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (0, 7, 70, 700, 1)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (1, 0, 1, 1, 1)",
                 "insert into spr_rsh_param_prim (id_sys, vid, id_obj_zag, id_obj_cnt, id_str) values (1, 9, 1, 1, 1)",
                 "insert into spr_color_group2 (id_group, id_group_zena) values (1, 10)",
                 "insert into spr_color_group2 (id_group, id_group_zena) values (1, 20)",
                 "insert into spr_mat (id_mat, name, id_group_color) values (1, 'A', 1)",
                 "insert into spr_mat (id_mat, name, id_group_color) values (2, 'B', 3)",
                 "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena) values (1, 1, 10)",
                 "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena) values (1, 1, 30)",
                 "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena) values (1, 2, 10)",
                 "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena) values (2, 3, 10)",
                 "insert into spr_mat_zena (id_mat, id_group_color, id_group_zena) values (99, 5, 5)",
                 "insert into lock_records (tip_record, id_record, att_id) values (1, 1, null)",
                 "insert into lock_records (tip_record, id_record, att_id) values (1, 2, 999999)",
                 "insert into lock_records (tip_record, id_record, att_id) values (1, 3, current_connection)",
                 "insert into docnum_lock (depno, docnum) values (1, 77)",
                 "insert into doc_acc_zag (id_doc, docnum) values (1, 1)",
                 "insert into doc_acc_cnt_aks (id_doc, id_oper, kurs) values (1, 1, null)",
                 "insert into doc_acc_cnt_aks (id_doc, id_oper, kurs) values (1, 2, 2.5)",
                 "insert into spr_sotr (id_sotr, name, user_level) values (1, 'u', null)",
             })
            exec(QString::fromUtf8(sql));
        // Committed so that the broken rows outlive a check that fails and is undone.
        m_data.CommitWork();
    }

    // Lives as long as the test, so boxes raised anywhere in it are recorded, and answers can be
    // queued ahead of the question.
    MsgRecorder m_boxes;
};

TEST_F(CheckDBTest, RepairsWhatIsBrokenAndASecondRunFindsNothing)
{
    seed();
    QStringList lines;
    TCheckDBLog log;
    log.add = [&](const QString &line) { lines << line; };
    // Rewrites the newest line in place, so a step's progress and its final counts share one line.
    // It relies on a line having been added before, as last() needs a list that is not empty.
    log.replaceLast = [&](const QString &line) { lines.last() = line; };
    int reloads = 0;
    const TCheckDBCounts counts = RunDatabaseCheck(m_data, log, [&] { ++reloads; });
    EXPECT_EQ(reloads, 1);

    // Kept: the filling row's condition, the mounting header's, the kit
    // row's, and the two of unknown kinds.
    EXPECT_EQ(counts.conditionsChecked, 8);
    // The three are 10/101, 50/7 and 70/700; 8 checked less 3 leaves the five rows listed below.
    EXPECT_EQ(counts.conditionsDeleted, 3);
    EXPECT_EQ(rows(QStringLiteral("select vid, id_obj_zag, id_obj_cnt from spr_rsh_param_prim order by vid, id_obj_cnt")),
              QStringLiteral("0,1,1 1,10,100 5,50,0 6,60,600 9,1,1"));

    // Material A loses its old group's row and the price group its group no
    // longer has, and gains the one it lacks; B's group has none, so B keeps
    // no rows; the rows of an unknown material are not the check's.
    EXPECT_EQ(counts.pricesChecked, 4);
    // Checked are three rows of material 1 and one of material 2. Deleted are 1,1,30 and 1,2,10
    // and 2,3,10; added is 1,1,20. So 5 rows in the table less 3 plus 1 leave 3.
    EXPECT_EQ(counts.pricesDeleted, 3);
    EXPECT_EQ(counts.pricesAdded, 1);
    EXPECT_EQ(rows(QStringLiteral("select id_mat, id_group_color, id_group_zena from spr_mat_zena order by 1, 2, 3")),
              QStringLiteral("1,1,10 1,1,20 99,5,5"));

    // The live session's lock stays; the others and the reserved number go.
    EXPECT_EQ(rows(QStringLiteral("select id_record from lock_records")), QStringLiteral("3"));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from docnum_lock")), QStringLiteral("0"));
    // Only the missing rate is filled in, with 1; the rate 2.5 already there is kept. A missing
    // user level becomes 0.
    EXPECT_EQ(rows(QStringLiteral("select kurs from doc_acc_cnt_aks order by id_oper")), QStringLiteral("1 2.5"));
    EXPECT_EQ(rows(QStringLiteral("select user_level from spr_sotr")), QStringLiteral("0"));

    // One opening line, seven between, and one closing line, however often a line was rewritten on
    // the way.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Начало проверки базы")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Проверка справочника применимости ... Проверено 8 Удалено 3"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("Проверка цветов ... Проверено 4 Удалено 3 Добавлено 1"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("Проверка пакетов заказов ... Проверено 0 Исправлено 0 счетов")));
    EXPECT_TRUE(lines[8].endsWith(QStringLiteral(" Окончание проверки базы")));

    // Shows that the repairs agree with each other: the price row added by the first run, for one,
    // is not deleted by the second. No reload callback is passed, which the check accepts.
    const TCheckDBCounts again = RunDatabaseCheck(m_data, log, nullptr);
    EXPECT_EQ(again.conditionsDeleted + again.pricesDeleted + again.pricesAdded + again.packagesFixed, 0);
}

// Another workstation is attached: its reserved number stays, as does one
// that carries no session; the number of a session that has ended goes.
TEST_F(CheckDBTest, WithAnotherSessionAttachedOnlyNumbersOfEndedSessionsGo)
{
    // Uses the same connection settings but attaches on its own, so current_connection gives a
    // number belonging to a second live session.
    TFrmData other;
    other.Connection = m_data.Connection;
    ASSERT_EQ(other.ConnectBasa(), TFrmData::ConnectOk);
    {
        fb::Query q(other.IBTransaction1, QStringLiteral("insert into docnum_lock (depno, docnum, att_id) "
                                                         "values (1, 79, current_connection)"));
        q.execute();
    }
    // Until this commit the first session cannot see the number 79.
    other.CommitWork();
    exec(QStringLiteral("insert into docnum_lock (depno, docnum, att_id) values (1, 77, null)"));
    exec(QStringLiteral("insert into docnum_lock (depno, docnum, att_id) values (1, 78, 999999)"));
    m_data.CommitWork();

    RunDatabaseCheck(m_data, {}, nullptr);
    m_data.CommitWork();
    // Number 78 goes because no session 999999 is attached. In the first test, with nobody else
    // attached, even a number without a session was removed.
    EXPECT_EQ(rows(QStringLiteral("select docnum from docnum_lock order by docnum")), QStringLiteral("77 79"));
    other.CloseBasa(true);
}

TEST_F(CheckDBTest, AFailureHalfWayUndoesEverything)
{
    seed();
    // The rates step fails; the conditions and prices it follows stay as
    // they were.
    exec(QStringLiteral("create exception e_check 'stop'"));
    m_data.CommitWork();
    // Fires when the check fills in the missing rate that seed() left, so the error comes after
    // conditions and prices were handled. The exception is committed before the trigger that names
    // it.
    exec(QStringLiteral("create trigger t_check for doc_acc_cnt_aks before update as begin exception e_check; end"));
    m_data.CommitWork();
    // Three counts run together as text: 8 conditions, 5 prices and 3 locks give "853". A
    // completed check would leave "531".
    const QString before = rows(QStringLiteral("select count(*) from spr_rsh_param_prim")) +
                           rows(QStringLiteral("select count(*) from spr_mat_zena")) +
                           rows(QStringLiteral("select count(*) from lock_records"));
    EXPECT_THROW(RunDatabaseCheck(m_data, {}, nullptr), fb::Error);
    m_data.CommitWork();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from spr_rsh_param_prim")) +
                  rows(QStringLiteral("select count(*) from spr_mat_zena")) +
                  rows(QStringLiteral("select count(*) from lock_records")),
              before);
}

TEST_F(CheckDBTest, TheWindowAsksFirstAndShowsTheLog)
{
    seed();
    TFrmActCheckDB window(m_data);
    window.show();
    // Queued before the click, because the question is asked and answered inside that call.
    m_boxes.queueAnswer(MsgAnswer::No);
    window.BitBtn1Click();
    EXPECT_TRUE(window.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from docnum_lock")), QStringLiteral("1"));

    m_boxes.clear();
    m_boxes.queueAnswer(MsgAnswer::Yes);
    window.BitBtn1Click();
    const QStringList texts = m_boxes.texts();
    // The question and the closing message; the boxes of the refused run were cleared above.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Перед проверкой базы рекомендуется сделать резервную копию.\n"
                                       "Также желательно делать проверку базы в монопольном режиме.\n"
                                       "Продолжить проверку базы?"));
    EXPECT_EQ(texts[1], QStringLiteral("Проверка базы завершена"));
    // Nine log lines have eight line breaks between them.
    EXPECT_EQ(window.Memo1->toPlainText().count(QLatin1Char('\n')), 8);
    EXPECT_TRUE(window.BitBtn1->isEnabled());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from docnum_lock")), QStringLiteral("0"));
}

} // namespace
