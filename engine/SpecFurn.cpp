#include "engine/SpecFurn.h"

#include "engine/SpecCalc.h"
#include "engine/SpecNet.h"
#include "engine/SpecParams.h"

#include "model/Geometry.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/SprCache.h"

#include "core/Messages.h"

namespace {

const TQXRsh_Spr_Tip_Furn_Var *FindVar(const TQXSpr_Sys &sys, int id_tip_furn, int id_var)
{
    for (const TQXRsh_Spr_Tip_Furn_Var &var : sys.furns)
        if (var.id_tip_furn == id_tip_furn && var.id_var == id_var)
            return &var;
    return nullptr;
}

TCadPoint Minus(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

// The angle at the end of side i (0-based) towards the next side, the first
// after the last, in whole degrees.
int SideAngle(const TQXKontur &k, std::size_t i)
{
    const TQXElem *side = k.elem_chain[i];
    const TQXElem *next = k.elem_chain[(i + 1) % k.elem_chain.size()];
    if (!side->soed1 || !side->soed2 || !next->soed1 || !next->soed2)
        return 0;
    return spec::RoundCount(AngleBetween(Minus(side->soed1->Point(), side->soed2->Point()),
                                         Minus(next->soed2->Point(), next->soed1->Point())));
}

// The fitting length of a side: its length without the overlap at both ends.
double FittingLength(double length, const TQXElem &e)
{
    return length - 2 * e.mat->naplav;
}

bool Within(double v, int min, int max)
{
    return min <= v && v <= max;
}

// The group text of the variant's rows, kept for the last few variants so
// that their rows share it from one calculation to the next.
QString FurnGroupText(const TQXRsh_Spr_Tip_Furn_Var &var)
{
    struct Known
    {
        QString name;
        QString text;
    };
    thread_local spec::RecentTexts<Known> known;
    if (const Known *kept = known.find([&](const Known &k) { return spec::EqualText(k.name, var.tip_name); }))
        return kept->text;
    return known.add({var.tip_name, QStringLiteral("Ф: ") + var.tip_name}).text;
}

// "<kit caption>:<kit> - (<art>) <name>" of a kit's line on a fitting line
// of that material, the caption from the message table, kept for the last
// few.
const QString &KitText(const QString &kit, const TQXSpr_Mat &mat)
{
    struct Known
    {
        QString kit;
        QString art;
        QString name;
        QString text;
    };
    thread_local spec::RecentTexts<Known, 16> known;
    const QString &caption = known.under(MsgId::KitAbbrev);
    if (const Known *kept = known.find([&](const Known &k) {
            return spec::EqualText(k.kit, kit) && spec::EqualText(k.art, mat.art) && spec::EqualText(k.name, mat.name);
        }))
        return kept->text;
    return known
        .add({kit, mat.art, mat.name,
              caption + QLatin1Char(':') + kit + QStringLiteral(" - (") + mat.art + QStringLiteral(") ") + mat.name})
        .text;
}

// Rows of the fittings carry the variant's captions (`group_text` its group
// text) and the element they are fitted to.
TQXCadSpecDetals &AddRow(TQXKontur &k, const TQXRsh_Spr_Tip_Furn_Var &var, const QString &group_text, int id_elem,
                         const TQXSpr_Mat &mat, const TQXSpr_Color &color)
{
    TQXCadSpecDetals &row = spec::AddPricedRow(k, group_text, var.name, mat, color);
    row.id_obj = id_elem;
    row.spr_vid = 0;
    return row;
}

void AddLineRows(TQXKontur &k, const QStringList &params, const TQXRsh_Spr_Tip_Furn_Var &var,
                 const QString &group_text, const TQXSpr_Rsh_Str_Furns &line, int id_elem)
{
    // The texts of its kit and extra rows name the line's material.
    thread_local spec::ArticleText extra_text(MsgId::SpecExtraElementOn, QStringLiteral(" ("));
    if (line.kol != 0) {
        TQXCadSpecDetals &row = AddRow(k, var, group_text, id_elem, line.mat, line.color);
        row.qty = line.kol;
        row.kol = line.kol;
    }
    for (const TQXSpr_Rsh_Str_Furns_Kompl &kompl : line.kompls) {
        for (const TQXKompl_Cnt &cnt : kompl.kompl.lines) {
            if (cnt.norma == 0 || !MatchKomplParams(params, cnt))
                continue;
            TQXCadSpecDetals &row = AddRow(k, var, group_text, id_elem, cnt.mat, cnt.color);
            row.kol = kompl.kol * cnt.norma;
            row.qty = spec::RoundCount(row.kol);
            row.row_name = KitText(kompl.kompl.name, line.mat);
        }
    }
    for (const TQXSpr_Rsh_Str_Furns_Elems &elem : line.elems) {
        TQXCadSpecDetals &row = AddRow(k, var, group_text, id_elem, elem.mat, elem.color);
        row.kol = elem.kol;
        row.qty = spec::RoundCount(elem.kol);
        row.row_name = extra_text(line.mat);
    }
}

} // namespace

bool CheckFurnLimits(const TQXKontur &k)
{
    if (!k.is_stv)
        return true;
    const TQXSpr_Sys *sys = k.izd ? SprCache::current().findSys(k.izd->sys.id_sys) : nullptr;
    const TQXRsh_Spr_Tip_Furn_Var *var = sys ? FindVar(*sys, k.stv_id_furn, k.stv_id_furn_var) : nullptr;
    return var && FurnVarFits(*var, k);
}

bool FurnVarFits(const TQXRsh_Spr_Tip_Furn_Var &var, const TQXKontur &k)
{
    if (static_cast<std::size_t>(var.elems.size()) != k.elem_chain.size())
        return false;
    for (std::size_t i = 0; i < k.elem_chain.size(); ++i) {
        const TQXElem &e = *k.elem_chain[i];
        const TQXRsh_Spr_Tip_Furn_Elem &limit = var.elems[i];
        if (!Within(e.r, limit.r_min, limit.r_max) || !Within(FittingLength(e.axis_length, e), limit.w_min, limit.w_max) ||
            !Within(SideAngle(k, i), limit.alp_min, limit.alp_max))
            return false;
    }
    return true;
}

bool IsFurnLineApplicable(const QStringList &params, const TQXSpr_Rsh_Str_Furns &line, const TQXKontur &k)
{
    if (!MatchFurnParams(params, line))
        return false;
    bool fits = true;
    for (std::size_t i = 0; i < k.elem_chain.size(); ++i) {
        const TQXElem &e = *k.elem_chain[i];
        for (const TQXSpr_Rsh_Str_Furns_Prim &prim : line.prims) {
            if (prim.N_Stor != e.n_stor)
                continue;
            if (!Within(spec::RoundCount(FittingLength(e.length, e)), prim.w_min, prim.w_max) ||
                !Within(spec::RoundCount(e.r), prim.r_min, prim.r_max) ||
                !Within(SideAngle(k, i), prim.alp_min, prim.alp_max))
                fits = false;
        }
    }
    return fits;
}

void CalcKonturFurnRows(TQXKontur &k, const QStringList &params, int id_tip_furn, const TQXSpr_Sys &sys, int id_var)
{
    const TQXRsh_Spr_Tip_Furn_Var *var = FindVar(sys, id_tip_furn, id_var);
    if (!var)
        return;
    const int n = static_cast<int>(k.elem_chain.size());
    if (n != var->CNT_STOR) {
        // Shown by the editor once, however often the sash is calculated.
        if (k.izd && !k.izd->calc_messages.contains(msg(MsgId::SpecFittingsSidesWrong)))
            k.izd->calc_messages.append(msg(MsgId::SpecFittingsSidesWrong));
        return;
    }

    // Which sides carry the handle and the hinges; a left sash mirrors them
    // when the variant says so.
    bool left = false;
    const auto side = [&](int number) -> TQXElem * {
        return number >= 1 && number <= n ? k.elem_chain[number - 1] : nullptr;
    };
    if (n >= var->STOR_RUCH) {
        left = var->IS_LEFT_RIGHT && params.contains(var->side_param_name + QLatin1Char('=') + var->side_left_value);
        const int h = var->STOR_RUCH;
        if (h != 0) {
            if (TQXElem *e = side(!left ? h : (h == 1 ? 1 : n - h + 2)))
                e->is_ruch = true;
        }
        for (int u = 0; u < var->elems.size(); ++u) {
            if (!var->elems[u].is_rotate)
                continue;
            if (TQXElem *e = side(u == 0 ? 1 : (!left ? u + 1 : n - u + 1)))
                e->is_rotate = true;
        }
    }

    // A head line decides for the sub-lines of its group: whether they
    // apply at all, the side length they are tested against and the element
    // their rows belong to.
    bool head_applies = false;
    double length = 0;
    int id_elem = 0;
    const QString group_text = FurnGroupText(*var);
    for (const TQXSpr_Rsh_Str_Furns &line : var->lines) {
        if (line.id_upper == 0) {
            head_applies = IsFurnLineApplicable(params, line, k);
            const TQXElem *own = line.id_elem > 0 ? side(line.id_elem) : nullptr;
            length = own ? spec::RoundCount(FittingLength(own->axis_length, *own)) : 0;
            const TQXElem *fitted = side(left && line.id_elem != 1 ? n - line.id_elem + 2 : line.id_elem);
            id_elem = line.id_elem < 1 || line.id_elem > n || !fitted ? 0 : fitted->id;
        }
        if (!head_applies || !IsFurnLineApplicable(params, line, k))
            continue;
        const int l_max = line.l_max == 0 ? 10000 : line.l_max;
        if (length < line.l_min || length > l_max)
            continue;
        AddLineRows(k, params, *var, group_text, line, id_elem);
    }
}

double CalcKonturSpec(TQXKontur &k)
{
    k.furn_ok = CheckFurnLimits(k);
    if (!k.is_stv)
        return 0;
    if (k.izd)
        CalcKonturFurnRows(k, k.stv_params, k.stv_id_furn, k.izd->sys, k.stv_id_furn_var);
    CalcKonturMoskSpec(k);
    return 0;
}
