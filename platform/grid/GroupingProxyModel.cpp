/*
 * Presents a flat source model as a tree: its records, filtered and sorted, under rows for the
 * groups. build() settles the display order as one list of record numbers, m_shown, and cuts it
 * into nodes that each cover a range of that list; an index carries a node and a row, from which
 * data() finds the record and its source cell. Changes of grouping, sorting or filters reset the
 * model through rebuild(), while records appended to an ungrouped, unsorted list are added at its
 * end. Texts for filters and searches are kept by column and record number, so they must be
 * dropped or extended as the source and the columns change.
 */
#include "platform/grid/GroupingProxyModel.h"

#include "platform/dataset/Dataset.h"
#include "platform/grid/DatasetModel.h"


#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <map>

// A group row, or the root.
struct GroupingProxyModel::Node
{
    // Null on the root only; parent() climbs through it.
    Node *parent = nullptr;
    int row = 0; // among the parent's children
    // Depth of a group from 0, which is also its column's place in m_grouping. The root has 0 as
    // well, so the level alone does not tell it from a top group.
    int level = 0;
    int record = -1; // the first record it holds
    QVariant value;  // a group's value
    // The rows below are records (the last grouping level, or the root when
    // nothing groups), else the groups in `children`.
    bool holdsRecords = false;
    // Not owned here: m_nodes keeps the groups alive until the next build().
    QList<Node *> children;
    // Its records in display order: m_shown[first, first + count).
    int first = 0;
    // A group made of subgroups spans all their records too, so groupRecords() can cut them out in
    // one piece.
    int count = 0;
};

namespace {

// An invalid variant and a typed one marked null count alike, so missing values sort and group as
// one.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// QString's comparisons promise only the sign of their result, not its size.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

int compareTexts(const QString &a, const QString &b)
{
    // Texts that the locale holds equal still differ, so that equal values
    // stay next to each other after sorting.
    const int byLocale = sign(QString::localeAwareCompare(a, b));
    // Compares by code units with regard to case, so only identical strings give 0.
    return byLocale != 0 ? byLocale : sign(QString::compare(a, b));
}

} // namespace

// Gives -1, 0 or 1, both for sorting and for finding where a group ends: neighbours that give 0
// share a group. Nulls equal each other and come before any value, so null against 5 gives -1 and
// null against null gives 0.
int compareGridValues(const QVariant &a, const QVariant &b)
{
    const bool aNull = isNullValue(a);
    const bool bNull = isNullValue(b);
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    // Taken before QVariant::compare, which would order strings without regard to the locale.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return compareTexts(a.toString(), b.toString());
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    // Reached when QVariant calls the two unordered, as with types it cannot compare; their texts
    // still give an order.
    return compareTexts(a.toString(), b.toString());
}

namespace {

// A slice of the records read for the filters keeps the event loop within
// this, whatever a block of the source costs beyond it.
constexpr qint64 kSliceMs = 10;

} // namespace

// The empty root stands from the start, so nodeOf() has a node to give for an invalid index before
// any source is set.
GroupingProxyModel::GroupingProxyModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Node>()), m_slices(new QTimer(this))
{
    // With an interval of 0 the timer fires after the waiting events are handled, so painting and
    // input get their turn between slices.
    m_slices->setInterval(0);
    connect(m_slices, &QTimer::timeout, this, &GroupingProxyModel::readSlice);
}

// Defaulted here because unique_ptr can delete a Node only where the type is complete.
GroupingProxyModel::~GroupingProxyModel() = default;

// Swaps the source within one reset. The old source's connections are cut first, so that its later
// signals cannot change the tree of the new one. Columns, grouping, sorting and filters stay, and
// build() applies them to the new source; null gives an empty tree.
void GroupingProxyModel::setSourceModel(QAbstractItemModel *model)
{
    beginResetModel();
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = model;
    m_columnTexts.clear();
    m_valueTexts.clear();
    if (model) {
        // These changes can renumber the records, and the kept texts are found by record number,
        // so they go before the rebuild.
        const auto reset = [this] {
            m_columnTexts.clear();
            m_valueTexts.clear();
            rebuild();
        };
        m_connections = {
            connect(model, &QAbstractItemModel::modelReset, this, reset),
            connect(model, &QAbstractItemModel::layoutChanged, this, reset),
            connect(model, &QAbstractItemModel::rowsInserted, this, &GroupingProxyModel::sourceRowsInserted),
            connect(model, &QAbstractItemModel::rowsRemoved, this, reset),
            connect(model, &QAbstractItemModel::rowsMoved, this, reset),
            connect(model, &QAbstractItemModel::columnsInserted, this, reset),
            connect(model, &QAbstractItemModel::columnsRemoved, this, reset),
            connect(model, &QAbstractItemModel::dataChanged, this, &GroupingProxyModel::forwardDataChanged),
        };
        // readSlice() stops its timer when a dataset reads beside the window, so the end of that
        // reading is what sets the slices going again.
        if (const auto *rows = qobject_cast<const DatasetModel *>(model); rows && rows->dataset())
            m_connections.append(connect(rows->dataset(), &Dataset::readBesideEnded, this, [this] {
                // The next reading starts while the rows read are placed.
                if (readsForFilters())
                    readSlice();
                emit rowsReadBeside();
            }));
    }
    build();
    endResetModel();
}

// Display functions, images, tool tips, colours, filters, grouping and sorting are all keyed by
// column number, which now means another column. They are dropped and have to be set again after
// this call.
void GroupingProxyModel::setColumns(const QList<GridColumn> &columns)
{
    const bool filtered = !m_filters.isEmpty();
    beginResetModel();
    m_columns = columns;
    m_columnTexts.clear();
    m_valueTexts.clear();
    m_display.clear();
    m_foreground.clear();
    m_images.clear();
    m_toolTips.clear();
    m_filters.clear();
    m_grouping.clear();
    m_sorting.clear();
    build();
    endResetModel();
    // Sent after the reset, when the model is whole again, and only if there was a filter to lose.
    if (filtered)
        emit filterChanged();
}

void GroupingProxyModel::setColumnCaption(int column, const QString &caption)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GroupingProxyModel::setColumnItems(int column, const ComboItems &items)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].items = items;
    // Both hold texts made with the former items; columnTexts() and mayStartWith() make them again
    // when next asked.
    m_columnTexts.erase(column);
    m_valueTexts.erase(column);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Compares with regard to case; of columns with the same name the first is found.
int GroupingProxyModel::columnByName(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name == name)
            return i;
    return -1;
}

// Leaves out columns that do not exist and repeats: with four columns, {2, 9, 2, 0} becomes {2,
// 0}. An unchanged list returns before the reset, which would cost the views their selection and
// expanded rows.
void GroupingProxyModel::setGrouping(const QList<int> &columns)
{
    QList<int> valid;
    for (int c : columns)
        if (c >= 0 && c < m_columns.size() && !valid.contains(c))
            valid.append(c);
    if (valid == m_grouping)
        return;
    m_grouping = valid;
    rebuild();
}

// The order of the keys is their priority: a later key decides only where the earlier ones tie. A
// column given twice keeps its first key, even if the second asks for the other order.
void GroupingProxyModel::setSorting(const QList<GridSortKey> &keys)
{
    QList<GridSortKey> valid;
    for (const GridSortKey &k : keys) {
        const bool taken = std::any_of(valid.begin(), valid.end(), [&](const GridSortKey &v) { return v.column == k.column; });
        if (k.column >= 0 && k.column < m_columns.size() && !taken)
            valid.append(k);
    }
    if (valid == m_sorting)
        return;
    m_sorting = valid;
    rebuild();
}

// Qt's views pass column -1 for no sorting; setSorting() drops it as out of range, which leaves no
// key and clears the sorting.
void GroupingProxyModel::sort(int column, Qt::SortOrder order)
{
    setSorting({{column, order}});
}

bool GroupingProxyModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && !isRecordIndex(index);
}

// With two grouping columns the groups have levels 0 and 1 and the records 2; without grouping the
// records have 0.
int GroupingProxyModel::level(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    const Node *node = nodeOf(index);
    if (!isRecordIndex(index))
        return node->level;
    // For a record, node is the one that holds it, hence one level more.
    return node == m_root.get() ? 0 : node->level + 1;
}

// A group row answers with its first record, so a caller that wants real records only must ask
// isGroup() as well.
int GroupingProxyModel::record(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    return isRecordIndex(index) ? recordAt(index) : nodeOf(index)->record;
}

QList<int> GroupingProxyModel::groupRecords(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    if (isRecordIndex(index))
        return {recordAt(index)};
    const Node *node = nodeOf(index);
    return m_shown.mid(node->first, node->count);
}

// Gives the stored value of the key field, not its shown text, and an invalid variant for a record
// out of range.
QVariant GroupingProxyModel::recordKey(int record) const
{
    if (!m_source || record < 0 || record >= m_source->rowCount())
        return QVariant();
    return m_source->data(m_source->index(record, m_keyField), Qt::EditRole);
}

// Goes through the rows the source counts now and fetches no further ones, so a record beyond them
// gives -1. The first match wins, and a null key finds nothing even if records have null keys.
int GroupingProxyModel::recordByKey(const QVariant &key) const
{
    if (!m_source || isNullValue(key))
        return -1;
    const int rows = m_source->rowCount();
    for (int r = 0; r < rows; ++r)
        if (recordKey(r) == key)
            return r;
    return -1;
}

// Finds the row without a search, through the vectors that build() fills. A record that a filter
// leaves out has row -1 there and gives an invalid index.
QModelIndex GroupingProxyModel::indexOfRecord(int record) const
{
    if (record < 0 || size_t(record) >= m_recordRow.size() || m_recordRow[size_t(record)] < 0)
        return QModelIndex();
    Node *holder = m_recordGroup.empty() ? m_root.get() : m_recordGroup[size_t(record)];
    return recordIndex(holder, m_recordRow[size_t(record)], 0);
}

QList<int> GroupingProxyModel::displayRecords() const
{
    return m_shown;
}

// Only the root reads on, as the source is flat. While m_fetchHeld is set the views hear that
// there is nothing more.
bool GroupingProxyModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_fetchHeld && m_source && m_source->canFetchMore(QModelIndex());
}

// Adds no rows itself: the source's rowsInserted signal brings them to sourceRowsInserted(), at
// once or later.
void GroupingProxyModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // A dataset's cursor that must first pass over rows skipped runs beside
    // the window; its rows come when it answers.
    if (const auto *model = qobject_cast<const DatasetModel *>(m_source.data()); model && model->dataset())
        model->dataset()->requestMore();
    else
        m_source->fetchMore(QModelIndex());
}

// True means that the record was not read and has now been asked for, so the caller can draw it
// empty. Group rows, records already read and sources without a dataset give false.
bool GroupingProxyModel::readUnread(const QModelIndex &index) const
{
    const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
    if (!model || !model->dataset() || !index.isValid() || !isRecordIndex(index))
        return false;
    const int record = recordAt(index);
    if (record < 0 || model->dataset()->isRowRead(record))
        return false;
    model->dataset()->requestRow(record);
    return true;
}

bool GroupingProxyModel::isReadingBeside() const
{
    const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
    return model && model->dataset() && model->dataset()->isReadingBeside();
}

// Adds rows at the end of the list without a reset where it can, so that the views keep their
// selection and position.
void GroupingProxyModel::sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    // The rows that build() fetches are announced here too. It counts them itself once it has
    // them, and a rebuild from here would nest one reset in another.
    if (m_building)
        return;
    // m_recordRow has one entry for each known record, so with 100 entries the new rows must begin
    // at 100. Rows put in between would shift the numbers of those after them.
    if (parent.isValid() || !appendsInPlace() || size_t(first) != m_recordRow.size()) {
        rebuild();
        return;
    }
    // Appended to the list: each record that passes the filters shows in
    // its own order after those shown.
    std::vector<std::pair<const std::vector<QString> *, QString>> filters;
    // columnTexts() first extends the kept texts by the new rows. The pointers rely on the map
    // keeping its elements in place while texts of further columns are added.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        filters.emplace_back(&columnTexts(it.key()), it.value());
    // Records a search skipped over show by what it says the filters keep.
    const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
    const Dataset *dataset = model ? model->dataset() : nullptr;
    QList<int> passed;
    for (int r = first; r <= last; ++r) {
        bool shown = true;
        // The binary search needs the kept records in ascending order. They alone decide on an
        // unread record, since the loop below compares only records that are read.
        if (m_keptUnread && dataset && !dataset->isRowRead(r))
            shown = std::binary_search(m_keptUnread->begin(), m_keptUnread->end(), r);
        for (size_t f = 0; shown && f < filters.size() && (!dataset || dataset->isRowRead(r)); ++f)
            shown = GridRowFilter::holds((*filters[f].first)[size_t(r)], filters[f].second);
        // Counts the rows shown before and those passed in this batch: with 40 shown and 2 passed,
        // the next one gets row 42. A record left out gets -1 but still its entry, which keeps the
        // vector as long as the source.
        m_recordRow.push_back(shown ? int(m_shown.size() + passed.size()) : -1);
        if (shown)
            passed.append(r);
    }
    // Qt must not be told of an empty range, whose last row would lie before its first.
    if (passed.isEmpty())
        return;
    const int at = int(m_shown.size());
    beginInsertRows(QModelIndex(), at, at + int(passed.size()) - 1);
    m_shown.append(passed);
    // rowCount() answers from the node and recordAt() from m_shown, so both grow between the begin
    // and the end of the insertion.
    m_root->count = int(m_shown.size());
    endInsertRows();
}

// True while the display follows the source's order, at most with records left out, so that new
// records can only come last.
bool GroupingProxyModel::appendsInPlace() const
{
    return m_grouping.isEmpty() && m_sorting.isEmpty() && !m_columns.isEmpty();
}

// A record that the filters keep may lie anywhere in the rows not read yet, so the reading goes on
// by itself instead of waiting for a view to scroll.
bool GroupingProxyModel::readsForFilters() const
{
    return m_source && !m_readingPaused && !m_filters.isEmpty() && appendsInPlace() && m_source->canFetchMore(QModelIndex());
}

// Stopping the timer is not enough for a pause: the flag also keeps a reading that ends meanwhile
// from starting the next one.
void GroupingProxyModel::setReadingPaused(bool paused)
{
    m_readingPaused = paused;
    if (readsForFilters())
        m_slices->start();
    else
        m_slices->stop();
}

// Runs from the timer and from the end of a dataset's reading. Each block it gets passes through
// sourceRowsInserted(), so the rows kept appear while the rest is still being read.
void GroupingProxyModel::readSlice()
{
    // The tick after the last block ends here and stops the timer.
    if (!readsForFilters()) {
        m_slices->stop();
        return;
    }
    QElapsedTimer spent;
    spent.start();
    const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
    Dataset *dataset = model ? model->dataset() : nullptr;
    while (canFetchMore(QModelIndex()) && spent.elapsed() < kSliceMs) {
        // A dataset reads each block beside the window (a block can take
        // long on a busy machine); the reading goes on when it answers.
        if (!dataset) {
            m_source->fetchMore(QModelIndex());
            continue;
        }
        dataset->requestMore(true);
        // Ticks would only spin until the answer comes; readBesideEnded calls this method again.
        // If the block came at once, the loop goes on.
        if (dataset->isReadingBeside()) {
            m_slices->stop();
            return;
        }
    }
    // Asked again because the blocks just read may have been the last. The start matters when the
    // dataset's signal called, as the timer stands still then.
    if (readsForFilters())
        m_slices->start();
}

// A group row's index carries its own node, a record row's the node that holds it. Only column 0
// has children, as is usual for Qt's trees.
QModelIndex GroupingProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns.size() || parent.column() > 0 || isRecordIndex(parent))
        return QModelIndex();
    Node *p = nodeOf(parent);
    if (p->holdsRecords)
        return row < p->count ? recordIndex(p, row, column) : QModelIndex();
    if (row >= p->children.size())
        return QModelIndex();
    return createIndex(row, column, p->children.at(row));
}

QModelIndex GroupingProxyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    Node *node = nodeOf(child);
    // A record's index already names its parent; a group has to go one step up. The root has no
    // index, so top rows get an invalid parent.
    Node *p = isRecordIndex(child) ? node : node->parent;
    if (!p || p == m_root.get())
        return QModelIndex();
    return createIndex(p->row, 0, p);
}

int GroupingProxyModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0 || isRecordIndex(parent))
        return 0;
    const Node *p = nodeOf(parent);
    return p->holdsRecords ? p->count : int(p->children.size());
}

int GroupingProxyModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

// Combo items go before this function, and it is not called for null values, which show as empty
// text.
void GroupingProxyModel::setColumnDisplay(int column, std::function<QString(const QVariant &value)> display)
{
    m_display.insert(column, std::move(display));
    m_columnTexts.erase(column);
    m_valueTexts.erase(column);
}

// A column with an image shows no text in its cells, though filters and searches still compare the
// text.
void GroupingProxyModel::setColumnImage(int column, std::function<QVariant(const QVariant &value)> image)
{
    m_images.insert(column, std::move(image));
    // The views lay their rows out again by the picture.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// An empty text from the function means no tool tip; the source is not asked for one then.
void GroupingProxyModel::setColumnToolTip(int column, std::function<QString(const QVariant &value)> toolTip)
{
    m_toolTips.insert(column, std::move(toolTip));
}

// The function gets the record and not the value, so a colour can depend on other fields. An
// invalid result leaves the colour to the source.
void GroupingProxyModel::setColumnForeground(int column, std::function<QVariant(int record)> foreground)
{
    m_foreground.insert(column, std::move(foreground));
}

// An empty text removes the filter, so m_filters never holds an empty one and is itself empty
// exactly when nothing filters. Clearing a column that has no filter changes nothing and returns
// early.
void GroupingProxyModel::setColumnFilter(int column, const QString &text)
{
    if (column < 0 || column >= m_columns.size() || m_filters.value(column) == text)
        return;
    if (text.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, text);
    rebuild();
    // Comes after the rebuild, so that receivers find the new rows in place.
    emit filterChanged();
}

// Packs each filter with what is needed to judge a row outside this model by the same texts. The
// text functions are copies, so the filter has to be taken anew after the columns' items or
// display functions change.
GridRowFilter GroupingProxyModel::rowFilter() const
{
    GridRowFilter filter;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const int field = m_columns.at(it.key()).field;
        const QString name = m_source ? m_source->headerData(field, Qt::Horizontal).toString() : QString();
        filter.add({field, name, textFunction(it.key()), it.value()});
    }
    return filter;
}

QString GroupingProxyModel::cellText(int record, int column) const
{
    if (!m_source || column < 0 || column >= m_columns.size())
        return QString();
    const GridColumn &c = m_columns.at(column);
    const QModelIndex source = m_source->index(record, c.field);
    // A source other than a dataset's shows its own values.
    if (c.items.isEmpty() && !m_display.contains(column) && !qobject_cast<const DatasetModel *>(m_source.data()))
        return m_source->data(source, Qt::DisplayRole).toString();
    return valueText(column, m_source->data(source, Qt::EditRole));
}

// Chooses the wording in a fixed order: combo items, the column's display function, the dataset
// model's function for the field, plain text. If the items call 1 "Open", the column shows "Open"
// whatever display function is set. The result holds copies of what it needs, so it can be called
// for many values without looking up the column again.
std::function<QString(const QVariant &)> GroupingProxyModel::textFunction(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return [](const QVariant &) { return QString(); };
    const GridColumn &c = m_columns.at(column);
    if (!c.items.isEmpty())
        return [items = c.items](const QVariant &value) { return comboCaption(items, value); };
    const auto display = m_display.constFind(column);
    if (display != m_display.cend())
        return [display = *display](const QVariant &value) { return value.isNull() ? QString() : display(value); };
    if (const auto *model = qobject_cast<const DatasetModel *>(m_source.data()))
        return [shown = model->displayFunction(c.field)](const QVariant &value) { return shown(value).toString(); };
    return [](const QVariant &value) { return value.toString(); };
}

// The texts of a column by record number, made only for records added since the last call: with
// 200 kept and 250 in the source, 200 to 249 are made. The reference points into m_columnTexts and
// ends when the column's entry is dropped.
const std::vector<QString> &GroupingProxyModel::columnTexts(int column) const
{
    std::vector<QString> &texts = m_columnTexts[column];
    const int count = m_source && column >= 0 && column < m_columns.size() ? m_source->rowCount() : 0;
    // More texts than records means they belong to former rows, so all are made again.
    if (texts.size() > size_t(count))
        texts.clear();
    // Records appended since the texts were made are added.
    if (texts.size() == size_t(count))
        return texts;
    texts.reserve(size_t(count));
    if (const auto *model = qobject_cast<const DatasetModel *>(m_source.data())) {
        const auto text = textFunction(column);
        const int field = m_columns.at(column).field;
        // Rows a search skipped over are not read for it: they show no text
        // until they are (a seeker looks among them).
        const Dataset *dataset = model->dataset();
        // The empty text keeps the place of an unread row, so that positions still match record
        // numbers; forwardDataChanged() puts the real text there.
        for (int r = int(texts.size()); r < count; ++r)
            texts.push_back(dataset && !dataset->isRowRead(r) ? QString()
                                                              : text(m_source->data(m_source->index(r, field), Qt::EditRole)));
        return texts;
    }
    for (int r = int(texts.size()); r < count; ++r)
        texts.push_back(cellText(r, column));
    return texts;
}

// Refused while grouping or sorting, where a new record has no fixed place at the end, and under
// filters without `kept`, as rows not read cannot be compared.
bool GroupingProxyModel::skipTo(int record, const std::optional<std::vector<int>> &kept)
{
    const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
    if (!model || !model->dataset() || !appendsInPlace() || (!m_filters.isEmpty() && !kept))
        return false;
    // Points to the caller's list for the length of this call, for sourceRowsInserted() to use on
    // the rows that the skip adds. The guard clears it on every way out.
    m_keptUnread = kept ? &*kept : nullptr;
    const auto done = qScopeGuard([this] { m_keptUnread = nullptr; });
    return model->dataset()->skipTo(record);
}

// With 300 rows of which 120 is the first skipped, this gives 120; with none skipped it gives 300,
// the first record not known yet.
int GroupingProxyModel::firstUnread() const
{
    const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
    const int skipped = model && model->dataset() ? model->dataset()->firstSkipped() : -1;
    return skipped >= 0 ? skipped : (m_source ? m_source->rowCount() : 0);
}

QString GroupingProxyModel::valueText(int column, const QVariant &value) const
{
    return textFunction(column)(value);
}

// A quick no for a search: false only when the field's values are known and the text of none
// begins with `text`, ignoring case. True means no more than perhaps, and is also the answer when
// the values are not known.
bool GroupingProxyModel::mayStartWith(int column, const QString &text) const
{
    const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
    if (!model || !model->dataset() || column < 0 || column >= m_columns.size())
        return true;
    auto kept = m_valueTexts.find(column);
    if (kept == m_valueTexts.end()) {
        const Dataset &dataset = *model->dataset();
        std::optional<std::vector<QString>> texts;
        if (const auto values = dataset.fieldValues(dataset.fieldName(m_columns.at(column).field))) {
            texts.emplace();
            texts->reserve(size_t(values->size()));
            const auto text = textFunction(column);
            for (const QVariant &value : *values)
                texts->push_back(text(value));
        }
        // Kept even without texts, so that a dataset that cannot tell the values is not asked
        // again at the next key.
        kept = m_valueTexts.emplace(column, std::move(texts)).first;
    }
    if (!kept->second)
        return true;
    return std::any_of(kept->second->cbegin(), kept->second->cend(),
                       [&](const QString &t) { return t.startsWith(text, Qt::CaseInsensitive); });
}

// The function gets the group's records in display order. It runs each time a view asks for the
// text of a group row, so it has to be quick.
void GroupingProxyModel::setGroupSummary(std::function<QString(const QList<int> &records)> summary)
{
    m_groupSummary = std::move(summary);
}

// Group rows answer the display role only, with the same text in each column. For a record the
// functions set for its column go first, and what they leave open is asked of the source in the
// same role.
QVariant GroupingProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source)
        return QVariant();
    if (!isRecordIndex(index)) {
        const Node *node = nodeOf(index);
        if (role != Qt::DisplayRole)
            return QVariant();
        const int column = m_grouping.at(node->level);
        // A caption "City", the value "Riga" and the summary "3 rows" give "City : Riga   3 rows".
        QString text = m_columns.at(column).caption + QStringLiteral(" : ") + displayText(column, node->value);
        if (m_groupSummary) {
            const QString summary = m_groupSummary(groupRecords(index));
            if (!summary.isEmpty())
                text += QStringLiteral("   ") + summary;
        }
        return text;
    }
    const int record = recordAt(index);
    const GridColumn &column = m_columns.at(index.column());
    const QModelIndex source = m_source->index(record, column.field);
    const auto image = m_images.constFind(index.column());
    if (image != m_images.cend()) {
        if (role == Qt::DecorationRole)
            return (*image)(m_source->data(source, Qt::EditRole));
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    if (role == Qt::ToolTipRole) {
        const auto toolTip = m_toolTips.constFind(index.column());
        if (toolTip != m_toolTips.cend()) {
            const QString text = (*toolTip)(m_source->data(source, Qt::EditRole));
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
    }
    if (role == Qt::DisplayRole && (!column.items.isEmpty() || m_display.contains(index.column())))
        return cellText(record, index.column());
    if (role == Qt::ForegroundRole) {
        const auto foreground = m_foreground.constFind(index.column());
        if (foreground != m_foreground.cend()) {
            const QVariant colour = (*foreground)(record);
            if (colour.isValid())
                return colour;
        }
    }
    return m_source->data(source, role);
}

QVariant GroupingProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).caption;
    return QAbstractItemModel::headerData(section, orientation, role);
}

// No cell is editable through this model. The flag on records spares the views from asking each
// one for children.
Qt::ItemFlags GroupingProxyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isRecordIndex(index))
        f |= Qt::ItemNeverHasChildren;
    return f;
}

// Views lose their selection and expanded rows here, and indexes taken before no longer hold.
void GroupingProxyModel::rebuild()
{
    beginResetModel();
    build();
    endResetModel();
}

// Works in a fixed order: read what is needed, filter, sort, then cut the sorted list into groups.
// It frees the nodes that indexes point to, so it may run only between beginResetModel() and
// endResetModel().
void GroupingProxyModel::build()
{
    m_nodes.clear();
    m_root = std::make_unique<Node>();
    m_shown.clear();
    m_recordRow.clear();
    m_recordGroup.clear();
    // Filters alone read the rest in slices (readSlice); grouping and
    // sorting need every record at once.
    if (readsForFilters())
        m_slices->start();
    else
        m_slices->stop();
    if (m_source && (!m_grouping.isEmpty() || !m_sorting.isEmpty())) {
        m_building = true;
        const auto done = qScopeGuard([this] { m_building = false; });
        while (m_source->canFetchMore(QModelIndex()))
            m_source->fetchMore(QModelIndex());
    }
    // Grouping, sorting and filters compare every record's value: rows a
    // search skipped over are read first, each stretch in one reading.
    if (const auto *model = qobject_cast<const DatasetModel *>(m_source.data());
        model && model->dataset() && (!m_grouping.isEmpty() || !m_sorting.isEmpty() || !m_filters.isEmpty()))
        model->dataset()->readSkippedRows();
    // Counted after the reading above, which can add rows.
    const int count = m_source ? m_source->rowCount() : 0;
    const int groupLevels = int(m_grouping.size());
    m_root->holdsRecords = groupLevels == 0;
    // Done before the early return, because sourceRowsInserted() compares this size with the first
    // new row even when nothing is shown yet.
    m_recordRow.assign(size_t(count), -1);
    if (count == 0 || m_columns.isEmpty())
        return;

    // Groups are ordered by their value (in their column's sort order), the
    // records inside by the sort keys that do not group.
    QList<GridSortKey> keys;
    // The grouping columns come first among the keys, in grouping order, so that key number and
    // group level agree; addLevel relies on this. Grouping by 2 and sorting by 0, then 2
    // descending, gives the keys 2 descending, 0.
    for (int g : std::as_const(m_grouping)) {
        const auto sorted = std::find_if(m_sorting.begin(), m_sorting.end(), [g](const GridSortKey &k) { return k.column == g; });
        keys.append({g, sorted != m_sorting.end() ? sorted->order : Qt::AscendingOrder});
    }
    for (const GridSortKey &k : std::as_const(m_sorting))
        if (!m_grouping.contains(k.column))
            keys.append(k);

    QList<int> records;
    records.reserve(count);
    std::vector<std::pair<const std::vector<QString> *, QString>> filters;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        filters.emplace_back(&columnTexts(it.key()), it.value());
    // A record must pass every filter; the first that fails ends its check.
    for (int r = 0; r < count; ++r) {
        bool shown = true;
        for (size_t f = 0; shown && f < filters.size(); ++f)
            shown = GridRowFilter::holds((*filters[f].first)[size_t(r)], filters[f].second);
        if (shown)
            records.append(r);
    }
    // The key values of record r at [r * keyCount, (r + 1) * keyCount).
    const size_t keyCount = size_t(keys.size());
    // Read once beforehand, as sorting compares a record many times. The place goes by source
    // record, not by display order: with two keys, record 5 has places 10 and 11, and a record
    // left out leaves its places unused.
    std::vector<QVariant> values(keyCount ? size_t(count) * keyCount : 0);
    const auto valueOf = [&values, keyCount](int record, qsizetype key) -> const QVariant & {
        return values[size_t(record) * keyCount + size_t(key)];
    };
    for (int r : std::as_const(records))
        for (size_t i = 0; i < keyCount; ++i)
            values[size_t(r) * keyCount + i] = fieldValue(r, keys.at(qsizetype(i)).column);
    // The stable sort leaves records with equal keys in the source's order. Descending order turns
    // the result round, which puts nulls last.
    if (keyCount)
        std::stable_sort(records.begin(), records.end(), [&](int a, int b) {
            for (qsizetype i = 0; i < keys.size(); ++i) {
                const int c = compareGridValues(valueOf(a, i), valueOf(b, i));
                if (c != 0)
                    return keys.at(i).order == Qt::AscendingOrder ? c < 0 : c > 0;
            }
            return false;
        });

    // Left empty without grouping, which other methods take as the sign that the root holds every
    // record.
    if (groupLevels > 0)
        m_recordGroup.assign(size_t(count), nullptr);
    const auto addGroup = [this](Node *parent) {
        // Owned through pointers, so that a node's address, which children and indexes keep, stays
        // the same while the vector grows.
        m_nodes.push_back(std::make_unique<Node>());
        Node *node = m_nodes.back().get();
        node->parent = parent;
        node->row = int(parent->children.size());
        parent->children.append(node);
        return node;
    };
    // Cuts records[begin, end) into runs of equal values at this level and goes down into each.
    // Sorting has put equal values side by side: A, A, B from 0 give the groups [0, 2) and [2, 3).
    // Past the last level the node holds the records themselves. The lambda gets itself as `self`,
    // as it cannot call itself by name.
    const auto addLevel = [&](auto &self, Node *parent, qsizetype begin, qsizetype end, int level) -> void {
        parent->first = int(begin);
        parent->count = int(end - begin);
        if (level == groupLevels) {
            parent->holdsRecords = true;
            for (qsizetype i = begin; i < end; ++i) {
                const size_t record = size_t(records.at(i));
                // Counted within the holder: the record at position 7 in a group that begins at 5
                // has row 2.
                m_recordRow[record] = int(i - begin);
                if (groupLevels > 0)
                    m_recordGroup[record] = parent;
            }
            return;
        }
        for (qsizetype i = begin; i < end;) {
            const QVariant &value = valueOf(records.at(i), level);
            qsizetype j = i + 1;
            while (j < end && compareGridValues(valueOf(records.at(j), level), value) == 0)
                ++j;
            Node *group = addGroup(parent);
            group->level = level;
            group->value = value;
            group->record = records.at(i);
            self(self, group, i, j, level + 1);
            i = j;
        }
    };
    // Without grouping, level 0 is already past the last one, and the root takes all records.
    addLevel(addLevel, m_root.get(), 0, records.size(), 0);
    m_shown = std::move(records);
}

// Passes changed values on, and rebuilds only when a field that groups, sorts or filters has
// changed and a record's place may no longer hold.
void GroupingProxyModel::forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                            const QList<int> &roles)
{
    // The kept texts of the changed records follow them.
    for (auto &[column, texts] : m_columnTexts)
        for (int r = std::max(topLeft.row(), 0); size_t(r) < texts.size() && r <= bottomRight.row(); ++r)
            texts[size_t(r)] = cellText(r, column);
    // Filters alone keep the records in the source's order: a record that
    // stays kept or left out keeps its row (records a search skipped over
    // are read so, and checked here against what it said of them).
    bool kept = appendsInPlace();
    // Under filters alone, a record keeps its place if passing them now agrees with having a row;
    // the first that disagrees ends the check. While grouping or sorting, kept is false from the
    // start, so a change in a field they use rebuilds.
    for (int r = std::max(topLeft.row(), 0); kept && r <= bottomRight.row() && size_t(r) < m_recordRow.size(); ++r) {
        bool shown = true;
        for (auto it = m_filters.cbegin(); shown && it != m_filters.cend(); ++it)
            shown = GridRowFilter::holds(columnTexts(it.key())[size_t(r)], it.value());
        kept = shown == (m_recordRow[size_t(r)] >= 0);
    }
    for (int field = topLeft.column(); field <= bottomRight.column(); ++field)
        if (usesField(field) && !kept) {
            rebuild();
            return;
        }
    // Each record gets its own signal, as neighbours in the source may lie in different groups.
    // Those left out have no index to announce.
    for (int r = std::max(topLeft.row(), 0); r <= bottomRight.row() && size_t(r) < m_recordRow.size(); ++r) {
        const int row = m_recordRow[size_t(r)];
        if (row < 0)
            continue;
        Node *holder = m_recordGroup.empty() ? m_root.get() : m_recordGroup[size_t(r)];
        emit dataChanged(recordIndex(holder, row, 0), recordIndex(holder, row, columnCount() - 1), roles);
    }
}

// Clears the mark that recordIndex() sets. The alignment of Node leaves the lowest bit of its
// address free for it.
GroupingProxyModel::Node *GroupingProxyModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? reinterpret_cast<Node *>(index.internalId() & ~quintptr(1)) : m_root.get();
}

// The set bit tells a record row from a group row, whose index carries the bare address of its
// node.
QModelIndex GroupingProxyModel::recordIndex(Node *holder, int row, int column) const
{
    return createIndex(row, column, reinterpret_cast<quintptr>(holder) | 1u);
}

// With a holder that begins at 10, row 3 is m_shown[13]. Meant for record indexes only: a group's
// row counts groups, not records.
int GroupingProxyModel::recordAt(const QModelIndex &index) const
{
    return m_shown.at(nodeOf(index)->first + index.row());
}

// Checks nothing: the caller needs a source and a valid column.
QVariant GroupingProxyModel::fieldValue(int record, int column) const
{
    return m_source->data(m_source->index(record, m_columns.at(column).field), Qt::EditRole);
}

QString GroupingProxyModel::displayText(int column, const QVariant &value) const
{
    const GridColumn &c = m_columns.at(column);
    return c.items.isEmpty() ? value.toString() : comboCaption(c.items, value);
}

// Compares source fields and not column numbers, since two columns can show the same field.
bool GroupingProxyModel::usesField(int field) const
{
    for (int g : m_grouping)
        if (m_columns.at(g).field == field)
            return true;
    for (const GridSortKey &k : m_sorting)
        if (m_columns.at(k.column).field == field)
            return true;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
        if (m_columns.at(it.key()).field == field)
            return true;
    return false;
}
