/*
 * Builds a sash contour inside a filling's opening and gives a contour its fittings data.
 * InsertStvInZapoln first collects the corners, then takes out the old filling and rebuilds in the
 * order of dependence: corners, bars between them, joints to the old frame, the new filling.
 * SetKonturStvFurn and FittingsVariantParams share VariantParams, which edits an ordered list of
 * name=value lines through ParamLines.
 */
#include "model/StvInsert.h"

#include "model/IzdDocument.h"
#include "model/IzdSplit.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <vector>

namespace {

// A line without "=" counts as a name with no value.
QString NameOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// A parameter list of lines name=value.
class ParamLines
{
public:
    // A name not yet in the list (letter case aside) adds a line; a known
    // one takes a value that is not empty.
    void AddOrUpdate(const QString &name, const QString &value)
    {
        for (QString &line : lines_)
            if (NameOf(line).compare(name, Qt::CaseInsensitive) == 0) {
                // A repeated name with an empty value keeps the earlier value, and the line keeps
                // the spelling it was first added with.
                if (!value.isEmpty())
                    line = NameOf(line) + u'=' + value;
                return;
            }
        lines_.append(name + u'=' + value);
    }

    // Only a line of exactly this name changes: it takes the value, or goes
    // when the value is empty.
    void SetIfPresent(const QString &name, const QString &value)
    {
        // Returning at the first match also means the index is not used again after a removal has
        // shifted the list.
        for (qsizetype i = 0; i < lines_.size(); ++i)
            if (NameOf(lines_[i]) == name) {
                if (value.isEmpty())
                    lines_.removeAt(i);
                else
                    lines_[i] = name + u'=' + value;
                return;
            }
    }

    const QStringList &Lines() const { return lines_; }

private:
    QStringList lines_;
};

// Only the variant's own lines can add names; the later stages change or drop them. With A=1 from
// the variant and 2 as system default, the caller's "A=" removes the line. A line dropped by an
// empty default cannot be brought back by the caller.
QStringList VariantParams(const TQXRsh_Spr_Tip_Furn_Var &variant, const TQXSpr_Sys &sys,
                          const QString &params, bool left)
{
    ParamLines list;
    for (const TQXSpr_Rsh_Str_Furns &line : variant.lines) {
        for (const TQXSpr_Rsh_Str_Furns_Params &condition : line.params)
            list.AddOrUpdate(condition.param_name, condition.param_value);
        for (const TQXSpr_Rsh_Str_Furns_Kompl &kit : line.kompls)
            for (const TQXKompl_Cnt &kit_line : kit.kompl.lines)
                for (const TQXKompl_Param &condition : kit_line.params)
                    list.AddOrUpdate(condition.param_name, condition.param_value);
    }
    for (const TQXSpr_Sys_Params &def : sys.params)
        list.SetIfPresent(def.param_name.name, def.param_value.fvalue);
    for (const QString &line : ParamListFromText(params)) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" and lines with an empty name.
        if (eq > 0)
            list.SetIfPresent(line.left(eq), line.mid(eq + 1));
    }
    // Comes last so that the side value wins over the caller's lines.
    if (left)
        list.SetIfPresent(variant.side_param_name, variant.side_left_value);
    return list.Lines();
}

const TQXSpr_Mat &SashMaterial(const TQXSpr_Sys &sys, int side)
{
    switch (side) {
    case 2:
        return sys.stv2;
    case 3:
        return sys.stv3;
    case 4:
        return sys.stv4;
    default:
        return sys.stv1;
    }
}

} // namespace

bool InsertStvInZapoln(TQXZapoln *zapoln)
{
    if (!zapoln || !zapoln->kontur || !zapoln->izd)
        return false;
    std::vector<TArrTempElem> list;
    // Has to precede the first change to the contour, so that a failure leaves the product as it
    // was.
    if (!FillingCorners(*zapoln, true, list))
        return false;
    TQXKontur *c = zapoln->kontur;
    TQXIzd *p = zapoln->izd;

    TQXKontur *s = p->AddKontur(std::make_unique<TQXKontur>(c, p, 0, c->a, c->b, c->c, c->d));

    // Loops over a copy, so removals cannot disturb the iteration.
    for (TQXSoed *edge : std::vector<TQXSoed *>(zapoln->soeds))
        c->RemoveSoed(edge);
    // `old` keeps the removed filling alive until its type and layers are copied below. It is
    // destroyed on return, so the caller must not use `zapoln` after true.
    const std::unique_ptr<TQXZapoln> old = c->RemoveZapoln(zapoln);

    const std::size_t n = list.size();
    std::vector<TQXSoed *> corners;
    for (const TArrTempElem &entry : list) {
        auto corner = std::make_unique<TQXSoed>(TQXSoed::TipCorner, entry.soed->x, entry.soed->y,
                                                entry.soed->z, p, s, 0);
        corners.push_back(corner.get());
        s->AddSoed(std::move(corner));
    }
    // Bar i runs from corner i - 1 to corner i along bounding element i; the
    // bar links itself into both corners.
    std::vector<TQXElem *> bars;
    // Adding n before subtracting keeps the unsigned index from wrapping: with four corners, bar 0
    // runs from corner 3 to corner 0. The stv1 material is provisional.
    for (std::size_t i = 0; i < n; ++i)
        bars.push_back(s->AddElem(std::make_unique<TQXElem>(
            p->sys.stv1, p->color, corners[(i + n - 1) % n], corners[i], p, s, 0, 0)));
    for (std::size_t i = 0; i < n; ++i) {
        auto pril = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, p, s, 0);
        pril->elem1 = bars[i];
        pril->elem2 = list[i].elem;
        // The joint to the outer frame goes to the product, while corners and filling edges go to
        // the new contour.
        p->AddSoed(std::move(pril));
    }

    TQXZapoln *f = s->AddZapoln(std::make_unique<TQXZapoln>(old->zapoln_zag, p, s, 0));
    for (TQXElem *bar : bars) {
        auto edge = std::make_unique<TQXSoed>(TQXSoed::TipZapoln, 0, 0, 0, p, s, 0);
        edge->elem1 = f;
        edge->elem2 = bar;
        // The filling gets a plain pointer and the contour the ownership; this must come before
        // the move, which empties `edge`.
        f->AddSoed(edge.get());
        s->AddSoed(std::move(edge));
    }
    f->zapoln_zag = old->zapoln_zag;
    f->layers = old->layers;

    p->Recalc(false);
    // The side follows from the bar's angle as it stands after the recalculation, so the materials
    // are chosen here and not when the bars are made.
    for (TQXElem *bar : bars)
        bar->mat = SashMaterial(p->sys, AngleToSide(bar->alp_gor));
    return true;
}

void SetKonturStvFurn(TQXKontur *kontur, int id_tip_furn, int id_var, const QString &params,
                      int n_pl, bool left)
{
    // The lookup's result is not checked: on a miss the contour still becomes a sash, with the
    // empty variant's ids and names.
    TQXRsh_Spr_Tip_Furn_Var var;
    GetTipFurnVar(id_tip_furn, id_var, var);
    kontur->is_stv = true;
    kontur->stv_tip = var.id_tip;
    kontur->stv_id_furn = var.id_tip_furn;
    kontur->stv_id_furn_var = var.id_var;
    kontur->stv_id_furn_name = var.tip_name;
    kontur->stv_id_furn_var_name = var.name;
    kontur->n_pl = n_pl;
    kontur->stv_params.clear();
    // Stands in for a contour without a product, so no system defaults apply.
    const TQXSpr_Sys empty;
    kontur->stv_params.append(
        VariantParams(var, kontur->izd ? kontur->izd->sys : empty, params, left));
}

QString FittingsVariantParams(const TQXRsh_Spr_Tip_Furn_Var &variant, const TQXSpr_Sys &sys,
                              const QString &params, bool left)
{
    return ParamListText(VariantParams(variant, sys, params, left));
}
