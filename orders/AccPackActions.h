#pragma once

// The order journal's "В пакет": the selected orders that are in no package
// yet go into the package the user chooses.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class TAccJournal;
class TFrmData;

namespace fb {
class Transaction;
}

// Whether `adding` products fit into a package holding `current` of at most
// `cntIzdMax` (0: any).
bool PackageHasRoom(int cntIzdMax, int current, int adding);

// A package is open while it was never sent: no time of a sending and kind 0
// (none counts as 0). Either column set makes it sent; "Отмена" clears both.
bool PackageIsSent(const QVariant &dateSend, const QVariant &vidSend);
// The same rule as a condition on the DOC_PACK_ZAG row of `alias`: true when open.
QString PackageOpenSql(const QString &alias);

// What came of adding orders to a package.
struct PackAddition
{
    // Gone: another workstation deleted the package; Sent: it was sent
    // meanwhile; Full: the products would pass its maximum. Nothing is added
    // in these three.
    enum Outcome { Added, Gone, Sent, Full };
    Outcome outcome = Added;
    int added = 0; // the orders added
};

// Appends the orders to the package (line numbers one above the package's
// highest) as one unit of work; an order that meanwhile went into a package
// or was deleted is left out. The package's state and its count of products
// are judged as they are in that unit, with its row locked: another
// workstation sending it or adding to it at the same moment is refused with
// a lock conflict (fb::Error) instead of both passing the checks.
PackAddition AddAccsToPack(fb::Transaction &transaction, int idPack, const QList<int> &idDocs);

// Reads the selected journal records and the current one again, checks the
// rights on the current order (23, and 26 without a ready date, 29 when not
// ready), sums the products of the selected orders that are in no package,
// lets `choosePack` pick the package for that count and adds the orders.
// True when orders were added.
bool ADocAccZagSetStatusExecute(TFrmData &data, TAccJournal &journal, const QList<int> &selectedRecords,
                                const std::function<std::optional<int>(int productCount)> &choosePack);
