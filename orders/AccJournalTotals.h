#pragma once

// The order journal's footer: its summaries over the orders the journal's
// grid shows, read by the database (the journal itself reads its rows only as
// they are shown): every order of the period and user, or those the grid's
// filter row keeps. The group summaries over the orders of a group. Money and
// the other sums in the journal's display formats.

#include "orders/AccMoney.h"
#include "platform/grid/GridRowFilter.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

class Dataset;

namespace fb {
class Query;
class Transaction;
}

struct TAccJournalTotals
{
    int count = 0;
    double is_fact = 0; // ready orders
    double kol_izd = 0;
    double square = 0;
    double perim = 0;
    double syma = 0;
    double syma_dolg = 0;
};

Q_DECLARE_METATYPE(TAccJournalTotals)

// The parameters of the journal's select that pick its orders: the period,
// the "see all" filter and the user name.
struct TAccJournalQuery
{
    QVariant dat_beg;
    QVariant dat_end;
    QVariant filter;
    QVariant sotrname;

    bool operator==(const TAccJournalQuery &) const = default;
};

// The parameters the journal reads its orders with now.
TAccJournalQuery AccJournalQueryOf(const Dataset &zag);
// The parameters given to a statement over the journal's orders (dat_beg,
// dat_end, filter, sotrname).
void BindAccJournalQuery(fb::Query &q, const TAccJournalQuery &query);

// The sums of the orders the journal's select reads with the parameters,
// those the grid's filter keeps when there is one (its terms name fields of
// the journal's rows).
TAccJournalTotals SumAccJournal(fb::Transaction &transaction, const TAccJournalQuery &query,
                                const GridRowFilter &filter = {});

// The same over some of the rows the journal has read (a group).
TAccJournalTotals SumAccJournalRows(const Dataset &zag, const QList<int> &rows);

// The journal's display formats: money "###,###,##0.00" (AccMoneyText of
// orders/AccMoney), the count of ready orders "###".
QString AccCountText(double value);
// Quantities of the footer: areas and perimeters "##0.###", counts "##0".
QString AccQuantityText(double value);

// A group row's summary: "Готов", "Число изделий", "Площадь", "Периметр".
QString AccGroupSummaryText(const TAccJournalTotals &totals);
