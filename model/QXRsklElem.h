#pragma once

// A glazing bar: a bar laid inside a filling from one glazing-bar joint to
// another, straight or bent as a circular arc. Its recalculation puts its edge
// ends on the filling's outline and works out its arc, length, direction and
// system profile from its joints and the filling's glazing-bar system.

#include "model/CadObject.h"
#include "model/Geometry.h"
#include "model/QXTypesNSTR4.h"
#include "model/SharedRecord.h"

#include <QList>

class TQXIzd;
class TQXRsklSoed;
class TQXZapoln;
class WmfCanvas;

class TQXRsklElem : public TCadObject
{
public:
    // Points of an arc bar's outline: 51 along the arc, then the same back.
    static constexpr int OutlinePoints = 102;

    // The creator sets both joints, a material and a colour, and appends the
    // bar to its filling.
    TQXRsklElem(TQXIzd *izd, TQXZapoln *zapoln, int id);

    TQXZapoln *zapoln = nullptr;
    TQXRsklSoed *s1 = nullptr;
    TQXRsklSoed *s2 = nullptr;
    // Radius of the last arc calculation; a straight bar keeps the last one.
    double r = 0;
    // Height of the arc's apex over the middle of the chord s1-s2, to the
    // left of s1->s2 when positive; 0 for a straight bar.
    double Rskl_h = 0;
    // delta_w of the joint settings' content lines for this bar, at s1 and s2.
    double allowance1 = 0;
    double allowance2 = 0;
    // How far the bar reaches beyond its joints: delta_w_default of their settings.
    double delta_w_default1 = 0;
    double delta_w_default2 = 0;
    // Shared with the other bars of the same material and profile.
    SharedRecord<TQXSpr_Mat> mat;
    TQXSpr_Color color;
    SharedRecord<TQXSpr_Pr_Sys_Profils> sys_profil; // ID_SYS_STR 0: none applies
    double length = 0;
    int alp_gor = 0; // s1 -> s2 in whole degrees, 0 to 360
    TCadPoint arc_centre;
    // Centre line of an arc bar, forth and back; not kept for a straight bar.
    QList<TCadPoint> outline;

    // Central angle of the last arc calculation in radians.
    double span = 0;

    // The radius the bar has now: 0 for a straight bar.
    double Radius() const { return Rskl_h != 0 ? r : 0; }
    // Links its edge ends, bends the arc, takes the allowances of its joints'
    // settings, puts its edge ends on the filling's outline, measures itself,
    // keeps a fitting profile and calculates its own rows, always.
    void Recalc();
    void CalcAngle();

    // The bar as a filled band of its material's width in its colour: on
    // the product picture (y flipped about the product's picture origin,
    // room kept for level lines), and on a filling's own picture whose top
    // left corner is the model point (x0, y0).
    void DrawWmf(WmfCanvas &canvas) const;
    void DrawWmfAt(WmfCanvas &canvas, double x0, double y0) const;

private:
    bool CalcArc();
    void BuildOutline();
    void TakeAllowances();
    void ClipEnds();
    void CheckProfile();
};
