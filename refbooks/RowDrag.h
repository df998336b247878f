#pragma once

#include <QPoint>

#include <functional>

class QAbstractScrollArea;

// Rows dragged from one list onto another widget of the same window: a drag
// starts when the mouse moves far enough with its left button held over
// `source` and `canDrag` allows it; a drop on `target` calls `dropped` with
// the point in the target's viewport. Drags of other windows or programs
// are not accepted.
void DragRows(QAbstractScrollArea *source, QAbstractScrollArea *target, std::function<bool()> canDrag,
              std::function<void(const QPoint &at)> dropped);
