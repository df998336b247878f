#pragma once

// Typed copies of the reference books, as the reference cache holds them and
// every product, element and specification row carries them. Member names are
// the columns they are read from.
//
// Records are values: a copy carries its texts, embedded records and lists, and
// nothing done to the cache afterwards reaches it. Texts and lists are Qt's
// implicitly shared types, so copying even a whole profile system costs a few
// reference counts; the data is duplicated only when one side writes.
//
// integer: int (32 bits), real: double, text: QString, flag: bool, date: QDateTime.

#include "model/SharedRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

static_assert(sizeof(int) == 4, "reference records use 32-bit integers");

// ---- Base records -------------------------------------------------------

struct TQXSpr_Color
{
    int vid = 0; // 0 a plain colour; otherwise separate inner and outer colours
    int id_color = 0;
    int color = 0; // RGB value, red in the lowest byte
    int id_color_in = 0;
    int id_color_out = 0;
    QString name;
    int color_in = 0;
    int color_out = 0;

    bool operator==(const TQXSpr_Color &) const = default;
};

struct TQXSpr_Val_Kurs
{
    QDateTime fdate;
    double kurs = 0;

    bool operator==(const TQXSpr_Val_Kurs &) const = default;
};

struct TQXSpr_Val
{
    int id_val = 0;
    QString name;
    QString short_name;
    QList<TQXSpr_Val_Kurs> rates; // ascending by date

    bool operator==(const TQXSpr_Val &) const = default;
};

struct TQXSpr_Tip_Group_Mat
{
    int id_tip_group = 0;
    QString name;

    bool operator==(const TQXSpr_Tip_Group_Mat &) const = default;
};

struct TQXSpr_Mat_Tip
{
    int id_tip = 0;
    TQXSpr_Tip_Group_Mat tip_group;

    bool operator==(const TQXSpr_Mat_Tip &) const = default;
};

struct TQXSpr_Color_Group2
{
    int id_group = 0;
    QString name;

    bool operator==(const TQXSpr_Color_Group2 &) const = default;
};

struct TQXSpr_Color_Group1
{
    int id_group = 0;
    QString name;
    QList<TQXSpr_Color_Group2> groups;

    bool operator==(const TQXSpr_Color_Group1 &) const = default;
};

// One priced colour of a material. The colour record is shared by every
// price in that colour: a cache holds thousands of prices in a few hundred
// colours.
struct TQXSpr_Mat_Zena
{
    SharedRecord<TQXSpr_Color> color;
    double zena_seb = 0; // cost price
    double zena_exp = 0; // sale price
    QString kod;         // colour group code of the price

    bool operator==(const TQXSpr_Mat_Zena &o) const
    {
        return *color == *o.color && zena_seb == o.zena_seb && zena_exp == o.zena_exp && kod == o.kod;
    }
};

struct TQXSpr_Mat
{
    int id_val = 0; // currency of the prices
    int id_mat = 0;
    int id_group = 0;
    QString name;
    QString unit;
    QString unit2;
    QString art;
    QString kod_so;
    int DUBLE_RASKR = 0;
    int typel = 0;
    int w = 0;
    int l = 0; // thickness of a sheet material
    double h_prof = 0;
    QString is_mont;
    QString komment;
    int tip_mat = 0;
    int vid_tip_mat = 0;
    int id_pred = 0;
    int tip_razmer = 0; // 0 pieces, 1 length, 2 area
    double koeff = 0;
    double naplav = 0;
    double massa = 0; // weight per unit
    TQXSpr_Color_Group1 color_group;
    QList<TQXSpr_Mat_Tip> mat_tips;
    QList<TQXSpr_Mat_Zena> prices;

    bool operator==(const TQXSpr_Mat &) const = default;
};

struct TQXRsh_Param_Value
{
    int id_param_value = 0;
    QString fvalue;

    bool operator==(const TQXRsh_Param_Value &) const = default;
};

struct TQXRsh_Param_Name
{
    int id_param_name = 0;
    QString name;
    QString is_hide;
    QList<TQXRsh_Param_Value> values;

    bool operator==(const TQXRsh_Param_Name &) const = default;
};

// One parameter condition of a calculation setting line: the line applies when
// the product's parameter has this value. Seven kinds of line share the layout.
struct TQXSpr_Rsh_Zapoln_Pril_Params
{
    int id_str = 0;
    QString param_name;
    QString param_value;
    int id_param_name = 0;
    int id_param_value = 0;

    bool operator==(const TQXSpr_Rsh_Zapoln_Pril_Params &) const = default;
};
using TQXSpr_Rsh_Pril_Params = TQXSpr_Rsh_Zapoln_Pril_Params;
using TQXSpr_Rsh_Soed_Params = TQXSpr_Rsh_Zapoln_Pril_Params;
using TQXSpr_Sys_Vst_Params = TQXSpr_Rsh_Zapoln_Pril_Params;
using TQXSpr_Sys_Mont_Params = TQXSpr_Rsh_Zapoln_Pril_Params;
using TQXSpr_SysProfils_Spec_Param = TQXSpr_Rsh_Zapoln_Pril_Params;
using TQXSpr_Mosk_Cnt_Params = TQXSpr_Rsh_Zapoln_Pril_Params;

// ---- Fillings and mosquito nets ------------------------------------------

struct TQXSpr_Zapoln_Cnt
{
    int id_str = 0;
    int vid = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;

    bool operator==(const TQXSpr_Zapoln_Cnt &) const = default;
};

struct TQXSpr_Zapoln_Zag
{
    int id_zapoln = 0;
    int thickness = 0; // sum of the layers' material thickness l
    // Members of the filling object's own; the cache leaves them 0 and empty.
    int w_min = 0;
    int w_max = 0;
    int extra_int = 0;
    QString extra_text;
    QString name;
    QList<TQXSpr_Zapoln_Cnt> layers;

    bool operator==(const TQXSpr_Zapoln_Zag &) const = default;
};

struct TQXSpr_Zapoln_Elem_Spec
{
    int id_str = 0;
    int vid_rsh = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    double kol = 0;
    double koeff = 0;
    double razmer = 0;
    double step_round = 0;
    double sqrt_min = 0;
    double sqrt_max = 0;

    bool operator==(const TQXSpr_Zapoln_Elem_Spec &) const = default;
};

struct TQXSpr_Zapoln_Elem
{
    int id_zapoln_elem = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    QString name;
    int vid = 0;
    int w_min = 0;
    int w_max = 0;
    QList<TQXSpr_Zapoln_Elem_Spec> spec;

    bool operator==(const TQXSpr_Zapoln_Elem &) const = default;
};

struct TQXSpr_mosk_cnt
{
    int id_mosk_str = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    int vid_rash = 0;
    double norma = 0;
    double w = 0;
    double koeff = 0;
    int delta_step = 0;
    int step_w = 0;
    int step_h = 0;
    bool is_step = false;
    double sqrt_min = 0;
    double sqrt_max = 0;
    QList<TQXSpr_Mosk_Cnt_Params> params;

    bool operator==(const TQXSpr_mosk_cnt &) const = default;
};

struct TQXSpr_mosk_zag
{
    int id_mosk = 0;
    QString name;
    int delta_w = 0;
    int delta_h = 0;
    QList<TQXSpr_mosk_cnt> lines;

    bool operator==(const TQXSpr_mosk_zag &) const = default;
};

// ---- Fittings and kits ----------------------------------------------------

struct TQXKompl_Param
{
    int id_kompl_str = 0;
    QString param_name;
    QString param_value;
    int id_param_name = 0;
    int id_param_value = 0;

    bool operator==(const TQXKompl_Param &) const = default;
};

struct TQXKompl_Cnt
{
    int id_kompl_cnt = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    double norma = 0;
    int vid_rsh = 0;
    QList<TQXKompl_Param> params;

    bool operator==(const TQXKompl_Cnt &) const = default;
};

struct TQXKompl_Zag
{
    int id_kompl = 0;
    QList<TQXKompl_Cnt> lines;
    QString name;

    bool operator==(const TQXKompl_Zag &) const = default;
};

struct TQXSpr_Rsh_Str_Furns_Elems
{
    int id = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    double kol = 0;

    bool operator==(const TQXSpr_Rsh_Str_Furns_Elems &) const = default;
};

struct TQXSpr_Rsh_Str_Furns_Kompl
{
    double kol = 0;
    TQXKompl_Zag kompl;
    int id = 0;

    bool operator==(const TQXSpr_Rsh_Str_Furns_Kompl &) const = default;
};

struct TQXSpr_Rsh_Str_Furns_Params
{
    QString param_name;
    QString param_value;
    int id_param_name = 0;
    int id_param_value = 0;

    bool operator==(const TQXSpr_Rsh_Str_Furns_Params &) const = default;
};

// Geometric condition of a content line.
struct TQXSpr_Rsh_Str_Furns_Prim
{
    int w_min = 0;
    int w_max = 0;
    int alp_min = 0;
    int alp_max = 0;
    int r_min = 0;
    int r_max = 0;
    int N_Stor = 0;

    bool operator==(const TQXSpr_Rsh_Str_Furns_Prim &) const = default;
};

// Content line of a fittings variant.
struct TQXSpr_Rsh_Str_Furns
{
    QString GROUP_NAME;
    int idx = 0;
    int id_elem = 0;
    int id_group = 0;
    int id_upper = 0;
    int extra_int = 0; // not filled by the cache
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    int l_min = 0;
    int l_max = 0;
    int kol = 0;
    int vid_rsh = 0;
    QList<TQXSpr_Rsh_Str_Furns_Elems> elems;
    QList<TQXSpr_Rsh_Str_Furns_Kompl> kompls;
    QList<TQXSpr_Rsh_Str_Furns_Params> params;
    QList<TQXSpr_Rsh_Str_Furns_Prim> prims;

    bool operator==(const TQXSpr_Rsh_Str_Furns &) const = default;
};

// Limits of one sash side of a fittings variant.
struct TQXRsh_Spr_Tip_Furn_Elem
{
    int w_min = 0;
    int w_max = 0;
    int alp_min = 0;
    int alp_max = 0;
    int r_min = 0;
    int r_max = 0;
    bool is_rotate = false;

    bool operator==(const TQXRsh_Spr_Tip_Furn_Elem &) const = default;
};

// Fittings variant.
struct TQXRsh_Spr_Tip_Furn_Var
{
    int id_tip_furn = 0;
    int id_var = 0;
    int ID_PARAM_NAME_SIDE = 0;
    QString name;
    QString tip_name; // name of the fittings type
    int id_tip = 0;
    int w_min = 0;
    int w_max = 0;
    int h_min = 0;
    int h_max = 0;
    QString side_param_name;
    QString side_left_value; // text of the side parameter's value ID_PARAM_VALUE_LEFT
    QList<TQXSpr_Rsh_Str_Furns> lines;
    int CNT_STOR = 0;
    int STOR_RUCH = 0;
    bool IS_SLIDING = false;
    bool IS_LEFT_RIGHT = false;
    QList<TQXRsh_Spr_Tip_Furn_Elem> elems; // one per sash side, in the order of n_stor

    bool operator==(const TQXRsh_Spr_Tip_Furn_Var &) const = default;
};

// ---- Accessory sets ---------------------------------------------------------

struct TQXAks_Nabor_Cnt_Params
{
    int id_param_name = 0;
    int id_param_value = 0;
    QString name;
    QString fvalue;

    bool operator==(const TQXAks_Nabor_Cnt_Params &) const = default;
};

struct TQXAks_Nabor_Cnt
{
    int id_str = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    int kol = 0;
    double razmer = 0;
    double koeff = 0;
    double step_round = 0;
    int vid_rsh = 0;
    int alp_min = 0;
    int alp_max = 0;
    QList<TQXAks_Nabor_Cnt_Params> params;

    bool operator==(const TQXAks_Nabor_Cnt &) const = default;
};

struct TQXAks_Nabor_Zag
{
    int id_nabor = 0;
    int stor_def = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    QString name;
    double razmer = 0;
    bool s_not = false;
    QList<TQXAks_Nabor_Cnt> lines;

    bool operator==(const TQXAks_Nabor_Zag &) const = default;
};

// ---- Profile systems ----------------------------------------------------------

struct TQXSpr_Sys_Group
{
    int id_group = 0;
    int id_upper = 0;
    QString name;

    bool operator==(const TQXSpr_Sys_Group &) const = default;
};

struct TQXSpr_SysPprofils_Spec
{
    int id_sys = 0;
    int id_sys_str = 0;
    int id_oper = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    int vid_rsh = 0;
    int ugol = 0;
    TQXSpr_Color color_prof;
    double r_min = 0;
    double r_max = 0;
    double alp_min = 0;
    double alp_max = 0;
    double kol = 0;
    double razmer = 0;
    double koeff = 0;
    double step_round = 0;
    QList<TQXSpr_SysProfils_Spec_Param> params;

    bool operator==(const TQXSpr_SysPprofils_Spec &) const = default;
};

struct TQXSpr_Pr_Sys_Profils
{
    int ID_SYS_STR = 0;
    int idx = 0;
    int id_color = 0;
    int w_min = 0;
    int w_max = 0;
    int r_min = 0;
    int r_max = 0;
    int alp_min = 0;
    int alp_max = 0;
    QString name;
    TQXSpr_Mat mat;
    QList<TQXSpr_SysPprofils_Spec> spec;

    bool operator==(const TQXSpr_Pr_Sys_Profils &) const = default;
};

struct TQXSpr_Rsh_Zapoln_Elem
{
    int id_str = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;

    bool operator==(const TQXSpr_Rsh_Zapoln_Elem &) const = default;
};

struct TQXSpr_Rsh_Zapoln_Spec
{
    int id_str = 0;
    TQXSpr_Mat mat;
    TQXSpr_Mat mat_prof;
    TQXSpr_Color color;
    int vid_rash = 0;
    int ugol = 0;
    int alp_min = 0;
    int alp_max = 0;
    double kol = 0;
    double razmer = 0;
    double koeff = 0;
    double delta_step = 0;
    QList<TQXSpr_Rsh_Zapoln_Pril_Params> params;

    bool operator==(const TQXSpr_Rsh_Zapoln_Spec &) const = default;
};

// Filling setting of a system.
struct TQXSpr_Rsh_Zapoln_Zag
{
    QString name;
    double razmer = 0; // glazing depth
    int id_soed_zapoln = 0;
    int ugol_min = 0;
    int ugol_max = 0;
    int radius_min = 0;
    int radius_max = 0;
    int w_min = 0;
    int w_max = 0;
    int idx = 0;
    QList<TQXSpr_Rsh_Zapoln_Elem> elems;
    QList<TQXSpr_Rsh_Zapoln_Spec> spec;

    bool operator==(const TQXSpr_Rsh_Zapoln_Zag &) const = default;
};

// Default parameter value of a system.
struct TQXSpr_Sys_Params
{
    int id_str = 0;
    TQXRsh_Param_Name param_name;
    TQXRsh_Param_Value param_value;

    bool operator==(const TQXSpr_Sys_Params &) const = default;
};

struct TQXSpr_Rsh_Pril_Mat
{
    int id = 0;
    int vid = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;

    bool operator==(const TQXSpr_Rsh_Pril_Mat &) const = default;
};

struct TQXSpr_Rsh_Pril_Cnt
{
    int id_str = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    int vid_rash = 0;
    double kol = 0;
    double razmer = 0;
    double koeff = 0;
    int ugol = 0;
    double step_round = 0; // the cache sets it to 0
    QList<TQXSpr_Rsh_Pril_Params> params;

    bool operator==(const TQXSpr_Rsh_Pril_Cnt &) const = default;
};

// Adjacency setting of a system.
struct TQXSpr_Rsh_Pril_Zag
{
    int id_pril = 0;
    double delta_w = 0;
    double delta_h = 0;
    QString name;
    QString is_one_pl;
    int idx = 0;
    int vid = 0;
    QList<TQXSpr_Rsh_Pril_Mat> mats;
    QList<TQXSpr_Rsh_Pril_Cnt> cnt;

    bool operator==(const TQXSpr_Rsh_Pril_Zag &) const = default;
};

struct TQXSpr_Rsh_Soed_Cnt
{
    int id_str = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    double delta_w = 0;
    int ugol = 0;
    int idx_art = 0;
    QString is_vert;

    bool operator==(const TQXSpr_Rsh_Soed_Cnt &) const = default;
};

struct TQXSpr_Rsh_Soed_Spec
{
    int id_oper = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    int vid_rash = 0;
    double kol = 0;
    double razmer = 0;
    double koeff = 0;
    int ugol = 0;
    double step_round = 0; // the cache sets it to 0
    QList<TQXSpr_Rsh_Soed_Params> params;

    bool operator==(const TQXSpr_Rsh_Soed_Spec &) const = default;
};

// Joint setting of a system.
struct TQXSpr_Rsh_Soed_Zag
{
    int id_soed = 0;
    int tip = 0;
    int idx = 0;
    int w_min = 0;
    int w_max = 0;
    int cnt_elem_min = 0;
    int cnt_elem_max = 0;
    int alp_min = 0;
    int alp_max = 0;
    QString name;
    QString is_act;
    double delta_w_default = 0;
    QList<TQXSpr_Rsh_Soed_Cnt> cnt;
    QList<TQXSpr_Rsh_Soed_Spec> spec;

    bool operator==(const TQXSpr_Rsh_Soed_Zag &) const = default;
};

struct TQXSpr_Sys_Vst_Spec
{
    int id_str = 0;
    TQXSpr_Mat mat;
    TQXSpr_Color color;
    int vid_rsh = 0;
    int ugol = 0;
    int kol = 0;
    double razmer = 0;
    double koeff = 0;
    double delta_step = 0;
    QList<TQXSpr_Sys_Vst_Params> params;

    bool operator==(const TQXSpr_Sys_Vst_Spec &) const = default;
};

// Insert of a system.
struct TQXSpr_Sys_Vst_Zag
{
    int id_vst = 0;
    int id_por = 0;
    QString name;
    QList<TQXSpr_Sys_Vst_Spec> spec;

    bool operator==(const TQXSpr_Sys_Vst_Zag &) const = default;
};

struct TQXSpr_Sys_Mont_Spec
{
    int id_str = 0;
    TQXSpr_Mat prim_mat;
    TQXSpr_Mat mat;
    TQXSpr_Color prim_color;
    TQXSpr_Color color;
    int vid_prim = 0;
    int vid_rsh = 0;
    int kol = 0;
    int alp_min = 0;
    int alp_max = 0;
    double razmer = 0;
    double koeff = 0;
    double delta_step = 0;
    QList<TQXSpr_Sys_Mont_Params> params;

    bool operator==(const TQXSpr_Sys_Mont_Spec &) const = default;
};

// Installation variant of a system.
struct TQXSpr_Sys_Mont_Zag
{
    int id_mont = 0;
    int idx = 0;
    QString name;
    QList<TQXSpr_Sys_Mont_Spec> spec;
    QList<TQXSpr_Sys_Mont_Params> params; // the cache leaves it empty

    bool operator==(const TQXSpr_Sys_Mont_Zag &) const = default;
};

struct TQXSpr_Sys
{
    int id_sys = 0;
    int id_group = 0;
    int cache_index = 0; // position in the cache list
    int vid = 0;
    int id_color = 0;
    QString name;
    TQXSpr_Mat imp;
    TQXSpr_Mat rama1;
    TQXSpr_Mat rama2;
    TQXSpr_Mat rama3;
    TQXSpr_Mat rama4;
    TQXSpr_Mat stv1;
    TQXSpr_Mat stv2;
    TQXSpr_Mat stv3;
    TQXSpr_Mat stv4;
    QString is_hide;
    int id_color_group = 0;
    int extra_int = 0;        // not filled by the cache
    TQXSpr_Zapoln_Zag zapoln; // default filling type
    int rskl_min_w = 0;
    int rskl_vid_basa = 0;
    bool has_tip_17_18 = false; // a joint setting has tip 17 or 18
    QList<TQXSpr_Pr_Sys_Profils> profils;
    QList<TQXSpr_Rsh_Zapoln_Zag> rsh_zapoln;
    QList<TQXSpr_Sys_Params> params;
    QList<TQXSpr_Rsh_Pril_Zag> rsh_pril;
    QList<TQXSpr_Rsh_Soed_Zag> rsh_soed;
    QList<TQXSpr_Sys_Vst_Zag> vst;
    QList<TQXRsh_Spr_Tip_Furn_Var> furns;
    QList<TQXSpr_Sys_Mont_Zag> mont;

    bool operator==(const TQXSpr_Sys &) const = default;
};
