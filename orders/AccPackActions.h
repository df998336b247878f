#pragma once

// The order journal's "В пакет": the selected orders that are in no package
// yet go into the package the user chooses.

#include <QList>

#include <functional>
#include <optional>

class TAccJournal;
class TFrmData;

namespace fb {
class Transaction;
}

// Appends the orders to the package (line numbers one above the package's
// highest) as one unit of work; an order that meanwhile went into a package
// or was deleted is left out. The number of orders added; -1, with nothing
// added, when the package is not there (another workstation deleted it).
int AddAccsToPack(fb::Transaction &transaction, int idPack, const QList<int> &idDocs);

// Reads the selected journal records and the current one again, checks the
// rights on the current order (23, and 26 without a ready date, 29 when not
// ready), sums the products of the selected orders that are in no package,
// lets `choosePack` pick the package for that count and adds the orders.
// True when orders were added.
bool ADocAccZagSetStatusExecute(TFrmData &data, TAccJournal &journal, const QList<int> &selectedRecords,
                                const std::function<std::optional<int>(int productCount)> &choosePack);
