/*
 * Turns the product's value lists into combo items, reads and sets a combo by its stored value,
 * and wires a parameter grid to its value source.
 */
#include "editor/dialogs/IzdDialogSupport.h"

#include "core/MsgBox.h"

#include <QComboBox>

ComboItems ToComboItems(const TCmbItemList &list)
{
    ComboItems items;
    for (const TCmbItem &item : list.items)
        items.append({item.description, item.value});
    return items;
}

int ComboValue(const QComboBox &combo)
{
    return combo.currentIndex() < 0 ? 0 : combo.currentData().toInt();
}

void SetComboValue(QComboBox &combo, int value)
{
    // findData gives -1 for an unknown value, which clears the selection, and ComboValue then
    // returns 0.
    combo.setCurrentIndex(combo.findData(value));
}

void SetUpParamGrid(ParamGrid &grid, const ParamGrid::ValueSource &values)
{
    grid.setValueSource(values);
    QObject::connect(&grid, &ParamGrid::valueListFailed, &grid, [](const QString &message) { ShowError(message); });
}
