/*
 * Refills a combo box without telling its listeners, and looks captions up by value.
 */
#include "platform/grid/ComboItems.h"

#include <QComboBox>
#include <QSignalBlocker>

void setComboItems(QComboBox &combo, const ComboItems &items)
{
    const QVariant current = combo.currentData();
    const QSignalBlocker blocker(combo);
    combo.clear();
    for (const ComboItem &item : items)
        combo.addItem(item.caption, item.value);
    // findData gives -1 for a value no longer listed, which leaves nothing selected.
    combo.setCurrentIndex(current.isValid() ? combo.findData(current) : -1);
}

QString comboCaption(const ComboItems &items, const QVariant &value)
{
    for (const ComboItem &item : items)
        if (item.value == value)
            return item.caption;
    return QString();
}
