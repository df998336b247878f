/*
 * Checks that a grid's expanded groups, selection, focused record and top row can be stored before
 * its data is reloaded and put back afterwards by record key. The fixture feeds a small GridView
 * from a model of generated materials; the usual course is to shape the view, call Store, reload
 * the model, which wipes the view's state, and call Restore. The helpers read the grid through its
 * proxy model and speak in keys and group captions, because indexes do not outlive a reload. A
 * separate test runs the same cycle over a list that hands out its rows in blocks.
 */
#include "core/forms/cxStatusKeeper.h"

#include "platform/grid/GridView.h"

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <functional>

namespace {

struct Material
{
    int id;
    int kind;
    QString colour;
};

const QStringList kColours{QStringLiteral("белый"), QStringLiteral("дуб"), QStringLiteral("орех")};

// Kinds cycle from 1 to 3 and the colour changes every third id, so nine ids in a row cover each
// pair of kind and colour once. Id 21 has kind 1 and colour 7 % 3 = 1, дуб.
QList<Material> materials(int count)
{
    QList<Material> list;
    for (int id = 0; id < count; ++id)
        list.append({id, id % 3 + 1, kColours.at((id / 3) % 3)});
    return list;
}

// Fills the model anew, as a reload of the query does.
void load(QStandardItemModel &model, const QList<Material> &list)
{
    // Removing the rows invalidates the view's indexes to them, while the model keeps its four
    // columns.
    model.setRowCount(0);
    for (const Material &m : list) {
        QList<QStandardItem *> row;
        // The number in the name is padded to two digits so that text order equals id order up to
        // 99: 02 sorts before 10.
        for (const QVariant &v : {QVariant(m.id), QVariant(m.kind), QVariant(m.colour),
                                  QVariant(QStringLiteral("Материал %1").arg(m.id, 2, 10, QLatin1Char('0')))}) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            row.append(item);
        }
        model.appendRow(row);
    }
}

// A list that reads its rows ten at a time as the view needs them, as the
// book's queries do.
class LazyList : public QAbstractTableModel
{
public:
    void load(int count)
    {
        beginResetModel();
        m_count = count;
        m_read = std::min(count, kBlock);
        endResetModel();
    }
    // Tells the rows read so far, not m_count, so a key further down cannot be found until
    // fetchMore has reached it.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_read; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        // A key is its row plus 1000, which keeps keys and row numbers from passing for each other
        // in the checks.
        return index.column() == 0 ? QVariant(index.row() + 1000) : QVariant(QStringLiteral("Материал %1").arg(index.row()));
    }
    bool canFetchMore(const QModelIndex &parent) const override { return !parent.isValid() && m_read < m_count; }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!canFetchMore(parent))
            return;
        // The last block may be shorter: with 50 of 59 rows read, min(10, 9) inserts rows 50 to
        // 58. The end of the range is inclusive, hence the - 1 below.
        const int more = std::min(kBlock, m_count - m_read);
        beginInsertRows(QModelIndex(), m_read, m_read + more - 1);
        m_read += more;
        endInsertRows();
    }

private:
    static constexpr int kBlock = 10;
    int m_count = 0;
    int m_read = 0;
};

class Keeper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        load(m_model, materials(30));
        // The grid's columns stand in another order than the model's; the third value names the
        // source column. setGrouping counts grid columns, so 0 groups by kind, while setKeyField
        // counts source columns, so 0 is the id.
        m_grid.setColumns({{QStringLiteral("ColKind"), QStringLiteral("Вид"), 1, {}},
                           {QStringLiteral("ColColour"), QStringLiteral("Цвет"), 2, {}},
                           {QStringLiteral("ColName"), QStringLiteral("Наименование"), 3, {}},
                           {QStringLiteral("ColId"), QStringLiteral("Код"), 0, {}}});
        m_grid.setKeyField(0);
        m_grid.setSourceModel(&m_model);
        m_grid.setSorting({{2, Qt::AscendingOrder}});
        // Too low to show thirty rows at once, so the tests can scroll to a top row other than the
        // first.
        m_grid.resize(400, 170);
        m_grid.show();
        m_keeper.setGridView(&m_grid);
    }

    const GroupingProxyModel &model() const { return *m_grid.gridModel(); }

    // Every row the grid shows, in order.
    void forEachVisibleRow(const std::function<void(const QModelIndex &)> &f, const QModelIndex &parent = QModelIndex())
    {
        for (int r = 0; r < model().rowCount(parent); ++r) {
            const QModelIndex row = model().index(r, 0, parent);
            f(row);
            // Children of a collapsed group are left out, so what the callers find depends on what
            // is expanded.
            if (m_grid.isExpanded(row))
                forEachVisibleRow(f, row);
        }
    }

    // Finds a record only while the groups above it are expanded; otherwise the returned index is
    // invalid.
    QModelIndex rowOfKey(int key)
    {
        QModelIndex found;
        forEachVisibleRow([&](const QModelIndex &row) {
            // A group row also answers with the key of a record, so it has to be ruled out first.
            if (!model().isGroup(row) && model().recordKey(model().record(row)) == QVariant(key))
                found = row;
        });
        return found;
    }

    // Searches the direct children of parent alone, and these need not be visible.
    QModelIndex group(const QString &text, const QModelIndex &parent = QModelIndex())
    {
        for (int r = 0; r < model().rowCount(parent); ++r)
            if (model().index(r, 0, parent).data().toString() == text)
                return model().index(r, 0, parent);
        return QModelIndex();
    }

    // An entry is the parent's text, a slash and the group's own text, so the same colour under
    // two kinds stays apart. A top-level group has nothing before the slash.
    QStringList expandedGroups()
    {
        QStringList list;
        forEachVisibleRow([&](const QModelIndex &row) {
            if (model().isGroup(row) && m_grid.isExpanded(row))
                list.append(row.parent().data().toString() + u'/' + row.data().toString());
        });
        return list;
    }

    QList<int> selectedKeys()
    {
        QList<int> keys;
        for (const QModelIndex &i : m_grid.selectionModel()->selectedRows())
            keys.append(model().recordKey(model().record(i)).toInt());
        // The selection model promises no order, so the keys are sorted for comparison.
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // For a group row this is the key of the record that stands for it.
    QVariant keyOf(const QModelIndex &row) const { return model().recordKey(model().record(row)); }

    // Adds to the selection without moving the current index. The rows must be visible, or
    // rowOfKey does not find them.
    void selectRowsOf(std::initializer_list<int> keys)
    {
        for (int key : keys)
            m_grid.selectionModel()->select(rowOfKey(key), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The order of these members matters on destruction: the keeper goes first, then the grid,
    // then the model the grid shows.
    QStandardItemModel m_model{0, 4};
    GridView m_grid;
    TcxGridDBTableStatus m_keeper;
};

TEST_F(Keeper, ExpansionSelectionFocusAndTopRowSurviveAReload)
{
    m_grid.setGrouping({0, 1});
    const QModelIndex kind1 = group(QStringLiteral("Вид : 1"));
    m_grid.expand(kind1);
    m_grid.expand(group(QStringLiteral("Цвет : белый"), kind1));
    m_grid.expand(group(QStringLiteral("Цвет : дуб"), kind1));
    m_grid.expand(group(QStringLiteral("Вид : 3")));
    const QStringList expanded = expandedGroups();
    ASSERT_EQ(expanded.size(), 4);
    // All three lie in the expanded colours of kind 1: 9 is белый, 12 and 21 are дуб.
    selectRowsOf({12, 21, 9});
    // NoUpdate moves the focus and leaves the three selected rows as they are.
    m_grid.selectionModel()->setCurrentIndex(rowOfKey(21), QItemSelectionModel::NoUpdate);
    m_grid.scrollTo(rowOfKey(3), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(keyOf(m_grid.indexAt(QPoint(0, 0))), QVariant(3));

    m_keeper.Store();
    EXPECT_EQ(m_keeper.ExpandedInfos.size(), 4);
    EXPECT_EQ(m_keeper.SelectedInfos.size(), 3);
    EXPECT_EQ(m_keeper.FirstSelectedColumn, -1);
    ASSERT_TRUE(m_keeper.FocusedInfo);
    EXPECT_EQ(m_keeper.FocusedInfo->KeyValue, QVariant(21));
    // Two group levels, kind and colour, lie above the record.
    EXPECT_EQ(m_keeper.FocusedInfo->Level, 2);
    ASSERT_TRUE(m_keeper.TopInfo);
    EXPECT_EQ(m_keeper.TopInfo->KeyValue, QVariant(3));

    // The reload brings the rows in another order, one of them gone.
    QList<Material> reloaded = materials(33);
    // With the source rows reversed, stored row numbers would point to other records; only keys
    // can bring the state back.
    std::reverse(reloaded.begin(), reloaded.end());
    reloaded.removeIf([](const Material &m) { return m.id == 12; });
    load(m_model, reloaded);
    // If any state survived the reload by itself, the checks after Restore would prove nothing.
    ASSERT_TRUE(expandedGroups().isEmpty());
    ASSERT_TRUE(selectedKeys().isEmpty());

    m_keeper.Restore();
    EXPECT_EQ(expandedGroups(), expanded);
    // Record 12 was selected but is gone; it is dropped and the other two still come back.
    EXPECT_EQ(selectedKeys(), (QList<int>{9, 21}));
    EXPECT_EQ(keyOf(m_grid.currentIndex()), QVariant(21));
    EXPECT_EQ(keyOf(m_grid.indexAt(QPoint(0, 0))), QVariant(3));
    EXPECT_TRUE(m_grid.updatesEnabled());

    // Restoring again gives the same; the stored state stays.
    m_keeper.Restore();
    EXPECT_EQ(expandedGroups(), expanded);
    EXPECT_EQ(m_keeper.SelectedInfos.size(), 3);
}

TEST_F(Keeper, GroupFollowsTheRecordThatStandsForIt)
{
    m_grid.setGrouping({1});
    const QModelIndex white = group(QStringLiteral("Цвет : белый"));
    EXPECT_EQ(keyOf(white), QVariant(0)); // "Материал 00" comes first
    m_grid.expand(white);
    m_keeper.Store();

    QList<Material> reloaded = materials(30);
    // Record 0 moves from белый to орех. The group белый still exists, with records 1 and 2 in it,
    // yet the group that now holds record 0 is the one that must open.
    reloaded[0].colour = QStringLiteral("орех");
    load(m_model, reloaded);
    m_keeper.Restore();
    EXPECT_EQ(expandedGroups(), QStringList{QStringLiteral("/Цвет : орех")});
}

TEST_F(Keeper, WithoutFocusOrTopRowAtStoreTheReloadKeepsItsOwn)
{
    load(m_model, {});
    m_keeper.Store();
    EXPECT_FALSE(m_keeper.FocusedInfo);
    EXPECT_FALSE(m_keeper.TopInfo);

    load(m_model, materials(30));
    // Focus and scroll position are set after the reload, so a Restore with nothing stored for
    // them must leave both alone.
    m_grid.selectionModel()->setCurrentIndex(rowOfKey(4), QItemSelectionModel::NoUpdate);
    m_grid.scrollTo(rowOfKey(20), QAbstractItemView::PositionAtTop);
    const int scroll = m_grid.verticalScrollBar()->value();
    m_keeper.Restore();
    EXPECT_EQ(keyOf(m_grid.currentIndex()), QVariant(4));
    EXPECT_EQ(m_grid.verticalScrollBar()->value(), scroll);
}

TEST_F(Keeper, WithAllFlagsOffRestoreChangesNothing)
{
    m_grid.setGrouping({0});
    m_grid.expand(group(QStringLiteral("Вид : 2")));
    selectRowsOf({4});
    m_keeper.Store();
    m_grid.collapseAll();
    m_grid.clearSelection();

    m_keeper.LoadSelection = m_keeper.LoadExpanded = m_keeper.LoadFocusedRecord = m_keeper.LoadTopRecord = false;
    // Not the stored group, so the check below notices both a reopened kind 2 and a closed kind 3.
    m_grid.expand(group(QStringLiteral("Вид : 3")));
    m_keeper.Restore();
    EXPECT_EQ(expandedGroups(), QStringList{QStringLiteral("/Вид : 3")});
    EXPECT_TRUE(selectedKeys().isEmpty());
    EXPECT_TRUE(m_grid.updatesEnabled());
}

TEST_F(Keeper, SelectedColumnsComeBackByPosition)
{
    m_grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int key : {3, 4})
        for (int column : {1, 2})
            m_grid.selectionModel()->select(rowOfKey(key).siblingAtColumn(column), QItemSelectionModel::Select);
    m_keeper.Store();
    EXPECT_EQ(m_keeper.FirstSelectedColumn, 1);
    EXPECT_EQ(m_keeper.LastSelectedColumn, 2);

    // moveSection takes visual positions. The columns now stand as code, kind, colour, name, so
    // the stored positions 1 and 2 mean kind and colour, no longer colour and name.
    m_grid.header()->moveSection(3, 0); // the code column goes first
    load(m_model, materials(30));
    m_keeper.Restore();
    QList<int> positions;
    for (const QModelIndex &i : m_grid.selectionModel()->selectedIndexes()) {
        EXPECT_TRUE(keyOf(i) == QVariant(3) || keyOf(i) == QVariant(4));
        positions.append(m_grid.header()->visualIndex(i.column()));
    }
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (QList<int>{1, 1, 2, 2}));
}

// Records that the reload has not read yet are read as far as the stored
// ones lie; a record that is gone reads the list to its end and is skipped.
TEST(KeeperOverALazyList, RecordsBeyondTheFirstRowsReadAreFound)
{
    LazyList list;
    list.load(60);
    GridView grid;
    grid.setColumns({{QStringLiteral("ColId"), QStringLiteral("Код"), 0, {}},
                     {QStringLiteral("ColName"), QStringLiteral("Наименование"), 1, {}}});
    grid.setKeyField(0);
    grid.setSourceModel(&list);
    grid.resize(400, 170);
    grid.show();
    // Everything is read up front, because the keys used below lie beyond the first ten rows.
    while (list.canFetchMore(QModelIndex()))
        list.fetchMore(QModelIndex());
    const GroupingProxyModel &model = *grid.gridModel();
    const auto rowOfKey = [&](int key) { return model.indexOfRecord(model.recordByKey(key)); };
    const auto keyOf = [&](const QModelIndex &row) { return model.recordKey(model.record(row)); };
    for (int key : {1040, 1044, 1059})
        grid.selectionModel()->select(rowOfKey(key), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->setCurrentIndex(rowOfKey(1045), QItemSelectionModel::NoUpdate);
    grid.scrollTo(rowOfKey(1038), QAbstractItemView::PositionAtTop);
    TcxGridDBTableStatus keeper;
    keeper.setGridView(&grid);
    keeper.Store();

    // Keys now end at 1058, and the reset leaves only ten rows read, so Restore has to bring in
    // the rest.
    list.load(59); // the last record is gone
    ASSERT_EQ(model.rowCount(), 10);
    keeper.Restore();
    QList<int> selected;
    for (const QModelIndex &i : grid.selectionModel()->selectedRows())
        selected.append(keyOf(i).toInt());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{1040, 1044}));
    EXPECT_EQ(keyOf(grid.currentIndex()).toInt(), 1045);
    EXPECT_EQ(keyOf(grid.indexAt(QPoint(0, 0))).toInt(), 1038);
    // Row 45, the furthest stored record that still exists, needs only 50 rows; the search for
    // 1059 reads on to 59.
    EXPECT_EQ(model.rowCount(), 59);
}

} // namespace
