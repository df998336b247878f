#pragma once

// The selection of the editor lives in the model as the selected flag of each
// object. From the flags the editor derives the ordered list of selected
// objects (as ids, so that an undo, which replaces every object, leaves
// nothing dangling) and their counts by kind, and from the counts the enabled
// state of its commands.

#include <QList>
#include <QMap>
#include <QString>

class TCadObject;
class TQXIzd;
class TQXSoed;

struct TSelCounts
{
    int zapoln = 0;    // F
    int elem = 0;      // E
    int soed = 0;      // J: contour and product-level joints
    int aks = 0;       // A
    int rskl_soed = 0; // RJ
    int rskl_elem = 0; // RE

    int Total() const { return zapoln + elem + soed + aks + rskl_soed + rskl_elem; }
    bool operator==(const TSelCounts &) const = default;
};

// The selected objects in model order: the product-level joints; per contour
// its joints, its elements and per filling the filling, its glazing-bar
// joints and glazing-bar elements; last the accessories. Contours are
// never listed.
QList<TCadObject *> GatherSelected(const TQXIzd &izd);
TSelCounts CountSelected(const QList<TCadObject *> &objects);

// The new selection list: the ids of the old list still selected, in their
// old order, then the newly selected ones in model order.
QList<int> MergeSelection(const QList<int> &old_ids, const QList<TCadObject *> &gathered);

// What the command enabling reads besides the counts.
struct TEnableInput
{
    TSelCounts counts;
    // The first entry of the selection list; null when it is empty.
    const TCadObject *first = nullptr;
    const TQXIzd *izd = nullptr;
    bool rskl_edit = false; // "Редактирование раскладки" is on
    bool right_aks = false; // user right 34
    int undo_count = 0;
};

// A contour-to-contour joint between two frames: a coupling, which the
// inspector lists and "Разделить" replaces by a connector.
bool IsFrameCoupling(const TQXSoed &joint);

// The enabled state of each command, by action name.
QMap<QString, bool> CommandStates(const TEnableInput &in);

// "Выделить габариты": every bar of a frame between two corners.
void SelectGabar(TQXIzd &izd);
// "Выделить П": the same without the bottom bar (the horizontal one running
// right to left) and without bars coupled to another frame.
void SelectP(TQXIzd &izd);

// Sets the hover mark of the contour joint, element or filling with that id
// and clears every other; the hint text about it (empty for anything else).
QString HoverObject(TQXIzd &izd, qint64 id);
// Clears every hover mark of the contours' joints, elements and fillings.
void ClearHover(TQXIzd &izd);
