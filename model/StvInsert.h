#pragma once

// Turning an opening into a sash: a new sash contour along the bounding
// elements of a filling, and the fittings type, variant and parameter list
// that make a contour a sash. The product scripts' sash command inserts the
// sash, recalculates, sets the fittings on the new contour and recalculates
// again.

#include <QString>

class TQXKontur;
class TQXZapoln;
struct TQXRsh_Spr_Tip_Furn_Var;
struct TQXSpr_Sys;

// Replaces the filling by a sash contour of its own contour: a corner where
// each two bounding elements meet, a sash bar along each bounding element
// joined to it by a contour-to-contour joint, and a new filling of the old
// one's type and layers. The product is recalculated and each sash bar then
// takes the system's sash material of its side. False, with nothing changed,
// when the filling's bounding elements do not close a ring.
bool InsertStvInZapoln(TQXZapoln *zapoln);

// Makes the contour a sash of the fittings variant (an empty one when the
// cache has none) with its parameter list built from the variant, the
// product's system and the caller's lines name=value.
void SetKonturStvFurn(TQXKontur *kontur, int id_tip_furn, int id_var, const QString &params,
                      int n_pl, bool left);

// The variant's parameter list: every parameter its content lines and kits
// name, with the condition values, overridden by the system's defaults, then
// by the caller's lines (an empty value drops the line), then for a left sash
// by the variant's left side value. Lines name=value, each followed by CR LF.
QString FittingsVariantParams(const TQXRsh_Spr_Tip_Furn_Var &variant, const TQXSpr_Sys &sys,
                              const QString &params, bool left);
