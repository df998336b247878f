#pragma once

#include <QString>

namespace fb {
class Transaction;
}

// Holds the adding of the customer of that name and address (compared
// trimmed) until the transaction ends. Whoever adds a customer it did not
// find takes this first, then looks again: another workstation adding the
// same customer at that moment has then either published it (found) or is
// still at it, and then this one is turned away with a TWordedError in the
// lock conflict's words. Customers may share a name; only their adding is
// held.
void HoldCounterpartyAdding(fb::Transaction &transaction, const QString &name, const QString &adres);
