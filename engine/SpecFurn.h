#pragma once

// The rows of a contour: for a sash, its fittings (parts, their kits and
// extra elements by the variant's content lines and the sash's sides) and
// then its mosquito net; a frame has none.

#include <QStringList>

class TQXKontur;
struct TQXRsh_Spr_Tip_Furn_Var;
struct TQXSpr_Rsh_Str_Furns;
struct TQXSpr_Sys;

// Sets the contour's furn_ok, marks the handle and hinge sides of a sash and
// appends its rows to the (emptied) list. Returns 0.
double CalcKonturSpec(TQXKontur &kontur);

// A frame passes; a sash fits when the cached variant of its product's
// system has one side limit per side and each side lies within its limit.
bool CheckFurnLimits(const TQXKontur &kontur);

// Whether the variant fits the sash's shape: one side limit per side, and
// each side's radius, fitting length and corner angle to the next side
// within its limit.
bool FurnVarFits(const TQXRsh_Spr_Tip_Furn_Var &var, const TQXKontur &kontur);

// The line's parameter conditions hold for the list and every side
// condition of the line holds for the sash side it names.
bool IsFurnLineApplicable(const QStringList &params, const TQXSpr_Rsh_Str_Furns &line, const TQXKontur &kontur);

// The side marks and the fittings rows of the variant `id_var` of the type
// `id_tip_furn` in the system record.
void CalcKonturFurnRows(TQXKontur &kontur, const QStringList &params, int id_tip_furn, const TQXSpr_Sys &sys,
                        int id_var);
