/*
 * Fills a database with a computed data set, the same rows on every run, inside one transaction.
 * Each table gets an Inserter, a prepared statement that is bound and executed again for every
 * row. Ids of the main records are plain loop counters, while the materials and colours named by
 * setting lines are drawn from two running sequences, so the order of the calls decides which line
 * gets which id. Lookup records are written before the lines that refer to them, and the commit
 * comes last.
 */
#pragma once

// The reference books of a workshop with a large range, for the benchmarks
// and the tests that need books big enough to matter: 3,000 colours (plain,
// two-sided, laminations and a RAL range), 20,000 materials with their
// colour prices, and 50 profile systems whose settings name real colours,
// with the fillings, nets, kits, accessory sets and fittings they use.

#include "platform/fb/Connection.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace refcachebooks {

// Also the modulus of materialAt, so that every id it draws has a row in SPR_MAT.
inline constexpr int kMaterials = 20000;
inline constexpr int kSystems = 50;
// Also the modulus of colorAt. The price groups are laid out by fixed offsets below this number
// and do not shrink with it.
inline constexpr int kColors = 3000;
// Colours priced by the laminations and by the RAL range.
inline constexpr int kLaminations = 80;
// At most 286 with the present offsets: the ids are 1000 + 7c, and c = 285 gives 2995, the last
// one within the 3,000 colours.
inline constexpr int kRal = 200;
inline constexpr int kParams = 30;
// Together with kVarsPerTip this sets the highest kit id the fittings name: (5 * 4 + 4) * 4 + 4 =
// 100. That has to stay within kKits.
inline constexpr int kTipFurn = 5;
inline constexpr int kVarsPerTip = 4;
inline constexpr int kKits = 200;
inline constexpr int kSets = 300;
inline constexpr int kNets = 20;

// Inserts rows through one prepared statement per table.
class Inserter
{
public:
    // Names each placeholder after its column: columns A and B give "insert into T (A,B) values
    // (:A,:B)". The table and column names become part of the SQL text itself, so they have to be
    // valid identifiers; only the row's values are bound. The three-argument arg() replaces all
    // markers in one pass, so a percent sign in a name would not be expanded again.
    Inserter(fb::Transaction &tr, const QString &table, const QStringList &columns) : m_columns(columns)
    {
        QStringList params;
        for (const QString &c : columns)
            params << QLatin1Char(':') + c;
        m_query = std::make_unique<fb::Query>(tr, QStringLiteral("insert into %1 (%2) values (%3)")
                                                      .arg(table, columns.join(QLatin1Char(',')),
                                                           params.join(QLatin1Char(','))));
    }
    // Values are matched to columns by position alone, in the order given to the constructor. A
    // short list raises no error here: value(i) yields an invalid QVariant for the missing tail,
    // and surplus values are ignored. When a column is added, its value must go to the same place
    // in every call.
    void operator()(const QVariantList &values)
    {
        for (int i = 0; i < m_columns.size(); ++i)
            m_query->setParam(m_columns[i], values.value(i));
        m_query->execute();
    }

private:
    // Kept after construction because each row binds its parameters by these names.
    QStringList m_columns;
    std::unique_ptr<fb::Query> m_query;
};

// Fixed pseudo-random ids, so that runs compare.
inline int materialAt(int n)
{
    // The 64-bit product keeps the multiplication from overflowing int. The multiplier shares no
    // factor with 20,000, so 20,000 consecutive n visit every material once, in scattered order: n
    // = 1 gives 15762 and n = 2 gives 11523. Another kMaterials may lose this property.
    return int((quint64(n) * 2654435761u) % kMaterials) + 1;
}

// A setting line's colour: one in five is any colour (0).
inline int colorAt(int n)
{
    // For n = 1 the product 40503 leaves 1503 modulo 3,000, so the colour is 1504. The multiplier
    // and 3,000 share the factor 3, so the ids drawn are of the form 3k + 1.
    return n % 5 == 0 ? 0 : int((quint64(n) * 40503u) % kColors) + 1;
}

// Adds rows and deletes nothing, with ids that start at fixed numbers, so a second call on the
// same database would write the same rows again. The inserters are declared after the transaction
// they work in and are therefore destroyed before it.
inline void fill(fb::Connection &connection)
{
    fb::Transaction tr(connection);
    int seq = 0;
    // Each call takes the next material. Braced lists are evaluated left to right, so the draws
    // are reproducible, but a mat() added anywhere shifts the material of every later line. The
    // whole fill draws 15,000 times, fewer than there are materials, so no material is drawn
    // twice.
    const auto mat = [&] { return materialAt(++seq); };
    int colorSeq = 0;
    // Counts apart from the materials, so adding a material draw leaves the colours as they were.
    // Every fifth call gives 0, whichever table it is for.
    const auto clr = [&] { return colorAt(++colorSeq); };

    Inserter val(tr, "SPR_VAL", {"ID_VAL", "SHORT_NAME", "NAME"});
    Inserter kurs(tr, "SPR_VAL_KURS", {"ID_VAL", "FDATE", "KURS"});
    for (int v = 1; v <= 3; ++v) {
        val({v, QStringLiteral("V%1").arg(v), QStringLiteral("Валюта %1").arg(v)});
        // Twelve rows per currency, on the first of each month, with values that tell them apart:
        // currency 2 in the third month gets 23.0.
        for (int month = 1; month <= 12; ++month)
            kurs({v, QDate(2023, month, 1), 10.0 * v + month});
    }
    // Every tenth colour is two-sided: white inside, a plain colour outside.
    Inserter color(tr, "SPR_COLOR", {"ID_COLOR", "NAME", "VID", "COLOR", "ID_COLOR_IN", "ID_COLOR_OUT"});
    // Colour 30 gets VID 1, inside 1 and outside 29. The outside colour c - 1 is never a multiple
    // of ten, so it is a plain one and already inserted. Plain colours carry inside 1 too, with
    // outside 0.
    for (int c = 1; c <= kColors; ++c)
        color({c, QStringLiteral("Цвет %1").arg(c), c % 10 == 0 ? 1 : 0, c * 4099, 1, c % 10 == 0 ? c - 1 : 0});
    // Price groups: white, the laminations and the RAL range.
    Inserter group3(tr, "SPR_COLOR_GROUP3", {"ID_GROUP", "ID_GROUP_ZENA", "ID_COLOR", "KOD"});
    // The three price groups do not overlap: colour 1, colours 2 to 81, and every seventh id from
    // 1000 to 2393. Colours outside them get no row here.
    group3({1, 1, 1, "W"});
    for (int c = 0; c < kLaminations; ++c)
        group3({1, 2, 2 + c, QStringLiteral("L%1").arg(c)});
    for (int c = 0; c < kRal; ++c)
        group3({1, 3, 1000 + c * 7, QStringLiteral("RAL%1").arg(c)});
    Inserter matGroup(tr, "SPR_MAT_GROUP", {"ID_GROUP", "NAME", "PRC_UNIT"});
    for (int g = 1; g <= 10; ++g)
        matGroup({g, QStringLiteral("Группа %1").arg(g), 1 + g / 10.0});
    Inserter tipGroup(tr, "SPR_TIP_GROUP_MAT", {"ID_TIP_GROUP", "NAME"});
    for (int g = 1; g <= 5; ++g)
        tipGroup({g, QStringLiteral("Тип %1").arg(g)});

    // Every material has a white price; every twentieth (the profiles) also
    // one for the laminations, and every fortieth one for the RAL range.
    Inserter material(tr, "SPR_MAT", {"ID_MAT", "ART", "NAME", "TIP_MAT", "TYPEL", "ID_GROUP", "UNIT", "KOEFF",
                                      "TIP_RAZMER", "ID_VAL", "MASSA", "H_PROF", "L", "NAPLAV", "W", "KOMMENT"});
    Inserter zena(tr, "SPR_MAT_ZENA", {"ID_MAT", "ID_GROUP_COLOR", "ID_GROUP_ZENA", "ZENA"});
    // The remainders spread the materials over the lookup rows written above: m % 10 + 1 stays
    // within the ten material groups and m % 3 + 1 within the three currencies. Changing those
    // loops means changing these too.
    for (int m = 1; m <= kMaterials; ++m) {
        material({m, QStringLiteral("ART-%1").arg(m), QStringLiteral("Материал %1").arg(m), m % 4, m % 6, m % 10 + 1,
                  "м", 1.0, m % 3, m % 3 + 1, 0.5 + m % 7, 60.0, 6000, m % 2 ? 0.0 : 8.0, 60 + m % 20,
                  QStringLiteral("комментарий %1").arg(m)});
        // The price repeats every hundred materials, and the further groups cost one and two more:
        // material 40 gets 41.0, 42.0 and 43.0. In all this makes 20,000 + 1,000 + 500 price rows.
        zena({m, 1, 1, 1.0 + m % 100});
        if (m % 20 == 0)
            zena({m, 1, 2, 2.0 + m % 100});
        if (m % 40 == 0)
            zena({m, 1, 3, 3.0 + m % 100});
    }

    Inserter paramName(tr, "RSH_PARAM_NAME", {"ID_PARAM_NAME", "NAME", "IS_HIDE"});
    Inserter paramValue(tr, "RSH_PARAM_VALUE", {"ID_PARAM_VALUE", "ID_PARAM_NAME", "FVALUE"});
    // Value ids are the parameter's id times ten plus 1 to 5, so parameter 3 owns 31 to 35. The
    // factor ten leaves room for a few more values before the ids of neighbours meet.
    for (int p = 1; p <= kParams; ++p) {
        paramName({p, QStringLiteral("Параметр %1").arg(p), "F"});
        for (int v = 1; v <= 5; ++v)
            paramValue({p * 10 + v, p, QStringLiteral("Значение %1").arg(v)});
    }
    const auto param = [](int n) { return n % kParams + 1; };
    // Repeats the id scheme of the value rows, so each result exists in RSH_PARAM_VALUE. For the
    // same n it belongs to the parameter param(n) gives: n = 7 gives parameter 8 and value 83.
    const auto value = [](int n) { return (n % kParams + 1) * 10 + n % 5 + 1; };

    Inserter zapZag(tr, "SPR_ZAPOLN_ZAG", {"ID_ZAPOLN", "NAME"});
    Inserter zapCnt(tr, "SPR_ZAPOLN_CNT", {"ID_ZAPOLN", "ID_STR", "ID_MAT", "ID_COLOR", "VID"});
    Inserter zapElem(tr, "SPR_ZAPOLN_ELEM", {"ID_ZAPOLN_ELEM", "ID_MAT", "ID_COLOR", "NAME", "VID", "W_MIN", "W_MAX"});
    Inserter zapElemSpec(tr, "SPR_ZAPOLN_ELEM_SPEC", {"ID_ZAPOLN_ELEM", "ID_STR", "ID_MAT", "ID_COLOR", "KOL"});
    // The systems pick one of these by s % 20 + 1, so the bound here and that remainder go
    // together.
    for (int z = 1; z <= 20; ++z) {
        zapZag({z, QStringLiteral("Заполнение %1").arg(z)});
        zapElem({z, mat(), clr(), QStringLiteral("Элемент %1").arg(z), 1, 0, 3000});
        for (int s = 1; s <= 3; ++s)
            zapCnt({z, s, mat(), clr(), s % 2 + 1});
        for (int s = 1; s <= 2; ++s)
            zapElemSpec({z, s, mat(), clr(), 1.0});
    }


    // One table holds the conditions of many kinds of line, and VID tells which kind the two
    // object ids point into: 7 for nets, 6 for sets, and 1 to 5 and 8 for the lines of a system.
    // Nets and sets belong to no system and use ID_SYS 0. A new kind of line needs a VID of its
    // own, or its ids would mix with another's.
    Inserter prim(tr, "SPR_RSH_PARAM_PRIM",
                  {"ID_SYS", "VID", "ID_OBJ_ZAG", "ID_OBJ_CNT", "ID_STR", "ID_PARAM_NAME", "ID_PARAM_VALUE"});

    Inserter moskZag(tr, "SPR_MOSK_ZAG", {"ID_MOSK", "NAME", "DELTA_W", "DELTA_H"});
    Inserter moskCnt(tr, "SPR_MOSK_CNT", {"ID_MOSK", "ID_MOSK_STR", "ID_MAT", "ID_COLOR", "NORMA", "KOEFF"});
    for (int k = 1; k <= kNets; ++k) {
        moskZag({k, QStringLiteral("Сетка %1").arg(k), 30, 30});
        for (int s = 1; s <= 4; ++s) {
            moskCnt({k, s, mat(), clr(), 1.0, 0.0});
            prim({0, 7, k, s, 1, param(s), value(k)});
        }
    }

    Inserter komplZag(tr, "SPR_RSH_KOMPL_ZAG", {"ID_KOMPL", "NAME"});
    Inserter komplCnt(tr, "SPR_RSH_KOMPL_CNT", {"ID_KOMPL", "ID_KOMPL_CNT", "ID_MAT", "ID_COLOR", "NORMA", "VID_RSH"});
    Inserter komplParams(tr, "SPR_RSH_KOMPL_CNT_PARAMS",
                         {"ID_KOMPL", "ID_KOMPL_CNT", "ID_KOMPL_STR", "ID_PARAM_NAME", "ID_PARAM_VALUE"});
    for (int k = 1; k <= kKits; ++k) {
        komplZag({k, QStringLiteral("Комплект %1").arg(k)});
        for (int s = 1; s <= 3; ++s) {
            komplCnt({k, s, mat(), clr(), 1.0, 1});
            komplParams({k, s, 1, param(k + s), value(k + s)});
        }
    }

    Inserter setGroup(tr, "AKS_NABOR_GROUP", {"ID_GROUP", "ID_UPPER", "NAME", "RAZMER"});
    setGroup({1, 0, QStringLiteral("Подоконники"), 200});
    Inserter setZag(tr, "AKS_NABOR_ZAG", {"ID_NABOR", "ID_GROUP", "NAME", "ID_MAT", "ID_COLOR", "S_NOT"});
    Inserter setCnt(tr, "AKS_NABOR_CNT", {"ID_NABOR", "ID_STR", "ID_MAT", "ID_COLOR", "KOL", "RAZMER", "ALP_MAX"});
    for (int a = 1; a <= kSets; ++a) {
        setZag({a, 1, QStringLiteral("Набор %1").arg(a), mat(), clr(), a % 2});
        for (int s = 1; s <= 3; ++s) {
            setCnt({a, s, mat(), clr(), 1, 50.0, 360});
            // Only the middle line of a set carries a condition; the first and third have none.
            if (s == 2)
                prim({0, 6, a, s, 1, param(a), value(a)});
        }
    }

    Inserter tipFurn(tr, "RSH_SPR_TIP_FURN", {"ID_TIP_FURN", "NAME"});
    Inserter furnVar(tr, "RSH_SPR_TIP_FURN_VAR", {"ID_TIP_FURN", "ID_VAR", "NAME", "ID_TIP", "CNT_STOR", "STOR_RUCH",
                                                  "IS_SLIDING", "ID_PARAM_NAME_SIDE", "ID_PARAM_VALUE_LEFT"});
    Inserter furnElem(tr, "RSH_SPR_TIP_FURN_ELEM", {"ID_FURN", "ID_VAR", "N_STOR", "W_MIN", "W_MAX", "IS_ROTATE"});
    Inserter furnStr(tr, "RSH_STR_FURNS", {"ID_FURN", "ID_FURN_VAR", "IDX", "ID_GROUP", "ID_UPPER", "GROUP_NAME",
                                           "KOL", "ID_MAT", "ID_COLOR", "VID_RSH"});
    Inserter furnElems(tr, "RSH_STR_FURNS_ELEMS", {"ID_FURN", "ID_FURN_VAR", "IDX", "ID", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter furnParams(tr, "RSH_STR_FURNS_PARAMS",
                        {"ID_FURN", "ID_FURN_VAR", "IDX", "ID", "ID_PARAM_NAME", "ID_PARAM_VALUE"});
    Inserter furnPrim(tr, "RSH_STR_FURNS_PRIM", {"ID_FURN", "ID_FURN_VAR", "IDX", "N_STOR", "W_MIN", "W_MAX"});
    Inserter furnKompl(tr, "RSH_STR_FURNS_KOMPL", {"ID_FURN", "ID_FURN_VAR", "IDX", "ID", "ID_KOMPL", "KOL"});
    for (int t = 1; t <= kTipFurn; ++t) {
        tipFurn({t, QStringLiteral("Фурнитура %1").arg(t)});
        for (int v = 1; v <= kVarsPerTip; ++v) {
            // The 4 is the number of sides, matched by the four element rows below. The last two
            // values name parameter 1 and its first value, 11.
            furnVar({t, v, QStringLiteral("Вариант %1").arg(v), 1, 4, 2, "F", 1, 11});
            for (int side = 1; side <= 4; ++side)
                furnElem({t, v, side, 300, 1500, "F"});
            for (int idx = 1; idx <= 20; ++idx) {
                furnStr({t, v, idx, idx % 5, 0, QStringLiteral("Группа %1").arg(idx % 5), 1, mat(), clr(), 1});
                for (int id = 1; id <= 2; ++id)
                    furnElems({t, v, idx, id, mat(), clr(), 1.0});
                furnParams({t, v, idx, 1, param(idx), value(idx)});
                furnPrim({t, v, idx, 1, 400, 1200});
                if (idx % 5 == 0)
                    furnKompl({t, v, idx, 1, (t * kVarsPerTip + v) * 4 + idx / 5, 1.0});
            }
        }
    }

    Inserter sysGroup(tr, "SPR_PR_SYS_GROUP", {"ID_GROUP", "ID_UPPER", "NAME"});
    sysGroup({1, 0, QStringLiteral("Системы")});
    Inserter sys(tr, "SPR_PR_SYS", {"ID_SYS", "ID_GROUP", "NAME", "VID", "IS_HIDE", "ID_COLOR", "ID_IMP", "ID_RAMA1",
                                    "ID_RAMA2", "ID_RAMA3", "ID_RAMA4", "ID_STV1", "ID_STV2", "ID_STV3", "ID_STV4",
                                    "ID_ZAPOLN"});
    Inserter profil(tr, "SPR_PR_SYS_PROFILS", {"ID_SYS", "ID_SYS_STR", "IDX", "NAME", "ID_MAT", "ID_COLOR"});
    Inserter profilSpec(tr, "SPR_SYSPROFILS_SPEC",
                        {"ID_SYS", "ID_SYS_STR", "ID_OPER", "ID_MAT", "ID_COLOR", "ID_COLOR_PROF", "KOL", "VID_RSH"});
    Inserter zapolnZag(tr, "SPR_RSH_ZAPOLN_ZAG", {"ID_SYS", "ID_SOED_ZAPOLN", "IDX", "NAME", "W_MIN", "W_MAX"});
    Inserter zapolnElem(tr, "SPR_RSH_ZAPOLN_ELEM", {"ID_SYS", "ID_SOED_ZAPOLN", "ID_STR", "ID_MAT", "ID_COLOR"});
    Inserter zapolnSpec(tr, "SPR_RSH_ZAPOLN_SPEC",
                        {"ID_SYS", "ID_SOED_ZAPOLN", "ID_STR", "ID_MAT", "ID_COLOR", "ID_MAT_PROF", "KOL"});
    Inserter sysParams(tr, "SPR_PR_SYS_PARAMS", {"ID_SYS", "ID_STR", "ID_PARAM_NAME", "ID_PARAM_VALUE"});
    Inserter prilZag(tr, "SPR_RSH_PRIL_ZAG", {"ID_SYS", "ID_PRIL", "VID", "IDX", "NAME"});
    Inserter prilMat(tr, "SPR_RSH_PRIL_MAT", {"ID_SYS", "ID_PRIL", "ID", "VID", "ID_MAT", "ID_COLOR"});
    Inserter prilCnt(tr, "SPR_RSH_PRIL_CNT", {"ID_SYS", "ID_PRIL", "ID_STR", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter soedZag(tr, "SPR_RSH_SOED_ZAG", {"ID_SYS", "ID_SOED", "TIP", "IDX", "NAME", "ALP_MIN", "ALP_MAX"});
    Inserter soedCnt(tr, "SPR_RSH_SOED_CNT", {"ID_SYS", "ID_SOED", "ID_STR", "IDX_ART", "ID_MAT", "ID_COLOR"});
    Inserter soedSpec(tr, "SPR_RSH_SOED_SPEC", {"ID_SYS", "ID_SOED", "ID_OPER", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter vstZag(tr, "SPR_PR_SYS_VST_ZAG", {"ID_SYS", "ID_VST", "ID_POR", "NAME"});
    Inserter vstSpec(tr, "SPR_PR_SYS_VST_SPEC", {"ID_SYS", "ID_VST", "ID_STR", "ID_MAT", "ID_COLOR", "KOL"});
    Inserter sysFurns(tr, "SPR_SYS_FURNS", {"ID_SYS", "ID_TIP_FURN", "ID_VAR", "IDX"});
    Inserter montZag(tr, "SPR_RSH_SYS_MONT", {"ID_SYS", "ID_MONT", "IDX", "NAME"});
    Inserter montSpec(tr, "SPR_RSH_SYS_MONT_SPEC",
                      {"ID_SYS", "ID_MONT", "ID_STR", "PRIM_ID_MAT", "ID_MAT", "ID_COLOR", "KOL"});
    // One condition on every setting line.
    const auto condition = [&](int s, int vid, int zag, int cnt) {
        // Takes ID_SYS, the kind and the line's two ids from the caller, which must pass the same
        // ids it has just inserted. ID_STR is fixed at 1, so a second condition on the same line
        // would need another number.
        prim({s, vid, zag, cnt, 1, param(cnt), value(zag)});
    };
    // Each system adds 150 conditions and draws 236 materials, so kSystems weighs most on the size
    // of the setting tables. Beyond 71 systems the material sequence would start to repeat.
    for (int s = 1; s <= kSystems; ++s) {
        sys({s, 1, QStringLiteral("Система %1").arg(s), 0, "F", 1, mat(), mat(), mat(), mat(), mat(), mat(), mat(),
             mat(), mat(), s % 20 + 1});
        for (int p = 1; p <= 15; ++p) {
            profil({s, p, p, QStringLiteral("Профиль %1").arg(p), mat(), clr()});
            for (int o = 1; o <= 4; ++o) {
                profilSpec({s, p, o, mat(), clr(), clr(), 1.0, 1});
                condition(s, 8, p, o);
            }
        }
        for (int z = 1; z <= 4; ++z) {
            // The ranges leave gaps and never overlap: 10 to 18, 20 to 28, 30 to 38 and 40 to 48.
            // A value of 19 fits none of them.
            zapolnZag({s, z, z, QStringLiteral("Стеклопакет %1").arg(z), 10 * z, 10 * z + 8});
            for (int e = 1; e <= 2; ++e)
                zapolnElem({s, z, e, mat(), clr()});
            for (int l = 1; l <= 3; ++l) {
                zapolnSpec({s, z, l, mat(), clr(), mat(), 1.0});
                condition(s, 1, z, l);
            }
        }
        for (int p = 1; p <= 5; ++p)
            sysParams({s, p, param(p), value(p)});
        for (int p = 1; p <= 3; ++p) {
            prilZag({s, p, 1, p, QStringLiteral("Примыкание %1").arg(p)});
            for (int m = 1; m <= 2; ++m)
                prilMat({s, p, m, m, mat(), clr()});
            for (int l = 1; l <= 3; ++l) {
                prilCnt({s, p, l, mat(), clr(), 1.0});
                condition(s, 2, p, l);
            }
        }
        for (int j = 1; j <= 12; ++j) {
            // TIP runs through 10 to 18, so with twelve joints the types 11, 12 and 13 occur twice
            // in each system, as for j = 1 and j = 10.
            soedZag({s, j, 10 + j % 9, j, QStringLiteral("Соединение %1").arg(j), 0, 0});
            for (int c = 1; c <= 2; ++c)
                soedCnt({s, j, c, c, mat(), clr()});
            for (int o = 1; o <= 4; ++o) {
                soedSpec({s, j, o, mat(), clr(), 1.0});
                condition(s, 3, j, o);
            }
        }
        for (int v = 1; v <= 3; ++v) {
            vstZag({s, v, v, QStringLiteral("Вставка %1").arg(v)});
            for (int l = 1; l <= 3; ++l) {
                vstSpec({s, v, l, mat(), clr(), 1});
                condition(s, 4, v, l);
            }
        }
        // Five consecutive f modulo five fittings give each system every fitting once, starting at
        // a different one from system to system. System 1 gets fittings 3, 4, 5, 1, 2 with
        // variants 2, 3, 4, 1, 2.
        for (int f = 1; f <= 5; ++f)
            sysFurns({s, (s + f) % kTipFurn + 1, f % kVarsPerTip + 1, f});
        for (int m = 1; m <= 3; ++m) {
            montZag({s, m, m, QStringLiteral("Монтаж %1").arg(m)});
            for (int l = 1; l <= 4; ++l) {
                montSpec({s, m, l, mat(), mat(), clr(), 1});
                condition(s, 5, m, l);
            }
        }
    }
    // The only commit: an exception from any insert above leaves the function without reaching it.
    tr.commit();
}

} // namespace refcachebooks
