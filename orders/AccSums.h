#pragma once

// Order arithmetic on the database: reads the records that orders/AccMoney
// computes with and writes what it returns (a line's prices, an order's
// totals); the difficulty class of a constructed product and the currency
// rates.
//
// Every routine runs in the given transaction (the program's) and commits
// nothing; the caller publishes. The routines that run event scripts take the
// table their refresh call goes to (the program's, or an empty one where no
// window shows the order). A routine that fails part-way (a script or a
// statement) leaves nothing of its own work behind: it works inside a
// savepoint, so inside a caller's unit of work it is part of that unit.

#include "orders/AccMoney.h"

#include <QDate>

class TQXIzd;
struct TEventScriptHooks;

namespace fb {
class Transaction;
}

// The records of an order as its totals read them, in one read of each table.
TAccOrder ReadAccOrder(fb::Transaction &transaction, int idDoc);

// Sums of one product's specification rows (base currency).
TAccCntSums SumAccCntDetals(fb::Transaction &transaction, int idDoc, int idStr);

// Runs the scripts of the moment after a product is saved, then writes the
// line's prices in the order's currency (sale and mounting with the
// difficulty coefficient) and mass. A line priced by hand keeps its prices.
// The order's totals are left as they were: RecalcAccLine does both.
void RecalcAccCntZena(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr);

// The order's totals and discounts; a discount whose percent is 0 keeps the
// amount stored in the header.
TAccZagSums SumAccZag(fb::Transaction &transaction, int idDoc);

// Runs the scripts of the moment before the totals, then writes the totals,
// the debt, the discounts, the mounting surcharge, the mass and the date the
// order was paid in full (NULL while it is not). For a change of accessories,
// jobs, payments or the header; a changed line goes through RecalcAccLine.
void RecalcAccZagSyma(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc);

// A line changed: its prices, then its order's totals.
void RecalcAccLine(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc, int idStr);

// Every line's prices, then the order's totals: the rows of all lines are
// read at once and each line written once.
void RecalcAcc(fb::Transaction &transaction, const TEventScriptHooks &events, int idDoc);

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
