#pragma once

// The hand-made part of a line's specification: the rows of the line as the
// specification window lists them, the numbering of manual rows and their
// prices from the material's price list. No widgets: the windows in
// FrmIzdSpec.h collect the values and call these.

#include <QVariant>

class Dataset;

namespace fb {
class Transaction;
}

// Size kinds of a material (spr_mat.tip_razmer).
enum TTipRazmer { TipRazmerPiece = 0, TipRazmerLength = 1, TipRazmerArea = 2 };

// The line's specification rows with the material's article, name and unit
// and the colour's name: parameters id_doc and id_str. Manual rows are
// written through the key (id_doc, id_str, id_cons, id_elem, spr_vid,
// id_detal) as read.
void SetupIzdSpecQuery(Dataset &spec);

// The key of the next manual row of the line (id_cons, id_elem and spr_vid
// 0): one above the highest, 1 for the first.
int NextManualDetalId(fb::Transaction &transaction, int idDoc, int idStr);

// The material's size kind; 0 for an unknown material.
int MatTipRazmer(fb::Transaction &transaction, int idMat);

// The price of a material in a colour, for an order of that date: from the
// price row of the material's colour group and the price group holding the
// colour, in the price's currency at the order date. Without a price row
// every member is 0.
struct TIzdSpecPrice
{
    double zena_seb = 0; // price x rate
    double zena_exp = 0; // price x mark-up of the material's group x rate
    double koeff = 0;
    int tip_razmer = 0;
};
TIzdSpecPrice GetIzdSpecPrice(fb::Transaction &transaction, int idDoc, int idMat, int idColor);

// A value of a row as a number; null and empty text count as 0.
double NumberOrZero(const QVariant &value);

// The OK test of a manual row being edited (the dataset in insert or edit
// state): a material and a colour chosen, else its message and false. On
// success the row is priced and its quantity set by the size kind:
// by length KOL = QTY x W with H null; by area KOL = QTY x W x H; by piece
// KOL = QTY with W and H null. Empty W, H and QTY become 0 first.
bool CheckAndPriceIzdSpecRow(Dataset &row, fb::Transaction &transaction, int idDoc);

// Fills the key of a new manual row before it is posted.
void FillManualRowKey(Dataset &row, fb::Transaction &transaction, int idDoc, int idStr);
