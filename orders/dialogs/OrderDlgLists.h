#pragma once

// Value lists and fields that only the order dialogs use; the ones other
// windows share too are in core/forms/ComboValues.h.

#include "core/forms/ComboValues.h"
#include "platform/grid/ComboItems.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QWidget;
struct TProgramWindows;

namespace fb {
class Transaction;
}

// The material box with a button "..." beside it that chooses the material
// in the materials book of `windows` (while the program has it; the table
// outlives the row); the row to put into a form.
QWidget *MaterialChooserRow(QComboBox &combo, const TProgramWindows &windows, int tipMat = 0);

// The order's lines as "К изделию" offers them: a first empty item of value
// 0, then every line by ordno (text ordno, value id_str).
ComboItems OrderLineItems(fb::Transaction &transaction, int idDoc);

// A price as its edit shows it: two decimals. The dialog writes the price
// back only when the user typed in it, so the shown rounding never reaches
// the stored price.
QString PriceText(const QVariant &value);
