/*
 * Checks that the reference-data records behave as plain values: a copy of a whole system holds
 * all its nested lists, and later changes to either side do not reach the other. A helper builds a
 * filled system, and the tests change one object deep inside and compare with another that was
 * built separately. Fresh records are also checked to start out zero and empty.
 */
#include "model/QXTypesNSTR4.h"

#include <gtest/gtest.h>

namespace {

TQXSpr_Mat Material(int id, const QString &name)
{
    TQXSpr_Mat m;
    m.id_mat = id;
    m.name = name;
    m.art = QStringLiteral("A-%1").arg(id);
    m.massa = 1.25;
    TQXSpr_Mat_Zena price;
    // The colour is written through edit(). The tests below depend on this call leaving alone the
    // colour held by any copy of the record.
    price.color.edit().id_color = 7;
    price.color.edit().name = QStringLiteral("белый");
    price.zena_seb = 10;
    price.zena_exp = 12;
    price.kod = QStringLiteral("K1");
    m.prices.append(price);
    return m;
}

// Two calls must give equal systems, because the tests build their reference by calling this
// again.
TQXSpr_Sys FullSystem()
{
    TQXSpr_Sys sys;
    sys.id_sys = 3;
    sys.name = QStringLiteral("Система");
    sys.rama1 = Material(101, QStringLiteral("Рама"));
    sys.stv1 = Material(102, QStringLiteral("Створка"));
    sys.zapoln.id_zapoln = 5;
    sys.zapoln.layers.append(
        TQXSpr_Zapoln_Cnt{1, 1, Material(201, QStringLiteral("Стекло 4")), {}});

    TQXSpr_SysPprofils_Spec line;
    line.id_oper = 9;
    line.mat = Material(301, QStringLiteral("Армирование"));
    line.params.append(
        TQXSpr_SysProfils_Spec_Param{1, QStringLiteral("Цвет"), QStringLiteral("белый"), 4, 40});
    TQXSpr_Pr_Sys_Profils profil;
    profil.ID_SYS_STR = 11;
    profil.mat = sys.rama1;
    profil.spec.append(line);
    sys.profils.append(profil);

    TQXSpr_Rsh_Soed_Zag soed;
    soed.id_soed = 21;
    soed.tip = 17;
    // Default entries are enough here: the tests later set a field such as kol or norma in them
    // and expect the copy to keep its zero.
    soed.spec.emplaceBack();
    sys.rsh_soed.append(soed);
    sys.rsh_zapoln.emplaceBack();
    sys.rsh_pril.emplaceBack();
    sys.params.emplaceBack();
    sys.vst.emplaceBack();

    TQXRsh_Spr_Tip_Furn_Var furn;
    furn.id_tip_furn = 1;
    furn.id_var = 2;
    TQXSpr_Rsh_Str_Furns str;
    str.idx = 1;
    TQXSpr_Rsh_Str_Furns_Kompl kompl;
    kompl.kompl.id_kompl = 8;
    kompl.kompl.lines.emplaceBack();
    str.kompls.append(kompl);
    str.elems.emplaceBack();
    str.prims.emplaceBack();
    furn.lines.append(str);
    furn.elems.emplaceBack();
    sys.furns.append(furn);

    TQXSpr_Sys_Mont_Zag mont;
    mont.id_mont = 4;
    mont.spec.emplaceBack();
    sys.mont.append(mont);
    return sys;
}

} // namespace

TEST(Records, SystemCopyCarriesAllListsAndKeepsThemWhenTheSourceChanges)
{
    TQXSpr_Sys cached = FullSystem();
    // Built afresh instead of copied from cached. A copy that wrongly shared data with its source
    // would change along with it and hide the error.
    const TQXSpr_Sys snapshot = FullSystem();
    const TQXSpr_Sys copy = cached;
    // Without equality at this point, the comparison after the changes would prove nothing.
    ASSERT_EQ(copy, snapshot);

    // Change the source deep inside every kind of member.
    cached.name = QStringLiteral("другая");
    // The changes reach different depths, from a direct member down to a list inside a list inside
    // a list, since sharing could occur at any one level.
    cached.rama1.prices[0].zena_exp = 99;
    cached.zapoln.layers[0].mat.name = QStringLiteral("Стекло 6");
    cached.profils[0].spec[0].params[0].param_value = QStringLiteral("коричневый");
    cached.profils[0].mat.massa = 0;
    cached.rsh_soed[0].spec[0].kol = 3;
    cached.furns[0].lines[0].kompls[0].kompl.lines[0].norma = 2;
    cached.mont[0].spec.clear();
    cached.vst.emplaceBack();

    EXPECT_EQ(copy, snapshot);
    // These values are checked one by one as well, so the test does not rest on the records'
    // comparison alone.
    EXPECT_EQ(copy.rama1.prices[0].zena_exp, 12);
    EXPECT_EQ(copy.profils[0].spec[0].params[0].param_value, QStringLiteral("белый"));
    EXPECT_EQ(copy.furns[0].lines[0].kompls[0].kompl.lines[0].norma, 0);
    EXPECT_EQ(copy.mont[0].spec.size(), 1);
    EXPECT_EQ(copy.vst.size(), 1);
}

TEST(Records, ChangingACopyLeavesTheSource)
{
    const TQXSpr_Sys snapshot = FullSystem();
    TQXSpr_Sys cached = FullSystem();
    TQXSpr_Sys copy = cached;
    // The opposite direction: now the copy is written to, down to a colour inside a price, and the
    // source must stay as built.
    copy.profils[0].spec[0].mat.prices[0].color.edit().name = QStringLiteral("серый");
    copy.furns[0].elems.clear();
    EXPECT_EQ(cached, snapshot);

    TQXSpr_Mat mat = Material(1, QStringLiteral("Профиль"));
    TQXSpr_Mat matCopy = mat;
    matCopy.prices.emplaceBack();
    matCopy.name += QStringLiteral(" 2");
    EXPECT_EQ(mat.prices.size(), 1);
    EXPECT_EQ(mat.name, QStringLiteral("Профиль"));
}

TEST(Records, FreshRecordsAreZeroAndEmpty)
{
    // Declared without braces, so the zeros must come from the type's own initialisers and not
    // from value initialisation.
    const TQXSpr_Sys sys;
    EXPECT_EQ(sys.id_sys, 0);
    EXPECT_FALSE(sys.has_tip_17_18);
    EXPECT_TRUE(sys.name.isEmpty());
    EXPECT_TRUE(sys.profils.isEmpty());
    EXPECT_EQ(sys.imp, TQXSpr_Mat{});
    const TQXSpr_Color color;
    EXPECT_EQ(color.vid, 0);
    EXPECT_EQ(color.color_in, 0);
    EXPECT_FALSE(TQXSpr_Val_Kurs{}.fdate.isValid());
}
