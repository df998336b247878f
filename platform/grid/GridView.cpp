#include "platform/grid/GridView.h"

#include "platform/grid/GridFilterRow.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// A slice of a search through rows not read yet keeps the event loop within
// this, whatever a block of the source costs beyond it.
constexpr qint64 kSearchSliceMs = 10;

// Cells whose decoration is a colour show it as it is, on a selected row
// too: the style would tint the swatch with the highlight there.
class GridItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant decoration = index.data(Qt::DecorationRole);
        if (decoration.typeId() != QMetaType::QColor)
            return;
        QPixmap swatch(option->decorationSize);
        swatch.fill(decoration.value<QColor>());
        QIcon icon;
        icon.addPixmap(swatch, QIcon::Normal);
        icon.addPixmap(swatch, QIcon::Selected);
        option->icon = icon;
    }
};

} // namespace

GridTexts &gridTexts()
{
    static GridTexts texts;
    return texts;
}

GridView::GridView(QWidget *parent)
    : QTreeView(parent), m_model(new GroupingProxyModel(this)), m_header(new GridHeader(this)),
      m_searchSlices(new QTimer(this))
{
    m_searchSlices->setInterval(0);
    connect(m_searchSlices, &QTimer::timeout, this, &GridView::searchSlice);
    setHeader(m_header);
    setModel(m_model);
    setItemDelegate(new GridItemDelegate(this));
    // Rows read beside the window show once they come, and the rows in
    // sight still unread ask for theirs.
    connect(m_model, &GroupingProxyModel::rowsReadBeside, viewport(), qOverload<>(&QWidget::update));
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    QHeaderView *h = header();
    // Columns keep the widths they are given, as stored layouts expect.
    h->setStretchLastSection(false);
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        if (!m_settingIndicator)
            setSorting({{column, order}});
    });
    connect(h, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (size > 0)
            m_widths.insert(column, size);
    });
    connect(h, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const int column = header()->logicalIndexAt(pos);
        if (column < 0)
            return;
        QMenu *menu = createHeaderMenu(column, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(header()->viewport()->mapToGlobal(pos));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridView::afterReset);
}

GridView::~GridView()
{
    // The seeker answers no search of a grid that is gone.
    endPending();
}

void GridView::setSourceModel(QAbstractItemModel *model)
{
    m_model->setSourceModel(model);
}

void GridView::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    // A column starts at least as wide as its caption with the sort arrow,
    // so that no heading is cut; a stored layout may narrow it later.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 16;
    for (int c = 0; c < columnCount(); ++c) {
        const int needed = header()->fontMetrics().horizontalAdvance(columns.at(c).caption) + margin;
        if (header()->sectionSize(c) < needed)
            header()->resizeSection(c, needed);
    }
    m_widths.clear();
    for (int c = 0; c < columnCount(); ++c)
        m_widths.insert(c, header()->sectionSize(c));
    if (GridFilterRow *row = filterRow())
        row->resetColumns();
}

void GridView::setFilterRowVisible(bool visible)
{
    m_header->setFilterRowVisible(visible);
}

GridFilterRow *GridView::filterRow() const
{
    return m_header->filterRow();
}

void GridView::setIncrementalSearch(bool on)
{
    m_incrementalSearch = on;
    m_searchText.clear();
    endPending();
}

int GridView::searchColumn() const
{
    const int current = currentIndex().column();
    if (current >= 0 && !isColumnHidden(current))
        return current;
    for (int visual = 0; visual < header()->count(); ++visual) {
        const int column = header()->logicalIndex(visual);
        if (!isColumnHidden(column))
            return column;
    }
    return -1;
}

bool GridView::searchFor(const QString &text)
{
    const int column = searchColumn();
    if (column < 0)
        return false;
    QList<int> records = m_model->displayRecords();
    const int current = currentRecord();
    const qsizetype start = std::max<qsizetype>(current >= 0 ? records.indexOf(current) : 0, 0);
    // The column's texts are made once for all the searches that follow.
    const std::vector<QString> &texts = m_model->columnTexts(column);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const int record = records.at((start + i) % records.size());
        if (texts[size_t(record)].startsWith(text, Qt::CaseInsensitive)) {
            showFound(record, column);
            return true;
        }
    }
    // The rows not read yet are searched too: the search covers the whole
    // list. A seeker says beside the window where the row lies, or that
    // none does; otherwise none is read when the column's values alone
    // answer that no row starts so. The rows are read in slices up to the
    // first that does.
    // Rows a seeker's search skipped over are among those not read.
    const bool skipped = m_model->firstUnread() < sourceModel()->rowCount();
    if (!m_model->canFetchMore(QModelIndex()) && !skipped)
        return false;
    const int field = m_model->columns().at(column).field;
    if (m_seeker && m_seeker->canSeek(sourceModel()->headerData(field, Qt::Horizontal).toString())) {
        m_pending = text;
        m_pendingColumn = column;
        m_pendingCompared = records.size();
        requestSeek();
        return false;
    }
    if (!m_model->canFetchMore(QModelIndex()) || !m_model->mayStartWith(column, text))
        return false;
    m_pending = text;
    m_pendingColumn = column;
    m_pendingCompared = records.size();
    m_searchSlices->start();
    return false;
}

void GridView::setSeeker(GridSeeker *seeker)
{
    endPending();
    m_seeker = seeker;
}

void GridView::requestSeek()
{
    m_searchSlices->stop();
    // Rows read meanwhile are compared here: the seeker looks after them.
    if (comparePending()) {
        viewport()->update();
        return;
    }
    m_seek = Seek::Awaiting;
    // The grid's own reading for its filter waits meanwhile: the seeker
    // passes over those rows, and the grid may skip them.
    m_model->setReadingPaused(true);
    const int field = m_model->columns().at(m_pendingColumn).field;
    GridSeeker::Request request{sourceModel()->headerData(field, Qt::Horizontal).toString(),
                                m_model->textFunction(m_pendingColumn), m_pending, m_model->rowFilter(),
                                m_model->firstUnread()};
    m_seeker->seek(request, [this](int position) { seekAnswered(position); });
}

void GridView::seekAnswered(int position)
{
    if (position == GridSeeker::kNoRow) {
        // No row continues so: what was typed beyond the text found is
        // refused, and no row was read for it.
        endPending();
        viewport()->update();
        return;
    }
    if (position >= 0) {
        // The source reads on at the row, not every row on its way (under a
        // filter row, when the seeker knows which of them it keeps); a row
        // skipped over before is read alone.
        if (position >= sourceModel()->rowCount())
            m_model->skipTo(position, m_seeker->keptBefore());
        if (position < sourceModel()->rowCount() && m_model->indexOfRecord(position).isValid() &&
            m_model->cellText(position, m_pendingColumn).startsWith(m_pending, Qt::CaseInsensitive)) {
            const int column = m_pendingColumn;
            m_searchText = m_pending;
            endPending();
            showFound(position, column);
            viewport()->update();
            return;
        }
    }
    // Without a place, or when the rows read say otherwise, they are read
    // and compared up to the first that begins so.
    m_seek = Seek::Reading;
    m_model->setReadingPaused(false);
    m_searchSlices->start();
}

bool GridView::comparePending()
{
    // Not held while rows are added, which would copy the list.
    const QList<int> records = m_model->displayRecords();
    const std::vector<QString> &texts = m_model->columnTexts(m_pendingColumn);
    for (; m_pendingCompared < records.size(); ++m_pendingCompared) {
        const int record = records.at(m_pendingCompared);
        if (texts[size_t(record)].startsWith(m_pending, Qt::CaseInsensitive)) {
            const int column = m_pendingColumn;
            m_searchText = m_pending;
            endPending();
            showFound(record, column);
            return true;
        }
    }
    return false;
}

void GridView::searchSlice()
{
    QElapsedTimer spent;
    spent.start();
    // Rows a filter's own reading added meanwhile are compared first.
    while (!comparePending()) {
        if (!m_model->canFetchMore(QModelIndex())) {
            // No row continues so: what was typed beyond the text found is
            // refused.
            endPending();
            viewport()->update();
            return;
        }
        // The rows a reading beside brings are compared when they come.
        if (spent.elapsed() >= kSearchSliceMs || m_model->isReadingBeside())
            return;
        m_model->fetchMore(QModelIndex());
    }
    viewport()->update();
}

void GridView::endPending()
{
    m_pending.clear();
    m_pendingColumn = -1;
    m_pendingCompared = 0;
    m_searchSlices->stop();
    if (m_seek != Seek::None && m_seeker)
        m_seeker->cancel();
    m_seek = Seek::None;
    m_model->setReadingPaused(false);
}

void GridView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_rowColor.isValid())
        painter->fillRect(option.rect, m_rowColor);
    if (m_model->readUnread(index)) {
        if (!m_rowColor.isValid())
            painter->fillRect(option.rect, option.palette.base());
        return;
    }
    QTreeView::drawRow(painter, option, index);
}

void GridView::setRowColor(const QColor &color)
{
    m_rowColor = color;
    viewport()->update();
}

void GridView::showFound(int record, int column)
{
    m_searching = true;
    setCurrentIndex(m_model->indexOfRecord(record).siblingAtColumn(column));
    m_searching = false;
    scrollTo(currentIndex());
}

void GridView::keyboardSearch(const QString &text)
{
    if (!m_incrementalSearch || text.isEmpty())
        return;
    // While rows not read yet are searched, a key lengthens what is looked
    // for: the rows compared so far did not begin with the shorter text.
    if (searching()) {
        m_pending += text;
        if (m_seek != Seek::None)
            requestSeek();
        return;
    }
    // A letter that no row continues with is refused; what was found stays.
    const QString wanted = m_searchText + text;
    if (searchFor(wanted))
        m_searchText = wanted;
    viewport()->update();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // Backspace or Escape while rows not read yet are searched takes back
    // what is still looked for.
    if (searching() && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape)) {
        endPending();
        event->accept();
        return;
    }
    if (!m_searchText.isEmpty() && event->key() == Qt::Key_Backspace) {
        m_searchText.chop(1);
        viewport()->update();
        event->accept();
        return;
    }
    if (!m_searchText.isEmpty() && event->key() == Qt::Key_Escape) {
        m_searchText.clear();
        viewport()->update();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void GridView::focusOutEvent(QFocusEvent *event)
{
    m_searchText.clear();
    endPending();
    QTreeView::focusOutEvent(event);
}

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!m_searching && (!m_searchText.isEmpty() || searching())) {
        m_searchText.clear();
        endPending();
        viewport()->update();
    }
    QTreeView::currentChanged(current, previous);
}

QString GridView::columnName(int column) const
{
    return column >= 0 && column < columnCount() ? m_model->columns().at(column).name : QString();
}

QString GridView::columnCaption(int column) const
{
    return column >= 0 && column < columnCount() ? m_model->columns().at(column).caption : QString();
}

void GridView::setColumnCaption(int column, const QString &caption)
{
    m_model->setColumnCaption(column, caption);
}

void GridView::setGrouping(const QList<int> &columns)
{
    m_model->setGrouping(columns);
}

void GridView::setSorting(const QList<GridSortKey> &keys)
{
    m_model->setSorting(keys);
    showSortIndicator();
}

QList<GridColumnState> GridView::columnStates() const
{
    QList<GridColumnState> states;
    const QList<int> groups = grouping();
    const QList<GridSortKey> keys = sorting();
    for (int c = 0; c < columnCount(); ++c) {
        GridColumnState s;
        s.name = columnName(c);
        s.position = header()->visualIndex(c);
        s.visible = !isColumnHidden(c);
        s.width = s.visible ? header()->sectionSize(c) : m_widths.value(c);
        s.groupIndex = int(groups.indexOf(c));
        const auto key = std::find_if(keys.begin(), keys.end(), [c](const GridSortKey &k) { return k.column == c; });
        if (key != keys.end()) {
            s.sortIndex = int(key - keys.begin());
            s.sortOrder = key->order;
        }
        states.append(s);
    }
    return states;
}

void GridView::setColumnStates(const QList<GridColumnState> &states)
{
    QHash<int, GridColumnState> byColumn;
    for (const GridColumnState &s : states) {
        const int c = columnByName(s.name);
        if (c >= 0 && !byColumn.contains(c))
            byColumn.insert(c, s);
    }

    // Columns the states name go to their stored positions; the others keep
    // their place relative to them.
    QList<int> order;
    for (int v = 0; v < columnCount(); ++v)
        order.append(header()->logicalIndex(v));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int pa = byColumn.contains(a) ? byColumn.value(a).position : header()->visualIndex(a);
        const int pb = byColumn.contains(b) ? byColumn.value(b).position : header()->visualIndex(b);
        return pa < pb;
    });
    for (int v = 0; v < order.size(); ++v)
        header()->moveSection(header()->visualIndex(order.at(v)), v);

    QList<std::pair<int, int>> groups;
    QList<std::pair<int, GridSortKey>> keys;
    for (auto it = byColumn.cbegin(); it != byColumn.cend(); ++it) {
        const int c = it.key();
        const GridColumnState &s = it.value();
        setColumnHidden(c, !s.visible);
        if (s.width > 0) {
            header()->resizeSection(c, s.width);
            m_widths.insert(c, s.width);
        }
        if (s.groupIndex >= 0)
            groups.append({s.groupIndex, c});
        if (s.sortIndex >= 0)
            keys.append({s.sortIndex, {c, s.sortOrder}});
    }
    std::sort(groups.begin(), groups.end());
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<int> grouping;
    for (const auto &g : groups)
        grouping.append(g.second);
    QList<GridSortKey> sorting;
    for (const auto &k : keys)
        sorting.append(k.second);
    setGrouping(grouping);
    setSorting(sorting);
}

int GridView::currentRecord() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && !m_model->isGroup(current) ? m_model->record(current) : -1;
}

QMenu *GridView::createHeaderMenu(int column, QWidget *parent)
{
    const GridTexts &texts = gridTexts();
    QMenu *menu = new QMenu(parent);
    const auto sortBy = [this, column](std::optional<Qt::SortOrder> order) {
        QList<GridSortKey> keys = sorting();
        keys.removeIf([column](const GridSortKey &k) { return k.column == column; });
        if (order)
            keys = {{column, *order}};
        setSorting(keys);
    };
    menu->addAction(texts.sortAscending, this, [sortBy] { sortBy(Qt::AscendingOrder); });
    menu->addAction(texts.sortDescending, this, [sortBy] { sortBy(Qt::DescendingOrder); });
    menu->addAction(texts.sortNone, this, [sortBy] { sortBy(std::nullopt); });
    menu->addSeparator();
    QAction *group = menu->addAction(texts.groupByField, this, [this, column](bool on) {
        QList<int> columns = grouping();
        columns.removeAll(column);
        if (on)
            columns.append(column);
        setGrouping(columns);
    });
    group->setCheckable(true);
    group->setChecked(grouping().contains(column));
    menu->addSeparator();
    menu->addAction(texts.removeColumn, this, [this, column] { setColumnHidden(column, true); });
    menu->addSeparator();
    menu->addAction(texts.bestFit, this, [this, column] { resizeColumnToContents(column); });
    menu->addAction(texts.bestFitAll, this, [this] {
        for (int c = 0; c < columnCount(); ++c)
            if (!isColumnHidden(c))
                resizeColumnToContents(c);
    });
    return menu;
}

void GridView::doItemsLayout()
{
    const bool hold = m_model->rowCount() > 0;
    m_model->holdFetch(hold);
    const auto release = qScopeGuard([this] { m_model->holdFetch(false); });
    QTreeView::doItemsLayout();
}

void GridView::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (!m_searchText.isEmpty() && currentRecord() >= 0) {
        // A frame around the part of the cell's text that was found.
        QPainter painter(viewport());
        const QRect cell = visualRect(currentIndex());
        const QString found = m_model->cellText(currentRecord(), currentIndex().column()).left(m_searchText.size());
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        const QRect frame(cell.left() + margin, cell.top() + 1, fontMetrics().horizontalAdvance(found), cell.height() - 3);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawRect(frame);
    }
    if (m_model->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, gridTexts().noData);
}

void GridView::afterReset()
{
    m_searchText.clear();
    endPending();
    setRootIsDecorated(!grouping().isEmpty());
    spanGroups(QModelIndex());
    showSortIndicator();
}

void GridView::spanGroups(const QModelIndex &parent)
{
    const int rows = m_model->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex row = m_model->index(r, 0, parent);
        if (!m_model->isGroup(row))
            return; // a level holds either groups or records
        setFirstColumnSpanned(r, parent, true);
        spanGroups(row);
    }
}

void GridView::showSortIndicator()
{
    const QList<GridSortKey> keys = sorting();
    m_settingIndicator = true;
    if (keys.isEmpty())
        header()->setSortIndicator(-1, header()->sortIndicatorOrder());
    else
        header()->setSortIndicator(keys.first().column, keys.first().order);
    m_settingIndicator = false;
}
