/*
 * Tests the lists of caption and value pairs behind combo boxes and radio groups. In both, a
 * choice is identified by its value and index -1 means none. Refilling a combo box looks its old
 * value up again without signalling, while a radio group rebuilds its buttons from the new items.
 */
#include "platform/grid/ComboItems.h"
#include "platform/grid/RadioGroup.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

const ComboItems kSizes{{QStringLiteral("Штуки"), 0}, {QStringLiteral("Длина"), 1}, {QStringLiteral("Площадь"), 2}};

TEST(ComboItems, RefillKeepsTheEditorsValueQuietly)
{
    QComboBox combo;
    setComboItems(combo, kSizes);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.setCurrentIndex(2);
    // Attached after the choice is made, so it hears only the refills.
    QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);

    // Value 2 moves from index 2 to index 0, and the choice follows it silently.
    setComboItems(combo, {{QStringLiteral("Площадь"), 2}, {QStringLiteral("Длина"), 1}});
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentData(), QVariant(2));
    // The chosen value is gone, so nothing is selected, again without a signal.
    setComboItems(combo, {{QStringLiteral("Штуки"), 0}});
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_TRUE(changes.isEmpty());

    EXPECT_EQ(comboCaption(kSizes, 1), QStringLiteral("Длина"));
    EXPECT_EQ(comboCaption(kSizes, 7), QString());
}

TEST(RadioGroup, ItemsChoiceAndValues)
{
    RadioGroup group;
    group.setItems({{QStringLiteral("Не учитывать"), QStringLiteral("F")}, {QStringLiteral("На заказ"), QStringLiteral("T")}});
    EXPECT_EQ(group.itemCount(), 2);
    EXPECT_EQ(group.itemIndex(), -1);
    EXPECT_FALSE(group.value().isValid());

    group.setValue(QStringLiteral("T"));
    EXPECT_EQ(group.itemIndex(), 1);
    group.setItemIndex(0);
    EXPECT_EQ(group.value(), QVariant(QStringLiteral("F")));
    group.setItemIndex(-1);
    EXPECT_EQ(group.itemIndex(), -1);
    group.setValue(QStringLiteral("X"));
    EXPECT_EQ(group.itemIndex(), -1);

    group.setItemCaption(1, QStringLiteral("На изделие"));
    // An index past the end changes nothing.
    group.setItemCaption(5, QStringLiteral("ничего"));
    EXPECT_EQ(group.items(), (ComboItems{{QStringLiteral("Не учитывать"), QStringLiteral("F")},
                                         {QStringLiteral("На изделие"), QStringLiteral("T")}}));
    EXPECT_EQ(group.findChildren<QRadioButton *>().size(), 2);

    group.setItemIndex(1);
    group.setItems(kSizes);
    EXPECT_EQ(group.itemIndex(), -1);
    // Exactly 3, not 5: the two old buttons must be gone as soon as setItems returns.
    EXPECT_EQ(group.findChildren<QRadioButton *>().size(), 3);
}

} // namespace
