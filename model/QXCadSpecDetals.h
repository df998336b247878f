#pragma once

// One specification row (bill-of-materials line). Every part of the program
// that computes, shows, prices or stores a specification uses this record.

#include "model/QXTypesNSTR4.h"
#include "model/SharedRecord.h"

#include <QList>
#include <QString>

#include <array>

struct TQXCadSpecDetals
{
    int spr_vid = 0; // row kind, set by the producing calculation
    int id_obj = 0;  // id of the construction object that produced the row
    int qty = 0;     // pieces
    // Shared with the rows copied from this one; changed through edit() alone.
    SharedRecord<TQXSpr_Mat> mat;
    TQXSpr_Color color;
    double kol = 0; // total quantity in the material's unit
    double koeff = 0;
    double zena_seb = 0; // cost price per unit
    double zena_exp = 0; // sale price per unit
    double w = 0;        // length
    double h = 0;        // width
    double alp1 = 0;     // angles in degrees
    double alp2 = 0;
    double r = 0;                        // radius
    std::array<double, 5> extra_reals{}; // every producer leaves them 0
    bool more180 = false;                // an arc of more than 180 degrees
    std::array<int, 3> extra_ints{};     // no producer sets them
    QString vid_name;                    // "Вид"
    QString obj_name;                    // "Объект"
    QString row_name;                    // "Наименование"

    bool operator==(const TQXCadSpecDetals &) const = default;
};

// True when b holds a's values to the bit and shares every text and list
// with it, so that a may stand for b without a copy. False says nothing: the
// rows may still be equal.
bool SharesRow(const TQXCadSpecDetals &a, const TQXCadSpecDetals &b);
// The same for a material of a row, and for a colour.
bool SharesMat(const TQXSpr_Mat &a, const TQXSpr_Mat &b);
bool SharesColor(const TQXSpr_Color &a, const TQXSpr_Color &b);

// Sums over rows in row order: the price is kol * koeff * zena_exp, the cost
// kol * koeff * zena_seb, the weight kol * koeff * the material's massa.
double SpecDetalsPrice(const QList<TQXCadSpecDetals> &rows);
double SpecDetalsCost(const QList<TQXCadSpecDetals> &rows);
double SpecDetalsWeight(const QList<TQXCadSpecDetals> &rows);
