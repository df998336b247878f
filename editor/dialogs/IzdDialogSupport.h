#pragma once

// What the product-level dialogs share: their value lists as combo items and
// the parameter grid set up the program's way.

#include "model/InspLists.h"
#include "platform/grid/ComboItems.h"
#include "platform/grid/ParamGrid.h"

class QComboBox;

ComboItems ToComboItems(const TCmbItemList &list);
// The value of the combo's current item; 0 without one.
int ComboValue(const QComboBox &combo);
// Makes the item holding the value current (none when no item holds it).
void SetComboValue(QComboBox &combo, int value);
// The grid's value lists come from `values`; a failing source is shown as
// an error.
void SetUpParamGrid(ParamGrid &grid, const ParamGrid::ValueSource &values);
