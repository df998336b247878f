#pragma once

// Lookups of reference records in the cache (model/SprCache.h) or in a system
// record the caller holds. A lookup copies the record it finds into the
// caller's record, so later reloads of the cache leave objects already built
// alone. When it finds nothing it sets only the members its comment names and
// leaves the caller's other members as they were; the bool result says
// whether it found one. The forms that return a record start from an empty
// one.
//
// "First" lookups take the first match in list order, "last" ones the last.
// Lookups in the cache read the current one unless they are given another;
// none of them reads the database.

#include "model/QXTypesNSTR4.h"
#include "model/SprCache.h"

#include <QString>

// First; none: id_sys = the key.
bool GetSprSysById(int id_sys, TQXSpr_Sys &sys, const SprCache &cache = SprCache::current());
TQXSpr_Sys GetSprSysById(int id_sys, const SprCache &cache = SprCache::current());

// First; none: id_color = the key, name "не определен", color_in and
// color_out 0.
bool GetSprColorById(int id_color, TQXSpr_Color &color, const SprCache &cache = SprCache::current());
TQXSpr_Color GetSprColorById(int id_color, const SprCache &cache = SprCache::current());

// First; none: id_zapoln = the key, name "не определен".
bool GetSprZapolnZagById(int id_zapoln, TQXSpr_Zapoln_Zag &zapoln, const SprCache &cache = SprCache::current());
TQXSpr_Zapoln_Zag GetSprZapolnZagById(int id_zapoln, const SprCache &cache = SprCache::current());

// First; none: id_mosk 0, name empty.
bool GetSprMoskZagById(int id_mosk, TQXSpr_mosk_zag &mosk, const SprCache &cache = SprCache::current());
TQXSpr_mosk_zag GetSprMoskZagById(int id_mosk, const SprCache &cache = SprCache::current());

// First; none: nothing is set.
bool GetTipFurnVar(int id_tip_furn, int id_var, TQXRsh_Spr_Tip_Furn_Var &var, const SprCache &cache = SprCache::current());

// First; none: id_param_name = the key, name "не найден", no values.
bool GetRshParamName(int id_param_name, TQXRsh_Param_Name &param, const SprCache &cache = SprCache::current());
TQXRsh_Param_Name GetRshParamName(int id_param_name, const SprCache &cache = SprCache::current());

// First with exactly this name (case matters); none: id_param_name 0, name =
// the text, no values.
bool GetRshParamNameByName(const QString &name, TQXRsh_Param_Name &param, const SprCache &cache = SprCache::current());
TQXRsh_Param_Name GetRshParamNameByName(const QString &name, const SprCache &cache = SprCache::current());

// Among the values of `param`. First; none: id_param_value = the key, fvalue
// "не найден".
bool GetRshParamValue(const TQXRsh_Param_Name &param, int id_param_value, TQXRsh_Param_Value &value);
TQXRsh_Param_Value GetRshParamValue(const TQXRsh_Param_Name &param, int id_param_value);

// Among the values of `param`, exactly this text. First; none:
// id_param_value 0, fvalue "не найден".
bool GetRshParamValueByText(const TQXRsh_Param_Name &param, const QString &fvalue, TQXRsh_Param_Value &value);
TQXRsh_Param_Value GetRshParamValueByText(const TQXRsh_Param_Name &param, const QString &fvalue);

// The system's profile entry. Last; none: ID_SYS_STR 0.
bool GetSysProfil(const TQXSpr_Sys &sys, int ID_SYS_STR, TQXSpr_Pr_Sys_Profils &profil);
TQXSpr_Pr_Sys_Profils GetSysProfil(const TQXSpr_Sys &sys, int ID_SYS_STR);

// The system's filling, adjacency and joint settings. Last; none: nothing
// is set.
bool GetSysRshZapolnZag(const TQXSpr_Sys &sys, int id_soed_zapoln, TQXSpr_Rsh_Zapoln_Zag &zag);
bool GetSysRshPrilZag(const TQXSpr_Sys &sys, int id_pril, TQXSpr_Rsh_Pril_Zag &zag);
bool GetSysRshSoedZag(const TQXSpr_Sys &sys, int id_soed, TQXSpr_Rsh_Soed_Zag &zag);

// The system's insert. First; none: id_vst 0, name empty, no lines.
bool GetSysVstZag(const TQXSpr_Sys &sys, int id_vst, TQXSpr_Sys_Vst_Zag &vst);
TQXSpr_Sys_Vst_Zag GetSysVstZag(const TQXSpr_Sys &sys, int id_vst);

// The system's installation. Last; none, and always for the key 0: id_mont
// 0, idx 0, name "Без монтажа", no lines and no conditions.
bool GetSysMontZag(const TQXSpr_Sys &sys, int id_mont, TQXSpr_Sys_Mont_Zag &mont);
TQXSpr_Sys_Mont_Zag GetSysMontZag(const TQXSpr_Sys &sys, int id_mont);

// First; none: an empty material with id_mat = the key.
void GetSprMatById(int id_mat, TQXSpr_Mat &mat, const SprCache &cache = SprCache::current());
TQXSpr_Mat GetSprMatById(int id_mat, const SprCache &cache = SprCache::current());

// Whether one of the system's filling settings takes a filling of this
// thickness (w_min <= width <= w_max).
bool SysAcceptsZapolnWidth(const TQXSpr_Sys &sys, int width);

