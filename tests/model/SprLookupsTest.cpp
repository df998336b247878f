/*
 * Exercises the reference-data lookups, which copy a matching record into the caller's and report
 * success, and pins down what a miss does to that record. The contract differs between lookups:
 * some overwrite the id with the searched key, some set it to 0, and some leave the record
 * untouched. One fixture fills the books by hand and installs them with SprCacheScope, so both
 * lookups and expectations read the current cache. The other loads the cache from a database with
 * LoadAllSpr and shows that later inserts stay unseen until the next load.
 */
#include "model/SprLookups.h"

#include "model/SprCache.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/model/RefDataFixture.h"
#include "tests/support/TempDatabase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Placeholder names that a miss writes, compared as exact text. Colours and zapoln records get
// this one, while parameters and their values get kNotFound, so the two must not be merged.
const QString kUndefined = QStringLiteral("не определен");
const QString kNotFound = QStringLiteral("не найден");

// The third member is is_hide, which gets "F" here. A test that wants to see whether a lookup
// keeps or resets it has to set "T" afterwards.
TQXRsh_Param_Name Param(int id, const QString &name, QList<TQXRsh_Param_Value> values)
{
    return {id, name, QStringLiteral("F"), values};
}

// Asks for the current cache on each call, so an expectation compares with the books in force at
// that moment.
const SprBooks &Books()
{
    return SprCache::current().books();
}

// A cache filled by hand; duplicate keys show which match wins.
class SprLookups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SprBooks books;
        // The first and third entries share id 2 but differ in name and numbers, so a lookup that
        // took the last match would fail the comparison with colors[0].
        books.colors = {{0, 2, 255, 2, 2, QStringLiteral("красный"), 255, 255},
                        {1, 5, 100, 6, 7, QStringLiteral("двусторонний"), 200, 300},
                        {0, 2, 1, 2, 2, QStringLiteral("второй с id 2"), 1, 1}};
        TQXSpr_Sys sys;
        sys.id_sys = 4;
        sys.name = QStringLiteral("Система");
        // Both copies keep id 4 and only the second is renamed below, so the name tells which of
        // them was returned.
        books.systems = {sys, sys};
        books.systems[1].name = QStringLiteral("вторая");
        TQXSpr_Zapoln_Zag zapoln;
        zapoln.id_zapoln = 3;
        zapoln.name = QStringLiteral("4-16-4");
        zapoln.thickness = 24;
        books.zapolnZags = {zapoln};
        TQXSpr_mosk_zag mosk;
        mosk.id_mosk = 8;
        mosk.name = QStringLiteral("Сетка");
        mosk.delta_w = 30;
        books.moskZags = {mosk};
        // The ids run 1, 2, 3 in list order, and the Parameters test relies on this when it reads
        // paramNames[id - 1]. Parameters 2 and 3 share a name, value id 11 occurs twice with
        // different texts, and parameter 3 has no values at all.
        books.paramNames = {Param(1, QStringLiteral("Сторона"), {{11, QStringLiteral("Левая")},
                                                                  {12, QStringLiteral("Правая")},
                                                                  {11, QStringLiteral("дубль")}}),
                            Param(2, QStringLiteral("Цвет"), {{21, QStringLiteral("Белый")}}),
                            Param(3, QStringLiteral("Цвет"), {})};
        TQXRsh_Spr_Tip_Furn_Var var;
        var.id_tip_furn = 1;
        var.id_var = 2;
        var.name = QStringLiteral("Левая");
        // Two lines whose idx values, 5 and 6, differ from their positions, 0 and 1, so a finder
        // that confused the two would be noticed.
        var.lines = {TQXSpr_Rsh_Str_Furns{}, TQXSpr_Rsh_Str_Furns{}};
        var.lines[0].idx = 5;
        var.lines[1].idx = 6;
        books.tipFurnVars = {var};
        // Made only once the books are complete, and kept in a member so that it outlasts SetUp
        // and is still there while the test body runs.
        m_scope = std::make_unique<SprCacheScope>(books);
    }

    std::unique_ptr<SprCacheScope> m_scope;
};

// Each miss starts from a record with recognisable old values, because members that a miss keeps
// could not be told from defaults otherwise.
TEST_F(SprLookups, CacheLookupsByIdCopyTheFirstMatchOrSetTheirNotFoundMembers)
{
    // Colour: first of two with id 2; unknown id keeps vid, colour and the
    // inner and outer ids of the caller's record.
    const TQXSpr_Color before{1, 9, 123, 5, 6, QStringLiteral("прежний"), 7, 8};
    TQXSpr_Color color = before;
    EXPECT_TRUE(GetSprColorById(2, color));
    EXPECT_EQ(color, Books().colors[0]);
    color = before;
    EXPECT_FALSE(GetSprColorById(42, color));
    // The id becomes the searched key 42, the name becomes the placeholder and the last two
    // numbers drop from 7 and 8 to 0. The other members are still those of the old record.
    EXPECT_EQ(color, (TQXSpr_Color{1, 42, 123, 5, 6, kUndefined, 0, 0}));
    // The overload that returns a record has no caller's values to keep, so the members a miss
    // leaves alone show their defaults.
    EXPECT_EQ(GetSprColorById(42), (TQXSpr_Color{0, 42, 0, 0, 0, kUndefined, 0, 0}));

    TQXSpr_Sys sys;
    sys.name = QStringLiteral("прежняя");
    sys.vid = 1;
    // For a system, a miss changes the id to the searched key but keeps the old name and puts no
    // placeholder there.
    EXPECT_FALSE(GetSprSysById(9, sys));
    EXPECT_EQ(sys.id_sys, 9);
    EXPECT_EQ(sys.name, QStringLiteral("прежняя"));
    EXPECT_EQ(sys.vid, 1);
    EXPECT_TRUE(GetSprSysById(4, sys));
    EXPECT_EQ(sys, Books().systems[0]);

    TQXSpr_Zapoln_Zag zapoln;
    zapoln.thickness = 40;
    // One layer is added so that a miss which cleared the list would show up in the size check
    // below.
    zapoln.layers.emplaceBack();
    EXPECT_FALSE(GetSprZapolnZagById(6, zapoln));
    EXPECT_EQ(zapoln.id_zapoln, 6);
    EXPECT_EQ(zapoln.name, kUndefined);
    EXPECT_EQ(zapoln.thickness, 40);
    EXPECT_EQ(zapoln.layers.size(), 1);
    EXPECT_EQ(GetSprZapolnZagById(3), Books().zapolnZags[0]);

    TQXSpr_mosk_zag mosk;
    mosk.id_mosk = 5;
    mosk.name = QStringLiteral("прежняя");
    mosk.delta_w = 11;
    EXPECT_FALSE(GetSprMoskZagById(6, mosk));
    // Unlike the lookups above, a miss here sets the id to 0 and not to the searched key 6. The
    // name is emptied, while delta_w survives.
    EXPECT_EQ(mosk.id_mosk, 0);
    EXPECT_TRUE(mosk.name.isEmpty());
    EXPECT_EQ(mosk.delta_w, 11);
    EXPECT_EQ(GetSprMoskZagById(8), Books().moskZags[0]);

    TQXRsh_Spr_Tip_Furn_Var var;
    var.name = QStringLiteral("прежний");
    var.w_max = 9;
    const TQXRsh_Spr_Tip_Furn_Var unchanged = var;
    // The key has two parts. The stored variant is (1, 2), so (1, 3) agrees in the first part only
    // and must miss, leaving the record exactly as it was.
    EXPECT_FALSE(GetTipFurnVar(1, 3, var));
    EXPECT_EQ(var, unchanged);
    EXPECT_TRUE(GetTipFurnVar(1, 2, var));
    EXPECT_EQ(var, Books().tipFurnVars[0]);
}

TEST_F(SprLookups, Parameters)
{
    TQXRsh_Param_Name param = Param(0, QStringLiteral("прежний"), {{1, QStringLiteral("x")}});
    param.is_hide = QStringLiteral("T");
    // A miss by id stores the searched id and the placeholder name and empties the value list, but
    // the "T" set above survives.
    EXPECT_FALSE(GetRshParamName(7, param));
    EXPECT_EQ(param, (TQXRsh_Param_Name{7, kNotFound, QStringLiteral("T"), {}}));
    EXPECT_TRUE(GetRshParamName(2, param));
    EXPECT_EQ(param, Books().paramNames[1]);

    // By name: exact text, case and blanks count; the first of two wins.
    struct ByName
    {
        const char *name;
        int id; // 0: not found
    };
    // A blank after the word or a small first letter is enough to miss, and an empty name finds
    // nothing. "Цвет" belongs to parameters 2 and 3, and 2 is expected because it comes first.
    const ByName byName[] = {{"Цвет", 2}, {"цвет", 0}, {"Цвет ", 0}, {"Сторона", 1}, {"", 0}};
    for (const ByName &c : byName) {
        const QString name = QString::fromUtf8(c.name);
        // Built anew for every row, so that a hit in one row cannot leave its values behind for
        // the next row's check of a miss.
        TQXRsh_Param_Name found = Param(9, QStringLiteral("прежний"), {{1, QStringLiteral("x")}});
        EXPECT_EQ(GetRshParamNameByName(name, found), c.id != 0) << c.name;
        // A miss by name differs from a miss by id: the id becomes 0 and the name becomes the
        // searched text, not kNotFound.
        if (c.id != 0)
            EXPECT_EQ(found, Books().paramNames[c.id - 1]) << c.name;
        else
            EXPECT_EQ(found, (TQXRsh_Param_Name{0, name, QStringLiteral("F"), {}})) << c.name;
    }

    // Values of one parameter, by id (first match) and by text.
    const TQXRsh_Param_Name &side = Books().paramNames[0];
    struct ByValue
    {
        int id;
        const char *text;
        TQXRsh_Param_Value byId, byText;
    };
    // The last row misses both ways with different ids: the search by id keeps the requested 13,
    // the search by text has no id to keep and gives 0. Its text differs from "Левая" only in the
    // case of the first letter.
    const ByValue values[] = {
        {11, "Левая", {11, QStringLiteral("Левая")}, {11, QStringLiteral("Левая")}},
        {12, "Правая", {12, QStringLiteral("Правая")}, {12, QStringLiteral("Правая")}},
        {13, "левая", {13, kNotFound}, {0, kNotFound}},
    };
    for (const ByValue &c : values) {
        EXPECT_EQ(GetRshParamValue(side, c.id), c.byId) << c.id;
        EXPECT_EQ(GetRshParamValueByText(side, QString::fromUtf8(c.text)), c.byText) << c.text;
    }
    // Value 21 exists under parameter 2, which has the same name as this one. It must not be
    // found, since only the list of the parameter passed in is searched.
    EXPECT_EQ(GetRshParamValue(Books().paramNames[2], 21), (TQXRsh_Param_Value{21, kNotFound}));
}

// A system record whose lists hold two entries with the same key.
TQXSpr_Sys SystemWithTwins()
{
    // Five lists each receive key 5 twice, named "первый" and then "второй", so the returned name
    // shows whether the first or the last match won.
    TQXSpr_Sys sys;
    for (const char *name : {"первый", "второй"}) {
        TQXSpr_Pr_Sys_Profils profil;
        profil.ID_SYS_STR = 5;
        profil.name = QString::fromUtf8(name);
        sys.profils.append(profil);
        TQXSpr_Rsh_Zapoln_Zag zapoln;
        zapoln.id_soed_zapoln = 5;
        zapoln.name = profil.name;
        sys.rsh_zapoln.append(zapoln);
        TQXSpr_Rsh_Pril_Zag pril;
        pril.id_pril = 5;
        pril.name = profil.name;
        sys.rsh_pril.append(pril);
        TQXSpr_Rsh_Soed_Zag soed;
        soed.id_soed = 5;
        soed.name = profil.name;
        sys.rsh_soed.append(soed);
        TQXSpr_Sys_Vst_Zag vst;
        vst.id_vst = 5;
        vst.name = profil.name;
        sys.vst.append(vst);
        TQXSpr_Sys_Mont_Zag mont;
        mont.id_mont = 5;
        mont.name = profil.name;
        sys.mont.append(mont);
    }
    // Its id_mont is left at the default, which the test below counts on being 0. It gives a
    // search for key 0 something to find by mistake.
    TQXSpr_Sys_Mont_Zag zero;
    zero.name = QStringLiteral("с id 0");
    sys.mont.append(zero);
    return sys;
}

TEST_F(SprLookups, SystemListsTakeTheirMatchOrSetTheirNotFoundMembers)
{
    const TQXSpr_Sys sys = SystemWithTwins();
    const QString first = QStringLiteral("первый"), last = QStringLiteral("второй");
    const QString old = QStringLiteral("прежний");

    // Found: which of the twins.
    EXPECT_EQ(GetSysProfil(sys, 5).name, last);
    TQXSpr_Rsh_Zapoln_Zag zapoln;
    TQXSpr_Rsh_Pril_Zag pril;
    TQXSpr_Rsh_Soed_Zag soed;
    // Here the last of the twins wins, the opposite of the cache lookups by id, where the first
    // does. Duplicates in these lists therefore override earlier entries.
    EXPECT_TRUE(GetSysRshZapolnZag(sys, 5, zapoln));
    EXPECT_TRUE(GetSysRshPrilZag(sys, 5, pril));
    EXPECT_TRUE(GetSysRshSoedZag(sys, 5, soed));
    EXPECT_EQ(zapoln.name, last);
    EXPECT_EQ(pril.name, last);
    EXPECT_EQ(soed.name, last);
    // This is the one list of the five where the first twin wins, so its search cannot share a
    // last-match loop with the others.
    EXPECT_EQ(GetSysVstZag(sys, 5).name, first);
    EXPECT_EQ(GetSysMontZag(sys, 5).name, last);

    // Not found.
    TQXSpr_Pr_Sys_Profils profil;
    profil.ID_SYS_STR = 9;
    profil.name = old;
    EXPECT_FALSE(GetSysProfil(sys, 6, profil));
    // The miss resets only the id of the two members checked, so a caller can recognise it by 0
    // but still holds the old name.
    EXPECT_EQ(profil.ID_SYS_STR, 0);
    EXPECT_EQ(profil.name, old);

    // The hits above left "второй" in these records. Renaming them before the snapshots makes any
    // later write from a list entry visible, as these three lookups must change nothing on a miss.
    zapoln.name = pril.name = soed.name = old;
    const TQXSpr_Rsh_Zapoln_Zag zapolnBefore = zapoln;
    const TQXSpr_Rsh_Pril_Zag prilBefore = pril;
    const TQXSpr_Rsh_Soed_Zag soedBefore = soed;
    EXPECT_FALSE(GetSysRshZapolnZag(sys, 6, zapoln));
    EXPECT_FALSE(GetSysRshPrilZag(sys, 6, pril));
    EXPECT_FALSE(GetSysRshSoedZag(sys, 6, soed));
    EXPECT_EQ(zapoln, zapolnBefore);
    EXPECT_EQ(pril, prilBefore);
    EXPECT_EQ(soed, soedBefore);

    TQXSpr_Sys_Vst_Zag vst;
    vst.id_vst = 3;
    vst.id_por = 2;
    vst.name = old;
    vst.spec.emplaceBack();
    EXPECT_FALSE(GetSysVstZag(sys, 6, vst));
    // The id goes to 0 and both name and spec are emptied, but id_por keeps the caller's 2.
    EXPECT_EQ(vst, (TQXSpr_Sys_Vst_Zag{0, 2, {}, {}}));

    // Key 0 is never searched, even with an installation of id 0.
    for (int key : {0, 6}) {
        TQXSpr_Sys_Mont_Zag mont;
        mont.id_mont = 3;
        mont.idx = 4;
        mont.name = old;
        mont.spec.emplaceBack();
        mont.params.emplaceBack();
        EXPECT_FALSE(GetSysMontZag(sys, key, mont)) << key;
        // Nothing of the old record survives: the ids go to 0, both lists are emptied and the name
        // states that there is no installation. Key 0 gives the same result as the absent key 6.
        EXPECT_EQ(mont, (TQXSpr_Sys_Mont_Zag{0, 0, QStringLiteral("Без монтажа"), {}, {}})) << key;
    }
}

TEST_F(SprLookups, SysAcceptsZapolnWidthWithinAnySettingsLimits)
{
    TQXSpr_Sys sys;
    // Two separate ranges, 20 to 32 and 36 to 44, with both ends included. Width 33 lies in the
    // gap and must be refused, so the limits have to be tested entry by entry, not as one span
    // from 20 to 44.
    sys.rsh_zapoln = {TQXSpr_Rsh_Zapoln_Zag{}, TQXSpr_Rsh_Zapoln_Zag{}};
    sys.rsh_zapoln[0].w_min = 20;
    sys.rsh_zapoln[0].w_max = 32;
    sys.rsh_zapoln[1].w_min = 36;
    sys.rsh_zapoln[1].w_max = 44;
    const std::pair<int, bool> cases[] = {{19, false}, {20, true},  {24, true},  {32, true},
                                          {33, false}, {36, true},  {44, true},  {45, false}};
    for (const auto &[width, accepted] : cases)
        EXPECT_EQ(SysAcceptsZapolnWidth(sys, width), accepted) << width;
    // With no entries nothing can accept a width, not even 0.
    EXPECT_FALSE(SysAcceptsZapolnWidth(TQXSpr_Sys{}, 0));
}

TEST_F(SprLookups, PositionFinders)
{
    const SprCache &cache = SprCache::current();
    EXPECT_EQ(cache.indexOfSys(4), 0);
    EXPECT_EQ(cache.indexOfSys(5), -1);
    EXPECT_EQ(cache.indexOfTipFurnVar(1, 2), 0);
    // The stored pair (1, 2) in swapped order, which shows that the parts of the key are not
    // interchangeable.
    EXPECT_EQ(cache.indexOfTipFurnVar(2, 1), -1);
    // The first argument is the variant's position and the second is a line's idx. Line idx 6 sits
    // second in variant 0, hence position 1.
    EXPECT_EQ(cache.indexOfFurnStr(0, 6), 1);
    EXPECT_EQ(cache.indexOfFurnStr(0, 7), -1);
    // Position -1 is what a failed variant search returns, so it may be passed straight on and
    // gives -1 again. Position 1 is just past the only variant and is handled the same way.
    EXPECT_EQ(cache.indexOfFurnStr(-1, 5), -1);
    EXPECT_EQ(cache.indexOfFurnStr(1, 5), -1);
}

// Materials come from the cache alone.
class SprMatLookup : public RefDataTest
{
protected:
    void SetUp() override
    {
        RefDataTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the load would go on with a transaction that may not exist.
        if (!HasFatalFailure())
            LoadAllSpr(*m_tr, QDate(2024, 2, 15));
    }
};

TEST_F(SprMatLookup, CachedMaterialIsCopied)
{
    // The size is taken before the lookup to show that reading a material leaves the cache's list
    // as long as it was.
    const qsizetype cached = Books().mats.size();
    TQXSpr_Mat mat;
    mat.name = QStringLiteral("прежний");
    GetSprMatById(101, mat);
    EXPECT_EQ(mat.name, QStringLiteral("Рама 60"));
    EXPECT_EQ(mat.naplav, 20);
    EXPECT_EQ(mat.prices.size(), 4);
    EXPECT_EQ(Books().mats.size(), cached);
}

TEST_F(SprMatLookup, MaterialAddedAfterTheLoadComesWithTheNextLoad)
{
    // Priced in euros (90 on the cache's day), group factor 1.5.
    exec(QStringLiteral("insert into SPR_MAT (ID_MAT, ART, NAME, ID_GROUP, ID_VAL, NAPLAV, MASSA, L) "
                        "values (1001, 'N1', 'Новый', 1, 2, 5, 3, 1000)"));
    // Two price rows lead to three expected prices. 10 euros at 90 give a cost of 900, and the
    // factor 1.5 makes it 1350; 12 euros give 1080 and 1620, expected for both colours 3 and 2.
    exec(QStringLiteral("insert into SPR_MAT_ZENA values (1001, 1, 1, 10)"));
    exec(QStringLiteral("insert into SPR_MAT_ZENA values (1001, 1, 2, 12)"));
    TQXSpr_Mat empty;
    empty.id_mat = 1001;
    // The rows are already inserted, yet the lookup returns a record with nothing but the id,
    // since it does not turn to the database.
    EXPECT_EQ(GetSprMatById(1001), empty);

    // The same day as in SetUp, so the rate of 90 still applies to the expected prices.
    LoadAllSpr(*m_tr, QDate(2024, 2, 15));
    const TQXSpr_Mat added = GetSprMatById(1001);
    EXPECT_EQ(added.name, QStringLiteral("Новый"));
    EXPECT_EQ(added.art, QStringLiteral("N1"));
    EXPECT_EQ(added.l, 1000);
    EXPECT_EQ(added.naplav, 5);
    EXPECT_EQ(added.massa, 3);
    struct Price
    {
        int id_color;
        double seb, exp;
    };
    const Price prices[] = {{1, 900, 1350}, {3, 1080, 1620}, {2, 1080, 1620}};
    // Stops the test on a wrong count, because the loop indexes the expected array by the size of
    // the actual list.
    ASSERT_EQ(added.prices.size(), qsizetype(std::size(prices)));
    for (int i = 0; i < added.prices.size(); ++i) {
        EXPECT_EQ(*added.prices[i].color, GetSprColorById(prices[i].id_color)) << i;
        EXPECT_DOUBLE_EQ(added.prices[i].zena_seb, prices[i].seb) << i;
        EXPECT_DOUBLE_EQ(added.prices[i].zena_exp, prices[i].exp) << i;
    }
}

TEST_F(SprMatLookup, MissingMaterialIsEmptyAndNotTakenIntoTheCache)
{
    const qsizetype cached = Books().mats.size();
    TQXSpr_Mat mat;
    mat.name = QStringLiteral("прежний");
    GetSprMatById(4040, mat);
    TQXSpr_Mat empty;
    empty.id_mat = 4040;
    // A missing material resets the whole record except the id, so the old name is gone and no
    // placeholder replaces it.
    EXPECT_EQ(mat, empty);
    EXPECT_EQ(Books().mats.size(), cached);

    exec(QStringLiteral("insert into SPR_MAT (ID_MAT, NAME) values (4040, 'Поздний')"));
    // Even with the row now present the answer stays empty: a miss does not trigger a later read
    // from the table.
    EXPECT_EQ(GetSprMatById(4040), empty);
}

} // namespace
