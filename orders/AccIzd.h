#pragma once

// Product lines of an order as the main window's product actions change
// them. Each routine is one unit of work: the line, its rows, the line's
// prices and the order's totals are published together, or nothing of them
// is (a failure part-way, a database error or a script's, leaves the order as
// it was and reaches the caller).

#include <QByteArray>
#include <QString>

class TQXIzd;

namespace fb {
class Transaction;
}

// What the new-product wizard gives a new constructed line.
struct TNewIzdLine
{
    QString name;
    int kol = 1;
    QString komment;
};

// Appends a constructed product (line kind 0) with its document and picture,
// writes its rows and recomputes the line and the order. Returns the new
// line's id_str.
int AddIzdToAcc(fb::Transaction &transaction, int idDoc, const TQXIzd &izd, const QByteArray &document,
                const QByteArray &picture, const TNewIzdLine &line);
// Stores a redrawn product into its existing line (its name, count and
// comment stay) and recomputes the line and the order.
void StoreIzdInAcc(fb::Transaction &transaction, int idDoc, int idStr, const TQXIzd &izd, const QByteArray &document,
                   const QByteArray &picture);

// Deletes a line with its accessory rows, numbers the remaining lines 1..n
// in id_str order and recomputes the order.
void DeleteAccCnt(fb::Transaction &transaction, int idDoc, int idStr);

// Scales the line's accessory rows from oldKol to newKol products: counts
// and quantities, with counts rounded to whole pieces.
void RescaleAccCntAks(fb::Transaction &transaction, int idDoc, int idStr, int oldKol, int newKol);

// The order's rate; 0 when the order is missing.
double GetAccKurs(fb::Transaction &transaction, int idDoc);
