/*
 * Exercises the grid widget and its footer from outside, through public calls, simulated mouse and
 * key input, and comparison of painted pixels. A test normally gives a GridView its columns, then
 * a small QStandardItemModel, changes something, and reads the outcome from the grid, its header
 * or its gridModel(). Three numberings must be kept apart: logical columns, which stay put when
 * the user drags a heading; visual positions, which do not; and records, the source model's row
 * numbers, which sorting, grouping and filtering leave unchanged while display rows move. The
 * captions in gridTexts() are shared by the whole process, so a test that alters them has to put
 * them back.
 */
#include "platform/grid/GridView.h"

#include "platform/grid/GridFilterRow.h"
#include "platform/grid/GridFooter.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The order here fixes the logical indexes used as bare numbers throughout the tests: 0 is the id,
// 1 the name, 2 the kind and 3 the price. Inserting a column anywhere but at the end would shift
// them.
QList<GridColumn> columns()
{
    return {{QStringLiteral("ColId"), QStringLiteral("Код"), 0, {}},
            {QStringLiteral("ColName"), QStringLiteral("Наименование"), 1, {}},
            {QStringLiteral("ColKind"), QStringLiteral("Вид"), 2, {}},
            {QStringLiteral("ColPrice"), QStringLiteral("Цена"), 3, {}}};
}

// Six records whose values follow from the row number i: id 100 + i, kind i % 2, price 10.5 * i.
// Record 3, for example, has id 103, kind 1 and price 31.5. The parent owns the model, so callers
// need not delete it.
QStandardItemModel *makeSource(QObject *parent)
{
    auto *m = new QStandardItemModel(0, 4, parent);
    for (int i = 0; i < 6; ++i) {
        QList<QStandardItem *> row;
        for (const QVariant &v : {QVariant(100 + i), QVariant(QStringLiteral("Материал %1").arg(i)), QVariant(i % 2), QVariant(10.5 * i)}) {
            auto *item = new QStandardItem;
            // Stored as a QVariant under the edit role, a number stays a number instead of
            // becoming text.
            item->setData(v, Qt::EditRole);
            row.append(item);
        }
        // The model takes ownership of the items here, which is why they are created without a
        // parent and never deleted.
        m->appendRow(row);
    }
    return m;
}

// Walks the visual positions from left to right and turns each into its logical index before
// asking for the name. Hidden columns are listed too, since they keep a position in the header.
QStringList visualNames(const GridView &grid)
{
    QStringList names;
    for (int v = 0; v < grid.columnCount(); ++v)
        names.append(grid.columnName(grid.header()->logicalIndex(v)));
    return names;
}

TEST(GridView, ColumnStatesCarryOrderWidthVisibilityGroupingAndSorting)
{
    GridView grid;
    grid.setColumns(columns());
    grid.setSourceModel(makeSource(&grid));
    // Moving the price from position 3 to 0 pushes the others one to the right, so the id lands at
    // 1, the name at 2 and the kind at 3. The calls below still use logical indexes, which the
    // move does not change.
    grid.header()->moveSection(3, 0); // price first
    grid.header()->resizeSection(1, 230);
    grid.header()->resizeSection(0, 77);
    grid.setColumnHidden(0, true);
    grid.setGrouping({2});
    // The order of the list is the priority of the keys: the name gets sort index 0 and the price
    // 1.
    grid.setSorting({{1, Qt::DescendingOrder}, {3, Qt::AscendingOrder}});

    const QList<GridColumnState> states = grid.columnStates();
    ASSERT_EQ(states.size(), 4);
    // The states come in logical order, whatever the visual order. The hidden id still reports the
    // width of 77 it had before hiding, and -1 marks a column that takes no part in grouping or
    // sorting.
    EXPECT_EQ(states.at(0), (GridColumnState{QStringLiteral("ColId"), 1, 77, false, -1, -1, Qt::AscendingOrder}));
    EXPECT_EQ(states.at(1), (GridColumnState{QStringLiteral("ColName"), 2, 230, true, -1, 0, Qt::DescendingOrder}));
    EXPECT_EQ(states.at(2).groupIndex, 0);
    EXPECT_EQ(states.at(3).position, 0);
    EXPECT_EQ(states.at(3).sortIndex, 1);

    // Another grid whose columns come in another order, one of them new, takes
    // the layout by column name; the new column keeps its place among the others.
    GridView other;
    QList<GridColumn> reordered = columns();
    // The kind and the id change places, so ColId is now logical column 2. Restoring by index
    // instead of by name would give the wrong columns their widths and sort keys.
    std::swap(reordered[0], reordered[2]);
    reordered.append({QStringLiteral("ColNew"), QStringLiteral("Новая"), 1, {}});
    other.setColumns(reordered);
    // The model belongs to the first grid. That holds because `other` is declared later and is
    // therefore destroyed first.
    other.setSourceModel(grid.sourceModel());
    QList<GridColumnState> stored = states;
    // A stored column that this grid does not have, claiming position 0 and places in the grouping
    // and sorting. It must be passed over without displacing the real columns or adding a key.
    stored.append({QStringLiteral("ColGone"), 0, 50, false, 1, 2, Qt::AscendingOrder});
    other.setColumnStates(stored);

    EXPECT_EQ(visualNames(other), (QStringList{QStringLiteral("ColPrice"), QStringLiteral("ColId"), QStringLiteral("ColName"),
                                               QStringLiteral("ColKind"), QStringLiteral("ColNew")}));
    const int id = other.columnByName(QStringLiteral("ColId"));
    EXPECT_TRUE(other.isColumnHidden(id));
    EXPECT_EQ(other.header()->sectionSize(other.columnByName(QStringLiteral("ColName"))), 230);
    EXPECT_EQ(other.grouping(), QList<int>{other.columnByName(QStringLiteral("ColKind"))});
    EXPECT_EQ(other.sorting(), (QList<GridSortKey>{{other.columnByName(QStringLiteral("ColName")), Qt::DescendingOrder},
                                                   {other.columnByName(QStringLiteral("ColPrice")), Qt::AscendingOrder}}));
    // With several sort keys the header's arrow stands on the first one, here the name.
    EXPECT_EQ(other.header()->sortIndicatorSection(), other.columnByName(QStringLiteral("ColName")));

    // A hidden column keeps its width for the next layout and shows with it again.
    EXPECT_EQ(other.columnStates().at(id).width, 77);
    other.setColumnHidden(id, false);
    EXPECT_EQ(other.header()->sectionSize(id), 77);
}

TEST(GridView, ALongCaptionWidensItsColumnSoThatTheHeadingIsWhole)
{
    GridView grid;
    grid.setColumns({{QStringLiteral("ColDocNum"), QStringLiteral("Номер документа входящий"), 0, {}},
                     {QStringLiteral("ColId"), QStringLiteral("Код"), 1, {}}});
    // Measured with the header's own font, so the check holds under any style. The section must be
    // strictly wider than the bare text, because a heading also needs room around it.
    const int caption = grid.header()->fontMetrics().horizontalAdvance(QStringLiteral("Номер документа входящий"));
    EXPECT_GT(grid.header()->sectionSize(0), caption);
    EXPECT_EQ(grid.header()->sectionSize(1), grid.header()->defaultSectionSize()) << "a short caption keeps the usual width";
}

// Replaces two captions and leaves the rest, which shows that the menu reads the texts when it is
// created. The checks are EXPECTs, which carry on after a failure; a failing ASSERT would return
// before the last line and leave the changed captions to later tests.
TEST(GridView, HeaderMenuSpeaksTheGridTextsAndActs)
{
    const GridTexts saved = gridTexts();
    gridTexts().sortAscending = QStringLiteral("Сортировка по возрастанию");
    gridTexts().groupByField = QStringLiteral("Группировать по этому полю");

    GridView grid;
    grid.setColumns(columns());
    grid.setSourceModel(makeSource(&grid));
    // Created without a parent, so the unique_ptr is the menu's only owner.
    std::unique_ptr<QMenu> menu(grid.createHeaderMenu(2, nullptr));
    QMap<QString, QAction *> actions;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            actions.insert(a->text(), a);
    // QMap sorts by key, so this list is alphabetical, Latin before Cyrillic, and says nothing
    // about the order of the entries in the menu.
    EXPECT_EQ(actions.keys(), (QStringList{QStringLiteral("Best Fit"), QStringLiteral("Best Fit (all columns)"), QStringLiteral("None"),
                                           QStringLiteral("Remove This Column"), QStringLiteral("Sort Descending"),
                                           QStringLiteral("Группировать по этому полю"), QStringLiteral("Сортировка по возрастанию")}));

    actions.value(QStringLiteral("Группировать по этому полю"))->trigger();
    EXPECT_EQ(grid.grouping(), QList<int>{2});
    // Grouping turns the flat list into a tree: branches get their expanders, and the first
    // top-level row is a group heading that spans all columns.
    EXPECT_TRUE(grid.rootIsDecorated());
    EXPECT_TRUE(grid.isFirstColumnSpanned(0, QModelIndex()));
    actions.value(QStringLiteral("Сортировка по возрастанию"))->trigger();
    EXPECT_EQ(grid.sorting(), (QList<GridSortKey>{{2, Qt::AscendingOrder}}));
    actions.value(QStringLiteral("None"))->trigger();
    EXPECT_TRUE(grid.sorting().isEmpty());
    EXPECT_EQ(grid.header()->sortIndicatorSection(), -1);
    actions.value(QStringLiteral("Remove This Column"))->trigger();
    EXPECT_TRUE(grid.isColumnHidden(2));

    // A second menu on the grouped column offers to ungroup it.
    std::unique_ptr<QMenu> again(grid.createHeaderMenu(2, nullptr));
    // If no entry carried this caption the loop would do nothing, and the check for empty grouping
    // after it would fail, so a missing entry does not go unnoticed.
    for (QAction *a : again->actions())
        if (a->text() == QStringLiteral("Группировать по этому полю")) {
            EXPECT_TRUE(a->isChecked());
            a->trigger();
        }
    EXPECT_TRUE(grid.grouping().isEmpty());
    EXPECT_FALSE(grid.rootIsDecorated());
    gridTexts() = saved;
}

// The price starts as the second of two keys. The first click makes it the sole key, ascending,
// instead of flipping it; only a click on the column that already sorts alone reverses the order.
TEST(GridView, HeaderClickSortsByThatColumnAlone)
{
    GridView grid;
    grid.setColumns(columns());
    grid.setSourceModel(makeSource(&grid));
    grid.resize(600, 300);
    grid.show();
    grid.setSorting({{1, Qt::AscendingOrder}, {3, Qt::AscendingOrder}});
    QHeaderView *header = grid.header();
    const QPoint onPrice(header->sectionViewportPosition(3) + 5, header->height() / 2);
    // The click goes to the viewport because a QHeaderView, as a scroll area, gets its mouse
    // events there, and the position is in viewport coordinates.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onPrice);
    EXPECT_EQ(grid.sorting(), (QList<GridSortKey>{{3, Qt::AscendingOrder}}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onPrice);
    EXPECT_EQ(grid.sorting(), (QList<GridSortKey>{{3, Qt::DescendingOrder}}));
    // Descending by price puts record 5 on top, with price 10.5 * 5 = 52.5 and id 105.
    EXPECT_EQ(grid.gridModel()->index(0, 0).data(), QVariant(105));
}

TEST(GridView, CurrentRecordIsTheRecordOfTheCurrentRow)
{
    GridView grid;
    grid.setColumns(columns());
    grid.setSourceModel(makeSource(&grid));
    EXPECT_EQ(grid.currentRecord(), -1);
    grid.setSorting({{0, Qt::DescendingOrder}});
    grid.setCurrentIndex(grid.gridModel()->index(1, 0));
    // Ids descending run 105, 104 and so on, so display row 1 holds id 104, which is record 4 of
    // the source.
    EXPECT_EQ(grid.currentRecord(), 4);
    grid.setGrouping({2});
    grid.setCurrentIndex(grid.gridModel()->index(0, 0));
    // Once grouped, the top row is a group heading. It stands for no single record and so answers
    // -1, the same as having no current row.
    EXPECT_EQ(grid.currentRecord(), -1);
}

} // namespace

namespace {

// Names of the records shown, in display order.
QStringList shownNames(const GridView &grid)
{
    QStringList names;
    for (int record : grid.gridModel()->displayRecords())
        names << grid.gridModel()->cellText(record, 1);
    return names;
}

// Like makeSource() but with chosen names: record i gets id i + 1, kind i % 2 and price 1.5 * i.
// Ids therefore run one ahead of records, so id 3 belongs to record 2.
QStandardItemModel *namesSource(QObject *parent, const QStringList &names)
{
    auto *m = new QStandardItemModel(0, 4, parent);
    for (int i = 0; i < names.size(); ++i) {
        QList<QStandardItem *> row;
        for (const QVariant &v : {QVariant(i + 1), QVariant(names.at(i)), QVariant(i % 2), QVariant(1.5 * i)}) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            row.append(item);
        }
        m->appendRow(row);
    }
    return m;
}

// Filters on several columns must all hold for a row to stay. A filter matches anywhere in the
// shown text and ignores case, so "ОКНО" keeps both "Окно кухня" and "окно спальня".
TEST(GridView, TheFilterRowKeepsRowsHoldingWhatIsTypedUnderEveryColumn)
{
    GridView grid;
    grid.setColumns(columns());
    grid.setSourceModel(namesSource(&grid, {QStringLiteral("Окно кухня"), QStringLiteral("Дверь"),
                                            QStringLiteral("окно спальня"), QStringLiteral("Балкон")}));
    grid.gridModel()->setColumnItems(2, {{QStringLiteral("Чёт"), 0}, {QStringLiteral("Нечет"), 1}});
    // The filter row does not exist until it is first asked for, so callers must expect null
    // before that.
    EXPECT_EQ(grid.filterRow(), nullptr);
    grid.setFilterRowVisible(true);
    grid.resize(600, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_NE(grid.filterRow(), nullptr);
    EXPECT_GT(grid.header()->height(), grid.filterRow()->preferredHeight()) << "captions above the filter row";

    // The edit under a column lies under it, wherever the user moves it.
    grid.header()->moveSection(1, 3);
    // Edits are looked up by logical column, so 1 is still the name after the move.
    QLineEdit *names = grid.filterRow()->edit(1);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->x(), grid.header()->sectionViewportPosition(1));
    EXPECT_EQ(names->width(), grid.header()->sectionSize(1));

    // The clear button comes with the text it clears.
    EXPECT_FALSE(names->isClearButtonEnabled());
    names->setText(QStringLiteral("ОКНО"));
    EXPECT_TRUE(names->isClearButtonEnabled());
    EXPECT_EQ(shownNames(grid), (QStringList{QStringLiteral("Окно кухня"), QStringLiteral("окно спальня")}));
    // Columns shown through a list filter by what they show.
    grid.filterRow()->edit(2)->setText(QStringLiteral("нечет"));
    // Both names that contain the typed word have kind 0, shown as "Чёт", so asking for "нечет" as
    // well leaves nothing.
    EXPECT_TRUE(shownNames(grid).isEmpty());
    grid.filterRow()->edit(2)->setText(QStringLiteral("Чёт"));
    EXPECT_EQ(shownNames(grid), (QStringList{QStringLiteral("Окно кухня"), QStringLiteral("окно спальня")}));
    names->clear();
    // With the name filter gone, the list filter alone keeps records 0 and 2. "Нечет" does not
    // match "Чёт", because е and ё count as different letters.
    EXPECT_EQ(shownNames(grid), (QStringList{QStringLiteral("Окно кухня"), QStringLiteral("окно спальня")}));
    grid.filterRow()->edit(2)->clear();
    EXPECT_EQ(shownNames(grid).size(), 4);

    // Sorted and grouped, the filter still holds.
    grid.setSorting({{1, Qt::AscendingOrder}});
    names->setText(QStringLiteral("о"));
    // "Дверь" is the only name without an "о". The other three come in name order.
    EXPECT_EQ(shownNames(grid), (QStringList{QStringLiteral("Балкон"), QStringLiteral("Окно кухня"),
                                             QStringLiteral("окно спальня")}));
    names->setText(QStringLiteral("н"));
    grid.setGrouping({2});
    // The letter "н" again drops only "Дверь". The groups come first and the name order applies
    // inside them: kind 0 holds the two windows, kind 1 holds "Балкон", which therefore moves from
    // first to last.
    EXPECT_EQ(shownNames(grid), (QStringList{QStringLiteral("Окно кухня"), QStringLiteral("окно спальня"),
                                             QStringLiteral("Балкон")}));

    grid.setFilterRowVisible(false);
    // Hiding keeps the filter row object, so it can still be asked for its height. The header must
    // have given back the space, which leaves it lower than two such rows.
    EXPECT_LT(grid.header()->height(), grid.filterRow()->preferredHeight() * 2);
}

// Types the letters one key at a time, as a keyboard of any layout does.
void type(QWidget &widget, const QString &letters)
{
    for (const QChar letter : letters) {
        // The key code is deliberately unknown and only the text carries the letter, so the grid
        // has to search by the event's text. sendEvent() delivers at once and does not take
        // ownership, so an event on the stack is enough.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(&widget, &press);
    }
}

TEST(GridView, TypingFindsTheNextRowOfTheCurrentColumnThatBeginsWithIt)
{
    GridView grid;
    grid.setColumns(columns());
    grid.setSourceModel(namesSource(&grid, {QStringLiteral("Балкон"), QStringLiteral("Окно кухня"), QStringLiteral("Дверь"),
                                            QStringLiteral("окно спальня"), QStringLiteral("Окна")}));
    grid.resize(600, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    // The column of the current index decides which texts are searched, so it is set along with
    // the row.
    grid.setCurrentIndex(grid.gridModel()->indexOfRecord(0).siblingAtColumn(1));

    type(grid, QStringLiteral("ок"));
    // Starting from "Балкон", the first name that begins with "ок" in either case is record 1.
    EXPECT_EQ(grid.currentRecord(), 1);
    EXPECT_EQ(grid.incrementalSearchText(), QStringLiteral("ок"));
    // The letters extend the same search. "окн" still fits record 1, so the row stays; "окна" fits
    // neither "Окно кухня" nor "окно спальня" and moves on to record 4.
    type(grid, QStringLiteral("на"));
    EXPECT_EQ(grid.currentRecord(), 4) << "the first from the current row on that begins so";
    // A letter no row continues with is refused.
    type(grid, QStringLiteral("ж"));
    EXPECT_EQ(grid.currentRecord(), 4);
    EXPECT_EQ(grid.incrementalSearchText(), QStringLiteral("окна"));
    QTest::keyClick(&grid, Qt::Key_Backspace);
    EXPECT_EQ(grid.incrementalSearchText(), QStringLiteral("окн"));
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_TRUE(grid.incrementalSearchText().isEmpty());

    // A new search starts at the current row and wraps to the top.
    type(grid, QStringLiteral("б"));
    // The current row was record 4, the last one, so "Балкон" is reached only by going round the
    // end.
    EXPECT_EQ(grid.currentRecord(), 0);
    // Moving ends the search; the next letters start a new one.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_TRUE(grid.incrementalSearchText().isEmpty());
    // In another column.
    grid.setCurrentIndex(grid.gridModel()->indexOfRecord(0).siblingAtColumn(0));
    type(grid, QStringLiteral("3"));
    // Ids are numbers, yet they are found by their shown text: "3" is the id of record 2.
    EXPECT_EQ(grid.currentRecord(), 2);

    grid.setIncrementalSearch(false);
    type(grid, QStringLiteral("5"));
    EXPECT_EQ(grid.currentRecord(), 2);
}

// The search and the filter compare the texts the cells show; those are
// kept between searches, so every way the shown text can change must reach
// them.
TEST(GridView, SearchAndFilterSeeEveryChangeOfTheShownTexts)
{
    // One way of changing what cells show, made either through the source model or through the
    // grid's own model. The label names the case in a failure message.
    struct Case
    {
        const char *change;
        std::function<void(QStandardItemModel &, GridView &)> apply;
        int column;            // searched and filtered
        QString wanted;        // typed or filtered for
        QList<int> found;      // records the filter keeps; the search finds the first
    };
    const QList<Case> cases = {
        {"a cell's value", [](QStandardItemModel &m, GridView &) { m.item(2, 1)->setData(QStringLiteral("Окно зал"), Qt::EditRole); },
         1, QStringLiteral("окно"), {1, 2, 3}},
        {"a row appended",
         [](QStandardItemModel &m, GridView &) {
             QList<QStandardItem *> row;
             for (const QVariant &v : {QVariant(9), QVariant(QStringLiteral("Окно новое")), QVariant(1), QVariant(0.0)}) {
                 auto *item = new QStandardItem;
                 item->setData(v, Qt::EditRole);
                 row.append(item);
             }
             m.appendRow(row);
         },
         1, QStringLiteral("окно"), {1, 3, 4}},
        {"a row removed", [](QStandardItemModel &m, GridView &) { m.removeRow(0); }, 1, QStringLiteral("окно"), {0, 2}},
        {"the column's list", [](QStandardItemModel &, GridView &g) {
             g.gridModel()->setColumnItems(2, {{QStringLiteral("Чёт"), 0}, {QStringLiteral("Нечет"), 1}});
         },
         2, QStringLiteral("нечет"), {1, 3}},
        {"the column's display", [](QStandardItemModel &, GridView &g) {
             // Doubling the prices 0, 1.5, 3 and 4.5 shows №0, №3, №6 and №9, so "№3" fits record
             // 1 alone. Matching the raw value would find nothing.
             g.gridModel()->setColumnDisplay(3, [](const QVariant &v) { return QStringLiteral("№%1").arg(v.toDouble() * 2); });
         },
         3, QStringLiteral("№3"), {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        GridView grid;
        grid.setColumns(columns());
        auto *source = namesSource(&grid, {QStringLiteral("Балкон"), QStringLiteral("Окно кухня"), QStringLiteral("Дверь"),
                                           QStringLiteral("окно спальня")});
        grid.setSourceModel(source);
        // Texts made before the change.
        grid.setCurrentIndex(grid.gridModel()->indexOfRecord(0).siblingAtColumn(c.column));
        // No shown text contains this letter, so search and filter have to look through the whole
        // column and come away empty, which makes them produce the texts that the change must then
        // replace.
        grid.keyboardSearch(QStringLiteral("ъ"));
        grid.gridModel()->setColumnFilter(c.column, QStringLiteral("ъ"));
        // The filter is lifted before the change so that record 0 is on display again and the
        // search below runs over all rows.
        grid.gridModel()->setColumnFilter(c.column, QString());

        c.apply(*source, grid);
        // Starting from record 0 makes the search meet the matching records in display order, so
        // it must stop at the first of the expected ones.
        grid.setCurrentIndex(grid.gridModel()->indexOfRecord(0).siblingAtColumn(c.column));
        grid.keyboardSearch(c.wanted);
        EXPECT_EQ(grid.currentRecord(), c.found.first());
        EXPECT_EQ(grid.incrementalSearchText(), c.wanted);
        // Set only after the search has been checked, since a filter would narrow the rows the
        // search goes through.
        grid.gridModel()->setColumnFilter(c.column, c.wanted);
        EXPECT_EQ(grid.gridModel()->displayRecords(), c.found);
    }
}

} // namespace

namespace {

// A summary wider than its column shows cut with an ellipsis, as the cells
// do, never as its last digits alone (which read as another number).
// A column that comes to show a picture instead of its value (a line's
// drawing held as bytes, say) gives the rows the height of the picture, also
// when the grid had laid its rows out by the value before.
TEST(GridView, AColumnThatComesToShowAPictureTakesTheRowsHeightOfThePicture)
{
    // Declared before the grids because their image functions refer to it and may be called for as
    // long as the grids live.
    QPixmap picture(24, 24);
    picture.fill(Qt::darkGray);
    const auto show = [&picture](GridView &grid, bool pictureFirst) {
        grid.setColumns(columns());
        QStandardItemModel *source = makeSource(&grid);
        // Six lines of text make the row tall when it is laid out by value, so a height left over
        // from before the picture would differ from the expected one.
        source->item(0, 1)->setData(QStringLiteral("a\nb\nc\nd\ne\nf"), Qt::EditRole);
        const auto image = [&picture](const QVariant &) { return QVariant(picture); };
        if (pictureFirst)
            grid.gridModel()->setColumnImage(1, image);
        grid.setSourceModel(source);
        grid.resize(500, 300);
        grid.show();
        // EXPECT and not ASSERT, because the lambda returns a height and a gtest ASSERT can only
        // be used where the function returns void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        if (!pictureFirst)
            grid.gridModel()->setColumnImage(1, image);
        // Lets any layout that the change has put off to the event loop run before the row is
        // measured.
        QCoreApplication::processEvents();
        return grid.visualRect(grid.gridModel()->index(0, 0)).height();
    };
    GridView before, after;
    const int expected = show(before, true);
    // A row lower than the picture would mean the picture was not counted, and comparing two such
    // rows would prove nothing.
    ASSERT_GE(expected, 24);
    EXPECT_EQ(show(after, false), expected);
}

// Rows take the even and odd colours; the area below the last row keeps the
// grid's own background.
TEST(GridView, RowColoursLeaveTheAreaBelowTheRowsInTheBackground)
{
    GridView grid;
    grid.setColumns(columns());
    grid.setSourceModel(makeSource(&grid));
    // Taken before any colour is set, as this is what must still show below the rows. Setting the
    // row colour must not alter it.
    const QColor background = grid.palette().color(QPalette::Base);
    const QColor even(0x20, 0x40, 0xE0), odd(0xE0, 0x40, 0x20);
    ASSERT_NE(background, even);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::AlternateBase, odd);
    grid.setPalette(palette);
    grid.setAlternatingRowColors(true);
    grid.setRowColor(even);
    grid.resize(500, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // A current or selected row may be painted in the highlight colour, which would hide the row
    // colours being sampled.
    grid.setCurrentIndex(QModelIndex());
    grid.clearSelection();
    // The viewport is grabbed, not the whole grid, because visualRect() answers in viewport
    // coordinates.
    const QImage image = grid.viewport()->grab().toImage();
    const QRect last = grid.visualRect(grid.gridModel()->index(5, 0));
    // Makes sure there is empty area below the six rows, so that the sample taken 10 pixels under
    // the last one lies inside the image.
    ASSERT_LT(last.bottom() + 20, image.height());
    const int x = last.right() - 3; // beyond the text of the first column
    EXPECT_EQ(image.pixelColor(x, grid.visualRect(grid.gridModel()->index(0, 0)).center().y()), even);
    EXPECT_EQ(image.pixelColor(x, grid.visualRect(grid.gridModel()->index(1, 0)).center().y()), odd);
    EXPECT_EQ(image.pixelColor(x, last.bottom() + 10), background);
}

// Judges the painting by comparison: the footer given the full sum must look exactly like the
// footer given the text already cut.
TEST(GridFooter, ASummaryWiderThanItsColumnShowsCutWithAnEllipsis)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new GridView(&window);
    grid->setColumns(columns());
    grid->setSourceModel(makeSource(grid));
    auto *footer = new GridFooter(grid, &window);
    layout->addWidget(grid);
    layout->addWidget(footer);
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int price = grid->columnByName(QStringLiteral("ColPrice"));
    grid->header()->resizeSection(price, 70);

    const QString sum = QStringLiteral("13 499 199 500,00");
    // The 6 pixels are what the footer keeps free around the text in a column of 70, leaving 64
    // for the figures. If that margin changes in the footer, it has to change here too.
    const QString shown = footer->fontMetrics().elidedText(sum, Qt::ElideRight, 70 - 6);
    // Were the sum to fit, both images would be equal without any cutting and the test would prove
    // nothing.
    ASSERT_NE(shown, sum) << "the sum fits its column";
    footer->setText(QStringLiteral("ColPrice"), sum);
    const QImage drawn = footer->grab().toImage();
    footer->setText(QStringLiteral("ColPrice"), shown);
    EXPECT_EQ(drawn, footer->grab().toImage());
}

// Summaries being made anew show no figures, only the note saying so, as
// rows not read yet show empty: the figures of before (of other rows, say,
// before a filter) are not taken for the new ones.
TEST(GridFooter, WhilePendingItShowsItsNoteAndNoFigures)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new GridView(&window);
    grid->setColumns(columns());
    grid->setSourceModel(makeSource(grid));
    auto *footer = new GridFooter(grid, &window);
    layout->addWidget(grid);
    layout->addWidget(footer);
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString note = QStringLiteral("Итоги подсчитываются…");
    footer->setNote(note);
    // The reference image, taken while no column has a figure yet.
    const QImage noteOnly = footer->grab().toImage();

    footer->setText(QStringLiteral("ColPrice"), QStringLiteral("1 250,00"));
    const QImage figures = footer->grab().toImage();
    ASSERT_NE(figures, noteOnly) << "the figures show once summed";
    footer->setPending(true);
    EXPECT_EQ(footer->grab().toImage(), noteOnly);
    // Pending affects only the painting. The stored text can still be read, and it shows again
    // when pending ends, without being set a second time.
    EXPECT_EQ(footer->text(QStringLiteral("ColPrice")), QStringLiteral("1 250,00"));
    footer->setPending(false);
    EXPECT_EQ(footer->grab().toImage(), figures);
}

} // namespace
