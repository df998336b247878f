#pragma once

// The rows that belong to the product as a whole: those of the insert its
// profile system adds to the product, and those of its mounting variant.

#include <QStringList>

struct TQXSpr_Sys;
class TQXIzd;

// Appends to the product's list the rows of the system's insert header with
// the product's id_vst whose parameter conditions the list meets; none for
// an id the system does not have.
void CalcIzdVstSpec(TQXIzd &izd, const QStringList &params, const TQXSpr_Sys &sys);
// Appends the rows of the product's mounting variant whose conditions are
// whole lines of its parameters; none for id_mont 0. The product's
// parameters are read, never reordered.
void CalcIzdMontSpec(TQXIzd &izd);
