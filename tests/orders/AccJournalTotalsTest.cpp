#include "core/DbError.h"
#include "core/Messages.h"
#include "core/forms/LoginUser.h"
#include "orders/AccJournalTotalsReader.h"
#include "orders/OwnReaderWorker.h"
#include "orders/FrmMainBauart.h"
#include "platform/grid/GridFilterRow.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridView.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kWaitMs = 20000;

// Orders of two months: five in March, three in April (two of them ready),
// each with a line of two products of 1.5 m² and 5 m.
class AccJournalTotals : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("delete from SPR_SOTR"));
        for (int id = 1; id <= 8; ++id) {
            exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact, syma, "
                                "syma_dolg) values (:id, 0, :id, :d, 'admin', 1, :f, 100, 10)"),
                 {{"id", id}, {"d", id <= 5 ? QDate(2026, 3, id) : QDate(2026, 4, id)}, {"f", id >= 7 ? 1 : 0}});
            exec(QStringLiteral("insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, kol, f_sqrt, perimetr, kurs) "
                                "values (:id, :id, 1, 0, 2, 1.5, 5, 1)"),
                 {{"id", id}});
        }
    }
    void TearDown() override
    {
        exec(QStringLiteral("delete from doc_acc_zag"));
        MainWindowTest::TearDown();
    }
    // Attachments to the database as the engine lists them, the readers'
    // too, over those there were before the test: the data module's and the
    // suite's own.
    int readerAttachments() const { return int(m_data.BASA.attachedUsers().size()) - m_before; }
    void noteAttachments() { m_before = int(m_data.BASA.attachedUsers().size()); }
    int m_before = 0;

    static TAccJournalQuery period(const QDate &beg, const QDate &end)
    {
        return {beg, end, 1, QStringLiteral("admin")};
    }
    static TAccJournalQuery march() { return period(QDate(2026, 3, 1), QDate(2026, 3, 31)); }
    static TAccJournalQuery april() { return period(QDate(2026, 4, 1), QDate(2026, 4, 30)); }
};

TEST_F(AccJournalTotals, TheReaderSumsOnAnAttachmentOfItsOwnThatLastsAsLongAsTheSum)
{
    noteAttachments();
    TAccJournalTotalsReader reader(m_data);
    QSignalSpy summed(&reader, &TAccJournalTotalsReader::Summed);
    QSignalSpy failed(&reader, &TAccJournalTotalsReader::Failed);
    reader.Request(march());
    EXPECT_TRUE(reader.Pending()) << "the answer comes through the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !summed.isEmpty() || !failed.isEmpty(); }, kWaitMs));
    ASSERT_EQ(failed.size(), 0) << failed.first().first().toString().toStdString();
    const auto totals = summed.first().first().value<TAccJournalTotals>();
    EXPECT_EQ(totals.count, 5);
    EXPECT_DOUBLE_EQ(totals.kol_izd, 10);
    EXPECT_DOUBLE_EQ(totals.square, 15);
    EXPECT_DOUBLE_EQ(totals.perim, 50);
    EXPECT_DOUBLE_EQ(totals.syma, 500);
    EXPECT_DOUBLE_EQ(totals.syma_dolg, 50);
    EXPECT_FALSE(reader.Pending());
    EXPECT_EQ(readerAttachments(), 0) << "answered, the reader holds no attachment";
}

TEST_F(AccJournalTotals, ANewerRequestSupersedesTheOlderAndAReleasedOneIsNeverAnswered)
{
    noteAttachments();
    TAccJournalTotalsReader reader(m_data);
    QSignalSpy summed(&reader, &TAccJournalTotalsReader::Summed);
    // Asked for March, then at once for April: only April's sums come.
    reader.Request(march());
    reader.Request(april());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.Pending(); }, kWaitMs));
    ASSERT_EQ(summed.size(), 1);
    EXPECT_EQ(summed.takeFirst().first().value<TAccJournalTotals>().count, 3);

    // Released: nothing is attached when Release returns, and March's sums
    // never come; the next request's do, and they alone.
    reader.Request(march());
    reader.Release();
    EXPECT_FALSE(reader.Pending());
    EXPECT_EQ(readerAttachments(), 0);
    reader.Request(april());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.Pending(); }, kWaitMs));
    ASSERT_EQ(summed.size(), 1);
    const auto totals = summed.first().first().value<TAccJournalTotals>();
    EXPECT_EQ(totals.count, 3);
    EXPECT_DOUBLE_EQ(totals.is_fact, 2);
}

TEST_F(AccJournalTotals, AReaderDestroyedWhileItSumsLeavesNoAttachment)
{
    noteAttachments();
    {
        TAccJournalTotalsReader reader(m_data);
        reader.Request(march());
    }
    EXPECT_EQ(readerAttachments(), 0);
}

// A held step of a job on the reader's thread: the job waits in its own
// calculations, between two calls into the engine, until the test has
// superseded it.
struct HeldStep
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, timedOut = false;

    // On the job's thread: the first time, waits for release().
    void hold()
    {
        std::unique_lock lock(mutex);
        if (entered)
            return;
        entered = true;
        changed.notify_all();
        timedOut = !changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return released; });
    }
    bool waitEntered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return entered; });
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

// The footer's sums under a filter row pass the orders through the filter's
// text rule: superseded while in it (the engine then runs nothing to cancel),
// they read no further order.
TEST_F(AccJournalTotals, SumsSupersededWhileTheyFilterAnOrderReadNoFurtherOrder)
{
    TAccJournalTotalsReader reader(m_data);
    QSignalSpy summed(&reader, &TAccJournalTotalsReader::Summed);
    HeldStep step;
    std::atomic<int> filtered = 0;
    GridRowFilter held;
    held.add({-1, QStringLiteral("DOCNUM"),
              [&](const QVariant &value) {
                  ++filtered;
                  step.hold();
                  return value.toString();
              },
              QString()});
    reader.Request(march(), held);
    ASSERT_TRUE(step.waitEntered());
    reader.Request(april());
    const int before = filtered;
    step.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.Pending(); }, kWaitMs));
    EXPECT_FALSE(step.timedOut);
    EXPECT_EQ(filtered - before, 0) << "the superseded sums read on";
    ASSERT_EQ(summed.size(), 1);
    EXPECT_EQ(summed.first().first().value<TAccJournalTotals>().count, 3) << "April's sums alone";
}

// A job that looked whether it was stopped, and was stopped right after,
// before its statement reached the engine: the statement does not run.
TEST_F(AccJournalTotals, AJobStoppedBetweenItsLookAndItsStatementRunsNoStatement)
{
    TOwnReaderWorker worker(m_data);
    HeldStep step;
    std::atomic<int> read = -1;
    std::atomic<bool> done = false, secondRan = false;
    const fb::ConnectionParams database = m_data.OpenConnectionParams();
    worker.Post(
        database,
        [&](fb::Transaction &tr, const std::atomic<bool> &cancelled) -> TOwnReaderWorker::Answer {
            const auto finished = qScopeGuard([&] { done = true; });
            if (cancelled)
                return {};
            step.hold();
            read = 0;
            fb::Query orders(tr, QStringLiteral("select id_doc from doc_acc_zag"));
            orders.execute();
            while (orders.next())
                ++read;
            return {};
        },
        [](const std::exception_ptr &) {});
    ASSERT_TRUE(step.waitEntered());
    worker.Post(
        database,
        [&](fb::Transaction &, const std::atomic<bool> &) -> TOwnReaderWorker::Answer {
            secondRan = true;
            return {};
        },
        [](const std::exception_ptr &) {});
    step.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done && secondRan; }, kWaitMs));
    EXPECT_FALSE(step.timedOut);
    EXPECT_EQ(read, 0) << "the stopped job's statement ran";
}

TEST_F(AccJournalTotals, AFailureComesInWords)
{
    noteAttachments();
    TAccJournalTotalsReader reader(m_data);
    QSignalSpy failed(&reader, &TAccJournalTotalsReader::Failed);
    // The engine cannot take this for a date.
    TAccJournalQuery query = march();
    query.dat_beg = QStringLiteral("вчера");
    reader.Request(query);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, kWaitMs));
    const QString text = failed.first().first().toString();
    EXPECT_TRUE(text.startsWith(msg(MsgId::JournalTotalsFailed) + QStringLiteral(": "))) << text.toStdString();
    EXPECT_GT(text.size(), msg(MsgId::JournalTotalsFailed).size() + 2) << "the cause follows";
    EXPECT_FALSE(text.contains(QStringLiteral("conversion"), Qt::CaseInsensitive)) << "no engine text: " << text.toStdString();
    EXPECT_FALSE(reader.Pending());
    EXPECT_EQ(readerAttachments(), 0);
}

// The program's own reader is no other workstation for the checks that
// want the database to themselves (backup, restore, upgrade, settings).
TEST_F(AccJournalTotals, TheProgramsOwnReaderIsNotCountedAsAnotherUser)
{
    const qsizetype before = m_data.AttachedUsers().size();
    {
        fb::Connection other(s_db->params());
        EXPECT_EQ(m_data.AttachedUsers().size(), before + 1) << "another attachment counts";
    }
    fb::Connection reader;
    m_data.AttachOwnReader(reader, s_db->params());
    EXPECT_EQ(m_data.OwnReaders(), 1);
    EXPECT_EQ(m_data.AttachedUsers().size(), before);
    m_data.DetachOwnReader(reader);
    EXPECT_FALSE(reader.isAttached());
    EXPECT_EQ(m_data.OwnReaders(), 0);
    EXPECT_EQ(m_data.AttachedUsers().size(), before);
}

// A reader that attaches or lets go while the users are counted is not
// taken for another workstation (a first start's settings load refused so).
TEST_F(AccJournalTotals, AReaderComingAndGoingIsNeverAnotherUser)
{
    const qsizetype before = m_data.AttachedUsers().size();
    std::atomic<bool> done = false;
    std::jthread reader([&] {
        fb::Connection connection;
        for (int i = 0; i < 40; ++i) {
            m_data.AttachOwnReader(connection, s_db->params());
            m_data.DetachOwnReader(connection);
        }
        done = true;
    });
    const QDeadlineTimer deadline(120'000);
    int counted = 0;
    while (!done && !deadline.hasExpired()) {
        ASSERT_EQ(m_data.AttachedUsers().size(), before) << "after " << counted << " counts";
        ++counted;
    }
    EXPECT_TRUE(done.load());
}

// The main window's footer, its sums read by the reader.
class AccJournalFooter : public AccJournalTotals
{
protected:
    void SetUp() override
    {
        AccJournalTotals::SetUp();
        noteAttachments();
        m_main = std::make_unique<TFrmMainBauart>(m_hooks);
        m_main->AttachData(m_data);
        m_main->InstallLoginHooks();
        m_main->resize(1200, 700);
        ASSERT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
        m_main->CalBeg->setDate(QDate(2026, 3, 1));
        m_main->CalEnd->setDate(QDate(2026, 4, 30));
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        footer = m_main->findChild<GridFooter *>(QStringLiteral("GrdSpisokFooter"));
        timer = m_main->findChild<QTimer *>(QStringLiteral("TmrJournalTotals"));
        ASSERT_TRUE(footer && timer);
    }
    void TearDown() override
    {
        if (m_main)
            m_main->Ending = true;
        m_main.reset();
        AccJournalTotals::TearDown();
    }
    // What the footer does when its timer runs out, here and now.
    void sumNow()
    {
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
    bool waitForCount(const QString &count)
    {
        return QTest::qWaitFor([&] { return footer->text(QStringLiteral("ColDocNum")) == count && !footer->pending(); },
                               kWaitMs);
    }

    TMainWindowHooks m_hooks;
    std::unique_ptr<TFrmMainBauart> m_main;
    GridFooter *footer = nullptr;
    QTimer *timer = nullptr;
};

TEST_F(AccJournalFooter, TheSumsShowPendingUntilTheReaderAnswersAndAFailureInWords)
{
    Dataset &zag = m_main->Journal->QSpDocAccZag;
    ASSERT_TRUE(waitForCount(QStringLiteral("8"))) << footer->text(QStringLiteral("ColDocNum")).toStdString();
    EXPECT_EQ(footer->text(QStringLiteral("ColIsFact")), QStringLiteral("2"));
    EXPECT_EQ(footer->text(QStringLiteral("ColKolIzd")), QStringLiteral("16"));

    // A new order: the sums are pending, the note saying so, until the new
    // ones come.
    exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact) "
                        "values (9, 0, 9, '2026-04-20', 'admin', 1, 1)"));
    zag.reopen();
    sumNow();
    EXPECT_TRUE(footer->pending());
    EXPECT_EQ(footer->text(QStringLiteral("ColDocNum")), QStringLiteral("8"));
    EXPECT_EQ(footer->note(), msg(MsgId::JournalTotalsPending));
    ASSERT_TRUE(waitForCount(QStringLiteral("9")));
    EXPECT_EQ(footer->text(QStringLiteral("ColIsFact")), QStringLiteral("3"));

    // Sums that cannot be read: no figures, the reason in words.
    zag.setParam(QStringLiteral("dat_beg"), QStringLiteral("вчера"));
    sumNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !footer->pending(); }, kWaitMs));
    EXPECT_TRUE(footer->text(QStringLiteral("ColDocNum")).isEmpty());
    EXPECT_TRUE(footer->note().startsWith(msg(MsgId::JournalTotalsFailed))) << footer->note().toStdString();
}

TEST_F(AccJournalFooter, TheSumsAreThoseOfTheRowsTheGridShowsUnderItsFilterRow)
{
    ASSERT_TRUE(waitForCount(QStringLiteral("8")));
    GridView *grid = m_main->GrdSpisok;
    GroupingProxyModel *model = grid->gridModel();
    const auto filterEdit = [&](const char *column) {
        return grid->filterRow()->edit(grid->columnByName(QLatin1String(column)));
    };

    // "2" under "№": one order shown, one counted.
    filterEdit("ColDocNum")->setText(QStringLiteral("2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 1; }, kWaitMs));
    ASSERT_TRUE(waitForCount(QStringLiteral("1"))) << footer->text(QStringLiteral("ColDocNum")).toStdString();
    EXPECT_EQ(footer->text(QStringLiteral("ColDocDate")), QStringLiteral("1"));
    EXPECT_EQ(footer->text(QStringLiteral("ColKolIzd")), QStringLiteral("2"));
    EXPECT_EQ(footer->text(QStringLiteral("ColSyma")), AccMoneyText(100));

    // The filter dropped: the whole period again.
    filterEdit("ColDocNum")->clear();
    ASSERT_TRUE(waitForCount(QStringLiteral("8")));
    EXPECT_EQ(footer->text(QStringLiteral("ColIsFact")), QStringLiteral("2"));

    // April's orders by the date as the cells show it, grouped by "Готов":
    // the footer sums the three, each group its own.
    filterEdit("ColDocDate")->setText(QStringLiteral(".04."));
    ASSERT_TRUE(waitForCount(QStringLiteral("3")));
    EXPECT_EQ(footer->text(QStringLiteral("ColIsFact")), QStringLiteral("2"));
    EXPECT_EQ(footer->text(QStringLiteral("ColKolIzd")), QStringLiteral("6"));
    grid->setGrouping({grid->columnByName(QStringLiteral("ColIsFact"))});
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(model->index(0, 0).data().toString().contains(QStringLiteral("Число изделий: 2")))
        << model->index(0, 0).data().toString().toStdString();
    EXPECT_TRUE(model->index(1, 0).data().toString().contains(QStringLiteral("Готов: 2   Число изделий: 4")))
        << model->index(1, 0).data().toString().toStdString();
}

// Until the sums of a filter typed come, the footer shows none, only its
// note that they are being summed: not the figures of the whole period, as
// if they were those of the orders shown.
TEST_F(AccJournalFooter, AFilterTypedShowsItsSumsPendingNotTheFiguresOfBefore)
{
    ASSERT_TRUE(waitForCount(QStringLiteral("8")));
    GridView *grid = m_main->GrdSpisok;
    grid->filterRow()->edit(grid->columnByName(QStringLiteral("ColDocNum")))->setText(QStringLiteral("2"));
    sumNow();
    ASSERT_TRUE(footer->pending());
    const QImage pending = footer->grab().toImage();
    footer->clear();
    footer->setNote(msg(MsgId::JournalTotalsPending));
    EXPECT_EQ(pending, footer->grab().toImage()) << "figures shown while the sums are pending";
    ASSERT_TRUE(waitForCount(QStringLiteral("1")));
}

TEST_F(AccJournalFooter, TheReadersAttachmentGoesWithTheJournalAndWithTheWindow)
{
    ASSERT_TRUE(waitForCount(QStringLiteral("8")));
    // The journal closed (the connection broke, the database is changing)
    // while a sum runs: the footer empties and the reader lets go at once.
    m_main->Journal->QSpDocAccZag.reopen();
    sumNow();
    m_main->Journal->Close();
    sumNow();
    EXPECT_EQ(readerAttachments(), 0);
    EXPECT_TRUE(footer->text(QStringLiteral("ColDocNum")).isEmpty());
    EXPECT_FALSE(footer->pending());

    // The window goes while a sum runs: so does the reader's attachment.
    m_main->Journal->OpenPeriod(QDate(2026, 3, 1), QDate(2026, 4, 30));
    sumNow();
    m_main->Ending = true;
    m_main.reset();
    EXPECT_EQ(readerAttachments(), 0);
}

} // namespace
