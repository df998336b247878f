/*
 * Tests a proxy model that arranges a flat table as a list or as a tree of groups, sorted and
 * filtered. The tests fill a small source table, hand it to the proxy, set the columns and then
 * grouping, sorting or a filter, and read the result back through ordinary model indexes. Two
 * kinds of number meet here: a record is a row of the source, while a column passed to the proxy
 * is a position in columns(), one less than the source column it shows. The last test walks whole
 * trees for several arrangements, before and after the source changes.
 */
#include "platform/grid/GroupingProxyModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// Records: id, kind, colour, name.
QStandardItemModel *makeSource(QObject *parent)
{
    // The model belongs to the parent. Tests declare that QObject before the proxy, and since
    // locals are destroyed in reverse order, the source outlives the proxy that reads it.
    auto *m = new QStandardItemModel(0, 4, parent);
    const struct
    {
        int id;
        int kind;
        QString colour;
        QString name;
    } rows[] = {
        {10, 2, QStringLiteral("белый"), QStringLiteral("Рама 60")},
        {11, 1, QStringLiteral("белый"), QStringLiteral("Створка")},
        {12, 2, QStringLiteral("дуб"), QStringLiteral("Импост")},
        {13, 1, QStringLiteral("дуб"), QStringLiteral("Армирование")},
        {14, 2, QStringLiteral("белый"), QStringLiteral("Анкер")},
        {15, 1, QString(), QStringLiteral("Штапик")},
    };
    for (const auto &r : rows) {
        QList<QStandardItem *> items;
        // A null colour becomes an invalid QVariant, not an empty text, so record 5 has no value
        // at all in that field.
        for (const QVariant &v : {QVariant(r.id), QVariant(r.kind), r.colour.isNull() ? QVariant() : QVariant(r.colour),
                                  QVariant(r.name)}) {
            auto *item = new QStandardItem;
            // QStandardItem keeps one value for the edit and display roles, and the ids and kinds
            // stay ints, so they can be compared as numbers.
            item->setData(v, Qt::EditRole);
            items.append(item);
        }
        m->appendRow(items);
    }
    return m;
}

QList<GridColumn> columns()
{
    // An entry gives key, caption, source column and captions for single values: kind 1 reads
    // Профиль, kind 2 Прочее. The id in source column 0 is not shown; tests reach it through
    // recordKey.
    return {{QStringLiteral("ColKind"), QStringLiteral("Вид"), 1, {{QStringLiteral("Профиль"), 1}, {QStringLiteral("Прочее"), 2}}},
            {QStringLiteral("ColColour"), QStringLiteral("Цвет"), 2, {}},
            {QStringLiteral("ColName"), QStringLiteral("Наименование"), 3, {}}};
}

// Display texts of a level, one row each: the group text or the names.
QStringList texts(const GroupingProxyModel &m, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        // A group row has its text in column 0, while a record row is told by its name in column
        // 2.
        const QModelIndex i = m.index(r, m.isGroup(m.index(r, 0, parent)) ? 0 : 2, parent);
        out.append(i.data().toString());
    }
    return out;
}

TEST(GroupingProxyModel, GroupsByLevelsAndSortsInsideGroups)
{
    QObject owner;
    GroupingProxyModel m;
    m.setSourceModel(makeSource(&owner));
    m.setColumns(columns());
    m.setGrouping({0, 1});
    // The key for column 0 comes second, yet it sets the order of the outer groups, because
    // grouping goes before sorting. Column 1 has no key, and its groups ascend.
    m.setSorting({{2, Qt::AscendingOrder}, {0, Qt::DescendingOrder}});

    // Kinds descending (their column sorts descending), colours ascending with
    // the empty value first, names ascending inside.
    EXPECT_EQ(texts(m), (QStringList{QStringLiteral("Вид : Прочее"), QStringLiteral("Вид : Профиль")}));
    const QModelIndex other = m.index(0, 0);
    EXPECT_EQ(texts(m, other), (QStringList{QStringLiteral("Цвет : белый"), QStringLiteral("Цвет : дуб")}));
    const QModelIndex otherWhite = m.index(0, 0, other);
    EXPECT_EQ(texts(m, otherWhite), (QStringList{QStringLiteral("Анкер"), QStringLiteral("Рама 60")}));
    const QModelIndex profile = m.index(1, 0);
    // Record 5 is the kind 1 record without a colour. It gets a group of its own, with nothing
    // after the colon.
    EXPECT_EQ(texts(m, profile), (QStringList{QStringLiteral("Цвет : "), QStringLiteral("Цвет : белый"), QStringLiteral("Цвет : дуб")}));

    EXPECT_EQ(m.level(other), 0);
    EXPECT_EQ(m.level(otherWhite), 1);
    // The two grouping levels are 0 and 1, so records sit on level 2.
    const QModelIndex anchor = m.index(0, 2, otherWhite);
    EXPECT_EQ(m.level(anchor), 2);
    EXPECT_FALSE(m.isGroup(anchor));
    EXPECT_EQ(m.parent(anchor), otherWhite.siblingAtColumn(0));
    EXPECT_EQ(m.parent(otherWhite), other);

    // A group stands for its first record in display order and holds all below it.
    EXPECT_EQ(m.record(otherWhite), 4);
    // Records 4 and 0 are the white ones by name, Анкер before Рама 60; record 2 is the one oak
    // record of kind 2. A record row, below, holds just itself.
    EXPECT_EQ(m.groupRecords(other), (QList<int>{4, 0, 2}));
    EXPECT_EQ(m.groupRecords(anchor), QList<int>{4});
    EXPECT_EQ(m.recordKey(4), QVariant(14));
    // Keys are the ids of the source. An unknown or invalid key gives -1, which cannot be mistaken
    // for a record number.
    EXPECT_EQ(m.recordByKey(13), 3);
    EXPECT_EQ(m.recordByKey(99), -1);
    EXPECT_EQ(m.recordByKey(QVariant()), -1);

    // Values with captions show their captions; others their value.
    m.setGrouping({});
    // The sorting stays in force without groups: row 0 is record 4, Анкер, whose kind 2 is
    // captioned only for display.
    EXPECT_EQ(m.index(0, 2).data().toString(), QStringLiteral("Анкер"));
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("Прочее"));
    EXPECT_EQ(m.index(0, 0).data(Qt::EditRole), QVariant(2));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    m.setColumnItems(0, {{QStringLiteral("Other"), 2}});
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("Other"));
    m.setColumnCaption(2, QStringLiteral("Name"));
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

TEST(GroupingProxyModel, SourceChangesRebuildOnlyWhenOrderOrGroupsMayChange)
{
    QObject owner;
    QStandardItemModel *source = makeSource(&owner);
    GroupingProxyModel m;
    m.setSourceModel(source);
    m.setColumns(columns());
    m.setGrouping({1});
    // The spies start after the setup, so that nothing it emits is counted.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);

    // Field 3 is the name. Only the colour groups here and nothing sorts, so the row can stay in
    // its place.
    source->setData(source->index(0, 3), QStringLiteral("Рама 70"));
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(changes.size(), 1);
    const QModelIndex changed = changes.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(m.record(changed), 0);
    EXPECT_EQ(changed.siblingAtColumn(2).data().toString(), QStringLiteral("Рама 70"));

    // The colour is the grouped field, and record 0 moves from белый to дуб. The groups are then
    // no colour, белый and дуб, so row 2 is дуб, with its records in source order.
    source->setData(source->index(0, 2), QStringLiteral("дуб"));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(m.groupRecords(m.index(2, 0)), (QList<int>{0, 2, 3}));

    // Record numbers are source rows, so removing record 2 turns the old record 3 into record 2.
    // It stays in the oak group together with record 0.
    source->removeRow(2);
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(m.groupRecords(m.index(2, 0)).size(), 2);
}

TEST(GroupingProxyModel, ComparesNullsFirstAndTextsExactlyWhenTheLocaleTies)
{
    // A missing value comes before 0 instead of being taken for it.
    EXPECT_LT(compareGridValues(QVariant(), 0), 0);
    EXPECT_EQ(compareGridValues(QVariant(), QVariant()), 0);
    // As texts "10" would come before "2"; numbers must compare by size, also when an int meets a
    // double.
    EXPECT_LT(compareGridValues(2, 10), 0);
    EXPECT_LT(compareGridValues(1.5, 2), 0);
    EXPECT_LT(compareGridValues(QStringLiteral("а"), QStringLiteral("б")), 0);
    // Locale collation may pass over the hyphen and call these two equal. The result must still
    // differ from 0, or different texts would count as one value.
    EXPECT_NE(compareGridValues(QStringLiteral("ab"), QStringLiteral("a-b")), 0);
    EXPECT_EQ(compareGridValues(QStringLiteral("дуб"), QStringLiteral("дуб")), 0);
}

TEST(GroupingProxyModel, AnImageColumnShowsItsValuesImageInPlaceOfTheText)
{
    QObject owner;
    GroupingProxyModel m;
    m.setSourceModel(makeSource(&owner));
    m.setColumns(columns());
    // The function gets the cell's value, and an invalid QVariant from it means there is no image.
    m.setColumnImage(1, [](const QVariant &value) { return value == QStringLiteral("дуб") ? QVariant(42) : QVariant(); });
    const QModelIndex oak = m.index(2, 1);
    EXPECT_EQ(oak.data(Qt::DecorationRole), QVariant(42));
    EXPECT_FALSE(oak.data(Qt::DisplayRole).isValid()) << "no text beside the image";
    EXPECT_FALSE(m.index(0, 1).data(Qt::DecorationRole).isValid()) << "a value without an image shows nothing";
    m.setColumnFilter(1, QStringLiteral("дуб"));
    EXPECT_EQ(m.rowCount(), 2) << "the filter goes by the value";
    // Row 2 exists again only because the new columns drop the filter as well: filtered, the model
    // had just rows 0 and 1.
    m.setColumns(columns());
    EXPECT_EQ(m.index(2, 1).data(Qt::DisplayRole).toString(), QStringLiteral("дуб")) << "new columns, no image";
}

TEST(GroupingProxyModel, AToolTipColumnTellsItsValuesMeaningAndKeepsItsCells)
{
    QObject owner;
    GroupingProxyModel m;
    m.setSourceModel(makeSource(&owner));
    m.setColumns(columns());
    // An empty text from the function means no tooltip, and the role then yields an invalid
    // QVariant.
    m.setColumnToolTip(1, [](const QVariant &value) { return value == QStringLiteral("дуб") ? QStringLiteral("Дерево") : QString(); });
    EXPECT_EQ(m.index(2, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Дерево"));
    EXPECT_EQ(m.index(2, 1).data(Qt::DisplayRole).toString(), QStringLiteral("дуб")) << "the text stays";
    EXPECT_FALSE(m.index(0, 1).data(Qt::ToolTipRole).isValid()) << "a value without a meaning has no tooltip";
    EXPECT_FALSE(m.index(2, 0).data(Qt::ToolTipRole).isValid()) << "other columns have none";
    m.setColumns(columns());
    EXPECT_FALSE(m.index(2, 1).data(Qt::ToolTipRole).isValid()) << "new columns, no tooltip";
}

// The records below `parent`, depth first in row order, each record row
// checked against the record it shows: found again by its record, one level
// below the last grouping level.
QList<int> walkRecords(const GroupingProxyModel &m, int levels, const QModelIndex &parent = QModelIndex())
{
    QList<int> records;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex row = m.index(r, 0, parent);
        if (m.isGroup(row)) {
            // value(0) gives 0 for an empty list instead of asserting, so a wrongly empty group
            // does not stop the walk here.
            EXPECT_EQ(m.groupRecords(row).value(0), m.record(row)) << "a group stands for its first record";
            const QList<int> below = walkRecords(m, levels, row);
            EXPECT_EQ(below, m.groupRecords(row));
            records += below;
            continue;
        }
        const int record = m.record(row);
        // Looking the record up must lead back to this very index, parent included, which ties
        // both directions of the mapping together.
        EXPECT_EQ(m.indexOfRecord(record), row) << "record " << record;
        EXPECT_EQ(m.level(row), levels);
        EXPECT_EQ(m.rowCount(row), 0);
        EXPECT_EQ(m.index(r, 2, parent).data(Qt::EditRole), m.sourceModel()->index(record, 3).data(Qt::EditRole));
        records.append(record);
    }
    return records;
}

// Global because Qt takes the message handler as a plain function pointer, so the lambda installed
// below cannot capture a local list.
QStringList g_modelWarnings;

TEST(GroupingProxyModel, EveryArrangementIsAConsistentTreeWithRowsAppendedAndChanged)
{
    // In "sorted" the names descend from Штапик (5) and Створка (1) to Анкер (4). Уплотнитель
    // falls between the first two, so record 6 takes second place. In "grouped twice" nothing
    // sorts, and records of one group keep source order.
    const struct
    {
        const char *name;
        QList<int> grouping;
        QList<GridSortKey> sorting;
        // Matches part of the value, as ду finds дуб; an empty text filters nothing.
        QString colourFilter;
        QList<int> shown;         // records in display order
        QList<int> shownAfterAdd; // with record 6 (kind 1, дуб, "Уплотнитель") appended
    } cases[] = {
        {"plain", {}, {}, {}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6}},
        {"sorted", {}, {{2, Qt::DescendingOrder}}, {}, {5, 1, 0, 2, 3, 4}, {5, 6, 1, 0, 2, 3, 4}},
        {"filtered", {}, {}, QStringLiteral("ду"), {2, 3}, {2, 3, 6}},
        {"grouped", {0}, {{2, Qt::AscendingOrder}}, {}, {3, 1, 5, 4, 2, 0}, {3, 1, 6, 5, 4, 2, 0}},
        {"grouped twice", {0, 1}, {}, {}, {5, 1, 3, 0, 4, 2}, {5, 1, 3, 6, 0, 4, 2}},
    };
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        g_modelWarnings.append(text);
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        g_modelWarnings.clear();
        QObject owner;
        QStandardItemModel *source = makeSource(&owner);
        GroupingProxyModel m;
        // Attached before the source is set, so it checks the model through every later step. It
        // reports faults as Qt warnings, which the handler collects for the comparison at the end
        // of the case.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Warning);
        m.setSourceModel(source);
        m.setColumns(columns());
        m.setGrouping(c.grouping);
        m.setSorting(c.sorting);
        m.setColumnFilter(1, c.colourFilter);
        EXPECT_EQ(walkRecords(m, int(c.grouping.size())), c.shown);
        EXPECT_EQ(m.displayRecords(), c.shown);

        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QList<QStandardItem *> items;
        for (const QVariant &v : {QVariant(16), QVariant(1), QVariant(QStringLiteral("дуб")), QVariant(QStringLiteral("Уплотнитель"))}) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            items.append(item);
        }
        source->appendRow(items);
        EXPECT_EQ(resets.size(), c.grouping.isEmpty() && c.sorting.isEmpty() ? 0 : 1)
            << "a list, filtered or not, takes appended rows without a reset";
        EXPECT_EQ(walkRecords(m, int(c.grouping.size())), c.shownAfterAdd);
        EXPECT_EQ(m.displayRecords(), c.shownAfterAdd);

        // A change of a field that orders nothing reaches the record's row.
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        // Field 0 is the id, which has no column in the proxy. The change is still announced on
        // the record's row, and recordKey then reads the new id.
        source->setData(source->index(6, 0), 26);
        ASSERT_EQ(changes.size(), 1);
        const QModelIndex changed = changes.at(0).at(0).value<QModelIndex>();
        EXPECT_EQ(changed, m.indexOfRecord(6));
        EXPECT_EQ(m.recordKey(m.record(changed)), QVariant(26));
        EXPECT_EQ(g_modelWarnings, QStringList());
    }
    qInstallMessageHandler(previous);
}

} // namespace
