/*
 * Finds reference records by key, in a cache or in a system record the caller holds, and copies a
 * match into the caller's record. The cache searches through its own find methods, while lists
 * inside a record are walked by FindFirst or FindLast. Either way the resulting pointer goes to
 * CopyFound, which copies the record or reports a miss. Where a lookup sets members for a miss, it
 * does so after the search, or before it in the system lookups, where a found record overwrites
 * them. The forms that return a record run the filling form through Fresh.
 */
#include "model/SprLookups.h"

#include "core/Messages.h"

namespace {

// The pointer returned points into `list`, so it holds only while the list lives unchanged; the
// callers here copy from it at once.
template <typename List, typename Match>
const auto *FindFirst(const List &list, Match match)
{
    for (const auto &item : list)
        if (match(item))
            return &item;
    // Both returns must deduce the same pointer type, which a bare nullptr would not give. The
    // decltype operand is not evaluated, so an empty list is not dereferenced.
    return static_cast<decltype(&*list.cbegin())>(nullptr);
}

// Walks from the back, so among duplicates the later entry wins: with the ids 5, 7, 5 the key 5
// gives the third entry, where FindFirst gives the first.
template <typename List, typename Match>
const auto *FindLast(const List &list, Match match)
{
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (match(*it))
            return &*it;
    return static_cast<decltype(&*list.cbegin())>(nullptr);
}

// Copies what was found; false when nothing was.
template <typename T>
bool CopyFound(const T *found, T &result)
{
    // A miss must leave `result` untouched: callers may have put their defaults in it already.
    if (!found)
        return false;
    result = *found;
    return true;
}

// The lookup's bool is dropped, so a caller who must tell a miss from a match needs the filling
// form. T appears in no parameter and has to be named in the call.
template <typename T, typename Lookup>
T Fresh(Lookup lookup)
{
    T result;
    lookup(result);
    return result;
}

} // namespace

bool GetSprSysById(int id_sys, TQXSpr_Sys &sys, const SprCache &cache)
{
    if (CopyFound(cache.findSys(id_sys), sys))
        return true;
    // The record now carries the requested key, so its id does not reveal the miss; the result
    // does.
    sys.id_sys = id_sys;
    return false;
}

TQXSpr_Sys GetSprSysById(int id_sys, const SprCache &cache)
{
    // Three arguments select the filling overload, so this is not a recursive call.
    return Fresh<TQXSpr_Sys>([&](TQXSpr_Sys &r) { GetSprSysById(id_sys, r, cache); });
}

bool GetSprColorById(int id_color, TQXSpr_Color &color, const SprCache &cache)
{
    if (CopyFound(cache.findColor(id_color), color))
        return true;
    color.id_color = id_color;
    color.name = msg(MsgId::Undefined);
    color.color_in = 0;
    color.color_out = 0;
    return false;
}

TQXSpr_Color GetSprColorById(int id_color, const SprCache &cache)
{
    return Fresh<TQXSpr_Color>([&](TQXSpr_Color &r) { GetSprColorById(id_color, r, cache); });
}

bool GetSprZapolnZagById(int id_zapoln, TQXSpr_Zapoln_Zag &zapoln, const SprCache &cache)
{
    if (CopyFound(cache.findZapolnZag(id_zapoln), zapoln))
        return true;
    zapoln.id_zapoln = id_zapoln;
    zapoln.name = msg(MsgId::Undefined);
    return false;
}

TQXSpr_Zapoln_Zag GetSprZapolnZagById(int id_zapoln, const SprCache &cache)
{
    return Fresh<TQXSpr_Zapoln_Zag>([&](TQXSpr_Zapoln_Zag &r) { GetSprZapolnZagById(id_zapoln, r, cache); });
}

bool GetSprMoskZagById(int id_mosk, TQXSpr_mosk_zag &mosk, const SprCache &cache)
{
    if (CopyFound(cache.findMoskZag(id_mosk), mosk))
        return true;
    // Unlike the colour and filling lookups, a miss here does not keep the key.
    mosk.id_mosk = 0;
    mosk.name.clear();
    return false;
}

TQXSpr_mosk_zag GetSprMoskZagById(int id_mosk, const SprCache &cache)
{
    return Fresh<TQXSpr_mosk_zag>([&](TQXSpr_mosk_zag &r) { GetSprMoskZagById(id_mosk, r, cache); });
}

bool GetTipFurnVar(int id_tip_furn, int id_var, TQXRsh_Spr_Tip_Furn_Var &var, const SprCache &cache)
{
    // Without a match `var` stays as it came in, so a caller who ignores the result should pass a
    // new record, as SetKonturStvFurn does.
    return CopyFound(cache.findTipFurnVar(id_tip_furn, id_var), var);
}

bool GetRshParamName(int id_param_name, TQXRsh_Param_Name &param, const SprCache &cache)
{
    if (CopyFound(cache.findParamName(id_param_name), param))
        return true;
    param.id_param_name = id_param_name;
    param.name = msg(MsgId::FittingsParamNotFound);
    // Values left from an earlier parameter would otherwise still be found by GetRshParamValue
    // under the wrong parameter.
    param.values.clear();
    return false;
}

TQXRsh_Param_Name GetRshParamName(int id_param_name, const SprCache &cache)
{
    return Fresh<TQXRsh_Param_Name>([&](TQXRsh_Param_Name &r) { GetRshParamName(id_param_name, r, cache); });
}

bool GetRshParamNameByName(const QString &name, TQXRsh_Param_Name &param, const SprCache &cache)
{
    if (CopyFound(cache.findParamName(name), param))
        return true;
    param.id_param_name = 0;
    // The text is the key here, so it is kept while the id becomes 0, the reverse of the lookup by
    // id.
    param.name = name;
    param.values.clear();
    return false;
}

TQXRsh_Param_Name GetRshParamNameByName(const QString &name, const SprCache &cache)
{
    return Fresh<TQXRsh_Param_Name>([&](TQXRsh_Param_Name &r) { GetRshParamNameByName(name, r, cache); });
}

bool GetRshParamValue(const TQXRsh_Param_Name &param, int id_param_value, TQXRsh_Param_Value &value)
{
    // Searches the values already held in `param`, so that record has to be filled beforehand;
    // after a missed GetRshParamName the list is empty and this misses too.
    if (CopyFound(FindFirst(param.values,
                            [&](const TQXRsh_Param_Value &v) { return v.id_param_value == id_param_value; }),
                  value))
        return true;
    value.id_param_value = id_param_value;
    value.fvalue = msg(MsgId::FittingsParamNotFound);
    return false;
}

TQXRsh_Param_Value GetRshParamValue(const TQXRsh_Param_Name &param, int id_param_value)
{
    return Fresh<TQXRsh_Param_Value>([&](TQXRsh_Param_Value &r) { GetRshParamValue(param, id_param_value, r); });
}

bool GetRshParamValueByText(const TQXRsh_Param_Name &param, const QString &fvalue, TQXRsh_Param_Value &value)
{
    if (CopyFound(FindFirst(param.values, [&](const TQXRsh_Param_Value &v) { return v.fvalue == fvalue; }), value))
        return true;
    value.id_param_value = 0;
    // The text searched for is replaced by the message, so a caller who still needs it must keep
    // it.
    value.fvalue = msg(MsgId::FittingsParamNotFound);
    return false;
}

TQXRsh_Param_Value GetRshParamValueByText(const TQXRsh_Param_Name &param, const QString &fvalue)
{
    return Fresh<TQXRsh_Param_Value>([&](TQXRsh_Param_Value &r) { GetRshParamValueByText(param, fvalue, r); });
}

bool GetSysProfil(const TQXSpr_Sys &sys, int ID_SYS_STR, TQXSpr_Pr_Sys_Profils &profil)
{
    // The default goes in first and a match overwrites it. The key is passed by value, so the
    // caller may pass the id held in `profil` itself.
    profil.ID_SYS_STR = 0;
    return CopyFound(
        FindLast(sys.profils, [&](const TQXSpr_Pr_Sys_Profils &p) { return p.ID_SYS_STR == ID_SYS_STR; }), profil);
}

TQXSpr_Pr_Sys_Profils GetSysProfil(const TQXSpr_Sys &sys, int ID_SYS_STR)
{
    return Fresh<TQXSpr_Pr_Sys_Profils>([&](TQXSpr_Pr_Sys_Profils &r) { GetSysProfil(sys, ID_SYS_STR, r); });
}

bool GetSysRshZapolnZag(const TQXSpr_Sys &sys, int id_soed_zapoln, TQXSpr_Rsh_Zapoln_Zag &zag)
{
    // Nothing is preset, so after a miss `zag` still holds the caller's old data and the result is
    // the one sign of it.
    return CopyFound(FindLast(sys.rsh_zapoln,
                              [&](const TQXSpr_Rsh_Zapoln_Zag &z) { return z.id_soed_zapoln == id_soed_zapoln; }),
                     zag);
}

bool GetSysRshPrilZag(const TQXSpr_Sys &sys, int id_pril, TQXSpr_Rsh_Pril_Zag &zag)
{
    return CopyFound(FindLast(sys.rsh_pril, [&](const TQXSpr_Rsh_Pril_Zag &z) { return z.id_pril == id_pril; }), zag);
}

bool GetSysRshSoedZag(const TQXSpr_Sys &sys, int id_soed, TQXSpr_Rsh_Soed_Zag &zag)
{
    return CopyFound(FindLast(sys.rsh_soed, [&](const TQXSpr_Rsh_Soed_Zag &z) { return z.id_soed == id_soed; }), zag);
}

bool GetSysVstZag(const TQXSpr_Sys &sys, int id_vst, TQXSpr_Sys_Vst_Zag &vst)
{
    // These are reset before the search, so a reused record does not keep the previous insert's
    // lines after a miss.
    vst.id_vst = 0;
    vst.name.clear();
    vst.spec.clear();
    return CopyFound(FindFirst(sys.vst, [&](const TQXSpr_Sys_Vst_Zag &v) { return v.id_vst == id_vst; }), vst);
}

TQXSpr_Sys_Vst_Zag GetSysVstZag(const TQXSpr_Sys &sys, int id_vst)
{
    return Fresh<TQXSpr_Sys_Vst_Zag>([&](TQXSpr_Sys_Vst_Zag &r) { GetSysVstZag(sys, id_vst, r); });
}

bool GetSysMontZag(const TQXSpr_Sys &sys, int id_mont, TQXSpr_Sys_Mont_Zag &mont)
{
    // Set before the test for key 0, so that early return and a failed search leave the same
    // record.
    mont.id_mont = 0;
    mont.idx = 0;
    mont.name = msg(MsgId::NoMounting);
    mont.spec.clear();
    mont.params.clear();
    // Key 0 means no installation, even where a setting carries id 0.
    if (id_mont == 0)
        return false;
    return CopyFound(FindLast(sys.mont, [&](const TQXSpr_Sys_Mont_Zag &m) { return m.id_mont == id_mont; }), mont);
}

TQXSpr_Sys_Mont_Zag GetSysMontZag(const TQXSpr_Sys &sys, int id_mont)
{
    return Fresh<TQXSpr_Sys_Mont_Zag>([&](TQXSpr_Sys_Mont_Zag &r) { GetSysMontZag(sys, id_mont, r); });
}

void GetSprMatById(int id_mat, TQXSpr_Mat &mat, const SprCache &cache)
{
    if (CopyFound(cache.findMat(id_mat), mat))
        return;
    // With no result to report a miss, the whole record is reset, so nothing of an earlier
    // material survives.
    mat = TQXSpr_Mat{};
    mat.id_mat = id_mat;
}

TQXSpr_Mat GetSprMatById(int id_mat, const SprCache &cache)
{
    return Fresh<TQXSpr_Mat>([&](TQXSpr_Mat &r) { GetSprMatById(id_mat, r, cache); });
}

// Each setting's range is tested by itself, so gaps between them are refused: with 4 to 6 and 20
// to 24, the widths 6 and 20 pass and 10 does not. A system without settings accepts nothing.
bool SysAcceptsZapolnWidth(const TQXSpr_Sys &sys, int width)
{
    for (const TQXSpr_Rsh_Zapoln_Zag &z : sys.rsh_zapoln)
        if (z.w_min <= width && width <= z.w_max)
            return true;
    return false;
}
