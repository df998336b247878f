/*
 * Checks a service window that takes jobs from the process_items table, runs them against orders
 * and logs one line per job. The tests seed orders through SQL, queue jobs, then start the window
 * with ARun or call ProcessQueue directly to stand in for a database event. Results are read back
 * through the log with its time stamps cut off, and through SQL values joined into short strings.
 * Most work runs in the fixture's own database connection; a second connection is opened where a
 * test must see what was committed or must queue from outside. Both kinds of outcome are covered:
 * served jobs leave the queue, failed ones stay in it.
 */
#include "cloud/forms/FrmCloudOnline.h"

#include "cloud/OnlineQueue.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/LoginUser.h"
#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "orders/AccSums.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/support/FixtureWindow.h"
#include "orders/EventScripts.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <optional>
#include <tuple>

namespace {

// Empty parts are dropped, so a cleared log gives an empty list and the list's size equals the
// number of logged lines.
QStringList logLines(const TFrmCloudOnline &window)
{
    return window.Log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// "<date> <time>: Id 1 id_doc 2 id_str 3 vid 4" -> "Id 1 id_doc 2 id_str 3 vid 4"
QStringList withoutTime(const QStringList &lines)
{
    QStringList out;
    // The lazy middle part stops at the first clock time, and [^:]* leaves room for a suffix after
    // the seconds but cannot cross a colon. In "1.3.2026 9:05:07: Id 1" the match ends right
    // before "Id", so colons later in an error text survive.
    static const QRegularExpression stamp(QStringLiteral("^\\S+ .*?\\d{1,2}:\\d{2}:\\d{2}[^:]*: "));
    for (const QString &line : lines) {
        // A line without a stamp is reported here and passed on unchanged, since remove() then
        // finds nothing to cut.
        EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
        out << QString(line).remove(stamp);
    }
    return out;
}

// Orders of ivanov's, each with a line and an accessory and a job at rates
// other than the order's, and totals that no calculation gives.
class CloudOnline : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_data.UserName = QStringLiteral("ivanov");
        m_data.Rights.fill(true);
        for (int id : {1, 2}) {
            const QVariantMap p{{QStringLiteral("id"), id}};
            exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, kurs, sotr_name, syma) "
                                "values (:id, 0, :id, '2026-03-01', 2, 'ivanov', 999)"),
                 p);
            exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, kurs) "
                                "values (:id, :id * 10, 1, 2, 1, 5)"),
                 p);
            exec(QStringLiteral("insert into doc_acc_cnt_aks (id_doc, id_oper, kurs) values (:id, 1, 5)"), p);
            exec(QStringLiteral("insert into doc_acc_job (id_doc, id_oper, kurs) values (:id, 1, 5)"), p);
        }
    }
    void TearDown() override
    {
        // The order's detail tables are emptied before doc_acc_zag, so no detail row is left
        // without its order at any step.
        for (const char *table :
             {"process_items", "doc_acc_job", "doc_acc_cnt_aks", "doc_acc_cnt_detals", "doc_acc_cnt", "doc_acc_zag"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        MainWindowTest::TearDown();
    }

    // The caller picks id_process, which lets a test insert jobs in another order than the one
    // they must be served in.
    void queue(int idProcess, int vid, int idDoc, int idStr, const QString &script = {})
    {
        exec(QStringLiteral("insert into process_items (id_process, vid, id_doc, id_str, script) "
                            "values (:p, :v, :d, :s, :script)"),
             {{"p", idProcess}, {"v", vid}, {"d", idDoc}, {"s", idStr}, {"script", script}});
    }
    // Joins the first column of all rows with spaces: two rows 5 and null give "5 null", and no
    // rows give an empty string. It reads inside the data module's own transaction, so it proves
    // nothing about commits. Row order is fixed only if the query has an order by.
    QString column(const QString &sql)
    {
        fb::Query q(m_data.IBTransaction1, sql);
        q.execute();
        QStringList out;
        while (q.next())
            out << (q.isNull(0) ? QStringLiteral("null") : q.value(0).toString());
        return out.join(QLatin1Char(' '));
    }
    // Gives line, accessory and job rates as one string; right after SetUp it is "5/5/5".
    QString rates(int idDoc)
    {
        const QString where = QStringLiteral(" where id_doc = %1").arg(idDoc);
        return column(QStringLiteral("select kurs from doc_acc_cnt") + where) + QLatin1Char('/') +
               column(QStringLiteral("select kurs from doc_acc_cnt_aks") + where) + QLatin1Char('/') +
               column(QStringLiteral("select kurs from doc_acc_job") + where);
    }

    // As a fixture member it outlives the windows, which are locals of the test bodies.
    const TEventScriptHooks noWindow;
};

TEST_F(CloudOnline, PuskServesTheQueueInIdOrderAndLogsEachItem)
{
    // The jobs are inserted as 3, 1, 2 while the log must show 1, 2, 3, so insertion order cannot
    // pass for id order.
    queue(3, 7, 2, 20);  // unknown kind: only taken off
    queue(1, 2, 1, 10);  // the line's prices, then the totals
    queue(2, 3, 1, 0);   // the order's rate everywhere
    TFrmCloudOnline window(m_data, noWindow, fixturewindow::Engine());
    EXPECT_EQ(window.Log->toPlainText(), QStringLiteral("Нажмите на кнопку \"Пуск\" для запуска сервиса"));
    EXPECT_TRUE(window.AStop->isChecked());

    window.ARun->trigger();
    EXPECT_TRUE(window.Running());
    EXPECT_TRUE(window.ARun->isChecked());
    EXPECT_FALSE(window.AStop->isChecked());
    // The list is compared whole, which also shows that starting removed the hint about the button
    // from the log.
    EXPECT_EQ(withoutTime(logLines(window)), (QStringList{QStringLiteral("Id 1 id_doc 1 id_str 10 vid 2"),
                                                           QStringLiteral("Id 2 id_doc 1 id_str 0 vid 3"),
                                                           QStringLiteral("Id 3 id_doc 2 id_str 20 vid 7")}));
    EXPECT_EQ(column(QStringLiteral("select count(*) from process_items")), QStringLiteral("0"));
    // Job 2 of kind 3 moved all three rates from 5 to the order's 2. Order 2 was named only by the
    // kind 7 job, so its rates and its total of 999 must stay as seeded.
    EXPECT_EQ(rates(1), QStringLiteral("2/2/2"));
    EXPECT_NE(column(QStringLiteral("select syma from doc_acc_zag where id_doc = 1")), QStringLiteral("999"));
    EXPECT_EQ(rates(2), QStringLiteral("5/5/5"));
    EXPECT_EQ(column(QStringLiteral("select syma from doc_acc_zag where id_doc = 2")), QStringLiteral("999"));

    // Published: another workstation sees the work.
    fb::Connection other(s_db->params());
    // A transaction on a separate connection sees only committed rows, so a count of 0 here means
    // the removal of the jobs was committed.
    fb::Transaction tr(other);
    fb::Query q(tr, QStringLiteral("select count(*) from process_items"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_F(CloudOnline, SettingsOnlyWhileStoppedAndStopEndsListening)
{
    MsgRecorder boxes;
    TFrmCloudOnline window(m_data, noWindow, fixturewindow::Engine());
    window.ARun->trigger();
    window.ARun->trigger(); // already running: nothing
    // The queue is empty, so the start leaves no job lines, and the hint is gone as well.
    EXPECT_TRUE(window.Log->toPlainText().isEmpty());
    window.ANstr->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::CloudOnlineStopFirst)});

    window.AStop->trigger();
    EXPECT_FALSE(window.Running());
    EXPECT_FALSE(window.ARun->isChecked());
    EXPECT_TRUE(window.AStop->isChecked());
    // The job is queued after the stop; it must still be in the table once ProcessQueue returns,
    // because a stopped window takes nothing.
    queue(1, 7, 1, 0);
    window.ProcessQueue(); // an event that was on its way
    EXPECT_EQ(column(QStringLiteral("select count(*) from process_items")), QStringLiteral("1"));
}

TEST_F(CloudOnline, AFailingItemStopsTheRunStaysQueuedAndLaterEventsPassItOverUntilPusk)
{
    queue(1, 7, 1, 0);
    // The second script line has "q" where a number belongs, which is where the 2 and the "q" in
    // the expected message come from.
    queue(2, 0, 1, 0, QStringLiteral("SetSystem(1)\nCreateNewIzd(900,q)"));
    queue(3, 7, 1, 0);
    TFrmCloudOnline window(m_data, noWindow, fixturewindow::Engine());
    // Events keep coming while the error is on the screen.
    QStringList shown;
    {
        // The handler calls ProcessQueue three times from inside the open message, so the window
        // is re-entered in the middle of a failing job. If those calls did any work, job 3 would
        // be logged too early or a second message would be added to shown.
        const MsgHandlerScope answer([&](const MsgRequest &request) {
            shown << request.text;
            for (int i = 0; i < 3; ++i)
                window.ProcessQueue();
            return EscapeAnswer(request.buttons);
        });
        window.ARun->trigger();
    }

    const QString error = msgFormat(MsgId::IzdScriptBadNumber, 2, QStringLiteral("q"));
    EXPECT_EQ(shown, QStringList{error});
    EXPECT_EQ(withoutTime(logLines(window)), (QStringList{QStringLiteral("Id 1 id_doc 1 id_str 0 vid 7"),
                                                           QStringLiteral("Id 2 id_doc 1 id_str 0 vid 0 - ") + error}));
    const QString queued = QStringLiteral("select id_process from process_items order by id_process");
    // Job 1 is done and gone, job 2 failed and stays, and job 3 was not reached because the
    // failure ended the run.
    EXPECT_EQ(column(queued), QStringLiteral("2 3"));
    // Only the line from SetUp remains: the failed script left no half-built product in the order.
    EXPECT_EQ(column(QStringLiteral("select count(*) from doc_acc_cnt where id_doc = 1")), QStringLiteral("1"));

    // The next events pass the failed job over and serve what stands behind it.
    MsgRecorder boxes;
    window.ProcessQueue();
    window.ProcessQueue();
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(withoutTime(logLines(window)).last(), QStringLiteral("Id 3 id_doc 1 id_str 0 vid 7"));
    EXPECT_EQ(column(queued), QStringLiteral("2"));

    // "Пуск" tries it again; a refusal is logged with its message, and a
    // recalculation of a line that is not there fails instead of passing for
    // done.
    exec(QStringLiteral("update process_items set id_doc = 404 where id_process = 2"));
    queue(4, 1, 1, 999);
    window.AStop->trigger();
    // Stopping and starting makes job 2 eligible again. It fails first and ends the run, so job 4
    // is not tried yet and the restarted log holds a single line.
    window.ARun->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::CanEditAccountNotFound)});
    EXPECT_EQ(withoutTime(logLines(window)),
              QStringList{QStringLiteral("Id 2 id_doc 404 id_str 0 vid 0 - ") + msg(MsgId::CanEditAccountNotFound)});
    // This event skips job 2, which has failed since the start, and reaches job 4, which fails in
    // its turn.
    window.ProcessQueue();
    EXPECT_EQ(boxes.texts().last(), msg(MsgId::MainRecalcOnlyInCad));
    EXPECT_EQ(withoutTime(logLines(window)).last(),
              QStringLiteral("Id 4 id_doc 1 id_str 999 vid 1 - ") + msg(MsgId::MainRecalcOnlyInCad));
    // Both remaining jobs have now failed in this run, so a further event tries neither and shows
    // no third message.
    window.ProcessQueue();
    EXPECT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(column(queued), QStringLiteral("2 4"));
}

TEST_F(CloudOnline, AfterTheDatabaseIsOpenedAgainTheServiceListensAgainAndServesWhatWasQueued)
{
    TFrmCloudOnline window(m_data, noWindow, fixturewindow::Engine());
    window.ARun->trigger();
    // The window was started on the connection that is replaced here, and the job is queued only
    // afterwards, so it is KeepListening that has to both resume listening and serve it.
    ASSERT_TRUE(m_data.Reconnect(false));
    queue(1, 7, 1, 0);
    window.KeepListening();
    EXPECT_TRUE(window.Running());
    EXPECT_EQ(withoutTime(logLines(window)), QStringList{QStringLiteral("Id 1 id_doc 1 id_str 0 vid 7")});

    queue(2, 7, 1, 0);
    window.KeepListening(); // still listening: the event serves it
    // While the listener is alive KeepListening does not touch the queue, so job 2 is not logged
    // by this call.
    EXPECT_EQ(logLines(window).size(), 1);
    window.AStop->trigger();
    // After a stop the same call must not bring the service back to life.
    window.KeepListening();
    EXPECT_FALSE(window.Running());
}

TEST_F(CloudOnline, AQueuedRepricingLeavesTheSumsTheOrderCodesRepricingLeaves)
{
    // Orders 1 and 2 are twins: a product line with a sale, a cost and a
    // mounting row, priced accessories and jobs, a mounting surcharge and
    // discounts.
    for (int id : {1, 2}) {
        const QVariantMap p{{QStringLiteral("id"), id}};
        exec(QStringLiteral("update doc_acc_zag set prc_mont = 10, s_aks_prc = 5, s_acc_prc = 3 where id_doc = :id"), p);
        // Each tuple is one detail row: number, kind, quantity, cost and sale price. Both orders
        // get identical values, so any later difference between them comes from the repricing path
        // alone.
        for (const auto &[detal, vid, kol, seb, exp] : {std::tuple{1, 0, 2.5, 40.0, 60.0}, std::tuple{2, 11, 1.0, 0.0, 35.0}})
            exec(QStringLiteral("insert into doc_acc_cnt_detals (id_doc, id_str, id_cons, id_elem, spr_vid, id_detal, "
                                "kol, koeff, zena_seb, zena_exp, massa) values (:id, :id * 10, 1, 1, :vid, :detal, "
                                ":kol, 1.2, :seb, :exp, 0.5)"),
                 {{"id", id}, {"vid", vid}, {"detal", detal}, {"kol", kol}, {"seb", seb}, {"exp", exp}});
        exec(QStringLiteral("update doc_acc_cnt_aks set zena_seb = 3, zena_exp = 4.5, kol = 7, koeff = 1 where id_doc = :id"), p);
        exec(QStringLiteral("update doc_acc_job set zena_seb = 10, zena_exp = 25, kol = 2 where id_doc = :id"), p);
    }
    // What repricing writes: the line's prices and the order's totals.
    const auto sums = [this](int idDoc) {
        // Returns the line's values and the order's totals as two halves around a slash. In SQL a
        // null in a concatenation makes the whole result null, so one null column turns its entire
        // half into "null".
        const QString where = QStringLiteral(" where id_doc = %1").arg(idDoc);
        return column(QStringLiteral("select zena_seb || ' ' || zena_exp || ' ' || zena_mont || ' ' || massa "
                                     "from doc_acc_cnt") + where) + QLatin1Char('/') +
               column(QStringLiteral("select seb_syma || ' ' || syma || ' ' || syma_dolg || ' ' || s_acc_syma || ' ' || "
                                     "s_aks_syma || ' ' || syma_mont || ' ' || massa from doc_acc_zag") + where);
    };
    const QString before = sums(1);
    // The comparison below means something only if the twins start out equal, hence the hard stop.
    ASSERT_EQ(before, sums(2));

    fb::Transaction &tr = m_data.IBTransaction1;
    struct Case
    {
        const char *what;
        int vid;
        // Does by direct calls on order 2 what the queued job of the same case does on order 1.
        std::function<void()> orderCode;
    };
    const Case cases[] = {
        {"a line's prices and the totals", 2, [&] { RecalcAccLine(tr, TEventScriptHooks{}, 2, 20); }},
        {"the order's rate everywhere", 3,
         [&] {
             // The rate 2 is the one SetUp gave the order itself; it has to be in place before
             // RecalcAcc computes the totals.
             for (const char *table : {"doc_acc_cnt", "doc_acc_cnt_aks", "doc_acc_job"})
                 exec(QStringLiteral("update %1 set kurs = 2 where id_doc = 2").arg(QLatin1String(table)));
             RecalcAcc(tr, TEventScriptHooks{}, 2);
         }},
    };
    int idProcess = 0;
    for (const Case &c : cases) {
        queue(++idProcess, c.vid, 1, 10);
        // The job is handed over directly as id, kind, order, line and script, without a window;
        // the row queued just before has the same values.
        EXPECT_TRUE(RunProcessItem(m_data, TEventScriptHooks{}, fixturewindow::Engine(), {idProcess, c.vid, 1, 10, {}})) << c.what;
        c.orderCode();
        EXPECT_EQ(sums(1), sums(2)) << c.what;
    }
    // Equal sums would also result if neither path did anything, so order 1 must differ from its
    // starting state.
    EXPECT_NE(sums(1), before);
}

// Products built from scripts with the window's books.
class CloudOnlineProducts : public CloudOnline
{
protected:
    void SetUp() override
    {
        CloudOnline::SetUp();
        // The books are created after the base data is set up and dropped before it is torn down;
        // the optional ties their life to these two calls instead of to the fixture's constructor.
        m_books.emplace();
    }
    void TearDown() override
    {
        m_books.reset();
        CloudOnline::TearDown();
    }

    std::optional<fixturewindow::Books> m_books;
};

TEST_F(CloudOnlineProducts, ScriptJobsBuildLinesAndKindOneWithoutALineRecalculatesEveryProduct)
{
    queue(1, 0, 1, 0, QStringLiteral("SetSystem(1)\nCreateNewIzd(1300,1400)\nSplit(650,0,650,1400,0,0)"));
    queue(2, 0, 1, 0, QStringLiteral("SetSystem(1)\nCreateNewIzd(800,1200)"));
    TFrmCloudOnline window(m_data, noWindow, fixturewindow::Engine());
    window.ARun->trigger();
    ASSERT_EQ(logLines(window).size(), 2);
    // The filter on typ_izd 0 picks the products built by the scripts and leaves out the seeded
    // lines, which have typ_izd 2.
    const QString built = QStringLiteral("select w from doc_acc_cnt where typ_izd = 0 order by w");
    ASSERT_EQ(column(built), QStringLiteral("800 1300"));
    // Counts products that have detail rows, not the rows themselves: 2 means both products got
    // theirs.
    const QString rows = QStringLiteral("select count(distinct id_str) from doc_acc_cnt_detals where id_doc = 1");
    ASSERT_EQ(column(rows), QStringLiteral("2"));

    // The system's fittings want a parameter that a script does not give;
    // then damage what a recalculation rebuilds from the stored documents.
    const QStringList lines = column(QStringLiteral("select id_str from doc_acc_cnt where typ_izd = 0")).split(u' ');
    for (const QString &idStr : lines) {
        // The parameter is added by loading the stored document, extending its list and saving it
        // back, so the recalculation finds it in scheme2.
        fb::Query q(m_data.IBTransaction1, QStringLiteral("select scheme2 from doc_acc_cnt where id_str = :s"));
        q.setParam(QStringLiteral("s"), idStr.toInt());
        q.execute();
        ASSERT_TRUE(q.next());
        QString why;
        const std::unique_ptr<TQXIzd> izd = LoadIzdDocument(q.value(0).toByteArray(), fixturewindow::Engine(), why);
        ASSERT_TRUE(izd) << why.toStdString();
        izd->params << QStringLiteral("Сторона открывания=Левая");
        exec(QStringLiteral("update doc_acc_cnt set scheme2 = :d where id_str = :s"),
             {{"s", idStr.toInt()}, {"d", SaveIzdDocument(*izd)}});
    }
    // Width 1 and the missing detail rows can be put right only from the stored document, so
    // getting back 800 and 1300 shows that it was read for both products.
    exec(QStringLiteral("update doc_acc_cnt set w = 1 where typ_izd = 0"));
    exec(QStringLiteral("delete from doc_acc_cnt_detals"));
    queue(3, 1, 1, 0);
    window.ProcessQueue();
    EXPECT_EQ(column(built), QStringLiteral("800 1300"));
    EXPECT_EQ(column(rows), QStringLiteral("2"));
    EXPECT_EQ(column(QStringLiteral("select count(*) from process_items")), QStringLiteral("0"));
}

// The conveyor on a server, woken by another workstation's queued job.
class CloudOnlineServer : public ServerDataModuleTest
{
protected:
    void SetUp() override
    {
        ServerDataModuleTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it must be
        // checked here before connecting. m_web then stays null, which the reset in TearDown
        // accepts.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_web = std::make_unique<fb::Connection>(ServerParams());
    }
    void TearDown() override
    {
        m_web.reset();
        ServerDataModuleTest::TearDown();
    }

    // What the web front end does: queue a job and commit.
    void webQueues(int idProcess)
    {
        // Each job gets its own committed transaction, since Firebird delivers events to listeners
        // only on commit.
        fb::Transaction tr(*m_web);
        fb::Query q(tr, QStringLiteral("insert into process_items (id_process, vid, id_doc, id_str) values (:p, 7, 1, 0)"));
        q.setParam(QStringLiteral("p"), idProcess);
        q.execute();
        tr.commit();
    }
    // A new transaction per call sees what has been committed up to then; -1 marks a query without
    // a row, so it cannot be mistaken for an empty queue.
    int webQueueSize()
    {
        fb::Transaction tr(*m_web);
        fb::Query q(tr, QStringLiteral("select count(*) from process_items"));
        q.execute();
        return q.next() ? q.value(0).toInt() : -1;
    }

    std::unique_ptr<fb::Connection> m_web;
    const TEventScriptHooks noWindow;
};

TEST_F(CloudOnlineServer, AJobQueuedByAnotherAttachmentIsServedAtItsEvent)
{
    TFrmCloudOnline window(m_data, noWindow, fixturewindow::Engine());
    window.ARun->trigger();
    ASSERT_TRUE(window.Running());
    // The listener's first report only sets its baseline: queue until a job
    // is served, then every job queued so far has been.
    int queued = 0;
    bool served = false;
    // One more job is queued per round, with up to half a second of running event loop in between.
    // The limit of 40 rounds caps the wait at about 20 seconds if no event arrives.
    while (!served && queued < 40) {
        webQueues(++queued);
        served = QTest::qWaitFor([&] { return !logLines(window).isEmpty(); }, 500);
    }
    ASSERT_TRUE(served);
    // Jobs queued before the first noticed event must be served too, so the log has to reach
    // exactly one line per queued job, beginning with job 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLines(window).size() == queued; }, 10000));
    EXPECT_EQ(withoutTime(logLines(window)).first(), QStringLiteral("Id 1 id_doc 1 id_str 0 vid 7"));
    EXPECT_EQ(webQueueSize(), 0);

}

} // namespace
