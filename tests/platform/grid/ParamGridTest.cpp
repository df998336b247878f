/*
 * Tests a grid of named parameters whose values are picked from a combo box laid over the cell.
 * Opening a list asks the value source by the parameter's name, unless the row has fixed values.
 * Choosing an item writes the cell and closes the list, while moving to another cell closes it
 * without writing. The fixture's source answers from memory and records the names it is asked for;
 * the last test reads values through a database transaction. Rows count from 0, column 0 holds the
 * names and values start at column 1.
 */
#include "platform/grid/ParamGrid.h"

#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QSignalSpy>

#include <stdexcept>

namespace {

const QString kSide = QStringLiteral("Сторона открывания");
const QString kSeal = QStringLiteral("Цвет уплотнителя");
const QString kNet = QStringLiteral("Москитная сетка");

// A grid on screen with a value source over a fixed table, counting its calls.
class ParamGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.setHeaders({QStringLiteral("Параметр"), QStringLiteral("Значение")});
        grid.setValueSource([this](const QString &name) {
            // Tests compare this list to prove when the source is asked and when it is not.
            asked << name;
            if (name == kSide)
                return QStringList{QStringLiteral("Левая"), QStringLiteral("Правая")};
            if (name == kNet)
                return QStringList{QStringLiteral("Да"), QStringLiteral("Нет")};
            // Other names, kSeal among them, get no values, which the grid must treat as an empty
            // list and not as a failure.
            return QStringList{};
        });
        // The tests rely on these rows: 0 is kSide, 1 is kNet, 2 is kSeal with an empty value.
        grid.setParams({{kSide, QStringLiteral("Правая")}, {kNet, QStringLiteral("Да")}, {kSeal, QString()}});
        grid.resize(400, 200);
        grid.show();
    }

    ParamGrid grid;
    QStringList asked;
};

TEST(ParamLines, RowsFromLinesAndBack)
{
    // The line splits at its first equals sign, so "B= x=y " keeps the second one and its blanks
    // in the value. Blank lines are dropped, and a line without the sign becomes a name with an
    // empty value.
    const QList<ParamRow> rows = paramRowsFromLines({QStringLiteral("A=1"), QStringLiteral("  "), QString(),
                                                     QStringLiteral("B= x=y "), QStringLiteral("A=2"),
                                                     QStringLiteral("C")});
    EXPECT_EQ(rows, (QList<ParamRow>{{QStringLiteral("A"), QStringLiteral("1")},
                                     {QStringLiteral("B"), QStringLiteral(" x=y ")},
                                     {QStringLiteral("A"), QStringLiteral("2")},
                                     {QStringLiteral("C"), QString()}}));

    ParamGrid grid;
    grid.setParams(rows);
    EXPECT_EQ(grid.paramCount(), 4);
    // Two rows of one name stay two lines in grid order; values stay untrimmed.
    EXPECT_EQ(grid.paramLines(), (QStringList{QStringLiteral("A=1"), QStringLiteral("B= x=y "),
                                              QStringLiteral("A=2"), QStringLiteral("C=")}));
    EXPECT_EQ(grid.params(), rows);
}

TEST(ParamLines, FirstEmptyValueCountsBlanksAsEmpty)
{
    ParamGrid grid;
    EXPECT_EQ(grid.firstEmptyRow(), -1); // no rows passes
    EXPECT_TRUE(grid.paramLines().isEmpty());
    grid.setParams({{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QStringLiteral("   ")},
                    {QStringLiteral("C"), QString()}});
    // Row 1 holds only blanks and counts as empty, so it is found before row 2.
    EXPECT_EQ(grid.firstEmptyRow(), 1);
    grid.setParamValue(1, QStringLiteral("2"));
    EXPECT_EQ(grid.firstEmptyRow(), 2);
    grid.setParamValue(2, QStringLiteral("3"));
    EXPECT_EQ(grid.firstEmptyRow(), -1);
    EXPECT_EQ(grid.paramLines(), (QStringList{QStringLiteral("A=1"), QStringLiteral("B=2"), QStringLiteral("C=3")}));
}

TEST_F(ParamGridTest, ValueListOffersTheSourcesValuesWithTheCellPreselected)
{
    ASSERT_TRUE(grid.openValueList(0));
    EXPECT_EQ(asked, QStringList{kSide});
    QComboBox *list = grid.valueList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), QStringLiteral("cbInplaceComboBox"));
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Левая"));
    EXPECT_EQ(list->currentText(), QStringLiteral("Правая"));
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(list->isVisible());
    // The list covers exactly the value cell it edits.
    EXPECT_EQ(list->geometry(), grid.visualRect(grid.model()->index(0, 1)));

    // Choosing writes the cell and closes the list.
    emit list->activated(0);
    EXPECT_EQ(grid.paramValue(0), QStringLiteral("Левая"));
    EXPECT_EQ(grid.valueList(), nullptr);
}

TEST_F(ParamGridTest, LeavingTheListWithoutChoosingKeepsTheCell)
{
    // A value that is not among the allowed ones opens with nothing selected.
    grid.setParamValue(0, QStringLiteral("Верхняя"));
    ASSERT_TRUE(grid.openValueList(0));
    QComboBox *list = grid.valueList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), -1);
    // Closing the popup leaves the combo box itself open over the cell.
    list->hidePopup();
    // The current item moves (arrow keys on the closed list) but nothing is chosen.
    list->setCurrentIndex(1);
    grid.setCurrentCell(1, 1); // the list goes away as the user moves on
    EXPECT_EQ(grid.valueList(), nullptr);
    EXPECT_EQ(grid.paramValue(0), QStringLiteral("Верхняя"));

    // A parameter the source does not know gives an empty list; the cell keeps its text.
    grid.setParamValue(2, QStringLiteral("Белый"));
    ASSERT_TRUE(grid.openValueList(2));
    ASSERT_NE(grid.valueList(), nullptr);
    // Opening succeeds even with nothing to offer.
    EXPECT_EQ(grid.valueList()->count(), 0);
    EXPECT_EQ(grid.paramValue(2), QStringLiteral("Белый"));
}

TEST_F(ParamGridTest, NameColumnNeverOpensAList)
{
    EXPECT_FALSE(grid.openValueList(0, 0));
    // The qualified call takes the view's own way to start editing, which must refuse the name
    // column just as openValueList does.
    grid.QAbstractItemView::edit(grid.model()->index(1, 0));
    EXPECT_EQ(grid.valueList(), nullptr);
    // The grid has three rows, so row 5 does not exist; the call reports that by false.
    EXPECT_FALSE(grid.openValueList(5));
    EXPECT_EQ(grid.valueList(), nullptr);
    // Refused openings must not reach the source, which may be a database query.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(ParamGridTest, LockedParametersKeepTheirValue)
{
    // With Shown the locked row still opens its list, but disabled, so the value can be seen and
    // not changed.
    grid.setLockTest([](const QString &name) { return name == kNet; }, ParamGrid::LockedList::Shown);
    ASSERT_TRUE(grid.openValueList(1));
    QComboBox *list = grid.valueList();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentText(), QStringLiteral("Да"));
    // A disabled widget must not take the keyboard focus from the grid.
    EXPECT_NE(QApplication::focusWidget(), list);
    grid.setCurrentCell(0, 1);
    EXPECT_EQ(grid.valueList(), nullptr);
    EXPECT_EQ(grid.paramValue(1), QStringLiteral("Да"));

    // Hidden: nothing opens for the locked row, the others work as before.
    grid.setLockTest([](const QString &name) { return name == kNet; }, ParamGrid::LockedList::Hidden);
    // Forgets names recorded so far, so that the check below concerns the hidden row alone.
    asked.clear();
    EXPECT_FALSE(grid.openValueList(1));
    EXPECT_EQ(grid.valueList(), nullptr);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(grid.openValueList(0));
    EXPECT_TRUE(grid.valueList()->isEnabled());
}

TEST_F(ParamGridTest, AFailingSourceLeavesTheListClosed)
{
    // The exception must not leave openValueList. It becomes a false result and a valueListFailed
    // signal carrying the text of what().
    grid.setValueSource([](const QString &) -> QStringList { throw std::runtime_error("no connection"); });
    QSignalSpy failed(&grid, &ParamGrid::valueListFailed);
    EXPECT_FALSE(grid.openValueList(0));
    EXPECT_EQ(grid.valueList(), nullptr);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("no connection"));
    EXPECT_EQ(grid.paramValue(0), QStringLiteral("Правая"));
}

TEST_F(ParamGridTest, EnterWritesTheCurrentItemAndMovesDownWhenAsked)
{
    grid.setEnterMovesDown(true);
    ASSERT_TRUE(grid.openValueList(0));
    QComboBox *list = grid.valueList();
    list->hidePopup();
    // setCurrentIndex does not emit activated, so the cell still holds Правая until Enter is
    // pressed.
    list->setCurrentIndex(0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and does not take the event over, so one event on the stack
    // serves both presses.
    QApplication::sendEvent(list, &enter);
    EXPECT_EQ(grid.paramValue(0), QStringLiteral("Левая"));
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.valueList(), nullptr);

    // On the last row Enter stays there.
    ASSERT_TRUE(grid.openValueList(2));
    // The source has no values for row 2, so the list has no current item and the cell stays empty
    // after Enter.
    QApplication::sendEvent(grid.valueList(), &enter);
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_EQ(grid.paramValue(2), QString());
}

TEST(ParamGridColumns, FixedRowValuesAndSeveralValueColumns)
{
    // A sliding insertion: one value column per sash, row 0 the plane numbers.
    ParamGrid grid;
    grid.setHeaders({QString(), QStringLiteral("Створка 1"), QStringLiteral("Створка 2")});
    QStringList asked;
    grid.setValueSource([&asked](const QString &name) {
        asked << name;
        return QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    });
    // The fixed values belong to a row number and may be set before that row is appended.
    grid.setRowValues(0, {QStringLiteral("1"), QStringLiteral("2")});
    grid.appendParam(QStringLiteral("Плоскость"), {QStringLiteral("1"), QStringLiteral("2")});
    // One value for two value columns: column 2 of this row starts empty.
    grid.appendParam(kSide, {QStringLiteral("B")});
    grid.show();

    ASSERT_TRUE(grid.openValueList(0, 2));
    EXPECT_EQ(grid.valueList()->count(), 2);
    EXPECT_EQ(grid.valueList()->currentText(), QStringLiteral("2"));
    // Fixed values take the place of the source, which is therefore not asked for row 0.
    EXPECT_TRUE(asked.isEmpty());
    emit grid.valueList()->activated(0);
    EXPECT_EQ(grid.paramValue(0, 2), QStringLiteral("1"));

    ASSERT_TRUE(grid.openValueList(1, 2));
    EXPECT_EQ(asked, QStringList{kSide});
    // The cell in column 2 is empty and matches none of A, B and C, so nothing is preselected.
    EXPECT_EQ(grid.valueList()->currentIndex(), -1);
    emit grid.valueList()->activated(2);
    EXPECT_EQ(grid.paramValue(1, 2), QStringLiteral("C"));
    EXPECT_EQ(grid.paramValue(1, 1), QStringLiteral("B"));
    EXPECT_EQ(grid.firstEmptyRow(), -1);
    // The column comes last in this call. Clearing column 1 is enough to make row 1 count as
    // empty, though column 2 still holds C.
    grid.setParamValue(1, QString(), 1);
    EXPECT_EQ(grid.firstEmptyRow(), 1);
}

TEST(ParamGridDatabase, ValuesComeFromTheProcedureInValueOrder)
{
    TempDatabase db(TempDatabase::basaScript(), {QStringLiteral("refdata.sql")});
    fb::Transaction tr(db.connection());
    const ParamGrid::ValueSource source = databaseValueSource(tr);
    EXPECT_EQ(source(QStringLiteral("Цвет уплотнителя")), (QStringList{QStringLiteral("Серый"), QStringLiteral("Черный")}));
    EXPECT_EQ(source(QStringLiteral("Сторона открывания")), (QStringList{QStringLiteral("Левая"), QStringLiteral("Правая")}));
    // An unknown name yields an empty list and no exception.
    EXPECT_TRUE(source(QStringLiteral("Нет такого")).isEmpty());
    // A name is a value for the procedure, never SQL.
    EXPECT_TRUE(source(QStringLiteral("x') or 1=1 --")).isEmpty());

    // Published once read; inside a unit of work nothing is committed.
    {
        // The new row belongs to parameter name 2, the seal colour, which had two values so far.
        // It is not committed yet.
        fb::Query insert(tr, QStringLiteral("insert into RSH_PARAM_VALUE (ID_PARAM_VALUE, ID_PARAM_NAME, FVALUE) values (23, 2, 'Белый')"));
        insert.execute();
    }
    {
        // While the savepoint lives, the source reads the third value in its own transaction but
        // must leave the commit to the unit of work.
        fb::Savepoint unit(tr);
        EXPECT_EQ(source(QStringLiteral("Цвет уплотнителя")).size(), 3);
    }
    // A second connection sees only committed rows, so its count of 2 proves that the insert is
    // still unpublished.
    fb::Connection other(db.params());
    {
        fb::Transaction seen(other);
        fb::Query count(seen, QStringLiteral("select count(*) from RSH_PARAM_VALUE where ID_PARAM_NAME = 2"));
        count.execute();
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 2);
    }
    // Called for its side effect: with no savepoint open, the read ends in a commit, which also
    // publishes the insert made earlier in the same transaction.
    source(QStringLiteral("Цвет уплотнителя"));
    // Counts in a new transaction begun after that commit, because an older one could still be
    // looking at its own snapshot.
    fb::Transaction seen(other);
    fb::Query count(seen, QStringLiteral("select count(*) from RSH_PARAM_VALUE where ID_PARAM_NAME = 2"));
    count.execute();
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 3);
}

} // namespace
