#pragma once

// Dragging with the left button: a profile element, a joint, a glazing-bar
// joint or the selected glazing-bar elements follow the mouse live; a
// position that makes the product invalid is refused and the objects stay
// where they last were valid. On release the move dialog confirms or corrects
// the offset, which is then applied from the state at the press with one
// undo snapshot, or the drag is thrown away.
//
// Each move puts every joint back where it was at the press and applies the
// whole offset from the press point, so rounding never accumulates.

#include "model/Geometry.h"

#include <QHash>

class TEditorCtl;
class TQXIzd;

// Positions of the product's joints by id: x and y, and for a contour or
// product-level joint also its second point.
class TJointPositions
{
public:
    void Save(const TQXIzd &izd);
    // Puts back every joint that has an entry; others stay as they are.
    void Restore(TQXIzd &izd) const;
    void Clear() { m_pos.clear(); }
    bool IsEmpty() const { return m_pos.isEmpty(); }

private:
    struct Pos
    {
        float x = 0, y = 0, x2 = 0, y2 = 0;
    };
    QHash<int, Pos> m_pos;
};

// Keeps only the larger component of d (a tie keeps the vertical one).
TCadPoint AxisLock(const TCadPoint &d);

// After a press has armed a drag: both position lists from the product.
void DragArmed(TEditorCtl &ctl);
// A move of the mouse to the world point c; true when a drag handled it.
bool DragMove(TEditorCtl &ctl, const TCadPoint &c);
// The release at the world point r ends an armed drag.
void DragRelease(TEditorCtl &ctl, const TCadPoint &r);
