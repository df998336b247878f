/*
 * Keeps a button's index, its id in the button group and the place of its value in m_values the
 * same, so that the checked id leads straight to the value and a value found leads back to its
 * button.
 */
#include "platform/grid/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    // setItems() adds its buttons to this layout.
    new QVBoxLayout(this);
}

void RadioGroup::setItems(const ComboItems &items)
{
    // A deleted button leaves the group and the layout by itself, so the new ids can start at 0
    // again.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_values.clear();
    for (const ComboItem &item : items) {
        auto *button = new QRadioButton(item.caption, this);
        m_group->addButton(button, int(m_buttons.size()));
        layout()->addWidget(button);
        m_buttons.append(button);
        m_values.append(item.value);
    }
}

ComboItems RadioGroup::items() const
{
    ComboItems list;
    for (int i = 0; i < itemCount(); ++i)
        list.append({m_buttons.at(i)->text(), m_values.at(i)});
    return list;
}

void RadioGroup::setItemCaption(int index, const QString &caption)
{
    if (index >= 0 && index < itemCount())
        m_buttons.at(index)->setText(caption);
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (index == itemIndex())
        return;
    if (index >= 0 && index < itemCount()) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // A button group with exclusive buttons cannot uncheck its last button.
    m_group->setExclusive(false);
    m_group->checkedButton()->setChecked(false);
    m_group->setExclusive(true);
}

QVariant RadioGroup::value() const
{
    const int index = itemIndex();
    return index >= 0 ? m_values.at(index) : QVariant();
}

void RadioGroup::setValue(const QVariant &value)
{
    // A value not found gives -1, which setItemIndex() takes as none.
    setItemIndex(int(m_values.indexOf(value)));
}
