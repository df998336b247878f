/*
 * A widget that shows its actions as buttons and separators on as many rows as its width needs.
 * Action events create, replace or delete the widget of an action and keep the action list, the
 * widget list and the layout's items at matching indexes. The layout computes rows in a single
 * routine, used both to report the height for a width and to place the items, so the two results
 * agree.
 */
#include "editor/ToolFlow.h"

#include <QAction>
#include <QActionEvent>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <algorithm>

namespace {

// The upright line between groups of buttons, drawn as the style draws a
// tool bar's separator.
class ToolFlowSeparator : public QWidget
{
public:
    explicit ToolFlowSeparator(QWidget *parent) : QWidget(parent) {}

    QSize sizeHint() const override
    {
        QStyleOption option;
        option.initFrom(this);
        const int extent = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, &option, this);
        // Only the width matters in a row, since the layout stretches the separator to the row's
        // height.
        return {extent, extent};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        // The style takes the state as the tool bar's direction, so horizontal yields an upright
        // line.
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }
};

// Lays its items out left to right and starts a new row where the width runs
// out; a separator that would open a row is left out, and the items of a row
// take its tallest item's height.
class ToolFlowLayout : public QLayout
{
public:
    explicit ToolFlowLayout(QWidget *parent) : QLayout(parent)
    {
        setContentsMargins(2, 2, 2, 2);
        setSpacing(1);
    }
    ~ToolFlowLayout() override
    {
        // A layout owns its items, so they are deleted here; the widgets they point to belong to
        // their parent widget.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    // Does not reparent the item's widget, which must already be a child of the widget that holds
    // the layout. An index out of range goes to the nearest end.
    void insertItemAt(int index, QLayoutItem *item)
    {
        m_items.insert(std::clamp(index, 0, int(m_items.size())), item);
        invalidate();
    }

    void addItem(QLayoutItem *item) override { insertItemAt(int(m_items.size()), item); }
    int count() const override { return int(m_items.size()); }
    // Gives null past the end, which is how callers walking a layout know to stop.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem *item = m_items.takeAt(index);
        invalidate();
        return item;
    }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A zero height does no harm, because the flow reads only the left, right and top edges.
    int heightForWidth(int width) const override { return flow(QRect(0, 0, width, 0), false); }

    // One row holding everything.
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        int width = 0, height = 0;
        for (const QLayoutItem *item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // Spacing counts only between items: widths 20 and 30 with spacing 1 make 51, and the
            // side margins of 2 make 55.
            width += (width > 0 ? spacing() : 0) + hint.width();
            height = std::max(height, hint.height());
        }
        return {width + m.left() + m.right(), height + m.top() + m.bottom()};
    }
    // The widest item alone on its row.
    QSize minimumSize() const override
    {
        const QMargins m = contentsMargins();
        QSize size;
        for (const QLayoutItem *item : m_items)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize()).expandedTo(item->sizeHint());
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        flow(rect, true);
    }

private:
    static bool isSeparator(const QLayoutItem *item)
    {
        // A dynamic_cast is needed because the separator class has no Q_OBJECT for qobject_cast to
        // use.
        return dynamic_cast<ToolFlowSeparator *>(item->widget()) != nullptr;
    }

    // Places the items in rect when apply is set; the height they take.
    int flow(const QRect &rect, bool apply) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        // The rows first: which items start one, and each row's height.
        QList<int> row_of(m_items.size(), -1);
        QList<int> heights;
        int x = area.left();
        bool row_open = false;
        for (int i = 0; i < m_items.size(); ++i) {
            const QLayoutItem *item = m_items[i];
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // QRect's right() is the last pixel inside, hence the 1. With a width of 104 the area
            // spans 2 to 101: after a 50 wide item x is 53, so a 49 wide item ends at 102 and
            // fits, while one of 50 wraps. An item too wide for any row still gets its own, as an
            // empty row never wraps.
            if (row_open && x + hint.width() > area.right() + 1) {
                row_open = false;
                x = area.left();
            }
            if (!row_open) {
                // Skipped with row -1 and without moving x, so the next button starts the row at
                // the left edge.
                if (isSeparator(item))
                    continue;
                heights.append(0);
                row_open = true;
            }
            row_of[i] = int(heights.size()) - 1;
            heights.last() = std::max(heights.last(), hint.height());
            x += hint.width() + spacing();
        }
        int y = area.top();
        QList<int> tops;
        for (int h : heights) {
            tops.append(y);
            y += h + spacing();
        }
        if (apply) {
            int row = -1;
            for (int i = 0; i < m_items.size(); ++i) {
                QLayoutItem *item = m_items[i];
                if (item->isEmpty())
                    continue;
                if (row_of[i] < 0) {
                    // Shrunk to nothing instead of hidden: a hidden widget's item counts as empty,
                    // and the separator would then not return when a wider window gives it a place
                    // within a row.
                    item->setGeometry(QRect(area.topLeft(), QSize(0, 0)));
                    continue;
                }
                if (row_of[i] != row) {
                    row = row_of[i];
                    x = area.left();
                }
                const int width = item->sizeHint().width();
                item->setGeometry(QRect(x, tops[row], width, heights[row]));
                x += width + spacing();
            }
        }
        // The loop leaves y one spacing below the last row. Heights 20 and 22 from top 2 put the
        // rows at 2 and 23 and y at 46, so 43 is used, and 47 with the margins.
        const int used = heights.isEmpty() ? 0 : y - spacing() - area.top();
        return used + contentsMargins().top() + contentsMargins().bottom();
    }

    QList<QLayoutItem *> m_items;
};

} // namespace

TToolFlow::TToolFlow(QWidget *parent) : QWidget(parent)
{
    new ToolFlowLayout(this);
}

QAction *TToolFlow::addSeparator()
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    return separator;
}

QToolButton *TToolFlow::ButtonFor(const QAction *action) const
{
    const int index = int(m_actions.indexOf(action));
    // The cast turns a separator's widget into null.
    return index < 0 ? nullptr : qobject_cast<QToolButton *>(m_items[index]);
}

QWidget *TToolFlow::makeItem(QAction *action)
{
    if (action->isSeparator())
        return new ToolFlowSeparator(this);
    // As a tool bar makes its buttons.
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button takes its text, tool tip and enabled state from the action, and a click triggers
    // it.
    button->setDefaultAction(action);
    return button;
}

void TToolFlow::actionEvent(QActionEvent *event)
{
    // The cast relies on the constructor having installed this layout type, so no other layout may
    // be set on the widget.
    auto *flow = static_cast<ToolFlowLayout *>(layout());
    QAction *action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded: {
        // When the action is added at the end, before() is null, is not found, and the index
        // becomes the list's size.
        int index = int(m_actions.indexOf(event->before()));
        if (index < 0)
            index = int(m_actions.size());
        QWidget *item = makeItem(action);
        item->setVisible(action->isVisible());
        m_actions.insert(index, action);
        m_items.insert(index, item);
        // Hidden actions get a layout item too; otherwise the indexes of the layout and the two
        // lists would drift apart.
        flow->insertItemAt(index, new QWidgetItem(item));
        break;
    }
    case QEvent::ActionChanged: {
        const int index = int(m_actions.indexOf(action));
        if (index < 0)
            break;
        QWidget *item = m_items[index];
        // An action that became a separator, or stopped being one.
        if (action->isSeparator() != (qobject_cast<QToolButton *>(item) == nullptr)) {
            // The layout item goes before its widget. Deleting the widget first would make the
            // layout drop that item by itself, and takeAt would then remove a neighbour's.
            delete flow->takeAt(index);
            delete item;
            item = makeItem(action);
            m_items[index] = item;
            flow->insertItemAt(index, new QWidgetItem(item));
        }
        item->setVisible(action->isVisible());
        // A changed text can change the button's width, so the rows must be computed again.
        flow->invalidate();
        break;
    }
    case QEvent::ActionRemoved: {
        const int index = int(m_actions.indexOf(action));
        if (index < 0)
            break;
        m_actions.removeAt(index);
        // The same order as for a replaced widget: layout item first, then the widget, with both
        // lists shortened at the same index.
        delete flow->takeAt(index);
        delete m_items.takeAt(index);
        break;
    }
    default:
        break;
    }
    QWidget::actionEvent(event);
}
