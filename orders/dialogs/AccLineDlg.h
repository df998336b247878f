#pragma once

// What the order line dialogs ("Изделие", "Аксессуар", "Работа по счету")
// compute and check, without their widgets.

#include <QString>
#include <QVariant>

#include <optional>

class Dataset;

namespace fb {
class Transaction;
}

// Whether the line's accessory rows can follow a new product count: the old
// count is not 0 and every row with a count above 0 holds a multiple of it.
bool AksRecountPossible(fb::Transaction &transaction, int idDoc, int idStr, int oldKol);

// The difficulty of a net (typIzd 2) or a filling (3) of these sizes in mm:
// one frame, nothing else; none when a size is no number or 0.
std::optional<int> LineIzdDiff(fb::Transaction &transaction, const QString &width, const QString &height, int typIzd);

// Whether a filling of w x h fits its type's limits: when either limit is
// set, the smaller side (rounded) must not be below the minimum and the
// larger (rounded) not above the maximum.
bool ZapolnSizeFits(int wMin, int wMax, double w, double h);

// The OK test of an accessory row (the dataset in insert or edit state, its
// fields written from the dialog; the count field ECNT already written into
// CNT or, for a piece material, into KOL): a colour, a length where the size
// kind uses one, a width where it uses one; else the message and false. On
// success KOEFF and ZENA_SEB come from the material and the quantity from the
// size kind: by length KOL = CNT x W with H null; by area KOL = CNT x W x H;
// by piece W, H and CNT null.
bool CheckAndCountAksRow(Dataset &row, int tipRazmer);
