#pragma once

// Value lists and number fields that the order dialogs share.

#include "platform/grid/ComboItems.h"

#include <QString>
#include <QVariant>

class QComboBox;
class QLineEdit;
class QWidget;

namespace fb {
class Transaction;
}

// The colours priced for the material (a price row of the colour's colour
// group and price group), each once, ordered by name; with idColorOnly above
// 0 only that colour.
ComboItems PricedColorItems(fb::Transaction &transaction, int idMat, int idColorOnly = 0);

// Materials for a choice: "<article> <name>", ordered by article.
ComboItems MaterialItems(fb::Transaction &transaction);

// The material box with a button "..." beside it that chooses the material
// in the materials book (while the program has it); the row to put into a form.
QWidget *MaterialChooserRow(QComboBox &combo, int tipMat = 0);

// The order's lines as "К изделию" offers them: a first empty item of value
// 0, then every line by ordno (text ordno, value id_str).
ComboItems OrderLineItems(fb::Transaction &transaction, int idDoc);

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
// A price as its edit shows it: two decimals. The dialog writes the price
// back only when the user typed in it, so the shown rounding never reaches
// the stored price.
QString PriceText(const QVariant &value);
// A line edit that takes numbers only (integers with `integer`).
void MakeNumberEdit(QLineEdit &edit, bool integer);
