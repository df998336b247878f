#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;

// One choice of a value list: the caption shown and the value stored.
struct ComboItem
{
    QString caption;
    QVariant value;

    bool operator==(const ComboItem &) const = default;
};

// The items of a combo editor or of a grid column that shows values by
// their captions.
using ComboItems = QList<ComboItem>;

// Replaces the combo box's items; each item's data holds its value. The item
// holding the value that was current before is current again (none when no
// item holds it), so an editor keeps its value across a refill.
void setComboItems(QComboBox &combo, const ComboItems &items);

// The caption of the first item holding the value; empty when none does.
QString comboCaption(const ComboItems &items, const QVariant &value);
