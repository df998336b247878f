/*
 * Checks the cloud scheme in three roles: as XML text written and read back, as the source of the
 * exchange rules for one base, and as the replacement for the rules that base already has. Each
 * test fills or reads a TCloud2Scheme, passes it through the free functions and compares the
 * outcome by value. The tests share no state, and neither a server nor a database takes part.
 * Rules are compared as whole lists, so their order counts as well as their content.
 */
#include "cloud/Cloud2Scheme.h"

#include <gtest/gtest.h>

namespace {

TEST(Cloud2Scheme, TravelsThroughItsTextWhole)
{
    TCloud2Scheme scheme;
    scheme.vid = 1;
    scheme.diler_nstr = QStringLiteral("+7(900)000-0001");
    scheme.diler_pack = QStringLiteral("+7(   )   -    ");
    scheme.default_load = true;
    scheme.default_koeff = 1.15;
    // Across the two users each flag occurs both set and clear, and koeff both as a fraction and
    // as a whole number, so the round trip covers both forms.
    scheme.users = {{true, QStringLiteral("+7(900)000-0002"), true, 0.95, false, 3, 0},
                    {false, QStringLiteral("+7(900)000-0003"), false, 1, true, 0, 12}};
    const QString xml = WriteCloud2Scheme(scheme);
    // Spells out the first user only; the second is covered by the read back below. Flags go out
    // as 1 or 0 and numbers with a decimal point.
    EXPECT_TRUE(xml.contains(u"<db vid=\"1\"><diler nstr=\"+7(900)000-0001\" pack=\"+7(   )   -    \"/>"
                             u"<factory default_load=\"1\" default_koeff=\"1.15\">"
                             u"<user is_act=\"1\" user_name=\"+7(900)000-0002\" is_nstr=\"1\" koeff=\"0.95\" is_pack=\"0\""
                             u" depno_old=\"3\" depno_new=\"0\"/>"))
        << qPrintable(xml);
    EXPECT_EQ(ReadCloud2Scheme(xml), scheme);
}

TEST(Cloud2Scheme, ReadsWhatItCanOfADamagedScheme)
{
    // A vid that is no number reads as 0, while a decimal comma is accepted: "1,25" gives 1.25.
    // The unknown note element is stepped over and does not end the list of users.
    const TCloud2Scheme scheme = ReadCloud2Scheme(QStringLiteral(
        "<db vid=\"x\"><factory default_load=\"1\" default_koeff=\"1,25\">"
        "<user is_act=\"1\" user_name=\"+7(900)000-0002\" koeff=\"0,5\" depno_old=\"abc\"/>"
        "<note text=\"skipped\"/>"
        "<user is_pack=\"1\" koeff=\"\"/>"
        "</factory></db>"));
    EXPECT_EQ(scheme.vid, 0);
    EXPECT_EQ(scheme.diler_nstr, QString());
    EXPECT_TRUE(scheme.default_load);
    EXPECT_DOUBLE_EQ(scheme.default_koeff, 1.25);
    ASSERT_EQ(scheme.users.size(), 2);
    EXPECT_EQ(scheme.users[0], (TCloud2SchemeUser{true, QStringLiteral("+7(900)000-0002"), false, 0.5, false, 0, 0}));
    // Missing attributes and an empty koeff become false, an empty string or 0; the user is still
    // kept.
    EXPECT_EQ(scheme.users[1], (TCloud2SchemeUser{false, QString(), false, 0, true, 0, 0}));

    // A foreign root gives a default scheme too: its vid of 1 must not be picked up.
    for (const char *text : {"", "no xml", "<other vid=\"1\"/>"})
        EXPECT_EQ(ReadCloud2Scheme(QString::fromLatin1(text)), TCloud2Scheme{}) << text;
}

TEST(Cloud2Scheme, StandsForTheRulesOfItsBase)
{
    TCloud2Scheme scheme;
    scheme.diler_nstr = QStringLiteral("+7(900)000-0001");
    scheme.diler_pack = QStringLiteral("+7(900)000-0009");
    scheme.default_load = true;
    scheme.default_koeff = 1.3;
    // The first user gives a settings rule and a package rule, the inactive second gives none, the
    // third a package rule only. With two dealer rules and the default one that is 2 + 2 + 0 + 1 +
    // 1 = 6.
    scheme.users = {{true, QStringLiteral("+7(900)000-0002"), true, 0.9, true, 4, 7},
                    {false, QStringLiteral("+7(900)000-0003"), true, 1, true, 0, 0},
                    {true, QStringLiteral("+7(900)000-0004"), false, 1, true, 0, 2}};
    const QList<TQXCloud2_Condition> rules = Cloud2SchemeConditions(scheme, 8);
    const QString none;
    // Only incoming settings rules carry a coefficient (0.9 and 1.3). Package rules hold 0 there
    // and carry the user's department numbers, such as 4 and 7.
    const QList<TQXCloud2_Condition> expected{
        {0, 0, -1, 8, 0, 0, 0, true, true, none, QStringLiteral("+7(900)000-0001"), 0, QStringLiteral("Исходящие настройки"), 8},
        {0, 0, -2, 8, 0, 0, 0, true, true, none, QStringLiteral("+7(900)000-0009"), 0, QStringLiteral("Исходящие пакеты"), 8},
        {0, 0, 1, 8, 0, 0, 8, true, true, QStringLiteral("+7(900)000-0002"), none, 0.9, QStringLiteral("Входящие настройки"), 8},
        {0, 0, 2, 8, 4, 7, 8, true, true, QStringLiteral("+7(900)000-0002"), none, 0, QStringLiteral("Входящие пакеты"), 8},
        {0, 0, 2, 8, 0, 2, 8, true, true, QStringLiteral("+7(900)000-0004"), none, 0, QStringLiteral("Входящие пакеты"), 8},
        {0, 1, 1, 8, 0, 0, 8, true, true, none, none, 1.3, QStringLiteral("Входящие настройки"), 8},
    };
    EXPECT_EQ(rules, expected);

    // A dealer telephone never typed in (as the editor gives it back with or
    // without the country code) names nobody.
    scheme = {};
    scheme.diler_nstr = QStringLiteral("+7(   )   -    ");
    scheme.diler_pack = QStringLiteral("+ (   )   -    ");
    EXPECT_TRUE(Cloud2SchemeConditions(scheme, 8).isEmpty());
}

TEST(Cloud2Scheme, ReplacesOnlyTheRulesOfItsBase)
{
    QList<TQXCloud2_Condition> rules{{5, 0, 1, 3, 0, 0, 3, true, true, {}, {}, 1, QStringLiteral("a"), 3},
                                     {6, 0, 2, 8, 0, 0, 8, true, true, {}, {}, 0, QStringLiteral("b"), 8},
                                     {7, 2, 1, 0, 0, 0, 0, true, false, {}, {}, 0, QStringLiteral("by hand"), 0}};
    TCloud2Scheme scheme;
    scheme.vid = 1;
    scheme.users = {{true, QStringLiteral("+7(900)000-0002"), true, 1.1, false, 0, 0},
                    {true, QStringLiteral("+7(900)000-0003"), false, 1, true, 0, 0}};
    // The one rule of base 8 goes, the other two keep their order and the new ones are appended: 3
    // - 1 + 2 = 4.
    ReplaceCloud2BaseConditions(rules, 8, scheme);
    ASSERT_EQ(rules.size(), 4);
    EXPECT_EQ(rules[0].id_cond, 5);
    EXPECT_EQ(rules[1].id_cond, 7);
    EXPECT_EQ(rules[2].vid, 1);
    EXPECT_EQ(rules[2].filter_company, u"+7(900)000-0002");
    EXPECT_EQ(rules[3].vid, 2);
    EXPECT_EQ(rules[3].filter_company, u"+7(900)000-0003");
}

} // namespace
