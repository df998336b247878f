#pragma once

// Writing a constructed product's rows into its order line: the contours,
// the objects (bars, fillings, nets, the insert and the installation) and
// every object's specification rows.

class TQXIzd;

namespace fb {
class Transaction;
}

// Replaces the line's generated rows by the product's: first the line's
// accessory rows with is_cad "T" and its contour, object and specification
// rows go, then the product's rows are written (id_detal running from 1 over
// the whole line). The product is taken as it is (recalculated by the
// caller). Runs in the given transaction inside a savepoint and commits
// nothing: a failure leaves the line's rows as they were.
void SaveIzdSpecToAcc(fb::Transaction &transaction, const TQXIzd &izd, int idDoc, int kol, int idStr);
