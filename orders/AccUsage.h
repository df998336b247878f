#pragma once

// The checks a reference book runs before it deletes a row: whether orders
// or settings still use it. Each answers true when the row may go; the book
// shows "Удаление запрещено, элемент справочника используется" (or the
// message named below) on false, except CanDeleteSysGroup, which shows its
// own. The first table holding a row ends a check.

namespace fb {
class Transaction;
}

// Counterparties: an order of the counterparty.
bool IsPredUnused(fb::Transaction &transaction, int idPred);
// Materials: order rows, settings of systems, fillings, nets, fittings,
// kits, accessory sets and mounting. The materials window skips a used one
// and ends with "Не все материалы были удалены".
bool IsMatUnused(fb::Transaction &transaction, int idMat);
// Parameter names and their values: fitting sides and every parameter
// condition table.
bool IsParamNameUnused(fb::Transaction &transaction, int idParamName);
bool IsParamValueUnused(fb::Transaction &transaction, int idParamName, int idParamValue);
// Fitting types ("Удаление запрещено! Фурнитура используется в настройках!"):
// any variant of the type used by a system.
bool IsTipFurnUnused(fb::Transaction &transaction, int idTipFurn);
// Fitting variants ("Удаление запрещено! Вариант комплектации используется в
// настройках!"): a system's fittings name the variant.
bool IsFurnVarUnused(fb::Transaction &transaction, int idTipFurn, int idVar);
// Profile-system groups: a group with sub-groups or systems is refused with
// "Не пустую группу удалять нельзя".
bool CanDeleteSysGroup(fb::Transaction &transaction, int idGroup);

// What the colour-group window is doing with its row.
enum class TColorGroup3Edit { Inserting, Editing, Other };
// Colours of a material colour group ("Использование этого цвета не
// допустимо"): a colour belongs to one price group of the colour group only.
// Inserting: no row of the group has the colour yet; editing: only the
// edited row has it.
bool IsColorGroup3Unique(fb::Transaction &transaction, int idGroup, int idColor, TColorGroup3Edit state);
