#include "platform/grid/GridFooter.h"

#include "platform/grid/GridView.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

GridFooter::GridFooter(GridView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView *header = grid->header();
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

void GridFooter::setText(const QString &columnName, const QString &text)
{
    if (text.isEmpty())
        m_texts.remove(columnName);
    else
        m_texts.insert(columnName, text);
    update();
}

void GridFooter::clear()
{
    m_texts.clear();
    m_note.clear();
    m_pending = false;
    update();
}

void GridFooter::setPending(bool pending)
{
    m_pending = pending;
    update();
}

void GridFooter::setNote(const QString &note)
{
    m_note = note;
    update();
}

QSize GridFooter::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), fontMetrics().height() + 8);
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().mid().color());
    painter.drawLine(rect().topLeft(), rect().topRight());
    // Pending summaries show none, as rows not read yet show empty: greyed
    // figures of before were taken for the new ones.
    if (m_texts.isEmpty() || m_pending) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QRect room = rect().adjusted(6, 0, -6, 0);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(m_note, Qt::ElideRight, room.width()));
        return;
    }
    painter.setPen(palette().windowText().color());
    const QHeaderView *header = m_grid->header();
    // Sections are placed in the grid's viewport; the footer starts where the grid does.
    const int offset = m_grid->viewport()->mapTo(m_grid, QPoint(0, 0)).x() + m_grid->x() - x();
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        const QString text = m_texts.value(m_grid->columnName(column));
        if (text.isEmpty() || header->isSectionHidden(column))
            continue;
        const QRect cell =
            QRect(offset + header->sectionViewportPosition(column), 0, header->sectionSize(column), height()).adjusted(3, 0, -3, 0);
        // Cut as the cells are: clipped at the left, a sum would read as its
        // last digits alone.
        painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
    }
}
