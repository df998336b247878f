/*
 * Checks how the main window's journal keeps up with a database that others write to and that can
 * go away. SetUp commits two orders through a second connection, then logs the window in, so its
 * first reading finds them. The tests commit further orders through that connection or stop and
 * restart the server, then call the timer handler or trigger the refresh action directly and
 * compare the journal, current order, footer and message boxes. Dropping the second connection is
 * itself a test condition, because the timer's refresh depends on somebody else being attached.
 */
#include "core/BasaConnect.h"
#include "core/FrmData.h"
#include "core/MsgBox.h"
#include "core/forms/LoginUser.h"
#include "orders/FrmMainBauart.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "core/Messages.h"
#include "orders/AccSide.h"
#include "orders/dialogs/AccSidePages.h"
#include "platform/grid/GridFooter.h"
#include "platform/grid/GridView.h"
#include "tests/core/FrmDataFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

// Two workstations on one database of the private server: this one's main
// window after a login, and another that writes orders.
class MainWindowRefresh : public ServerDataModuleTest
{
protected:
    void SetUp() override
    {
        ServerDataModuleTest::SetUp();
        // A skip or fatal failure in the base SetUp ends that function alone, so this one has to
        // stop by itself before it uses the server.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_other = std::make_unique<fb::Connection>(ServerParams());
        write(QStringLiteral("delete from SPR_SOTR"));
        for (int id : {1, 2})
            addOrder(id);

        m_main = std::make_unique<TFrmMainBauart>(m_mainHooks);
        m_main->AttachData(m_data);
        // The login hooks must be in place before the next line hands them to the login.
        m_main->InstallLoginHooks();
        ASSERT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
        m_main->resize(1000, 600);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }
    void TearDown() override
    {
        // m_main is still null when SetUp stopped early, and TearDown runs all the same.
        if (m_main)
            m_main->Ending = true;
        // The window works on m_data, so it is destroyed before the base class takes its fixture
        // down.
        m_main.reset();
        m_other.reset();
        ServerDataModuleTest::TearDown();
    }

    // A statement of the other workstation, committed.
    void write(const QString &sql, const QVariantMap &params = {})
    {
        // Each statement gets a transaction of its own; without the commit the window's connection
        // would not see the row.
        fb::Transaction tr(*m_other);
        fb::Query q(tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        q.execute();
        tr.commit();
    }
    void addOrder(int id)
    {
        // No sum is written, which is why the window is later expected to show 0.00 for such an
        // order.
        write(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, is_fact) "
                             "values (:id, 0, :id, :d, 'admin', 1, 0)"),
              {{"id", id}, {"d", QDate::currentDate()}});
    }
    QList<int> shownOrders()
    {
        QList<int> ids;
        const Dataset &zag = m_main->Journal->QSpDocAccZag;
        for (int row = 0; row < zag.rowCount(); ++row)
            ids << zag.value(row, QStringLiteral("ID_DOC")).toInt();
        // Sorted so that comparisons do not depend on the order in which the journal lists its
        // rows.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void select(int idDoc)
    {
        // Goes from key to record to view index, as the grid's row need not equal the dataset's.
        // The closing assertion proves that the dataset followed the grid; if it fails it leaves
        // this helper, not the calling test.
        GridView *grid = m_main->GrdSpisok;
        const int record = grid->gridModel()->recordByKey(idDoc);
        grid->setCurrentIndex(grid->indexOfRecord(record));
        ASSERT_EQ(m_main->Journal->CurrentIdDoc(), idDoc);
    }
    QList<int> selectedOrders()
    {
        QList<int> ids;
        for (const QModelIndex &row : m_main->GrdSpisok->selectionModel()->selectedRows())
            ids << m_main->Journal->QSpDocAccZag.value(m_main->GrdSpisok->gridModel()->record(row), QStringLiteral("ID_DOC")).toInt();
        return ids;
    }

    std::unique_ptr<fb::Connection> m_other;
    // Outlives the window.
    TMainWindowHooks m_mainHooks;
    std::unique_ptr<TFrmMainBauart> m_main;
};

TEST_F(MainWindowRefresh, AnotherWorkstationsOrderTurnsUpWithoutRefreshAndTheSelectionStays)
{
    ASSERT_EQ(shownOrders(), (QList<int>{1, 2}));
    select(2);
    EXPECT_TRUE(m_main->Timer1->isActive()) << "started when the window was shown";
    // Five minutes in milliseconds, so the tests call the handler themselves instead of waiting
    // for it.
    EXPECT_EQ(m_main->Timer1->interval(), 300000);

    addOrder(3);
    m_main->Timer1Timer();
    EXPECT_EQ(shownOrders(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(m_main->Journal->CurrentIdDoc(), 2);
    EXPECT_EQ(selectedOrders(), QList<int>{2});

    // Not while an action works on an order, nor with several rows selected.
    addOrder(4);
    // Order 4 is already committed, so a list that still ends at 3 shows that the timer skipped
    // the reading.
    m_data.RefreshAllowed = false;
    m_main->Timer1Timer();
    EXPECT_EQ(shownOrders(), (QList<int>{1, 2, 3}));
    m_data.RefreshAllowed = true;
    m_main->GrdSpisok->selectAll();
    m_main->Timer1Timer();
    EXPECT_EQ(shownOrders(), (QList<int>{1, 2, 3}));

    // Alone on the database, the journal is not read again.
    select(2);
    // One row is selected and refreshing is allowed again, so the missing second connection is the
    // one condition left that holds the timer back. Order 4 is still unread and would appear if
    // the journal were read.
    m_other.reset();
    m_main->Timer1Timer();
    EXPECT_EQ(shownOrders(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

TEST_F(MainWindowRefresh, TheFirstReadingShowsInTheGridItsTotalsAndFooter)
{
    // The journal is read once, before its grid is made: what follows the
    // current order must start from it.
    const Dataset &zag = m_main->Journal->QSpDocAccZag;
    ASSERT_GE(zag.currentRow(), 0);
    EXPECT_EQ(m_main->GrdSpisok->currentRecord(), zag.currentRow());
    EXPECT_EQ(m_main->ESyma->text(), QLocale().toString(0.0, 'f', 2)) << "the current order's sum";
    // The footer's sums come from beside the window.
    const GridFooter *footer = m_main->findChild<GridFooter *>(QStringLiteral("GrdSpisokFooter"));
    // This column's footer shows the number of orders, here 2. It is filled asynchronously, hence
    // the wait of up to 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor([footer] { return footer->text(QStringLiteral("ColDocNum")) == QStringLiteral("2"); }, 20000))
        << footer->text(QStringLiteral("ColDocNum")).toStdString();
}

TEST_F(MainWindowRefresh, AfterTheServerWasDownRefreshOpensTheDatabaseAgain)
{
    select(2);
    m_other.reset();
    const auto footerCount = [this] {
        // The footer sums once the journal settles, beside the window.
        QCoreApplication::processEvents();
        // Events are processed first so that a sum still waiting to start can become pending;
        // otherwise the wait below could end before it began.
        const GridFooter *footer = m_main->findChild<GridFooter *>(QStringLiteral("GrdSpisokFooter"));
        EXPECT_TRUE(QTest::qWaitFor([footer] { return !footer->pending(); }, 20000)) << "the footer's sums came";
        return footer->text(QStringLiteral("ColDocNum"));
    };
    // A filled footer before the stop gives the later check for an empty one its meaning.
    ASSERT_FALSE(footerCount().isEmpty());
    const QString lost = msg(MsgId::DbErrorConnectionLost);
    const QString unreachable = msg(MsgId::DbErrorServerUnreachable);

    m_server->stop();
    m_main->AAccRefresh->trigger();
    // The broken connection is said once; what the window can no longer vouch
    // for is gone, the order's pages with it.
    ASSERT_EQ(m_boxes.shown().size(), 1) << m_boxes.texts().join('|').toStdString();
    // Either text is accepted for the first failure; the next try, with the connection already
    // given up, must report the server as unreachable.
    EXPECT_TRUE(m_boxes.texts().first() == lost || m_boxes.texts().first() == unreachable)
        << m_boxes.texts().first().toStdString();
    EXPECT_FALSE(m_main->Journal->QSpDocAccZag.isActive());
    EXPECT_FALSE(m_main->Journal->QSpDocAccCnt.isActive());
    EXPECT_FALSE(AccSidePagesOf(*m_main)->QSpDocAccPlat.isActive());
    EXPECT_TRUE(footerCount().isEmpty());

    // Still down: each try says so, nothing breaks; the timer only logs.
    m_boxes.clear();
    m_main->AAccRefresh->trigger();
    EXPECT_EQ(m_boxes.texts(), QStringList{unreachable});
    m_boxes.clear();
    m_main->Timer1Timer();
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();

    // Back, with an order another workstation wrote meanwhile.
    ASSERT_TRUE(m_server->restart()) << m_server->errorString().toStdString();
    // The old connection was dropped before the stop, so the other workstation needs a new one to
    // the restarted server.
    m_other = std::make_unique<fb::Connection>(ServerParams());
    addOrder(3);
    m_main->AAccRefresh->trigger();
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
    EXPECT_EQ(shownOrders(), (QList<int>{1, 2, 3}));
    // The datasets were closed in between, so the window must have kept the order's key itself to
    // return to it.
    EXPECT_EQ(m_main->Journal->CurrentIdDoc(), 2) << "the order that was current";
    EXPECT_TRUE(AccSidePagesOf(*m_main)->QSpDocAccPlat.isActive());
    EXPECT_EQ(footerCount(), QStringLiteral("3"));
    // The session is the user's again: the database knows who writes.
    fb::Query user(m_data.IBTransaction1,
                   QStringLiteral("select rdb$get_context('USER_SESSION', 'QX_USER_NAME') from rdb$database"));
    // Firebird keeps USER_SESSION variables per attachment, so a new connection starts without
    // them and the name must be set again after reopening.
    user.execute();
    ASSERT_TRUE(user.next());
    EXPECT_EQ(user.value(0).toString(), m_data.UserName);
}

TEST_F(MainWindowRefresh, TheTimerTakesTheServerBackOnItsOwn)
{
    select(2);
    m_other.reset();
    m_server->stop();
    // The first tick meets the stopped server and closes the journal; the tick after the restart
    // reopens it and returns to order 2. Neither may raise a message box.
    m_main->Timer1Timer();
    EXPECT_FALSE(m_main->Journal->QSpDocAccZag.isActive());
    ASSERT_TRUE(m_server->restart()) << m_server->errorString().toStdString();
    m_main->Timer1Timer();
    EXPECT_EQ(shownOrders(), (QList<int>{1, 2}));
    EXPECT_EQ(m_main->Journal->CurrentIdDoc(), 2);
    EXPECT_TRUE(m_boxes.texts().isEmpty()) << m_boxes.texts().join('|').toStdString();
}

} // namespace
