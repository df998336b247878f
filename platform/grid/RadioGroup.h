#pragma once

#include "platform/grid/ComboItems.h"

#include <QGroupBox>

class QButtonGroup;
class QRadioButton;

// A titled box of radio buttons, one per item, each standing for a value.
// At most one item is chosen; its index is itemIndex (-1 for none).
class RadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit RadioGroup(QWidget *parent = nullptr);

    // Replaces the items; none is chosen afterwards.
    void setItems(const ComboItems &items);
    ComboItems items() const;
    int itemCount() const { return int(m_buttons.size()); }
    void setItemCaption(int index, const QString &caption);

    int itemIndex() const;
    // An index outside the items chooses none.
    void setItemIndex(int index);
    // The chosen item's value; null when none is chosen.
    QVariant value() const;
    // Chooses the first item holding the value, none when no item does.
    void setValue(const QVariant &value);

private:
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QList<QVariant> m_values;
};
