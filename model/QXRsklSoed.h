#pragma once

// A glazing-bar joint: a point of a filling's glazing-bar layout where a bar
// meets the filling's edge, where bars meet end to end, or where a bar ends
// on another bar. The filling owns its joints; bars and joints refer to each
// other without owning.

#include "model/CadObject.h"
#include "model/QXTypesNSTR4.h"

#include <vector>

class TQXIzd;
class TQXRsklElem;
class TQXZapoln;

class TQXRsklSoed : public TCadObject
{
public:
    // tip_soed
    enum : int
    {
        TipStar = -1, // provisional centre of the star tool, never saved with a bar
        TipEdge = 0,  // a bar end on the filling's outline; elem1 is the first bar ending here
        TipNode = 1,  // bars meet end to end
        TipCross = 2, // the end of elem1 lies on elem2, which passes through
    };

    // The caller appends the joint to its filling (unless GetRsklSoedAt made it).
    TQXRsklSoed(int tip_soed, double x, double y, TQXIzd *izd, int id, TQXZapoln *zapoln);

    int tip_soed = 0;
    float x = 0;
    float y = 0;
    float z = 0;
    TQXZapoln *zapoln = nullptr;
    TQXRsklElem *elem1 = nullptr;
    TQXRsklElem *elem2 = nullptr;
    // The chosen joint setting of the filling's glazing-bar system; id_soed 0: none.
    TQXSpr_Rsh_Soed_Zag SprRshSoedZag;
    // The filling's bars that end here, in the filling's order: gathered by
    // the filling for its joints' recalculation and stale outside it (see
    // TQXZapoln::rskl_ends_gathered).
    std::vector<TQXRsklElem *> ending_bars;

    // A crossing joint moves onto its two bars; every joint but the star
    // centre keeps a fitting setting (the first fitting one when its own no
    // longer fits); then its own rows, always.
    void Recalc();

private:
    void PlaceOnBars();
    void CheckSetting();
};
