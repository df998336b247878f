#pragma once

// Value lists and number fields that dialogs of every kind share: the books,
// the order dialogs, the exchange.

#include "platform/grid/ComboItems.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QLineEdit;

namespace fb {
class Transaction;
}

// The colours priced for the material (a price row of the colour's colour
// group and price group), each once, ordered by name; with idColorOnly above
// 0 only that colour.
ComboItems PricedColorItems(fb::Transaction &transaction, int idMat, int idColorOnly = 0);

// Materials for a choice: "<article> <name>", ordered by article.
ComboItems MaterialItems(fb::Transaction &transaction);

// The combo's items and current value; an item holding the value becomes
// current (none when no item does).
void SelectComboValue(QComboBox &combo, const QVariant &value);
void FillCombo(QComboBox &combo, const ComboItems &items, const QVariant &value);
// The current item's value; null when no item is current.
QVariant CurrentComboValue(const QComboBox &combo);

// Number fields: a value as the edit shows it ("" for null, '.' as the
// decimal separator), and the edit's text as a value: null when empty, else
// the number ('.' or ',' accepted); ok is false for text that is no number.
QString NumberText(const QVariant &value);
QVariant NumberValue(const QString &text, bool *ok = nullptr);
// A line edit that takes numbers only (integers with `integer`).
void MakeNumberEdit(QLineEdit &edit, bool integer);
