/*
 * Saves a grid's view state before its records are reloaded and puts it back afterwards. Store
 * turns expanded groups, selected rows, the current row and the top row into pairs of record key
 * and level, since row positions do not survive a reload. Restore looks the keys up among the
 * source's records, maps each record found to its present row and applies the state in a fixed
 * order. The lookups of one Restore share a key index that reads further records while a key is
 * missing.
 */
#include "core/forms/cxStatusKeeper.h"

#include "platform/grid/GridView.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QMultiHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

// The row after `row` among the rows the grid shows (the children of
// expanded groups included), invalid after the last.
QModelIndex nextVisibleRow(const GridView &grid, const QModelIndex &row)
{
    const QAbstractItemModel *m = grid.model();
    // Goes down first, then to the next sibling, then climbs until an ancestor has one: from the
    // last child of the first group the walk climbs to that group and steps to the second.
    if (m->rowCount(row) > 0 && grid.isExpanded(row))
        return m->index(0, 0, row);
    for (QModelIndex at = row; at.isValid(); at = at.parent()) {
        const QModelIndex sibling = at.siblingAtRow(at.row() + 1);
        if (sibling.isValid())
            return sibling;
    }
    return QModelIndex();
}

QModelIndex firstVisibleRow(const GridView &grid)
{
    return grid.model()->index(0, 0);
}

// Redrawing stays off while it lives; the grid repaints once at its end, also
// after a failure.
class RedrawSuspended
{
public:
    explicit RedrawSuspended(GridView &grid) : m_grid(grid) { m_grid.setUpdatesEnabled(false); }
    ~RedrawSuspended()
    {
        m_grid.setUpdatesEnabled(true);
        m_grid.viewport()->update();
        m_grid.update();
    }
    // A copy's destructor would switch redrawing on while the first object still needs it off.
    RedrawSuspended(const RedrawSuspended &) = delete;
    RedrawSuspended &operator=(const RedrawSuspended &) = delete;

private:
    GridView &m_grid;
};

} // namespace

// The grid's records by their keys, read once; a source that reads its
// records as they are needed is asked for more until a key turns up.
class TcxGridDBTableStatus::RecordKeys
{
public:
    explicit RecordKeys(GroupingProxyModel &model) : m_model(model) {}

    // The first record with the key; -1 when there is none.
    int find(const QVariant &key)
    {
        if (!key.isValid() || key.isNull())
            return -1;
        const QString text = key.toString();
        // Each pass indexes only the records added since the last one, as m_read carries on across
        // passes and calls. With 500 records loaded and the key in record 620, the first pass
        // reads 0 to 499 and fetches more; the next starts at 500.
        for (;;) {
            for (const int count = records(); m_read < count; ++m_read)
                m_byText.insert(m_model.recordKey(m_read).toString(), m_read);
            int found = -1;
            // Several records may share a key; the lowest number wins, as the hash gives its
            // values in no ascending order.
            for (int record : m_byText.values(text))
                if ((found < 0 || record < found) && m_model.recordKey(record) == key)
                    found = record;
            if (found >= 0 || !m_model.canFetchMore(QModelIndex()))
                return found;
            // The source's own reading, which gives the rows before it returns.
            m_model.sourceModel()->fetchMore(QModelIndex());
            // A fetch that added no rows ends the search; otherwise the loop could repeat without
            // end.
            if (records() == m_read)
                return -1;
        }
    }

private:
    int records() const { return m_model.sourceModel() ? m_model.sourceModel()->rowCount() : 0; }

    GroupingProxyModel &m_model;
    // Keys by their text; the few that share a text are told apart by value.
    QMultiHash<QString, int> m_byText;
    // The next record to index. Record numbers already stored must keep their meaning, so records
    // may only be appended while the index lives.
    int m_read = 0;
};

TcxGridDBTableStatus::TcxGridDBTableStatus(QObject *owner) : QObject(owner)
{
}

void TcxGridDBTableStatus::Store()
{
    // The steps below append to the lists or leave a value unset, so the old state has to go
    // first; without a grid the stored state ends up empty.
    ClearState();
    if (!m_gridView)
        return;
    StoreSelection();
    StoreExpanded();
    StoreFocusedRecord();
    StoreTopRecord();
}

void TcxGridDBTableStatus::Restore()
{
    if (!m_gridView)
        return;
    const RedrawSuspended suspended(*m_gridView);
    RecordKeys keys(*m_gridView->gridModel());
    m_keys = &keys;
    // Declared after keys, so it runs before keys is destroyed and m_keys never outlives the
    // index, even when a step throws.
    const auto done = qScopeGuard([this] { m_keys = nullptr; });
    // Expansion comes first because a later collapse would close the groups that the other steps
    // open on the way to their rows.
    if (LoadExpanded) {
        CollapseAll();
        RestoreExpanded();
    }
    if (LoadSelection)
        RestoreSelection();
    if (LoadFocusedRecord)
        RestoreFocusedRecord();
    // Last, because opening groups shifts rows and setting the current cell can scroll the view.
    if (LoadTopRecord)
        RestoreTopRecord();
}

void TcxGridDBTableStatus::ClearState()
{
    ExpandedInfos.clear();
    SelectedInfos.clear();
    FirstSelectedColumn = -1;
    LastSelectedColumn = -1;
    FocusedInfo.reset();
    TopInfo.reset();
}

QModelIndex TcxGridDBTableStatus::FindRecord(const TRecordInfo &info)
{
    // Restore shares one index among its searches; a call from elsewhere builds one for this
    // search alone. A grid must be set.
    if (m_keys)
        return findRecord(info, *m_keys);
    RecordKeys keys(*m_gridView->gridModel());
    return findRecord(info, keys);
}

QModelIndex TcxGridDBTableStatus::findRecord(const TRecordInfo &info, RecordKeys &keys)
{
    const GroupingProxyModel *m = m_gridView->gridModel();
    const int wanted = keys.find(info.KeyValue);
    if (wanted < 0)
        return QModelIndex();
    const QModelIndex row = m->indexOfRecord(wanted);
    if (!row.isValid())
        return QModelIndex();
    // The groups that hold the record, outermost first: the first at the
    // stored level or deeper stands for it; those above it are opened, one
    // level each.
    QList<QModelIndex> groups;
    for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
        groups.prepend(up);
    // With two grouping levels numbered 0 and 1, a stored level 1 opens the outer group and
    // returns the inner one, while a stored level 2 opens both and returns the record's own row.
    for (const QModelIndex &group : std::as_const(groups)) {
        if (m->level(group) >= info.Level)
            return group;
        m_gridView->expand(group);
    }
    return row;
}

TRecordInfo TcxGridDBTableStatus::CreateRecordInfo(const QModelIndex &row) const
{
    const GroupingProxyModel *m = m_gridView->gridModel();
    // A group row takes the key of the record that stands for it, so only the level tells the two
    // apart.
    return {m->recordKey(m->record(row)), m->level(row)};
}

void TcxGridDBTableStatus::CollapseAll()
{
    m_gridView->collapseAll();
}

void TcxGridDBTableStatus::StoreSelection()
{
    QList<QModelIndex> rows;
    QSet<QModelIndex> seen;
    int first = -1;
    int last = -1;
    const bool byCell = m_gridView->selectionBehavior() == QAbstractItemView::SelectItems;
    for (const QModelIndex &index : m_gridView->selectionModel()->selectedIndexes()) {
        const QModelIndex row = index.siblingAtColumn(0);
        if (!seen.contains(row)) {
            seen.insert(row);
            rows.append(row);
        }
        // Only the span of visual positions is kept: cells at positions 2 and 4 give first 2 and
        // last 4, and Restore then selects 2 to 4.
        if (byCell) {
            const int position = m_gridView->header()->visualIndex(index.column());
            first = first < 0 ? position : std::min(first, position);
            last = std::max(last, position);
        }
    }
    for (const QModelIndex &row : std::as_const(rows))
        SelectedInfos.append(CreateRecordInfo(row));
    FirstSelectedColumn = first;
    LastSelectedColumn = last;
}

void TcxGridDBTableStatus::RestoreSelection()
{
    QItemSelectionModel *selection = m_gridView->selectionModel();
    selection->clearSelection();
    const GroupingProxyModel *m = m_gridView->gridModel();
    // The rows found, by their parent, selected as runs of neighbours: one
    // range a run, however many records were selected.
    QHash<QModelIndex, QList<int>> found;
    for (const TRecordInfo &info : std::as_const(SelectedInfos)) {
        const QModelIndex row = FindRecord(info);
        if (row.isValid())
            found[row.parent()].append(row.row());
    }
    QItemSelection wanted;
    const auto selectRun = [&](const QModelIndex &top, const QModelIndex &bottom) {
        if (FirstSelectedColumn < 0) {
            wanted.select(top, bottom.siblingAtColumn(m->columnCount() - 1));
            return;
        }
        for (int position = FirstSelectedColumn; position <= LastSelectedColumn; ++position) {
            // A position past the present columns gives -1 and is skipped.
            const int column = m_gridView->header()->logicalIndex(position);
            if (column >= 0)
                wanted.select(top.siblingAtColumn(column), bottom.siblingAtColumn(column));
        }
    };
    for (auto it = found.begin(); it != found.end(); ++it) {
        QList<int> &rows = it.value();
        // Two stored entries can lead to the same row, hence the removal of duplicates. Sorted
        // rows 3, 4, 5 and 9 become the ranges 3 to 5 and 9 to 9.
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (qsizetype i = 0; i < rows.size();) {
            qsizetype j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            selectRun(m->index(rows[i], 0, it.key()), m->index(rows[j], 0, it.key()));
            i = j + 1;
        }
    }
    selection->select(wanted, QItemSelectionModel::Select);
}

void TcxGridDBTableStatus::StoreExpanded()
{
    const GroupingProxyModel *m = m_gridView->gridModel();
    // Walks top down, so an outer group is stored before those inside it; expanded groups within a
    // collapsed one are not reached.
    for (QModelIndex row = firstVisibleRow(*m_gridView); row.isValid(); row = nextVisibleRow(*m_gridView, row))
        if (m->isGroup(row) && m_gridView->isExpanded(row))
            ExpandedInfos.append(CreateRecordInfo(row));
}

void TcxGridDBTableStatus::RestoreExpanded()
{
    for (const TRecordInfo &info : std::as_const(ExpandedInfos)) {
        // The group opened is the one that now holds the key's record, which may differ from the
        // one stored.
        const QModelIndex row = FindRecord(info);
        if (row.isValid())
            m_gridView->expand(row);
    }
}

void TcxGridDBTableStatus::StoreFocusedRecord()
{
    const QModelIndex current = m_gridView->currentIndex();
    if (current.isValid())
        FocusedInfo = CreateRecordInfo(current.siblingAtColumn(0));
}

void TcxGridDBTableStatus::RestoreFocusedRecord()
{
    if (!FocusedInfo)
        return;
    const QModelIndex row = FindRecord(*FocusedInfo);
    if (!row.isValid())
        return;
    // The column is not stored: the present one is kept, or 0 when no cell is current and the
    // column is -1.
    const int column = std::max(m_gridView->currentIndex().column(), 0);
    // NoUpdate leaves the selection just restored untouched.
    m_gridView->selectionModel()->setCurrentIndex(row.siblingAtColumn(column), QItemSelectionModel::NoUpdate);
}

void TcxGridDBTableStatus::StoreTopRecord()
{
    const QModelIndex top = m_gridView->indexAt(QPoint(0, 0));
    if (top.isValid())
        TopInfo = CreateRecordInfo(top.siblingAtColumn(0));
}

void TcxGridDBTableStatus::RestoreTopRecord()
{
    if (!TopInfo)
        return;
    const QModelIndex row = FindRecord(*TopInfo);
    if (row.isValid())
        m_gridView->scrollTo(row, QAbstractItemView::PositionAtTop);
}
