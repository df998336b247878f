#include "core/forms/cxStatusKeeper.h"

#include "platform/grid/GridView.h"

#include <QHeaderView>
#include <QItemSelection>

#include <algorithm>

namespace {

// The row after `row` among the rows the grid shows (the children of
// expanded groups included), invalid after the last.
QModelIndex nextVisibleRow(const GridView &grid, const QModelIndex &row)
{
    const QAbstractItemModel *m = grid.model();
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
    RedrawSuspended(const RedrawSuspended &) = delete;
    RedrawSuspended &operator=(const RedrawSuspended &) = delete;

private:
    GridView &m_grid;
};

} // namespace

TcxGridDBTableStatus::TcxGridDBTableStatus(QObject *owner) : QObject(owner)
{
}

void TcxGridDBTableStatus::Store()
{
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
    if (LoadExpanded) {
        CollapseAll();
        RestoreExpanded();
    }
    if (LoadSelection)
        RestoreSelection();
    if (LoadFocusedRecord)
        RestoreFocusedRecord();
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
    const GroupingProxyModel *m = m_gridView->gridModel();
    const int wanted = m->recordByKey(info.KeyValue);
    if (wanted < 0)
        return QModelIndex();
    for (QModelIndex row = firstVisibleRow(*m_gridView); row.isValid(); row = nextVisibleRow(*m_gridView, row)) {
        if (!m->isGroup(row)) {
            if (m->record(row) == wanted)
                return row;
        } else if (m->groupRecords(row).contains(wanted)) {
            if (m->level(row) >= info.Level)
                return row;
            // One level only: the walk goes on with the group's first child.
            m_gridView->expand(row);
        }
    }
    return QModelIndex();
}

TRecordInfo TcxGridDBTableStatus::CreateRecordInfo(const QModelIndex &row) const
{
    const GroupingProxyModel *m = m_gridView->gridModel();
    return {m->recordKey(m->record(row)), m->level(row)};
}

void TcxGridDBTableStatus::CollapseAll()
{
    m_gridView->collapseAll();
}

void TcxGridDBTableStatus::StoreSelection()
{
    QList<QModelIndex> rows;
    int first = -1;
    int last = -1;
    const bool byCell = m_gridView->selectionBehavior() == QAbstractItemView::SelectItems;
    for (const QModelIndex &index : m_gridView->selectionModel()->selectedIndexes()) {
        const QModelIndex row = index.siblingAtColumn(0);
        if (!rows.contains(row))
            rows.append(row);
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
    QItemSelection wanted;
    for (const TRecordInfo &info : std::as_const(SelectedInfos)) {
        const QModelIndex row = FindRecord(info);
        if (!row.isValid())
            continue;
        if (FirstSelectedColumn < 0) {
            wanted.select(row, row.siblingAtColumn(m_gridView->gridModel()->columnCount() - 1));
            continue;
        }
        for (int position = FirstSelectedColumn; position <= LastSelectedColumn; ++position) {
            const int column = m_gridView->header()->logicalIndex(position);
            if (column >= 0)
                wanted.select(row.siblingAtColumn(column), row.siblingAtColumn(column));
        }
    }
    selection->select(wanted, QItemSelectionModel::Select);
}

void TcxGridDBTableStatus::StoreExpanded()
{
    const GroupingProxyModel *m = m_gridView->gridModel();
    for (QModelIndex row = firstVisibleRow(*m_gridView); row.isValid(); row = nextVisibleRow(*m_gridView, row))
        if (m->isGroup(row) && m_gridView->isExpanded(row))
            ExpandedInfos.append(CreateRecordInfo(row));
}

void TcxGridDBTableStatus::RestoreExpanded()
{
    for (const TRecordInfo &info : std::as_const(ExpandedInfos)) {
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
    const int column = std::max(m_gridView->currentIndex().column(), 0);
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
