#include "model/SprCache.h"

#include "core/FrmData.h"
#include "core/Log.h"
#include "model/SprLookups.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QHash>
#include <QTime>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

QList<TQXSpr_Val> SprValList;
QList<TQXSpr_Color> SprColorList;
QList<TQXSpr_Tip_Group_Mat> SprTipGroupMatList;
QList<TQXSpr_Mat> SprMatList;
QList<TQXSpr_Zapoln_Zag> SprZapolnZagList;
QList<TQXRsh_Param_Name> RshParamNameList;
QList<TQXSpr_Zapoln_Elem> SprZapolnElemList;
QList<TQXSpr_mosk_zag> SprMoskZagList;
QList<TQXRsh_Spr_Tip_Furn_Var> TipFurnVarList;
QList<TQXSpr_Sys_Group> SprSysGroupList;
QList<TQXSpr_Sys> SprSysList;
QList<TQXKompl_Zag> KomplZagList;
QList<TQXAks_Nabor_Zag> AksNaborZagList;

fb::Transaction *SprCacheTransaction = nullptr;
QDate SprCacheRateDate;

namespace {

// First positions of the material ids. Systems embed hundreds of materials
// each, looked up among tens of thousands: a linear search per lookup would
// dominate the load.
QHash<int, qsizetype> SprMatIndex;

void IndexSprMat(qsizetype pos)
{
    const int id_mat = SprMatList.at(pos).id_mat;
    if (!SprMatIndex.contains(id_mat))
        SprMatIndex.insert(id_mat, pos);
}

fb::Transaction &CacheTransaction()
{
    if (!SprCacheTransaction)
        throw fb::Error(QStringLiteral("The reference cache has no database to read from"));
    return *SprCacheTransaction;
}

QDateTime RateMoment()
{
    return QDateTime(SprCacheRateDate, QTime(0, 0));
}

// One query of a loader, read forward once. Columns are found by name on
// first use; the position is kept per call site, since the loaders read tens
// of thousands of rows.
class SprQuery
{
public:
    explicit SprQuery(const QString &sql) : m_query(CacheTransaction(), sql) {}

    SprQuery &bind(const char *name, int value)
    {
        m_query.setParam(QLatin1String(name), value);
        return *this;
    }
    SprQuery &open()
    {
        m_query.execute();
        return *this;
    }
    bool next() { return m_query.next(); }

    QVariant v(const char *column) { return m_query.value(position(column)); }
    // A real read into an integer member rounds half to even.
    int i(const char *column)
    {
        const QVariant value = v(column);
        if (value.typeId() == QMetaType::Double)
            return int(std::nearbyint(value.toDouble()));
        return value.toInt();
    }
    double d(const char *column) { return v(column).toDouble(); }
    QString s(const char *column) { return v(column).toString(); }
    // Yes/no text columns hold "T" for yes.
    bool t(const char *column) { return s(column) == QLatin1String("T"); }

private:
    int position(const char *column)
    {
        for (const auto &[name, index] : m_columns)
            if (name == column)
                return index;
        const int index = m_query.fieldIndex(QLatin1String(column));
        if (index < 0)
            throw fb::Error(QStringLiteral("Column %1 is missing").arg(QLatin1String(column)), m_query.sql());
        m_columns.emplace_back(column, index);
        return index;
    }

    fb::Query m_query;
    std::vector<std::pair<const char *, int>> m_columns;
};

TQXSpr_Mat Mat(SprQuery &q, const char *column)
{
    return GetSprMatById(q.i(column));
}

TQXSpr_Color Color(SprQuery &q, const char *column)
{
    return GetSprColorById(q.i(column));
}

// The condition layout that most setting lines share.
TQXSpr_Rsh_Zapoln_Pril_Params Condition(int id_str, int id_param_name, int id_param_value)
{
    const TQXRsh_Param_Name name = GetRshParamName(id_param_name);
    return {id_str, name.name, GetRshParamValue(name, id_param_value).fvalue, id_param_name, id_param_value};
}

// Position of the first item whose key member holds the value; -1 when none
// does.
template <typename T>
int IndexOfKey(const QList<T> &list, int T::*key, int value)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).*key == value)
            return int(i);
    return -1;
}

// The same within one list of the system at `sys`; -1 also for a system that
// was not found (sys == -1).
template <typename T>
int IndexInSys(int sys, QList<T> TQXSpr_Sys::*list, int T::*key, int value)
{
    return sys < 0 ? -1 : IndexOfKey(SprSysList.at(sys).*list, key, value);
}

void LoadSprVal()
{
    SprValList.clear();
    SprQuery val(QStringLiteral("select id_val, name, short_name from spr_val"));
    SprQuery kurs(QStringLiteral("select fdate, kurs from spr_val_kurs where id_val=:id_val order by fdate"));
    val.open();
    while (val.next()) {
        TQXSpr_Val v;
        v.id_val = val.i("ID_VAL");
        v.name = val.s("NAME");
        v.short_name = val.s("SHORT_NAME");
        kurs.bind("id_val", v.id_val).open();
        while (kurs.next())
            v.rates.append({QDateTime(kurs.v("FDATE").toDate(), QTime(0, 0)), kurs.d("KURS")});
        SprValList.append(v);
    }
}

void LoadSprColor()
{
    SprQuery q(QStringLiteral("select c.*, c_in.color color_in, c_out.color color_out from spr_color c "
                              "left join spr_color c_in on c.id_color_in = c_in.id_color "
                              "left join spr_color c_out on c.id_color_out = c_out.id_color"));
    q.open();
    while (q.next()) {
        TQXSpr_Color c;
        c.vid = q.i("VID");
        c.id_color = q.i("ID_COLOR");
        c.color = q.i("COLOR");
        c.id_color_in = q.i("ID_COLOR_IN");
        c.id_color_out = q.i("ID_COLOR_OUT");
        c.name = q.s("NAME");
        c.color_in = q.i("COLOR_IN");
        c.color_out = q.i("COLOR_OUT");
        if (c.vid == 0) {
            c.color_in = c.color_out = c.color;
            c.id_color_in = c.id_color_out = c.id_color;
        }
        SprColorList.append(c);
    }
}

void LoadSprTipGroupMat()
{
    SprQuery q(QStringLiteral("select * from SPR_TIP_GROUP_MAT"));
    q.open();
    while (q.next())
        SprTipGroupMatList.append({q.i("ID_TIP_GROUP"), q.s("NAME")});
}

void ReadMatColumns(SprQuery &q, TQXSpr_Mat &m)
{
    m.id_val = q.i("ID_VAL");
    m.id_group = q.i("ID_GROUP");
    m.name = q.s("NAME");
    m.unit = q.s("UNIT");
    m.unit2 = q.s("UNIT2");
    m.art = q.s("ART");
    m.kod_so = q.s("KOD_SO");
    m.DUBLE_RASKR = q.i("DUBLE_RASKR");
    m.typel = q.i("TYPEL");
    m.w = q.i("W");
    m.h_prof = q.d("H_PROF");
    m.l = q.i("L");
    m.is_mont = q.s("IS_MONT");
    m.komment = q.s("KOMMENT");
    m.tip_mat = q.i("TIP_MAT");
    m.vid_tip_mat = q.i("VID_TIP_MAT");
    m.id_pred = q.i("ID_PRED");
    m.tip_razmer = q.i("TIP_RAZMER");
    m.koeff = q.d("KOEFF");
}

TQXSpr_Mat_Zena Price(int id_color, const QString &kod, double zena, double kurs, double prc_unit)
{
    TQXSpr_Mat_Zena price;
    price.color = GetSprColorById(id_color);
    price.zena_seb = zena * kurs;
    price.zena_exp = zena * kurs * prc_unit;
    price.kod = kod;
    return price;
}

void LoadSprZapolnZag()
{
    SprZapolnZagList.clear();
    SprQuery zag(QStringLiteral("select * from SPR_ZAPOLN_ZAG order by ID_ZAPOLN"));
    zag.open();
    while (zag.next()) {
        TQXSpr_Zapoln_Zag z;
        z.id_zapoln = zag.i("ID_ZAPOLN");
        z.name = zag.s("NAME");
        SprZapolnZagList.append(z);
    }
    SprQuery cnt(QStringLiteral("select * from SPR_ZAPOLN_CNT order by id_zapoln, id_str"));
    cnt.open();
    while (cnt.next()) {
        const int id_zapoln = cnt.i("ID_ZAPOLN");
        const int pos = IndexOfKey(SprZapolnZagList, &TQXSpr_Zapoln_Zag::id_zapoln, id_zapoln);
        if (pos < 0)
            continue;
        TQXSpr_Zapoln_Cnt layer{cnt.i("ID_STR"), cnt.i("VID"), Mat(cnt, "ID_MAT"), Color(cnt, "ID_COLOR")};
        TQXSpr_Zapoln_Zag &z = SprZapolnZagList[pos];
        z.thickness += layer.mat.l;
        z.layers.append(layer);
    }
}

void LoadRshParamName()
{
    SprQuery name(QStringLiteral("select * from RSH_PARAM_NAME order by ID_PARAM_NAME"));
    SprQuery value(QStringLiteral("select * from RSH_PARAM_VALUE where id_param_name = :id_param_name"));
    name.open();
    while (name.next()) {
        TQXRsh_Param_Name p;
        p.id_param_name = name.i("ID_PARAM_NAME");
        p.name = name.s("NAME");
        p.is_hide = name.s("IS_HIDE");
        value.bind("id_param_name", p.id_param_name).open();
        while (value.next())
            p.values.append({value.i("ID_PARAM_VALUE"), value.s("FVALUE")});
        RshParamNameList.append(p);
    }
}

void LoadSprZapolnElem()
{
    SprQuery elem(QStringLiteral("select * from SPR_ZAPOLN_ELEM order by ID_ZAPOLN_ELEM"));
    SprQuery spec(QStringLiteral(
        "select * from SPR_ZAPOLN_ELEM_SPEC where id_zapoln_elem = :id_zapoln_elem order by ID_STR"));
    elem.open();
    while (elem.next()) {
        TQXSpr_Zapoln_Elem e;
        e.id_zapoln_elem = elem.i("ID_ZAPOLN_ELEM");
        e.mat = Mat(elem, "ID_MAT");
        e.color = Color(elem, "ID_COLOR");
        e.name = elem.s("NAME");
        e.vid = elem.i("VID");
        e.w_min = elem.i("W_MIN");
        e.w_max = elem.i("W_MAX");
        spec.bind("id_zapoln_elem", e.id_zapoln_elem).open();
        while (spec.next()) {
            TQXSpr_Zapoln_Elem_Spec s;
            s.id_str = spec.i("ID_STR");
            s.vid_rsh = spec.i("VID_RSH");
            s.mat = Mat(spec, "ID_MAT");
            s.color = Color(spec, "ID_COLOR");
            s.kol = spec.d("KOL");
            s.koeff = spec.d("KOEFF");
            s.razmer = spec.d("RAZMER");
            s.step_round = spec.d("STEP_ROUND");
            s.sqrt_min = spec.d("SQRT_MIN");
            s.sqrt_max = spec.d("SQRT_MAX");
            e.spec.append(s);
        }
        SprZapolnElemList.append(e);
    }
}

void LoadSprMosk()
{
    SprMoskZagList.clear();
    SprQuery zag(QStringLiteral("select * from spr_mosk_zag order by name"));
    SprQuery cnt(QStringLiteral("select * from spr_mosk_cnt where id_mosk = :id_mosk"));
    SprQuery prim(QStringLiteral(
        "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p "
        "left join rsh_param_name pn on p.id_param_name = pn.id_param_name "
        "left join rsh_param_value pv on pv.id_param_name = p.id_param_name and pv.id_param_value = p.id_param_value "
        "where p.id_sys = 0 and p.vid =7 and p.id_obj_zag = :id_mosk and p.id_obj_cnt = :id_mosk_str"));
    zag.open();
    while (zag.next()) {
        TQXSpr_mosk_zag z;
        z.id_mosk = zag.i("ID_MOSK");
        z.name = zag.s("NAME");
        z.delta_w = zag.i("DELTA_W");
        z.delta_h = zag.i("DELTA_H");
        cnt.bind("id_mosk", z.id_mosk).open();
        while (cnt.next()) {
            TQXSpr_mosk_cnt c;
            c.id_mosk_str = cnt.i("ID_MOSK_STR");
            c.mat = Mat(cnt, "ID_MAT");
            c.color = Color(cnt, "ID_COLOR");
            c.vid_rash = cnt.i("VID_RASH");
            c.norma = cnt.d("NORMA");
            c.koeff = cnt.d("KOEFF");
            if (c.koeff == 0)
                c.koeff = 1.0;
            c.w = cnt.d("W");
            c.is_step = cnt.t("IS_STEP");
            c.delta_step = cnt.i("DELTA_STEP");
            c.step_w = cnt.i("STEP_W");
            c.step_h = cnt.i("STEP_H");
            c.sqrt_min = cnt.d("SQRT_MIN");
            c.sqrt_max = cnt.d("SQRT_MAX");
            prim.bind("id_mosk", z.id_mosk).bind("id_mosk_str", c.id_mosk_str).open();
            while (prim.next())
                c.params.append({prim.i("ID_STR"), prim.s("NAME"), prim.s("FVALUE"), prim.i("ID_PARAM_NAME"),
                                 prim.i("ID_PARAM_VALUE")});
            z.lines.append(c);
        }
        SprMoskZagList.append(z);
    }
}

void LoadSprSysGroup()
{
    SprQuery q(QStringLiteral("select * from SPR_PR_SYS_GROUP order by id_group"));
    q.open();
    while (q.next())
        SprSysGroupList.append({q.i("ID_GROUP"), q.i("ID_UPPER"), q.s("NAME")});
}

// The content line of a fittings variant that a sub-row names; null for a
// row whose variant or line is not loaded (it is left out).
TQXSpr_Rsh_Str_Furns *FurnStr(SprQuery &q)
{
    const int var = IndexOfTipFurnVar(q.i("ID_FURN"), q.i("ID_FURN_VAR"));
    const int str = IndexOfFurnStr(var, q.i("IDX"));
    if (str < 0)
        return nullptr;
    return &TipFurnVarList[var].lines[str];
}

// The system a settings row belongs to; -1 when it is not loaded.
int SysOf(SprQuery &q)
{
    return IndexOfSprSys(q.i("ID_SYS"));
}

void LoadSysProfils()
{
    SprQuery zag(QStringLiteral("select * from SPR_PR_SYS_PROFILS order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = SysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Pr_Sys_Profils p;
        p.ID_SYS_STR = zag.i("ID_SYS_STR");
        p.idx = zag.i("IDX");
        p.id_color = zag.i("ID_COLOR");
        p.w_min = zag.i("W_MIN");
        p.w_max = zag.i("W_MAX");
        p.r_min = zag.i("R_MIN");
        p.r_max = zag.i("R_MAX");
        p.alp_min = zag.i("ALP_MIN");
        p.alp_max = zag.i("ALP_MAX");
        p.name = zag.s("NAME");
        p.mat = Mat(zag, "ID_MAT");
        SprSysList[sys].profils.append(p);
    }
    SprQuery spec(QStringLiteral("select * from SPR_SYSPROFILS_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = SysOf(spec);
        const int id_sys_str = spec.i("ID_SYS_STR");
        const int pos = IndexInSys(sys, &TQXSpr_Sys::profils, &TQXSpr_Pr_Sys_Profils::ID_SYS_STR, id_sys_str);
        if (pos < 0)
            continue;
        TQXSpr_SysPprofils_Spec s;
        s.id_sys = spec.i("ID_SYS");
        s.id_sys_str = id_sys_str;
        s.id_oper = spec.i("ID_OPER");
        s.mat = Mat(spec, "ID_MAT");
        s.color = Color(spec, "ID_COLOR");
        s.vid_rsh = spec.i("VID_RSH");
        s.ugol = spec.i("UGOL");
        s.color_prof = Color(spec, "ID_COLOR_PROF");
        s.r_min = spec.d("R_MIN");
        s.r_max = spec.d("R_MAX");
        s.alp_min = spec.d("ALP_MIN");
        s.alp_max = spec.d("ALP_MAX");
        s.kol = spec.d("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.step_round = spec.d("STEP_ROUND");
        SprSysList[sys].profils[pos].spec.append(s);
    }
}

void LoadSysRshZapoln()
{
    SprQuery zag(QStringLiteral("select * from SPR_RSH_ZAPOLN_ZAG order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = SysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Rsh_Zapoln_Zag z;
        z.id_soed_zapoln = zag.i("ID_SOED_ZAPOLN");
        z.name = zag.s("NAME");
        z.razmer = zag.d("RAZMER");
        z.ugol_min = zag.i("UGOL_MIN");
        z.ugol_max = zag.i("UGOL_MAX");
        z.radius_min = zag.i("RADIUS_MIN");
        z.radius_max = zag.i("RADIUS_MAX");
        z.w_min = zag.i("W_MIN");
        z.w_max = zag.i("W_MAX");
        z.idx = zag.i("IDX");
        SprSysList[sys].rsh_zapoln.append(z);
    }
    const auto header = [](SprQuery &q, int sys) {
        const int id = q.i("ID_SOED_ZAPOLN");
        return IndexInSys(sys, &TQXSpr_Sys::rsh_zapoln, &TQXSpr_Rsh_Zapoln_Zag::id_soed_zapoln, id);
    };
    SprQuery elem(QStringLiteral("select * from SPR_RSH_ZAPOLN_ELEM"));
    elem.open();
    while (elem.next()) {
        const int sys = SysOf(elem);
        const int pos = header(elem, sys);
        if (pos < 0)
            continue;
        SprSysList[sys].rsh_zapoln[pos].elems.append({elem.i("ID_STR"), Mat(elem, "ID_MAT"), Color(elem, "ID_COLOR")});
    }
    SprQuery spec(QStringLiteral("select * from SPR_RSH_ZAPOLN_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = SysOf(spec);
        const int pos = header(spec, sys);
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Zapoln_Spec s;
        s.id_str = spec.i("ID_STR");
        s.mat = Mat(spec, "ID_MAT");
        s.mat_prof = Mat(spec, "ID_MAT_PROF");
        s.color = Color(spec, "ID_COLOR");
        s.vid_rash = spec.i("VID_RASH");
        s.ugol = spec.i("UGOL");
        s.alp_min = spec.i("ALP_MIN");
        s.alp_max = spec.i("ALP_MAX");
        s.kol = spec.d("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.delta_step = spec.d("DELTA_STEP");
        SprSysList[sys].rsh_zapoln[pos].spec.append(s);
    }
}

void LoadSysParams()
{
    SprQuery q(QStringLiteral("select * from SPR_PR_SYS_PARAMS"));
    q.open();
    while (q.next()) {
        const int sys = SysOf(q);
        if (sys < 0)
            continue;
        TQXSpr_Sys_Params p;
        p.id_str = q.i("ID_STR");
        p.param_name = GetRshParamName(q.i("ID_PARAM_NAME"));
        p.param_value = GetRshParamValue(p.param_name, q.i("ID_PARAM_VALUE"));
        SprSysList[sys].params.append(p);
    }
}

void LoadSysRshPril()
{
    SprQuery zag(QStringLiteral("select * from SPR_RSH_PRIL_ZAG order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = SysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Rsh_Pril_Zag z;
        z.id_pril = zag.i("ID_PRIL");
        z.delta_w = zag.d("DELTA_W");
        z.delta_h = zag.d("DELTA_H");
        z.name = zag.s("NAME");
        z.is_one_pl = zag.s("IS_ONE_PL");
        z.idx = zag.i("IDX");
        z.vid = zag.i("VID");
        SprSysList[sys].rsh_pril.append(z);
    }
    const auto header = [](SprQuery &q, int sys) {
        const int id = q.i("ID_PRIL");
        return IndexInSys(sys, &TQXSpr_Sys::rsh_pril, &TQXSpr_Rsh_Pril_Zag::id_pril, id);
    };
    SprQuery mat(QStringLiteral("select * from SPR_RSH_PRIL_MAT"));
    mat.open();
    while (mat.next()) {
        const int sys = SysOf(mat);
        const int pos = header(mat, sys);
        if (pos < 0)
            continue;
        SprSysList[sys].rsh_pril[pos].mats.append(
            {mat.i("ID"), mat.i("VID"), Mat(mat, "ID_MAT"), Color(mat, "ID_COLOR")});
    }
    SprQuery cnt(QStringLiteral("select * from SPR_RSH_PRIL_CNT"));
    cnt.open();
    while (cnt.next()) {
        const int sys = SysOf(cnt);
        const int pos = header(cnt, sys);
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Pril_Cnt c;
        c.id_str = cnt.i("ID_STR");
        c.mat = Mat(cnt, "ID_MAT");
        c.color = Color(cnt, "ID_COLOR");
        c.vid_rash = cnt.i("VID_RASH");
        c.kol = cnt.d("KOL");
        c.razmer = cnt.d("RAZMER");
        c.koeff = cnt.d("KOEFF");
        c.ugol = cnt.i("UGOL");
        SprSysList[sys].rsh_pril[pos].cnt.append(c);
    }
}

void LoadSysRshSoed()
{
    SprQuery zag(QStringLiteral("select * from SPR_RSH_SOED_ZAG order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = SysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Rsh_Soed_Zag z;
        z.id_soed = zag.i("ID_SOED");
        z.tip = zag.i("TIP");
        z.idx = zag.i("IDX");
        z.w_min = zag.i("W_MIN");
        z.w_max = zag.i("W_MAX");
        z.cnt_elem_min = zag.i("CNT_ELEM_MIN");
        z.cnt_elem_max = zag.i("CNT_ELEM_MAX");
        z.alp_min = zag.i("ALP_MIN");
        z.alp_max = zag.i("ALP_MAX");
        // No angles stored means any angle.
        if (z.alp_min == 0 && z.alp_max == 0)
            z.alp_max = 360;
        z.name = zag.s("NAME");
        z.is_act = zag.s("IS_ACT");
        z.delta_w_default = zag.d("DELTA_W_DEFAULT");
        SprSysList[sys].rsh_soed.append(z);
    }
    const auto header = [](SprQuery &q, int sys) {
        const int id = q.i("ID_SOED");
        return IndexInSys(sys, &TQXSpr_Sys::rsh_soed, &TQXSpr_Rsh_Soed_Zag::id_soed, id);
    };
    SprQuery cnt(QStringLiteral("select * from SPR_RSH_SOED_CNT"));
    cnt.open();
    while (cnt.next()) {
        const int sys = SysOf(cnt);
        const int pos = header(cnt, sys);
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Soed_Cnt c;
        c.id_str = cnt.i("ID_STR");
        c.mat = Mat(cnt, "ID_MAT");
        c.color = Color(cnt, "ID_COLOR");
        c.delta_w = cnt.d("DELTA_W");
        c.ugol = cnt.i("UGOL");
        c.idx_art = cnt.i("IDX_ART");
        c.is_vert = cnt.s("IS_VERT");
        SprSysList[sys].rsh_soed[pos].cnt.append(c);
    }
    SprQuery spec(QStringLiteral("select * from SPR_RSH_SOED_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = SysOf(spec);
        const int pos = header(spec, sys);
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Soed_Spec s;
        s.id_oper = spec.i("ID_OPER");
        s.mat = Mat(spec, "ID_MAT");
        s.color = Color(spec, "ID_COLOR");
        s.vid_rash = spec.i("VID_RASH");
        s.kol = spec.d("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.ugol = spec.i("UGOL");
        SprSysList[sys].rsh_soed[pos].spec.append(s);
    }
}

void LoadSysVst()
{
    SprQuery zag(QStringLiteral("select * from SPR_PR_SYS_VST_ZAG order by id_por"));
    zag.open();
    while (zag.next()) {
        const int sys = SysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Sys_Vst_Zag z;
        z.id_vst = zag.i("ID_VST");
        z.id_por = zag.i("ID_POR");
        z.name = zag.s("NAME");
        SprSysList[sys].vst.append(z);
    }
    SprQuery spec(QStringLiteral("select * from SPR_PR_SYS_VST_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = SysOf(spec);
        const int id_vst = spec.i("ID_VST");
        const int pos = IndexInSys(sys, &TQXSpr_Sys::vst, &TQXSpr_Sys_Vst_Zag::id_vst, id_vst);
        if (pos < 0)
            continue;
        TQXSpr_Sys_Vst_Spec s;
        s.id_str = spec.i("ID_STR");
        s.mat = Mat(spec, "ID_MAT");
        s.color = Color(spec, "ID_COLOR");
        s.vid_rsh = spec.i("VID_RSH");
        s.ugol = spec.i("UGOL");
        s.kol = spec.i("KOL");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.delta_step = spec.d("DELTA_STEP");
        SprSysList[sys].vst[pos].spec.append(s);
    }
}

void LoadSysFurns()
{
    SprQuery q(QStringLiteral("select * from SPR_SYS_FURNS order by idx"));
    q.open();
    while (q.next()) {
        const int sys = SysOf(q);
        if (sys < 0)
            continue;
        const int id_tip_furn = q.i("ID_TIP_FURN");
        const int id_var = q.i("ID_VAR");
        TQXRsh_Spr_Tip_Furn_Var var;
        if (!GetTipFurnVar(id_tip_furn, id_var, var)) {
            // Appending anything here would give the system a variant it
            // does not have.
            WriteLogCode(QLatin1Char('E'), QStringLiteral("Fittings variant %1/%2 of system %3 is not in the fittings "
                                                          "book; the system is loaded without it")
                                               .arg(id_tip_furn)
                                               .arg(id_var)
                                               .arg(SprSysList.at(sys).id_sys));
            continue;
        }
        SprSysList[sys].furns.append(var);
    }
}

void LoadSysMont()
{
    SprQuery zag(QStringLiteral("select * from SPR_RSH_SYS_MONT order by idx"));
    zag.open();
    while (zag.next()) {
        const int sys = SysOf(zag);
        if (sys < 0)
            continue;
        TQXSpr_Sys_Mont_Zag z;
        z.id_mont = zag.i("ID_MONT");
        z.idx = zag.i("IDX");
        z.name = zag.s("NAME");
        SprSysList[sys].mont.append(z);
    }
    SprQuery spec(QStringLiteral("select * from SPR_RSH_SYS_MONT_SPEC"));
    spec.open();
    while (spec.next()) {
        const int sys = SysOf(spec);
        const int id_mont = spec.i("ID_MONT");
        const int pos = IndexInSys(sys, &TQXSpr_Sys::mont, &TQXSpr_Sys_Mont_Zag::id_mont, id_mont);
        if (pos < 0)
            continue;
        TQXSpr_Sys_Mont_Spec s;
        s.id_str = spec.i("ID_STR");
        s.mat = Mat(spec, "ID_MAT");
        s.color = Color(spec, "ID_COLOR");
        s.prim_mat = Mat(spec, "PRIM_ID_MAT");
        s.prim_color = Color(spec, "PRIM_ID_COLOR");
        s.vid_prim = spec.i("VID_PRIM");
        s.vid_rsh = spec.i("VID_RSH");
        s.kol = spec.i("KOL");
        s.alp_min = spec.i("ALP_MIN");
        s.alp_max = spec.i("ALP_MAX");
        s.razmer = spec.d("RAZMER");
        s.koeff = spec.d("KOEFF");
        s.delta_step = spec.d("DELTA_STEP");
        SprSysList[sys].mont[pos].spec.append(s);
    }
}

// The conditions of the line `cnt` of the header `zag` among `headers`; null
// when there is no such header or line.
template <typename Zag, typename Line>
QList<TQXSpr_Rsh_Zapoln_Pril_Params> *LineConditions(QList<Zag> &headers, int Zag::*zagKey, QList<Line> Zag::*lines,
                                                     int Line::*lineKey, int zag, int cnt)
{
    const int h = IndexOfKey(headers, zagKey, zag);
    if (h < 0)
        return nullptr;
    QList<Line> &list = headers[h].*lines;
    const int l = IndexOfKey(list, lineKey, cnt);
    return l < 0 ? nullptr : &list[l].params;
}

// The condition list of the setting line that a SPR_RSH_PARAM_PRIM row names
// by its kind, header and line; null when there is none.
QList<TQXSpr_Rsh_Zapoln_Pril_Params> *ConditionOwner(TQXSpr_Sys &sys, int vid, int zag, int cnt)
{
    switch (vid) {
    case 1:
        return LineConditions(sys.rsh_zapoln, &TQXSpr_Rsh_Zapoln_Zag::id_soed_zapoln, &TQXSpr_Rsh_Zapoln_Zag::spec,
                              &TQXSpr_Rsh_Zapoln_Spec::id_str, zag, cnt);
    case 2:
        return LineConditions(sys.rsh_pril, &TQXSpr_Rsh_Pril_Zag::id_pril, &TQXSpr_Rsh_Pril_Zag::cnt,
                              &TQXSpr_Rsh_Pril_Cnt::id_str, zag, cnt);
    case 3:
        return LineConditions(sys.rsh_soed, &TQXSpr_Rsh_Soed_Zag::id_soed, &TQXSpr_Rsh_Soed_Zag::spec,
                              &TQXSpr_Rsh_Soed_Spec::id_oper, zag, cnt);
    case 4:
        return LineConditions(sys.vst, &TQXSpr_Sys_Vst_Zag::id_vst, &TQXSpr_Sys_Vst_Zag::spec,
                              &TQXSpr_Sys_Vst_Spec::id_str, zag, cnt);
    case 5:
        return LineConditions(sys.mont, &TQXSpr_Sys_Mont_Zag::id_mont, &TQXSpr_Sys_Mont_Zag::spec,
                              &TQXSpr_Sys_Mont_Spec::id_str, zag, cnt);
    case 8:
        return LineConditions(sys.profils, &TQXSpr_Pr_Sys_Profils::ID_SYS_STR, &TQXSpr_Pr_Sys_Profils::spec,
                              &TQXSpr_SysPprofils_Spec::id_oper, zag, cnt);
    default:
        // 6 (accessory-set lines) and 7 (mosquito-net lines) have loaders of
        // their own.
        return nullptr;
    }
}

void LoadSysConditions()
{
    SprQuery q(QStringLiteral("select * from SPR_RSH_PARAM_PRIM"));
    q.open();
    while (q.next()) {
        const int sys = SysOf(q);
        if (sys < 0)
            continue;
        QList<TQXSpr_Rsh_Zapoln_Pril_Params> *owner =
            ConditionOwner(SprSysList[sys], q.i("VID"), q.i("ID_OBJ_ZAG"), q.i("ID_OBJ_CNT"));
        if (owner)
            owner->append(Condition(q.i("ID_STR"), q.i("ID_PARAM_NAME"), q.i("ID_PARAM_VALUE")));
    }
}

qsizetype SprValIndex(int id_val)
{
    for (qsizetype i = 0; i < SprValList.size(); ++i)
        if (SprValList.at(i).id_val == id_val)
            return i;
    TQXSpr_Val v;
    v.id_val = id_val;
    SprQuery val(QStringLiteral("select id_val, name, short_name from spr_val where id_val = :id_val"));
    if (val.bind("id_val", id_val).open().next()) {
        v.name = val.s("NAME");
        v.short_name = val.s("SHORT_NAME");
        SprQuery kurs(QStringLiteral("select fdate, kurs from spr_val_kurs where id_val=:id_val order by fdate"));
        kurs.bind("id_val", id_val).open();
        while (kurs.next())
            v.rates.append({QDateTime(kurs.v("FDATE").toDate(), QTime(0, 0)), kurs.d("KURS")});
    } else {
        // An unknown currency counts as the program's own: rate 1 from the
        // zero date on.
        v.name = v.short_name = QStringLiteral("<%1>").arg(id_val);
        v.rates.append({QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 1.0});
    }
    SprValList.append(v);
    return SprValList.size() - 1;
}

} // namespace

void LoadAllSpr(fb::Transaction &transaction, const QDate &rateDate)
{
    SprCacheTransaction = &transaction;
    SprCacheRateDate = rateDate;

    SprMatList.clear();
    SprColorList.clear();
    SprTipGroupMatList.clear();
    KomplZagList.clear();
    AksNaborZagList.clear();
    TipFurnVarList.clear();
    SprSysList.clear();
    SprSysGroupList.clear();
    SprZapolnElemList.clear();
    RshParamNameList.clear();

    // Materials need colours and rates, filling types need materials, systems
    // need parameters, filling types and fittings.
    LoadSprVal();
    LoadSprColor();
    LoadSprTipGroupMat();
    LoadSprMat();
    LoadSprZapolnZag();
    LoadRshParamName();
    LoadSprZapolnElem();
    LoadSprMosk();
    LoadTipFurn();
    LoadSprSysGroup();
    LoadSprSys();
}

void InstallSprCacheHook(TFrmData &data)
{
    DataModuleHooks.LoadAllSpr = [&data] { LoadAllSpr(data.IBTransaction1); };
}

void LoadSprMat()
{
    SprMatList.clear();
    SprMatIndex.clear();
    SprQuery mat(QStringLiteral("select m.*,g.prc_unit from spr_mat m "
                                "left join SPR_MAT_GROUP g on g.id_group = m.id_group  order by m.id_mat"));
    SprQuery zena(QStringLiteral(
        "select mz.id_mat, c.id_color, g3.kod, mz.zena\n"
        "from spr_mat_zena mz\n"
        "join spr_color_group3 g3 on g3.id_group = mz.id_group_color and g3.id_group_zena = mz.id_group_zena\n"
        "join spr_color c on c.id_color = g3.id_color\n"
        "order by mz.id_mat, c.name"));
    const QDateTime moment = RateMoment();
    bool havePrice = zena.open().next();
    // Both sets come in id_mat order. Price rows of a material that is not
    // listed are skipped, so that the materials after it keep their prices.
    std::optional<int> orphan;
    const auto skipOrphans = [&](std::optional<int> below) {
        while (havePrice && (!below || zena.i("ID_MAT") < *below)) {
            const int id = zena.i("ID_MAT");
            if (orphan != id) {
                orphan = id;
                WriteLogCode(QLatin1Char('E'),
                             QStringLiteral("Prices of material %1 left out: the material is not in spr_mat").arg(id));
            }
            havePrice = zena.next();
        }
    };
    mat.open();
    while (mat.next()) {
        TQXSpr_Mat m;
        m.id_mat = mat.i("ID_MAT");
        ReadMatColumns(mat, m);
        m.massa = mat.d("MASSA");
        m.naplav = mat.d("NAPLAV");
        if (m.naplav == 0)
            m.naplav = 20.0;
        const double prc_unit = mat.d("PRC_UNIT");
        skipOrphans(m.id_mat);
        while (havePrice && zena.i("ID_MAT") == m.id_mat) {
            const double kurs = GetSprValKurs(m.id_val, moment);
            m.prices.append(Price(zena.i("ID_COLOR"), zena.s("KOD"), zena.d("ZENA"), kurs, prc_unit));
            havePrice = zena.next();
        }
        SprMatList.append(m);
        IndexSprMat(SprMatList.size() - 1);
    }
    skipOrphans(std::nullopt);
}

void LoadTipFurn()
{
    TipFurnVarList.clear();
    std::vector<std::pair<int, QString>> tips;
    SprQuery tip(QStringLiteral("select * from RSH_SPR_TIP_FURN order by id_tip_furn"));
    tip.open();
    while (tip.next())
        tips.emplace_back(tip.i("ID_TIP_FURN"), tip.s("NAME"));

    SprQuery var(QStringLiteral("select * from RSH_SPR_TIP_FURN_VAR order by id_tip_furn, id_var"));
    var.open();
    while (var.next()) {
        TQXRsh_Spr_Tip_Furn_Var v;
        v.id_tip_furn = var.i("ID_TIP_FURN");
        v.id_var = var.i("ID_VAR");
        v.name = var.s("NAME");
        for (const auto &[id, name] : tips)
            if (id == v.id_tip_furn)
                v.tip_name = name;
        v.id_tip = var.i("ID_TIP");
        v.w_min = var.i("W_MIN");
        v.w_max = var.i("W_MAX");
        v.h_min = var.i("H_MIN");
        v.h_max = var.i("H_MAX");
        v.ID_PARAM_NAME_SIDE = var.i("ID_PARAM_NAME_SIDE");
        const TQXRsh_Param_Name side = GetRshParamName(v.ID_PARAM_NAME_SIDE);
        v.side_param_name = side.name;
        v.side_left_value = GetRshParamValue(side, var.i("ID_PARAM_VALUE_LEFT")).fvalue;
        v.CNT_STOR = var.i("CNT_STOR");
        v.STOR_RUCH = var.i("STOR_RUCH");
        v.IS_SLIDING = var.t("IS_SLIDING");
        v.IS_LEFT_RIGHT = var.t("IS_LEFT_RIGHT");
        TipFurnVarList.append(v);
    }

    // Rows that name a variant or content line that is not loaded are left
    // out.
    SprQuery elem(QStringLiteral("select * from RSH_SPR_TIP_FURN_ELEM order by n_stor"));
    elem.open();
    while (elem.next()) {
        const int pos = IndexOfTipFurnVar(elem.i("ID_FURN"), elem.i("ID_VAR"));
        if (pos < 0)
            continue;
        TipFurnVarList[pos].elems.append({elem.i("W_MIN"), elem.i("W_MAX"), elem.i("ALP_MIN"), elem.i("ALP_MAX"),
                                          elem.i("R_MIN"), elem.i("R_MAX"), elem.t("IS_ROTATE")});
    }

    SprQuery str(QStringLiteral("select * from RSH_STR_FURNS order by id_group, id_upper"));
    str.open();
    while (str.next()) {
        const int pos = IndexOfTipFurnVar(str.i("ID_FURN"), str.i("ID_FURN_VAR"));
        if (pos < 0)
            continue;
        TQXSpr_Rsh_Str_Furns s;
        s.GROUP_NAME = str.s("GROUP_NAME");
        s.idx = str.i("IDX");
        s.id_elem = str.i("ID_ELEM");
        s.id_group = str.i("ID_GROUP");
        s.id_upper = str.i("ID_UPPER");
        s.mat = Mat(str, "ID_MAT");
        s.color = Color(str, "ID_COLOR");
        s.l_min = str.i("L_MIN");
        s.l_max = str.i("L_MAX");
        s.kol = str.i("KOL");
        s.vid_rsh = str.i("VID_RSH");
        TipFurnVarList[pos].lines.append(s);
    }

    SprQuery elems(QStringLiteral("select * from RSH_STR_FURNS_ELEMS"));
    elems.open();
    while (elems.next())
        if (TQXSpr_Rsh_Str_Furns *s = FurnStr(elems))
            s->elems.append({elems.i("ID"), Mat(elems, "ID_MAT"), Color(elems, "ID_COLOR"), elems.d("KOL")});

    SprQuery params(QStringLiteral("select * from RSH_STR_FURNS_PARAMS"));
    params.open();
    while (params.next()) {
        TQXSpr_Rsh_Str_Furns *s = FurnStr(params);
        if (!s)
            continue;
        const int id_param_name = params.i("ID_PARAM_NAME");
        const int id_param_value = params.i("ID_PARAM_VALUE");
        const TQXRsh_Param_Name name = GetRshParamName(id_param_name);
        s->params.append({name.name, GetRshParamValue(name, id_param_value).fvalue, id_param_name, id_param_value});
    }

    SprQuery prim(QStringLiteral("select * from RSH_STR_FURNS_PRIM"));
    prim.open();
    while (prim.next())
        if (TQXSpr_Rsh_Str_Furns *s = FurnStr(prim))
            s->prims.append({prim.i("W_MIN"), prim.i("W_MAX"), prim.i("ALP_MIN"), prim.i("ALP_MAX"), prim.i("R_MIN"),
                             prim.i("R_MAX"), prim.i("N_STOR")});

    SprQuery kompl(QStringLiteral("select * from RSH_STR_FURNS_KOMPL"));
    kompl.open();
    while (kompl.next()) {
        if (!FurnStr(kompl))
            continue;
        const TQXKompl_Zag kit = GetKomplZag(kompl.i("ID_KOMPL"));
        FurnStr(kompl)->kompls.append({kompl.d("KOL"), kit, kompl.i("ID")});
    }
}

void LoadSprSys()
{
    SprSysList.clear();
    SprQuery q(QStringLiteral("select * from spr_pr_sys order by id_sys"));
    q.open();
    while (q.next()) {
        TQXSpr_Sys s;
        s.id_sys = q.i("ID_SYS");
        s.cache_index = int(SprSysList.size());
        s.name = q.s("NAME");
        s.id_group = q.i("ID_GROUP");
        s.id_color = q.i("ID_COLOR");
        s.id_color_group = q.i("ID_COLOR_GROUP");
        s.is_hide = q.s("IS_HIDE");
        s.vid = q.i("VID");
        s.imp = Mat(q, "ID_IMP");
        s.rama1 = Mat(q, "ID_RAMA1");
        s.rama2 = Mat(q, "ID_RAMA2");
        s.rama3 = Mat(q, "ID_RAMA3");
        s.rama4 = Mat(q, "ID_RAMA4");
        s.stv1 = Mat(q, "ID_STV1");
        s.stv2 = Mat(q, "ID_STV2");
        s.stv3 = Mat(q, "ID_STV3");
        s.stv4 = Mat(q, "ID_STV4");
        s.zapoln = GetSprZapolnZagById(q.i("ID_ZAPOLN"));
        s.rskl_min_w = q.i("RSKL_MIN_W");
        s.rskl_vid_basa = q.i("RSKL_VID_BASA");
        SprSysList.append(s);
    }
    LoadSysProfils();
    LoadSysRshZapoln();
    LoadSysParams();
    LoadSysRshPril();
    LoadSysRshSoed();
    LoadSysVst();
    LoadSysFurns();
    LoadSysMont();
    LoadSysConditions();
    for (TQXSpr_Sys &s : SprSysList)
        for (const TQXSpr_Rsh_Soed_Zag &z : std::as_const(s.rsh_soed))
            if (z.tip == 17 || z.tip == 18)
                s.has_tip_17_18 = true;
}

TQXKompl_Zag GetKomplZag(int id_kompl)
{
    for (const TQXKompl_Zag &k : std::as_const(KomplZagList))
        if (k.id_kompl == id_kompl)
            return k;
    // Cached before it is read, so that an id missing from the database is
    // not asked for again.
    TQXKompl_Zag kit;
    kit.id_kompl = id_kompl;
    KomplZagList.append(kit);
    const qsizetype pos = KomplZagList.size() - 1;

    SprQuery zag(QStringLiteral("select * from spr_rsh_kompl_zag where id_kompl = :id_kompl"));
    if (zag.bind("id_kompl", id_kompl).open().next())
        KomplZagList[pos].name = zag.s("NAME");
    SprQuery cnt(QStringLiteral("select kc.id_kompl_cnt, kc.id_mat, kc.id_color, kc.norma, kc.vid_rsh  "
                                "from SPR_RSH_KOMPL_CNT kc  where kc.id_kompl = :id_kompl"));
    SprQuery params(QStringLiteral(
        "select kcp.id_kompl_str, kcp.id_param_name, kcp.id_param_value, pn.name param_name, pv.fvalue param_value  "
        "from SPR_RSH_KOMPL_CNT_PARAMS kcp join RSH_PARAM_NAME pn on kcp.id_param_name=pn.id_param_name "
        "join RSH_PARAM_VALUE pv on kcp.id_param_name=pv.id_param_name and kcp.id_param_value=pv.id_param_value  "
        "where kcp.id_kompl = :id_kompl  and kcp.id_kompl_cnt = :id_kompl_cnt "));
    cnt.bind("id_kompl", id_kompl).open();
    while (cnt.next()) {
        TQXKompl_Cnt c;
        c.id_kompl_cnt = cnt.i("ID_KOMPL_CNT");
        c.mat = Mat(cnt, "ID_MAT");
        c.color = Color(cnt, "ID_COLOR");
        c.norma = cnt.d("NORMA");
        c.vid_rsh = cnt.i("VID_RSH");
        params.bind("id_kompl", id_kompl).bind("id_kompl_cnt", c.id_kompl_cnt).open();
        while (params.next())
            c.params.append({params.i("ID_KOMPL_STR"), params.s("PARAM_NAME"), params.s("PARAM_VALUE"),
                             params.i("ID_PARAM_NAME"), params.i("ID_PARAM_VALUE")});
        KomplZagList[pos].lines.append(c);
    }
    return KomplZagList.at(pos);
}

bool GetAksNaborZag(int id_nabor, TQXAks_Nabor_Zag &nabor)
{
    for (const TQXAks_Nabor_Zag &a : std::as_const(AksNaborZagList))
        if (a.id_nabor == id_nabor) {
            nabor = a;
            return true;
        }
    SprQuery zag(QStringLiteral("select a.*,g.razmer from AKS_NABOR_ZAG a left join aks_nabor_group g "
                                "on g.id_group = a.id_group where a.id_nabor = :id_nabor"));
    if (!zag.bind("id_nabor", id_nabor).open().next()) {
        nabor.id_nabor = 0;
        nabor.name.clear();
        return false;
    }
    TQXAks_Nabor_Zag a;
    a.id_nabor = zag.i("ID_NABOR");
    a.mat = Mat(zag, "ID_MAT");
    a.color = Color(zag, "ID_COLOR");
    a.name = zag.s("NAME");
    a.razmer = zag.d("RAZMER");
    a.s_not = zag.i("S_NOT") == 1;
    a.stor_def = zag.i("STOR_DEF");

    SprQuery cnt(QStringLiteral("select * from AKS_NABOR_CNT where id_nabor = :id_nabor"));
    SprQuery prim(QStringLiteral(
        "select p.*, pn.name, pv.fvalue from spr_rsh_param_prim p "
        "left join rsh_param_name pn on p.id_param_name = pn.id_param_name  "
        "left join rsh_param_value pv on pv.id_param_name = p.id_param_name and pv.id_param_value = p.id_param_value  "
        "where p.id_sys = 0 and p.vid = 6 and p.id_obj_zag = :id_nabor and p.id_obj_cnt = :id_str "));
    cnt.bind("id_nabor", id_nabor).open();
    while (cnt.next()) {
        TQXAks_Nabor_Cnt c;
        c.id_str = cnt.i("ID_STR");
        c.mat = Mat(cnt, "ID_MAT");
        c.color = Color(cnt, "ID_COLOR");
        c.kol = cnt.i("KOL");
        c.razmer = cnt.d("RAZMER");
        c.koeff = cnt.d("KOEFF");
        c.step_round = cnt.d("STEP_ROUND");
        c.vid_rsh = cnt.i("VID_RSH");
        c.alp_min = cnt.i("ALP_MIN");
        c.alp_max = cnt.i("ALP_MAX");
        prim.bind("id_nabor", id_nabor).bind("id_str", c.id_str).open();
        while (prim.next())
            c.params.append({prim.i("ID_PARAM_NAME"), prim.i("ID_PARAM_VALUE"), prim.s("NAME"), prim.s("FVALUE")});
        a.lines.append(c);
    }
    AksNaborZagList.append(a);
    nabor = a;
    return true;
}

TQXAks_Nabor_Zag GetAksNaborZag(int id_nabor)
{
    TQXAks_Nabor_Zag nabor;
    GetAksNaborZag(id_nabor, nabor);
    return nabor;
}

TQXSpr_Val GetSprValById(int id_val)
{
    return SprValList.at(SprValIndex(id_val));
}

double GetSprValKurs(int id_val, const QDateTime &date)
{
    const TQXSpr_Val &val = SprValList.at(SprValIndex(id_val));
    double kurs = 0;
    for (const TQXSpr_Val_Kurs &rate : val.rates)
        if (rate.fdate <= date)
            kurs = rate.kurs;
    return kurs;
}

qsizetype SprMatPosition(int id_mat)
{
    if (const auto it = SprMatIndex.constFind(id_mat); it != SprMatIndex.cend()) {
        const qsizetype pos = *it;
        if (pos < SprMatList.size() && SprMatList.at(pos).id_mat == id_mat)
            return pos;
    }
    // No entry, or one left from lists changed behind the loaders' back.
    for (qsizetype pos = 0; pos < SprMatList.size(); ++pos)
        if (SprMatList.at(pos).id_mat == id_mat) {
            SprMatIndex.insert(id_mat, pos);
            return pos;
        }

    TQXSpr_Mat m;
    m.id_mat = id_mat;
    SprMatList.append(m);
    const qsizetype pos = SprMatList.size() - 1;
    SprMatIndex.insert(id_mat, pos);

    SprQuery mat(QStringLiteral("select * from spr_mat where id_mat = :id_mat"));
    if (mat.bind("id_mat", id_mat).open().next())
        ReadMatColumns(mat, SprMatList[pos]);
    const int id_group = SprMatList.at(pos).id_group;
    const int id_val = SprMatList.at(pos).id_val;
    SprQuery group(QStringLiteral("select prc_unit from SPR_MAT_GROUP where id_group = :id_group"));
    const double prc_unit = group.bind("id_group", id_group).open().next() ? group.d("PRC_UNIT") : 0.0;

    // The outer joins give a material without prices one entry of colour 0.
    SprQuery zena(QStringLiteral(
        "select c.id_color, g3.kod, mz.zena\n"
        "from spr_mat m left join spr_mat_zena mz on mz.id_mat=m.id_mat\n"
        "               left join spr_color_group3 g3 on g3.id_group = mz.id_group_color and g3.id_group_zena = "
        "mz.id_group_zena\n"
        "               left join spr_color c on c.id_color = g3.id_color\n"
        "where m.id_mat = :id_mat order by c.name"));
    zena.bind("id_mat", id_mat).open();
    while (zena.next()) {
        const double kurs = GetSprValKurs(id_val, RateMoment());
        SprMatList[pos].prices.append(Price(zena.i("ID_COLOR"), zena.s("KOD"), zena.d("ZENA"), kurs, prc_unit));
    }
    return pos;
}
