#pragma once

// The accessory rows of a saved product: what the accessories laid on the
// product take from the lines of their sets, for the line's whole count of
// products.

class TQXIzd;

namespace fb {
class Transaction;
}

// Writes the rows into DOC_ACC_CNT_AKS under the line: is_cad "T" for an
// accessory in place (replaced by the next save, which deletes them first),
// "F" for one the user detached (kept like rows entered by hand). Equal rows
// of a set are merged unless the setting AKS_SPLIT_NABOR keeps one group per
// accessory. Runs in the given transaction; commits nothing.
void SaveIzdAksToAcc(fb::Transaction &transaction, const TQXIzd &izd, int idDoc, int kol, int idStr);
