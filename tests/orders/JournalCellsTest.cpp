/*
 * Checks two columns of the order journal that show a picture in place of a stored number: a
 * swatch in the status colour and an icon for orders from the cloud. The fixture stores four
 * orders, and openJournal builds the main window and logs in without a login window, which creates
 * the journal. Tests then go from an order to its grid cell with cell, and from the grid back to
 * orders with shownDocs. Filtering, sorting and grouping are checked to go on using the stored
 * numbers.
 */
#include "core/Messages.h"
#include "orders/FrmMainBauart.h"
#include "platform/grid/GridView.h"
#include "tests/core/forms/LoginWithoutWindow.h"
#include "tests/orders/MainWindowFixture.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QTest>

#include <memory>

namespace {

// Orders with statuses of several colours (stored as the reference book
// stores them: red in the low byte) and one received from the cloud.
class JournalCells : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        exec(QStringLiteral("delete from SPR_SOTR"));
        exec(QStringLiteral("insert into spr_status (id_status, idx, name, color) values (1, 1, 'Новый', 255)"));
        // 16744448 is FF8000 in hexadecimal. With red in the low byte that reads as red 0, green
        // 128, blue 255, the colour expected below.
        exec(QStringLiteral("insert into spr_status (id_status, idx, name, color) values (2, 2, 'Замер', 16744448)"));
        exec(QStringLiteral("insert into spr_status (id_status, idx, name, color) values (3, 3, 'Без цвета', null)"));
        const struct
        {
            int doc;
            QVariant status, cloudId, cloudStatus;
        } orders[] = {{1, 1, 77, 1}, {2, 2, {}, {}}, {3, 3, {}, {}}, {4, {}, {}, {}}};
        for (const auto &o : orders)
            exec(QStringLiteral("insert into doc_acc_zag (id_doc, depno, docnum, docdate, sotr_name, kurs, status, "
                                "cloud_id_doc, cloud_status) values (:id, 0, :id, :d, 'admin', 1, :s, :ci, :cs)"),
                 {{"id", o.doc}, {"d", QDate::currentDate()}, {"s", o.status}, {"ci", o.cloudId}, {"cs", o.cloudStatus}});
    }
    void TearDown() override
    {
        // The window reads these tables, so it is destroyed before they are emptied; the orders
        // then go before the statuses they refer to.
        m_main.reset();
        exec(QStringLiteral("delete from doc_acc_zag"));
        exec(QStringLiteral("delete from spr_status"));
        MainWindowTest::TearDown();
    }
    // The main window after a login, showing the orders.
    TFrmMainBauart &openJournal()
    {
        m_main = std::make_unique<TFrmMainBauart>(m_hooks);
        m_main->AttachData(m_data);
        m_main->InstallLoginHooks();
        // The login runs through the hook installed just above, and the journal exists only after
        // it. A function that returns a value cannot use ASSERT, so the tests check the journal
        // again themselves.
        EXPECT_EQ(LoginWithoutWindow(m_data, m_main->Hooks().Login), LoginOk);
        EXPECT_TRUE(m_main->Journal);
        m_main->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        return *m_main;
    }
    // The journal's cell of an order in the named column.
    static QModelIndex cell(TFrmMainBauart &main, int doc, const char *column)
    {
        Dataset &zag = main.Journal->QSpDocAccZag;
        // Locating also makes the order the current one, which the highlight check in the colour
        // test relies on.
        EXPECT_TRUE(zag.locate(QStringLiteral("ID_DOC"), doc));
        // Record numbers and grid rows differ once the grid is sorted, filtered or grouped, so the
        // grid translates between them.
        return main.GrdSpisok->indexOfRecord(zag.currentRow())
            .siblingAtColumn(main.GrdSpisok->columnByName(QLatin1String(column)));
    }
    // The orders the journal shows, in its order.
    static QList<int> shownDocs(TFrmMainBauart &main)
    {
        QList<int> docs;
        // The numbers come in display order with filtered records left out; the key is then read
        // from the dataset, not from cell text.
        for (int record : main.GrdSpisok->gridModel()->displayRecords())
            docs << main.Journal->QSpDocAccZag.value(record, QStringLiteral("ID_DOC")).toInt();
        return docs;
    }

    TMainWindowHooks m_hooks;
    std::unique_ptr<TFrmMainBauart> m_main;
};

TEST_F(JournalCells, TheStatusColumnPaintsTheStatusColourNotItsNumber)
{
    TFrmMainBauart &main = openJournal();
    ASSERT_TRUE(main.Journal);
    const struct
    {
        int doc;
        QColor colour; // invalid: nothing painted
    } cases[] = {{1, QColor(255, 0, 0)}, {2, QColor(0, 128, 255)}, {3, QColor()}, {4, QColor()}};
    for (const auto &c : cases) {
        const QModelIndex swatch = cell(main, c.doc, "ColStatusColor");
        const QVariant decoration = swatch.data(Qt::DecorationRole);
        // No colour must mean no decoration at all, not a black or white swatch.
        EXPECT_EQ(decoration.isValid(), c.colour.isValid()) << c.doc;
        if (c.colour.isValid()) {
            EXPECT_EQ(decoration.typeId(), QMetaType::QColor) << c.doc;
            EXPECT_EQ(decoration.value<QColor>(), c.colour) << c.doc;
        }
        EXPECT_TRUE(swatch.data().toString().isEmpty()) << "no number in the cell of order " << c.doc;
    }

    // The cell itself shows the colour.
    GridView &journal = *main.GrdSpisok;
    // Finding the cell makes order 1 current, so its row is painted with the highlight.
    const QModelIndex red = cell(main, 1, "ColStatusColor");
    journal.scrollTo(red);
    ASSERT_TRUE(journal.selectionModel()->isRowSelected(red.row(), red.parent())) << "the current row, highlighted";
    const QImage painted = journal.viewport()->grab(journal.visualRect(red)).toImage();
    int redPixels = 0;
    // Each comparison adds 0 or 1. Only pure red counts, so a swatch tinted by the highlight would
    // not reach the 64 pixels.
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            redPixels += QColor(painted.pixel(x, y)) == QColor(255, 0, 0);
    EXPECT_GE(redPixels, 64) << "a swatch of at least 8 x 8, on the current row too";

    // The filter row, sorting and grouping still go by the stored value.
    GroupingProxyModel &rows = *journal.gridModel();
    const int colour = journal.columnByName(QStringLiteral("ColStatusColor"));
    rows.setColumnFilter(colour, QStringLiteral("255"));
    EXPECT_EQ(shownDocs(main), QList<int>{1});
    // The filter is lifted before sorting, otherwise only order 1 would be left to sort.
    rows.setColumnFilter(colour, QString());
    journal.setSorting({{colour, Qt::DescendingOrder}});
    // As text, 255 would come before 16744448 in descending order, so this also shows that numbers
    // are compared. Only two places are checked because orders 3 and 4 are both null.
    EXPECT_EQ(shownDocs(main).mid(0, 2), (QList<int>{2, 1})) << "16744448 before 255, the nulls last";
    journal.setSorting({});
    journal.setGrouping({colour});
    QStringList groups;
    // The top-level rows are the group headings. The part after three blanks is cut off, leaving
    // caption and value. Orders 3 and 4 share the empty group, so four orders give three headings.
    for (int row = 0; row < rows.rowCount(); ++row)
        groups << rows.index(row, 0).data().toString().section(QStringLiteral("   "), 0, 0);
    EXPECT_EQ(groups, (QStringList{QStringLiteral("Статус (цв) :"), QStringLiteral("Статус (цв) : 255"),
                                   QStringLiteral("Статус (цв) : 16744448")}));
}

TEST_F(JournalCells, TheCloudColumnShowsAPictureForAnOrderFromTheCloudNotItsNumber)
{
    TFrmMainBauart &main = openJournal();
    ASSERT_TRUE(main.Journal);
    const struct
    {
        int doc;
        bool fromCloud;
    } cases[] = {{1, true}, {2, false}, {4, false}};
    for (const auto &c : cases) {
        const QModelIndex state = cell(main, c.doc, "ColCloudStatus");
        // An absent decoration converts to a null icon, so one comparison covers both kinds of
        // order.
        EXPECT_EQ(state.data(Qt::DecorationRole).value<QIcon>().isNull(), !c.fromCloud) << c.doc;
        EXPECT_EQ(state.data(Qt::ToolTipRole).toString(), c.fromCloud ? msg(MsgId::MailLoadedFromCloud) : QString())
            << c.doc;
        EXPECT_TRUE(state.data().toString().isEmpty()) << "no number in the cell of order " << c.doc;
    }
    // The filter row goes by the stored value.
    GroupingProxyModel &rows = *main.GrdSpisok->gridModel();
    // The stored 1 still works as a filter although the cell shows no number.
    rows.setColumnFilter(main.GrdSpisok->columnByName(QStringLiteral("ColCloudStatus")), QStringLiteral("1"));
    EXPECT_EQ(shownDocs(main), QList<int>{1});
}

} // namespace
