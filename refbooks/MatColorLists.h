#pragma once

// The value lists that the editors of specification lines show besides the
// materials and priced colours that every dialog shares (ComboValues.h).

#include "core/forms/ComboValues.h"
#include "platform/grid/ComboItems.h"

#include <QVariantMap>

class TFrmData;
class TFrmRefEdit;
namespace fb {
class Transaction;
}

// The rows of a query of two columns, value then caption (trimmed).
ComboItems ReadComboItems(fb::Transaction &tr, const QString &sql, const QVariantMap &params = {});

// Every colour by name.
ComboItems ColorItems(fb::Transaction &tr);
// -30, -31 and -32: the main article's colour, inner and outer colour.
ComboItems LikeMainArticleItems();

// The dialog's ID_COLOR list shows `fixed` and the colours priced for the
// material of its ID_MAT editor, and follows that editor; the row's colour
// stays chosen when the list still holds it.
void FollowMaterialColors(TFrmRefEdit &dialog, TFrmData &data, const ComboItems &fixed);
