/*
 * Checks how specification lines are matched against parameters, and two lookups that depend on a
 * bar's material. Conditions are name and value pairs compared with a list of "name=value" texts.
 * Five line types share one set of rules, in which names ignore case and the first line in sorted
 * order counts. Kit lines have their own rules, with exact case and the last line of a name
 * counting. The remaining tests cover the colour picked from a material's prices and whether a
 * filling line suits the bar at a joint. Inputs are built in memory, and the condition cases run
 * from tables whose label is printed on failure.
 */
#include "engine/SpecParams.h"

#include "model/QXElem.h"
#include "model/QXSoed.h"

#include "core/Messages.h"

#include <gtest/gtest.h>

namespace {

// Blanks and letter case are kept as given, so trimming and case rules are left to the matcher
// being tested.
TQXSpr_Rsh_Soed_Params Cond(const QString &name, const QString &value)
{
    TQXSpr_Rsh_Soed_Params c;
    c.param_name = name;
    c.param_value = value;
    return c;
}

TQXKompl_Param KomplCond(const QString &name, const QString &value)
{
    TQXKompl_Param c;
    c.param_name = name;
    c.param_value = value;
    return c;
}

// Order and blanks matter here: "a=2" stands before "A=1" but sorts after it, "B=x " ends in a
// blank and " C=5" begins with one.
const QStringList Params = {
    QStringLiteral("Цвет=Белый"), QStringLiteral("ширина=100"), QStringLiteral("B=x "),
    QStringLiteral("a=2"),        QStringLiteral("A=1"),        QStringLiteral(" C=5"),
};

TEST(SpecParams, ConditionFamily)
{
    using C = QList<TQXSpr_Rsh_Soed_Params>;
    struct Case
    {
        const char *what;
        C conditions;
        bool met;
    } cases[] = {
        {"no conditions", {}, true},
        {"exact", {Cond("Цвет", "Белый")}, true},
        {"name in capitals, value trimmed", {Cond(" ШИРИНА ", " 100 ")}, true},
        {"value case matters", {Cond("Цвет", "белый")}, false},
        {"list value with a trailing blank", {Cond("B", "x")}, false},
        {"missing name fails though a later one matches", {Cond("Вес", "1"), Cond("Цвет", "Белый")}, false},
        {"blank name is met", {Cond("  ", "zzz")}, true},
        {"blank name does not cancel a failure", {Cond("Цвет", "Чёрный"), Cond("", "")}, false},
        {"of a and A the first in case-blind order", {Cond("A", "1")}, true},
        {"the later duplicate is not seen", {Cond("a", "2")}, false},
        {"stored names are not trimmed", {Cond("C", "5")}, false},
    };
    // The same table runs through five matchers, each with its own line type, so a rule changed in
    // one of them alone fails here. All conditions of a line must hold, and a blank name counts as
    // met whatever its value.
    for (const Case &c : cases) {
        TQXSpr_Rsh_Soed_Spec soed;
        soed.params = c.conditions;
        EXPECT_EQ(MatchSoedParams(Params, soed), c.met) << c.what;
        TQXSpr_Sys_Vst_Spec vst;
        vst.params = c.conditions;
        EXPECT_EQ(MatchVstParams(Params, vst), c.met) << c.what;
        TQXSpr_Rsh_Zapoln_Spec zapoln;
        zapoln.params = c.conditions;
        EXPECT_EQ(MatchZapolnParams(Params, zapoln), c.met) << c.what;
        TQXSpr_SysPprofils_Spec profil;
        profil.params = c.conditions;
        EXPECT_EQ(MatchSysProfilParams(Params, profil), c.met) << c.what;
        TQXSpr_Rsh_Pril_Cnt pril;
        pril.params = c.conditions;
        EXPECT_EQ(MatchPrilParams(Params, pril), c.met) << c.what;
    }
}

// Of lines equal but for case the earlier one counts, wherever they stand;
// of other lines of one name the first in case-blind order.
TEST(SpecParams, OfOneNameTheFirstInCaseBlindOrderCounts)
{
    // Each case asks for the name K. Text order puts "K=10" before "k=9", because '1' sorts before
    // '9', so 10 is the value seen. A bare "k" sorts before "k=1" and gives an empty value.
    struct Case
    {
        const char *what;
        QStringList params;
        QString value;
        bool met;
    } cases[] = {
        {"equal but for case, earlier first", {"k=V", "x=1", "K=v"}, "V", true},
        {"equal but for case, the later not seen", {"k=V", "x=1", "K=v"}, "v", false},
        {"equal but for case, the other way round", {"K=v", "k=V"}, "v", true},
        {"a smaller value later", {"k=9", "y=0", "K=10"}, "10", true},
        {"a name that is a prefix of another", {"kk=1", "k=2"}, "2", true},
        {"a line without a value", {"k", "k=1"}, "", true},
    };
    for (const Case &c : cases) {
        TQXSpr_Rsh_Soed_Spec line;
        line.params = {Cond("K", c.value)};
        EXPECT_EQ(MatchSoedParams(c.params, line), c.met) << c.what;
    }
}

TEST(SpecParams, ConditionsLeaveTheCallersListInItsOrder)
{
    // This list is not in case-blind order, so a matcher that sorted it in place would make the
    // final comparison fail.
    QStringList params = Params;
    TQXSpr_Rsh_Soed_Spec line;
    line.params = {Cond("Цвет", "Белый")};
    EXPECT_TRUE(MatchSoedParams(params, line));
    EXPECT_EQ(params, Params);
}

TEST(SpecParams, KitConditions)
{
    // A stands twice with different values, and " B " has blanks on both sides, which the kit
    // rules trim from the stored name as well as from the condition.
    const QStringList params = {QStringLiteral("A=1"), QStringLiteral(" B =2"), QStringLiteral("A=3"),
                                QStringLiteral("Цвет=Белый")};
    struct Case
    {
        const char *what;
        QList<TQXKompl_Param> conditions;
        bool met;
    } cases[] = {
        {"the last line of the name counts", {KomplCond("A", "3")}, true},
        {"an earlier line does not", {KomplCond("A", "1")}, false},
        {"names compare trimmed", {KomplCond(" B", "2 ")}, true},
        {"names need equal case", {KomplCond("цвет", "Белый")}, false},
        {"values need equal case", {KomplCond("Цвет", "белый")}, false},
        {"blank name is met", {KomplCond("", "x")}, true},
        {"missing name fails", {KomplCond("Z", "1")}, false},
    };
    for (const Case &c : cases) {
        TQXKompl_Cnt line;
        line.params = c.conditions;
        EXPECT_EQ(MatchKomplParams(params, line), c.met) << c.what;
    }
}

TEST(SpecParams, ColourOfANewBar)
{
    TQXSpr_Color asked;
    asked.id_color = 5;
    asked.name = QStringLiteral("as asked");

    TQXSpr_Mat unpriced;
    const TQXSpr_Color none = GetMatColor(unpriced, asked);
    EXPECT_EQ(none.id_color, 0);
    EXPECT_EQ(none.name, msg(MsgId::Undefined));

    TQXSpr_Mat mat;
    // 7 goes in first so that the fallback, the first priced colour, differs from the asked colour
    // 5.
    for (int id : {7, 5}) {
        TQXSpr_Mat_Zena price;
        price.color.edit().id_color = id;
        price.color.edit().name = QStringLiteral("priced %1").arg(id);
        mat.prices << price;
    }
    // The match is by id, as the names differ: 5 is priced, so the asked colour comes back. 6 is
    // not, so the first price's colour, 7, replaces it.
    EXPECT_EQ(GetMatColor(mat, asked), asked);
    asked.id_color = 6;
    EXPECT_EQ(GetMatColor(mat, asked), *mat.prices.first().color);
}

TEST(SpecParams, FillingLineFitsTheJointsProfile)
{
    TQXSpr_Mat profile;
    profile.id_mat = 12;
    // The joint holds a plain pointer to this bar, so the bar is declared first and outlives it.
    TQXElem bar(profile, TQXSpr_Color{}, nullptr, nullptr, nullptr, nullptr, 1, 0);
    TQXSoed joint(TQXSoed::TipZapoln, 0, 0, 0, nullptr, nullptr, 2);
    joint.elem2 = &bar;
    TQXSpr_Rsh_Zapoln_Spec line;
    // A line that names no profile fits any bar; once mat_prof is set, its id must equal that of
    // the material of elem2.
    EXPECT_TRUE(ZapolnSpecFitsProfile(line, joint));
    line.mat_prof.id_mat = 12;
    EXPECT_TRUE(ZapolnSpecFitsProfile(line, joint));
    line.mat_prof.id_mat = 13;
    EXPECT_FALSE(ZapolnSpecFitsProfile(line, joint));
    EXPECT_TRUE(IsZapolnCalcOk());
}

} // namespace
