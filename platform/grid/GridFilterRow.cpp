/*
 * Lays line edits under the header's captions and hands what is typed to the grid's model as
 * column filters. The header makes the row when it is first shown, adds its height to the size
 * hint and keeps the captions out of that strip. Header and scroll bar signals lead back to
 * layoutEdits. New columns need resetColumns, since an edit keeps the column number it was made
 * with.
 */
#include "platform/grid/GridFilterRow.h"

#include "platform/grid/GridView.h"

#include <QLineEdit>
#include <QScrollBar>

GridFilterRow::GridFilterRow(GridView *grid, QWidget *parent) : QWidget(parent), m_grid(grid), m_header(grid->header())
{
    setObjectName(QStringLiteral("FilterRow"));
    setAutoFillBackground(true);
    // Measured on a throwaway edit, as the row has none of its own yet.
    m_height = QLineEdit(this).sizeHint().height();
    const QHeaderView *header = m_header;
    const auto place = [this] { layoutEdits(); };
    connect(header, &QHeaderView::sectionResized, this, place);
    connect(header, &QHeaderView::sectionMoved, this, place);
    connect(header, &QHeaderView::geometriesChanged, this, place);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, place);
}

void GridFilterRow::resetColumns()
{
    qDeleteAll(m_edits);
    m_edits.clear();
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(m_grid->columnName(column));
        edit->setToolTip(gridTexts().filterRowHint);
        connect(edit, &QLineEdit::textChanged, this, [this, edit, column](const QString &text) {
            // The clear button shows only over text, and the first one made
            // reads the desktop's whole icon theme: it comes with the first
            // text typed, not with every grid's start.
            if (!text.isEmpty())
                edit->setClearButtonEnabled(true);
            // Outer spaces are dropped, so " ab " filters as "ab".
            m_grid->gridModel()->setColumnFilter(column, text.trimmed());
        });
        m_edits.append(edit);
    }
    layoutEdits();
}

void GridFilterRow::layoutEdits()
{
    const QHeaderView *header = m_header;
    // The prompt stands in the first column the user sees.
    int first = -1;
    // Logical numbers stay when columns move: with column 2 dragged to the front, visual 0 gives 2
    // and that edit gets the prompt.
    for (int visual = 0; visual < header->count() && first < 0; ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            first = column;
    }
    for (int column = 0; column < m_edits.size(); ++column) {
        QLineEdit *edit = m_edits.at(column);
        // Edits can outnumber the sections for a moment: GridView::setColumns changes the model
        // before it calls resetColumns.
        if (column >= header->count() || header->isSectionHidden(column)) {
            edit->hide();
            continue;
        }
        edit->setGeometry(header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
        edit->setPlaceholderText(column == first ? gridTexts().filterRowHint : QString());
        edit->show();
    }
}

QLineEdit *GridFilterRow::edit(int column) const
{
    return column >= 0 && column < m_edits.size() ? m_edits.at(column) : nullptr;
}

GridHeader::GridHeader(GridView *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
{
}

void GridHeader::setFilterRowVisible(bool visible)
{
    if (visible && !m_filterRow) {
        m_filterRow = new GridFilterRow(m_grid, this);
        m_filterRow->resetColumns();
    }
    if (!m_filterRow)
        return;
    // Visibility comes first, since filterHeight() and placeFilterRow() treat a hidden row as
    // absent.
    m_filterRow->setVisible(visible);
    placeFilterRow();
    // The view asks the header for its height when it lays itself out.
    updateGeometry();
    m_grid->doItemsLayout();
}

int GridHeader::filterHeight() const
{
    // isHidden() rather than !isVisible(): the row counts even before its window is on screen.
    return m_filterRow && !m_filterRow->isHidden() ? m_filterRow->preferredHeight() : 0;
}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.rheight() += filterHeight();
    return size;
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The rectangle spans the whole header: 46 pixels high with a 22 pixel row, it leaves the
    // caption the upper 24.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -filterHeight()), logicalIndex);
}

void GridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeFilterRow();
}

void GridHeader::placeFilterRow()
{
    if (!m_filterRow || m_filterRow->isHidden())
        return;
    const int h = filterHeight();
    m_filterRow->setGeometry(0, height() - h, width(), h);
    // The edits take the row's height, so they are placed after it is set.
    m_filterRow->layoutEdits();
}
