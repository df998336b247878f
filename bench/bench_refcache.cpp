// The reference cache's load (SprCache::load) against a plain fetch of the
// rows it reads through the Firebird layer, on an embedded database made from
// the configured creation script and filled here with 3,000 colours (plain,
// two-sided, laminations and a RAL range), 20,000 materials with about
// 200,000 colour prices, and 50 profile systems whose settings name real
// colours. The fetch runs the load's own statements, sorted, joined and
// filtered as the load runs them, in the same transaction, reading every
// value of every row; the load's cache is let go outside its time. The two
// run in turn in every round, the first of the pair alternating, over enough
// rounds that the median of the per-round ratios holds still on a loaded
// machine; both figures and that median are printed at the end: the load
// should stay within 1.1 times the fetch, by the median and the largest round.
//
// The creation script is $ZB_BINARY_DIR/sql/basa.sql, or sql/basa.sql beside
// the build's bench folder.

#include "bench/Rounds.h"
#include "model/SprCache.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kMaterials = 20000;
constexpr int kSystems = 50;
constexpr int kColors = 3000;
// Colours priced by the laminations and by the RAL range.
constexpr int kLaminations = 80;
constexpr int kRal = 200;
constexpr int kParams = 30;
constexpr int kTipFurn = 5;
constexpr int kVarsPerTip = 4;
constexpr int kKits = 200;
constexpr int kSets = 300;
constexpr int kNets = 20;

// The statements the load runs (SprCacheLoader, in its order), so that the
// fetch reads the very rows, sorted and joined as the load has them.
const QStringList kLoadStatements = {
    "select id_val, name, short_name from spr_val",
    "select id_val, fdate, kurs from spr_val_kurs order by id_val, fdate",
    "select c.*, c_in.color color_in, c_out.color color_out from spr_color c left join spr_color c_in on "
    "c.id_color_in = c_in.id_color left join spr_color c_out on c.id_color_out = c_out.id_color",
    "select * from SPR_TIP_GROUP_MAT",
    "select m.*,g.prc_unit from spr_mat m left join SPR_MAT_GROUP g on g.id_group = m.id_group  order by m.id_mat",
    "select mz.id_mat, c.id_color, g3.kod, mz.zena from spr_mat_zena mz join spr_color_group3 g3 on "
    "g3.id_group = mz.id_group_color and g3.id_group_zena = mz.id_group_zena join spr_color c on "
    "c.id_color = g3.id_color order by mz.id_mat, c.name",
    "select * from SPR_ZAPOLN_ZAG order by ID_ZAPOLN",
    "select * from SPR_ZAPOLN_CNT order by id_zapoln, id_str",
    "select * from RSH_PARAM_NAME order by ID_PARAM_NAME",
    "select * from RSH_PARAM_VALUE",
    "select * from SPR_ZAPOLN_ELEM order by ID_ZAPOLN_ELEM",
    "select * from SPR_ZAPOLN_ELEM_SPEC order by ID_ZAPOLN_ELEM, ID_STR",
    "select * from spr_mosk_zag order by name",
    "select * from spr_mosk_cnt",
    "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p left join rsh_param_name pn on "
    "p.id_param_name = pn.id_param_name left join rsh_param_value pv on pv.id_param_name = "
    "p.id_param_name and pv.id_param_value = p.id_param_value where p.id_sys = 0 and p.vid =7",
    "select * from spr_rsh_kompl_zag order by id_kompl",
    "select kc.id_kompl, kc.id_kompl_cnt, kc.id_mat, kc.id_color, kc.norma, kc.vid_rsh  from SPR_RSH_KOMPL_CNT kc",
    "select kcp.id_kompl, kcp.id_kompl_cnt, kcp.id_kompl_str, kcp.id_param_name, kcp.id_param_value, "
    "pn.name param_name, pv.fvalue param_value  from SPR_RSH_KOMPL_CNT_PARAMS kcp join RSH_PARAM_NAME pn "
    "on kcp.id_param_name=pn.id_param_name join RSH_PARAM_VALUE pv on kcp.id_param_name=pv.id_param_name "
    "and kcp.id_param_value=pv.id_param_value",
    "select a.*,g.razmer from AKS_NABOR_ZAG a left join aks_nabor_group g on g.id_group = a.id_group "
    "order by a.id_nabor",
    "select * from AKS_NABOR_CNT",
    "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p left join rsh_param_name pn on "
    "p.id_param_name = pn.id_param_name  left join rsh_param_value pv on pv.id_param_name = "
    "p.id_param_name and pv.id_param_value = p.id_param_value  where p.id_sys = 0 and p.vid = 6",
    "select * from RSH_SPR_TIP_FURN order by id_tip_furn",
    "select * from RSH_SPR_TIP_FURN_VAR order by id_tip_furn, id_var",
    "select * from RSH_SPR_TIP_FURN_ELEM order by n_stor",
    "select * from RSH_STR_FURNS order by id_group, id_upper",
    "select * from RSH_STR_FURNS_ELEMS",
    "select * from RSH_STR_FURNS_PARAMS",
    "select * from RSH_STR_FURNS_PRIM",
    "select * from RSH_STR_FURNS_KOMPL",
    "select * from SPR_PR_SYS_GROUP order by id_group",
    "select * from spr_pr_sys order by id_sys",
    "select * from SPR_PR_SYS_PROFILS order by idx",
    "select * from SPR_SYSPROFILS_SPEC",
    "select * from SPR_RSH_ZAPOLN_ZAG order by idx",
    "select * from SPR_RSH_ZAPOLN_ELEM",
    "select * from SPR_RSH_ZAPOLN_SPEC",
    "select * from SPR_PR_SYS_PARAMS",
    "select * from SPR_RSH_PRIL_ZAG order by idx",
    "select * from SPR_RSH_PRIL_MAT",
    "select * from SPR_RSH_PRIL_CNT",
    "select * from SPR_RSH_SOED_ZAG order by idx",
    "select * from SPR_RSH_SOED_CNT",
    "select * from SPR_RSH_SOED_SPEC",
    "select * from SPR_PR_SYS_VST_ZAG order by id_por",
    "select * from SPR_PR_SYS_VST_SPEC",
    "select * from SPR_SYS_FURNS order by idx",
    "select * from SPR_RSH_SYS_MONT order by idx",
    "select * from SPR_RSH_SYS_MONT_SPEC",
    "select * from SPR_RSH_PARAM_PRIM",
};

QString creationScript(const char *argv0)
{
    const QString dir = qEnvironmentVariable("ZB_BINARY_DIR");
    if (!dir.isEmpty())
        return dir + QStringLiteral("/sql/basa.sql");
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteDir().filePath(QStringLiteral("../sql/basa.sql"));
}

// Inserts rows through one prepared statement per table.
class Inserter
{
public:
    Inserter(fb::Transaction &tr, const QString &table, const QStringList &columns) : m_columns(columns)
    {
        QStringList params;
        for (const QString &c : columns)
            params << QLatin1Char(':') + c;
        m_query = std::make_unique<fb::Query>(tr, QStringLiteral("insert into %1 (%2) values (%3)")
                                                      .arg(table, columns.join(QLatin1Char(',')),
                                                           params.join(QLatin1Char(','))));
    }
    void operator()(const QVariantList &values)
    {
        for (int i = 0; i < m_columns.size(); ++i)
            m_query->setParam(m_columns[i], values.value(i));
        m_query->execute();
    }

private:
    QStringList m_columns;
    std::unique_ptr<fb::Query> m_query;
};

// Fixed pseudo-random ids, so that runs compare.
int materialAt(int n)
{
    return int((quint64(n) * 2654435761u) % kMaterials) + 1;
}

// A setting line's colour: one in five is any colour (0).
int colorAt(int n)
{
    return n % 5 == 0 ? 0 : int((quint64(n) * 40503u) % kColors) + 1;
}

void fill(fb::Connection &connection)
{
    fb::Transaction tr(connection);
    int seq = 0;
    const auto mat = [&] { return materialAt(++seq); };
    int colorSeq = 0;
    const auto clr = [&] { return colorAt(++colorSeq); };

    Inserter val(tr, "SPR_VAL", {"ID_VAL", "SHORT_NAME", "NAME"});
    Inserter kurs(tr, "SPR_VAL_KURS", {"ID_VAL", "FDATE", "KURS"});
    for (int v = 1; v <= 3; ++v) {
        val({v, QStringLiteral("V%1").arg(v), QStringLiteral("Валюта %1").arg(v)});
        for (int month = 1; month <= 12; ++month)
            kurs({v, QDate(2023, month, 1), 10.0 * v + month});
    }
    // Every tenth colour is two-sided: white inside, a plain colour outside.
    Inserter color(tr, "SPR_COLOR", {"ID_COLOR", "NAME", "VID", "COLOR", "ID_COLOR_IN", "ID_COLOR_OUT"});
    for (int c = 1; c <= kColors; ++c)
        color({c, QStringLiteral("Цвет %1").arg(c), c % 10 == 0 ? 1 : 0, c * 4099, 1, c % 10 == 0 ? c - 1 : 0});
    // Price groups: white, the laminations and the RAL range.
    Inserter group3(tr, "SPR_COLOR_GROUP3", {"ID_GROUP", "ID_GROUP_ZENA", "ID_COLOR", "KOD"});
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
    for (int m = 1; m <= kMaterials; ++m) {
        material({m, QStringLiteral("ART-%1").arg(m), QStringLiteral("Материал %1").arg(m), m % 4, m % 6, m % 10 + 1,
                  "м", 1.0, m % 3, m % 3 + 1, 0.5 + m % 7, 60.0, 6000, m % 2 ? 0.0 : 8.0, 60 + m % 20,
                  QStringLiteral("комментарий %1").arg(m)});
        zena({m, 1, 1, 1.0 + m % 100});
        if (m % 20 == 0)
            zena({m, 1, 2, 2.0 + m % 100});
        if (m % 40 == 0)
            zena({m, 1, 3, 3.0 + m % 100});
    }

    Inserter paramName(tr, "RSH_PARAM_NAME", {"ID_PARAM_NAME", "NAME", "IS_HIDE"});
    Inserter paramValue(tr, "RSH_PARAM_VALUE", {"ID_PARAM_VALUE", "ID_PARAM_NAME", "FVALUE"});
    for (int p = 1; p <= kParams; ++p) {
        paramName({p, QStringLiteral("Параметр %1").arg(p), "F"});
        for (int v = 1; v <= 5; ++v)
            paramValue({p * 10 + v, p, QStringLiteral("Значение %1").arg(v)});
    }
    const auto param = [](int n) { return n % kParams + 1; };
    const auto value = [](int n) { return (n % kParams + 1) * 10 + n % 5 + 1; };

    Inserter zapZag(tr, "SPR_ZAPOLN_ZAG", {"ID_ZAPOLN", "NAME"});
    Inserter zapCnt(tr, "SPR_ZAPOLN_CNT", {"ID_ZAPOLN", "ID_STR", "ID_MAT", "ID_COLOR", "VID"});
    Inserter zapElem(tr, "SPR_ZAPOLN_ELEM", {"ID_ZAPOLN_ELEM", "ID_MAT", "ID_COLOR", "NAME", "VID", "W_MIN", "W_MAX"});
    Inserter zapElemSpec(tr, "SPR_ZAPOLN_ELEM_SPEC", {"ID_ZAPOLN_ELEM", "ID_STR", "ID_MAT", "ID_COLOR", "KOL"});
    for (int z = 1; z <= 20; ++z) {
        zapZag({z, QStringLiteral("Заполнение %1").arg(z)});
        zapElem({z, mat(), clr(), QStringLiteral("Элемент %1").arg(z), 1, 0, 3000});
        for (int s = 1; s <= 3; ++s)
            zapCnt({z, s, mat(), clr(), s % 2 + 1});
        for (int s = 1; s <= 2; ++s)
            zapElemSpec({z, s, mat(), clr(), 1.0});
    }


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
        prim({s, vid, zag, cnt, 1, param(cnt), value(zag)});
    };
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
    tr.commit();
}

struct Setup
{
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<fb::Transaction> tr;
};

Setup &setup(const char *argv0 = nullptr)
{
    static Setup *s = [argv0] {
        auto *s = new Setup;
        s->db = std::make_unique<TempDatabase>(creationScript(argv0));
        fill(s->db->connection());
        s->tr = std::make_unique<fb::Transaction>(s->db->connection());
        return s;
    }();
    return *s;
}

// Bytes of the heap in use, mapped blocks included.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap the last loaded cache held: what letting it go gave back.
size_t g_cacheBytes = 0;

double load()
{
    std::shared_ptr<const SprCache> cache;
    const double seconds = rounds::Timed([&cache] { cache = SprCache::load(*setup().tr, QDate(2023, 6, 15)); });
    const SprBooks &books = cache->books();
    if (books.mats.size() != kMaterials || books.systems.size() != kSystems || books.colors.size() != kColors)
        throw std::runtime_error("the cache did not load every colour, material and system");
    // Freed outside the timing: a reload frees the old cache after the swap.
    const size_t held = heapInUse();
    cache.reset();
    g_cacheBytes = held - heapInUse();
    return seconds;
}

double plainFetch()
{
    return rounds::Timed([] {
        for (const QString &sql : kLoadStatements) {
            fb::Query q(*setup().tr, sql);
            q.execute();
            const int fields = q.fieldCount();
            while (q.next())
                for (int i = 0; i < fields; ++i)
                    benchmark::DoNotOptimize(q.value(i));
        }
    });
}

// The load and the plain fetch in turn in every round, the first of the
// pair alternating.
void BM_LoadAndFetch(benchmark::State &state)
{
    rounds::Run(state, "refcache", {{"load", load}, {"fetch", plainFetch}});
}

BENCHMARK(BM_LoadAndFetch)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintSummary()
{
    rounds::PrintRatioGoal(std::to_string(kColors) + " colours, " + std::to_string(kMaterials) + " materials, " +
                           std::to_string(kSystems) + " systems: the load against a plain fetch of its rows",
                       "refcache", "load", "fetch", 1.1);
    std::printf("  the loaded cache holds %.1f MB of the heap\n", double(g_cacheBytes) / (1024.0 * 1024.0));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        setup(argv[0]);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const fb::Error &e) {
        std::fprintf(stderr, "%s\n%s\n", e.what(), qPrintable(e.sql()));
        return 1;
    }
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
