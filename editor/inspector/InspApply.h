#pragma once

// Applying a value changed in the inspector's property grid to the selected
// objects: the model fields the row stands for change, lists of other rows
// that depend on them are filled anew, and the product is recalculated once
// with one undo snapshot. A radius the arc cannot have and a product row
// without a key change nothing and leave the product and the undo stack
// alone. A change of a bar or glazing bar that leaves the product's geometry
// invalid is taken back with its message.

#include "editor/inspector/InspRows.h"

class TEditorCtl;

class TInspEdit
{
public:
    explicit TInspEdit(TEditorCtl &ctl) : m_ctl(ctl) {}

    // Before an edit of the row starts (GrdPropEditing): a filling layer's
    // kind or material row remembers its value and its layer's colour.
    void Editing(const TInspRows &rows, int row, const TInspNodeRef &node);
    // After the edit ended (GrdPropEdited); the row holds its new value.
    void Edited(TInspRows &rows, int row, const TInspNodeRef &node);

private:
    enum class Outcome { Applied, Refused };

    Outcome ApplyZapoln(TInspRows &rows, int row, int zapoln_id);
    Outcome ApplyArc(TInspRows &rows, int row, double &h, double r, double chord2);
    Outcome ApplyRsklElem(TInspRows &rows, int row, int elem_id);
    Outcome ApplyElem(TInspRows &rows, int row, int elem_id);
    void ApplyAks(const TInspRow &r, int aks_id, bool several);
    void ApplySeveral(TInspRows &rows, int row);
    void ApplyFurnParam(TInspRows &rows, int row);
    Outcome ApplyIzd(const TInspRow &r);

    TEditorCtl &m_ctl;
    // The layer's kind, material and colour when the edit began.
    int m_vid = 0;
    int m_mat = 0;
    int m_clr = 0;
};

// A filling's glazing-bar system becomes the one of that id (0: none, which
// takes its glazing bars away); its glazing bars take the system's first
// profile material and, where allowed, its colour, and are recalculated.
// False, with nothing changed, for a system without profiles.
bool SetZapolnRsklSys(TQXIzd &izd, int zapoln_id, int id_sys);
