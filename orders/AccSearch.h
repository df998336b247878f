#pragma once

// Finding an order of the journal by department, number and year.

#include <QDate>
#include <QList>

#include <functional>

class TAccJournal;
class TFrmData;

namespace fb {
class Transaction;
}

// The years orders were written in, from the earliest to the latest order
// date; the current year alone when there are none.
QList<int> AccSearchYears(fb::Transaction &transaction, const QDate &today);

// What the journal offers the search.
struct TAccSearchJournal
{
    TAccJournal *journal = nullptr;
    QDate periodBeg;
    QDate periodEnd;
    // Sets both period pickers to the date; the journal follows them.
    std::function<void(const QDate &)> SetPeriod;
};

// Looks the order up and moves the journal to it. Not found (also another
// user's order for a user who sees only his own): "Счет не найден". In the
// journal: it becomes current. Within the period but not shown: the filter
// message. Outside the period: asks to change the period, and on Yes sets it
// to the order's date and moves there. True when the journal's current row
// is the order.
bool AccSearchFind(TFrmData &data, const TAccSearchJournal &journal, int depno, int docnum, int year);
