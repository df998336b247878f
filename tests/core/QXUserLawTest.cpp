/*
 * Checks the catalogue of user rights and the reading of a user's stored rights string.
 * BuildUserLaws() fills a shared list that UserLaws() returns, taking the names from the message
 * table as it stands at that moment. The stored string is separate from the list: character n
 * decides right n, counted from 1.
 */
#include "core/Messages.h"
#include "core/QXUserLaw.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(QXUserLaw, CatalogueHoldsTheGroupsThenTheirRightsInOrder)
{
    BuildUserLaws();
    const QList<TQXUserLawItem> &laws = UserLaws();
    // 8 groups and 90 rights.
    ASSERT_EQ(laws.size(), 98);

    const QList<int> groups{-11, -2, -7, -5, -10, -4, -1, -9};
    for (int i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(laws[i].id, groups[i]);
        EXPECT_TRUE(laws[i].isGroup);
        EXPECT_EQ(laws[i].parent, 0);
    }
    EXPECT_EQ(laws[0].name, QStringLiteral("Справочники"));
    EXPECT_EQ(laws[4].name, QStringLiteral("Администирование"));

    // Rights follow group by group, in the groups' order.
    QSet<int> ids;
    QList<int> perGroup(groups.size(), 0);
    int previousGroup = 0;
    for (int i = groups.size(); i < laws.size(); ++i) {
        const TQXUserLawItem &law = laws[i];
        const int group = groups.indexOf(law.parent);
        EXPECT_FALSE(law.isGroup);
        // An unknown parent gives -1 and stops here, before it could be used as an index. A
        // position that never falls means each group's rights lie together.
        ASSERT_GE(group, previousGroup) << law.id;
        previousGroup = group;
        ++perGroup[group];
        EXPECT_TRUE(law.id >= 1 && law.id <= 100);
        ids.insert(law.id);
    }
    // The counts add up to 90, the number of distinct ids checked next; together they show that no
    // id occurs twice.
    EXPECT_EQ(perGroup, (QList<int>{28, 12, 5, 3, 7, 4, 22, 9}));
    EXPECT_EQ(ids.size(), 90);
    // These ten and the 90 present make up the whole range from 1 to 100.
    for (int missing : {2, 10, 19, 21, 25, 96, 97, 98, 99, 100})
        EXPECT_FALSE(ids.contains(missing)) << missing;

    EXPECT_EQ(laws[8].id, 45);
    EXPECT_EQ(laws[8].name, QStringLiteral("Контрагенты. Просмотр справочника"));
    EXPECT_EQ(laws[13].id, 1);
    EXPECT_EQ(laws.last().id, 88);
    EXPECT_EQ(laws.last().parent, -9);
    EXPECT_EQ(laws.last().name, QStringLiteral("Установки скидки процентом на работы"));
}

TEST(QXUserLaw, RebuildingTakesTheCurrentTexts)
{
    BuildUserLaws();
    // A copy, since the rebuild below renews the list it comes from.
    const QString before = UserLaws()[13].name;
    ASSERT_TRUE(Messages::setText(MsgId::RightStaffRights, QStringLiteral("Staff. Rights")));
    BuildUserLaws();
    EXPECT_EQ(UserLaws()[13].name, QStringLiteral("Staff. Rights"));
    // No fixture cleans up here, so the text is put back by hand, and the list is then rebuilt to
    // pick it up.
    Messages::setText(MsgId::RightStaffRights, before);
    BuildUserLaws();
    EXPECT_EQ(UserLaws()[13].name, before);
}

TEST(QXUserLaw, StoredStringsAreCompletedWithGrantedRights)
{
    struct Case
    {
        QString law;
        int denied; // rights 1..denied are '0' in the stored string
    };
    const QString zeros50(50, QLatin1Char('0'));
    const QString zeros100(100, QLatin1Char('0'));
    // Positions past the end of a stored string count as granted: 50 zeros deny rights 1 to 50 and
    // grant 51 to 100, and an empty string grants all hundred.
    const Case cases[] = {
        {QString(), 0},
        {zeros50, 50},
        {zeros100, 100},
        {zeros100 + QString(20, QLatin1Char('1')), 100}, // beyond the hundredth: no effect
        {QString(60, QLatin1Char('0')), 60},
    };
    for (const Case &c : cases) {
        const QString full = CompleteUserLaw(c.law);
        EXPECT_EQ(full.size(), 100);
        const auto rights = UserLawToRights(c.law);
        for (int n = 1; n <= 100; ++n)
            EXPECT_EQ(rights[n], n > c.denied) << c.law.size() << " right " << n;
    }
    // A character other than '1' does not grant.
    EXPECT_FALSE(UserLawToRights(QStringLiteral("x1"))[1]);
    EXPECT_TRUE(UserLawToRights(QStringLiteral("x1"))[2]);
}

} // namespace
