/*
 * Lets rows be dragged from one view and dropped on another by watching the events of both
 * viewports, so neither view needs a subclass. A press in the source is remembered, a long enough
 * move starts a drag marked with the filter's own address, and the target takes just drags with
 * that mark. The drop position then goes to the caller's callback.
 */
#include "refbooks/RowDrag.h"

#include "core/DbError.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {

const char kMime[] = "application/x-zb-book-rows";

class RowDragFilter : public QObject
{
public:
    RowDragFilter(QAbstractScrollArea *source, QAbstractScrollArea *target, std::function<bool()> canDrag,
                  std::function<void(const QPoint &)> dropped)
        : QObject(source), m_source(source), m_sourceViewport(source->viewport()),
          m_targetViewport(target->viewport()), m_canDrag(std::move(canDrag)), m_dropped(std::move(dropped))
    {
        m_sourceViewport->installEventFilter(this);
        m_targetViewport->installEventFilter(this);
        target->setAcceptDrops(true);
    }

protected:
    // The viewports are compared as they were at the start: while a view is
    // destroyed its viewport still sends events, and the view is no longer
    // one to ask.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_sourceViewport)
            return fromSource(event);
        if (watched == m_targetViewport)
            return onTarget(event);
        return false;
    }

private:
    bool fromSource(QEvent *event)
    {
        // The press is only noted and passed on, so the view still handles it.
        if (event->type() == QEvent::MouseButtonPress)
            m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (event->type() != QEvent::MouseMove)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        // With a start distance of 10, a press at (5,5) moved to (9,8) gives 4+3=7 and no drag;
        // (12,9) gives 7+4=11. canDrag is asked last, once the distance is reached.
        if (!(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - m_pressedAt).manhattanLength() < QApplication::startDragDistance() || !m_canDrag())
            return false;
        auto *drag = new QDrag(m_source);
        auto *mime = new QMimeData;
        // Which drag it is lives in this filter; the data only marks it ours.
        mime->setData(QLatin1String(kMime), QByteArray::number(quintptr(this)));
        drag->setMimeData(mime);
        // Blocks until the drop or cancel, so onTarget runs inside this call.
        drag->exec(Qt::CopyAction | Qt::MoveAction);
        return true;
    }

    bool onTarget(QEvent *event)
    {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
            return false;
        auto *e = static_cast<QDropEvent *>(event);
        // Foreign data lacks this format and yields an empty array, which never equals the number.
        if (e->mimeData()->data(QLatin1String(kMime)) != QByteArray::number(quintptr(this)))
            return false;
        e->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            try {
                // The point is in the target viewport's coordinates. Exceptions must not escape
                // into Qt's event loop.
                m_dropped(e->position().toPoint());
            } catch (const std::exception &error) {
                ReportError(error);
            }
        }
        return true;
    }

    QAbstractScrollArea *m_source;
    QObject *m_sourceViewport;
    QObject *m_targetViewport;
    std::function<bool()> m_canDrag;
    std::function<void(const QPoint &)> m_dropped;
    QPoint m_pressedAt;
};

} // namespace

void DragRows(QAbstractScrollArea *source, QAbstractScrollArea *target, std::function<bool()> canDrag,
              std::function<void(const QPoint &at)> dropped)
{
    // The source owns the filter as its parent and deletes it.
    new RowDragFilter(source, target, std::move(canDrag), std::move(dropped));
}
