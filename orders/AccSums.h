#pragma once

// Order arithmetic: the prices of a line from its specification rows, the
// totals of an order from its lines, accessories, jobs and payments, the
// difficulty class of a constructed product and the currency rates.
//
// Every routine runs in the given transaction (the program's) and commits
// nothing; the caller publishes. A routine that fails part-way (a script or a
// statement) leaves nothing of its own work behind: it works inside a
// savepoint, so inside a caller's unit of work it is part of that unit.

#include <QDate>

class TQXIzd;

namespace fb {
class Transaction;
}

struct TAccCntSums
{
    double massa = 0;
    double syma_mont = 0;
    double syma_exp = 0;
    double syma_seb = 0;
};

// Sums of one product's specification rows (base currency): cost, sale and
// mass over all rows, mounting over the rows of kind 11.
TAccCntSums SumAccCntDetals(fb::Transaction &transaction, int idDoc, int idStr);

// Runs the scripts of the moment after a product is saved, then writes the
// line's prices in the order's currency (sale and mounting with the
// difficulty coefficient) and mass. A line priced by hand keeps its prices.
void RecalcAccCntZena(fb::Transaction &transaction, int idDoc, int idStr);

struct TAccZagSums
{
    double syma_seb = 0;
    double massa = 0;
    double syma_mont = 0; // the mounting surcharge
    double s_job_syma = 0;
    double s_job_prc = 0;
    double s_aks_syma = 0;
    double s_aks_prc = 0;
    double s_izd_syma = 0;
    double s_izd_prc = 0;
    double s_acc_syma = 0;
    double s_acc_prc = 0;
    double syma_plat = 0; // counted payments
    double syma_exp = 0;  // the total after every discount
};

// The order's totals and discounts; a discount whose percent is 0 keeps the
// amount stored in the header.
TAccZagSums SumAccZag(fb::Transaction &transaction, int idDoc);

// Runs the scripts of the moment before the totals, then writes the totals,
// the debt, the discounts, the mounting surcharge, the mass and the date the
// order was paid in full (NULL while it is not).
void RecalcAccZagSyma(fb::Transaction &transaction, int idDoc);

// The difficulty of a constructed product from its contours, bars and
// corners; 0 when no rule applies. The chosen difficulty is not used.
int GetIzdIdDiff(fb::Transaction &transaction, int chosenDiff, const TQXIzd &izd);

// The first difficulty rule (in idx order) that the product's features meet;
// 0 when none does. The area (square metres) is rounded to two decimals.
int FindSprDiff(fb::Transaction &transaction, bool isArc, bool isNot90, bool isShtulp, int cntImp, int cntStv,
                int cntRama, double area, int typIzd);

// The base currency: i_value of the constant VAL_BASE.
int GetValBase(fb::Transaction &transaction);
// The currency's latest rate on or before the date; 0 when there is none.
double GetValKurs(fb::Transaction &transaction, int idVal, const QDate &date);
