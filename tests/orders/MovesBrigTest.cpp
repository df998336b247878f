/*
 * Checks the dialog that edits one movement row of an order and, for kinds tied to a cloud task,
 * reserves its date in the cloud. The fixture supplies an unsaved row and a fake cloud made of
 * callbacks, which records what it was asked and answers at once or when the test releases the
 * answer. The tests choose a kind, load days or close the dialog, then look at the row, the
 * recorded calls and the messages. Kind 1 stands for task 7 and kind 2 has no task.
 */
#include "core/CloudTasks.h"
#include "orders/dialogs/FrmEDocMovesBrig.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/dataset/Dataset.h"
#include "tests/orders/OrderDlgFixture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

class MovesBrig : public OrderDlgTest
{
protected:
    void SetUp() override
    {
        OrderDlgTest::SetUp();
        m_rows = std::make_unique<Dataset>(m_data.IBTransaction1);
        m_rows->setSelectSql(QStringLiteral("select * from doc_moves_brig where id_doc = :id_doc"));
        m_rows->setParam(QStringLiteral("id_doc"), 501);
        m_rows->open();
        // The dialog edits this appended, unsaved row. Its kind starts as 0, the value the tests
        // later read as proof that nothing was written.
        m_rows->append();
        m_rows->setField(QStringLiteral("FDATE"), QDateTime(QDate(2024, 6, 12), QTime(9, 30)));
        m_rows->setField(QStringLiteral("ID_VID_MOVE"), 0);
    }
    void TearDown() override
    {
        // The dataset uses the base fixture's transaction, so it must go first.
        m_rows.reset();
        OrderDlgTest::TearDown();
    }
    // A cloud that is logged in, lists the days given and answers each
    // reservation with the next id of `answers`: at once, or when the test
    // calls the answer kept in `m_pending` (`m_deferred`).
    void cloud(const QList<QDate> &days, QList<int> answers)
    {
        m_cloud.LoggedIn = [] { return true; };
        // The hook takes the last day before the first; m_asked records them in calendar order.
        m_cloud.LoadTaskResourcesAvailability = [this, days](int idDoc, int idTask, const QDate &last,
                                                                const QDate &first, QObject *,
                                                                TCloudTasksHooks::DaysDone done) {
            m_asked = QStringLiteral("%1 %2 %3 %4").arg(idDoc).arg(idTask).arg(first.toString(Qt::ISODate),
                                                                               last.toString(Qt::ISODate));
            QList<TCloudTaskDay> out;
            for (const QDate &d : days)
                out.append({d, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3.5")});
            deliver([done, out] { done(out); });
        };
        // The lambda is mutable because it owns its copy of the answers and uses one up per call.
        m_cloud.ReserveDateForTask = [this, answers](int, int idTask, const QDateTime &date, QObject *,
                                                     TCloudTasksHooks::ReserveDone done) mutable {
            m_reserved << QStringLiteral("%1 %2").arg(idTask).arg(date.toString(QStringLiteral("dd.MM hh:mm")));
            // An id of 0 stands for a failed reservation, and it is also the answer once the list
            // has run out.
            const int id = answers.isEmpty() ? 0 : answers.takeFirst();
            deliver([done, id] { done(id); });
        };
    }
    void deliver(const std::function<void()> &answer)
    {
        // Holding the answer back imitates a call still on its way, so a test can act on the
        // dialog before it arrives.
        if (m_deferred)
            m_pending.append(answer);
        else
            answer();
    }
    // Whether the dialog wrote the row; the cloud answers at once.
    static bool closeQuery(TFrmEDocMovesBrig &dialog)
    {
        // Starts empty to tell a callback that never came from one that reported false. It works
        // with immediate answers alone: a deferred one would arrive after this function returned.
        std::optional<bool> written;
        dialog.FormCloseQuery([&](bool w) { written = w; });
        EXPECT_TRUE(written.has_value());
        return written.value_or(false);
    }
    void chooseKind(TFrmEDocMovesBrig &dialog, int idMove)
    {
        // Selecting a value from code opens and closes no popup, so the handler for that is called
        // directly.
        SelectComboValue(*dialog.cxDBLookupComboBox1, idMove);
        dialog.cxDBLookupComboBox1CloseUp();
    }

    std::unique_ptr<Dataset> m_rows;
    TCloudTasksHooks m_cloud;
    QString m_asked;
    QStringList m_reserved;
    bool m_deferred = false;
    QList<std::function<void()>> m_pending;
};

TEST_F(MovesBrig, WithoutTheCloudAKindThatIsACloudTaskIsRefusedAndOthersPass)
{
    TFrmEDocMovesBrig dialog(m_data, m_cloud, *m_rows, 501);
    chooseKind(dialog, 1);
    // The cloud hooks are unset here, so kind 1 cannot get its date: loading is disabled, the
    // warning appears and closing is refused.
    EXPECT_FALSE(dialog.btnAssignDate->isEnabled());
    EXPECT_FALSE(dialog.lblMoveWarning->isHidden());
    MsgRecorder box;
    EXPECT_FALSE(closeQuery(dialog));
    ASSERT_EQ(box.shown().size(), 1);
    EXPECT_EQ(box.shown().at(0).text, QStringLiteral("Дата для этого движения должна быть получена из облака.\n\r"
                                                     "Настройте соединение в главной панели облака"));
    EXPECT_EQ(box.shown().at(0).caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.shown().at(0).icon, MsgIcon::Error);
    EXPECT_EQ(m_rows->field(QStringLiteral("ID_VID_MOVE")).toInt(), 0) << "nothing written";

    chooseKind(dialog, 2);
    EXPECT_TRUE(dialog.lblMoveWarning->isHidden());
    SelectComboValue(*dialog.cxDBLookupComboBox2, 2);
    EXPECT_TRUE(closeQuery(dialog));
    EXPECT_EQ(m_rows->field(QStringLiteral("ID_VID_MOVE")).toInt(), 2);
    EXPECT_EQ(m_rows->field(QStringLiteral("ID_BRIG")).toInt(), 2);
    EXPECT_TRUE(m_rows->field(QStringLiteral("CLOUD_ID_DOC")).isNull());
    // The count is still one, so the accepted kind raised no further message.
    EXPECT_EQ(box.shown().size(), 1);
}

TEST_F(MovesBrig, TheTasksLoadAroundTheDateChoosesTheNearestListedDay)
{
    // The 12th itself is not listed: the 11th is the nearest.
    cloud({QDate(2024, 6, 10), QDate(2024, 6, 11), QDate(2024, 6, 13), QDate(2024, 6, 15)}, {});
    TFrmEDocMovesBrig dialog(m_data, m_cloud, *m_rows, 501);
    chooseKind(dialog, 1);
    ASSERT_TRUE(dialog.btnAssignDate->isEnabled());
    dialog.btnAssignDateClick();
    // Order 501, task 7, and three days either side of the 12th: the 9th to the 15th.
    EXPECT_EQ(m_asked, QStringLiteral("501 7 2024-06-09 2024-06-15"));
    ASSERT_EQ(dialog.GrdDates->topLevelItemCount(), 4);
    // The 11th and the 13th are both one day off; the earlier one, at index 1, is expected.
    EXPECT_EQ(dialog.GrdDates->indexOfTopLevelItem(dialog.GrdDates->currentItem()), 1);
    EXPECT_EQ(dialog.cxDBDateEdit1->date(), QDate(2024, 6, 12)) << "loading leaves the date alone";
    dialog.GrdDates->setCurrentItem(dialog.GrdDates->topLevelItem(3));
    // Picking a day replaces the date and keeps the row's time of 09:30.
    EXPECT_EQ(dialog.cxDBDateEdit1->dateTime(), QDateTime(QDate(2024, 6, 15), QTime(9, 30)));

    chooseKind(dialog, 1);
    EXPECT_EQ(dialog.GrdDates->topLevelItemCount(), 0) << "a kind chosen again empties the days";
}

TEST_F(MovesBrig, TheDateIsReservedOnceAndAFailedReservationKeepsTheDialogOpen)
{
    // The first try gets 0 and fails, the second gets 42, and the changed day later gets 43.
    cloud({}, {0, 42, 43});
    {
        TFrmEDocMovesBrig dialog(m_data, m_cloud, *m_rows, 501);
        chooseKind(dialog, 1);
        MsgRecorder box;
        EXPECT_FALSE(closeQuery(dialog));
        EXPECT_EQ(box.texts(), QStringList{QStringLiteral("Не удалось забронировать для движения выбранную дату")});
        // The same dialog can be closed again after the failure; this try receives 42 and writes
        // the row.
        EXPECT_TRUE(closeQuery(dialog));
    }
    EXPECT_EQ(m_rows->field(QStringLiteral("CLOUD_ID_DOC")).toInt(), 42);
    {
        // Saved again unchanged: the day stays booked once.
        TFrmEDocMovesBrig dialog(m_data, m_cloud, *m_rows, 501);
        // The row already carries reservation 42 for this day, so no new call is made.
        EXPECT_TRUE(closeQuery(dialog));
        EXPECT_EQ(m_rows->field(QStringLiteral("CLOUD_ID_DOC")).toInt(), 42);
        // Another day needs a reservation of its own.
        dialog.cxDBDateEdit1->setDate(QDate(2024, 6, 14));
        EXPECT_TRUE(closeQuery(dialog));
    }
    EXPECT_EQ(m_rows->field(QStringLiteral("CLOUD_ID_DOC")).toInt(), 43);
    // Three calls in all: the failed one, its repeat, and the one for the 14th. The unchanged save
    // added none.
    EXPECT_EQ(m_reserved, (QStringList{QStringLiteral("7 12.06 09:30"), QStringLiteral("7 12.06 09:30"),
                                       QStringLiteral("7 14.06 09:30")}));

    // A kind without a cloud task never asks the cloud.
    TFrmEDocMovesBrig plain(m_data, m_cloud, *m_rows, 501);
    chooseKind(plain, 2);
    EXPECT_TRUE(closeQuery(plain));
    EXPECT_EQ(m_reserved.size(), 3);
    // Saving a kind without a task leaves the earlier reservation id in the row.
    EXPECT_EQ(m_rows->field(QStringLiteral("CLOUD_ID_DOC")).toInt(), 43);
}

TEST_F(MovesBrig, ACallOnItsWayLeavesTheDialogAnsweringAndRefusesASecond)
{
    m_deferred = true;
    cloud({QDate(2024, 6, 13)}, {42});
    TFrmEDocMovesBrig dialog(m_data, m_cloud, *m_rows, 501);
    chooseKind(dialog, 1);
    dialog.show();

    // The load returns before its answer; the dialog's events go on.
    dialog.btnAssignDateClick();
    // The load's answer is now held in m_pending, and until it runs the dialog counts the call as
    // running.
    ASSERT_EQ(m_pending.size(), 1);
    EXPECT_TRUE(dialog.CloudCallRunning());
    dialog.btnAssignDateClick();
    dialog.accept();
    EXPECT_EQ(m_pending.size(), 1) << "a second load and OK wait for the first";
    EXPECT_TRUE(m_reserved.isEmpty());
    bool ticked = false;
    QTimer::singleShot(0, &dialog, [&] { ticked = true; });
    // A zero timer on the dialog fires only if events are still being processed, which shows that
    // the open call does not block.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 20000));
    // The answer is taken out of the list before it runs, so a new call it might start would be
    // the sole entry.
    m_pending.takeFirst()();
    EXPECT_EQ(dialog.GrdDates->topLevelItemCount(), 1);
    EXPECT_FALSE(dialog.CloudCallRunning());

    // The reservation: OK and Cancel meanwhile change nothing; its answer
    // writes the row and closes the dialog.
    dialog.accept();
    // With the load finished, OK is accepted again and its reservation is the one pending answer.
    ASSERT_EQ(m_pending.size(), 1);
    dialog.accept();
    dialog.reject();
    EXPECT_EQ(m_reserved.size(), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_rows->field(QStringLiteral("ID_VID_MOVE")).toInt(), 0) << "nothing written yet";
    // Delivering id 42 completes the OK given earlier: the row is written and the dialog closes as
    // accepted, despite the Cancel in between.
    m_pending.takeFirst()();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_rows->field(QStringLiteral("CLOUD_ID_DOC")).toInt(), 42);
    EXPECT_EQ(m_rows->field(QStringLiteral("FDATE")).toDateTime(), QDateTime(QDate(2024, 6, 12), QTime(9, 30)));
}

} // namespace

// The days' list shows each column's caption whole.
TEST_F(MovesBrig, TheDaysColumnsShowTheirCaptionsWhole)
{
    TFrmEDocMovesBrig dialog(m_data, m_cloud, *m_rows, 501);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QHeaderView *header = dialog.GrdDates->header();
    // The style's header margin counts on both sides of the text, hence twice.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    ASSERT_EQ(header->count(), 4);
    for (int column = 0; column < header->count(); ++column) {
        const QString caption = dialog.GrdDates->headerItem()->text(column);
        // Measured with the header's own font, so the check holds for whatever font and style the
        // platform uses.
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(caption) + margins)
            << caption.toStdString();
    }
}
