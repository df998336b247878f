/*
 * Divides the selected fillings by imposts, or the contour of a single selected element along a
 * line. SplitCommand chooses between the two by the selection counts. For fillings,
 * ImpostDialogInput measures the selection and presets the dialog, and InsertImposts tries each
 * returned line in each filling on a copy before it touches the product. All lines of one dialog
 * share one edit scope, and the chosen material and colour are kept for the next dialog.
 */
#include "editor/CmdImpost.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdSplitKontur.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/IzdSplit.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// An extent that grows with what is added. While empty is true its zeros mean nothing; AddX and
// AddY neither test nor clear that flag, so Add has to come first.
struct Box
{
    bool empty = true;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;

    void Add(double x, double y)
    {
        // The first point sets both ends. Growing from the zeros would pull in the origin: x
        // values 500 and 900 would give 0 to 900 instead of 500 to 900.
        if (empty) {
            x_min = x_max = x;
            y_min = y_max = y;
            empty = false;
            return;
        }
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
    }
    void AddX(double x)
    {
        x_min = std::min(x_min, x);
        x_max = std::max(x_max, x);
    }
    void AddY(double y)
    {
        y_min = std::min(y_min, y);
        y_max = std::max(y_max, y);
    }
};

QString IntText(double v)
{
    return QString::number(std::nearbyint(v), 'f', 0);
}

// The selected fillings of the product in selection order.
std::vector<TQXZapoln *> SelectedZapolns(const TEditorCtl &ctl)
{
    std::vector<TQXZapoln *> list;
    // Ids without an object, objects no longer marked as selected and other kinds are skipped; the
    // test of vid is what makes the cast valid.
    for (int id : ctl.Selection())
        if (TCadObject *o = ctl.FIzd->FindObjectById(id); o && o->selected && o->vid == TCadObject::VidZapoln)
            list.push_back(static_cast<TQXZapoln *>(o));
    return list;
}

// The selected fillings in product order: contour by contour, filling by
// filling.
std::vector<int> SelectedZapolnIds(const TQXIzd &izd)
{
    std::vector<int> ids;
    for (const auto &k : izd.konturs)
        for (const auto &z : k->zapolns)
            if (z->selected)
                ids.push_back(z->id);
    return ids;
}

// Looks up by id because a copy of the product has its own objects: a pointer into the product
// would not lead to the matching filling in the copy.
TQXZapoln *ZapolnById(const TQXIzd &izd, int id)
{
    for (const auto &k : izd.konturs)
        for (const auto &z : k->zapolns)
            if (z->id == id)
                return z.get();
    return nullptr;
}

void InsertImposts(TEditorCtl &ctl, bool vert)
{
    TImpostDlgInput input;
    if (!ImpostDialogInput(ctl, vert, input) || !ctl.geom_dialogs)
        return;
    TImpostDlgResult result;
    if (!ctl.geom_dialogs->Imposts(input, result))
        return;
    TEditScope scope(ctl);
    TQXIzd &izd = *ctl.FIzd;
    // The ids are collected anew for each line, as earlier lines may have changed the fillings.
    // Within one line the list is fixed, so splitting does not disturb the loop.
    for (const TImpostLine &line : result.lines) {
        // Every trial starts from a fresh copy of the product as it stands,
        // so that a refused impost in one filling does not spoil the trial
        // of the next one.
        for (int id : SelectedZapolnIds(izd)) {
            std::unique_ptr<TQXIzd> copy = CopyIzd(izd);
            ctl.recalc(*copy, true);
            TQXZapoln *trial = ZapolnById(*copy, id);
            if (!trial || !SplitZapolnByImpost(trial, result.id_mat, result.id_color, line.x1, line.y1,
                                               line.x2, line.y2))
                continue;
            ctl.recalc(*copy, true);
            if (!copy->IsGeometryValid())
                continue;
            TQXZapoln *real = ZapolnById(izd, id);
            // Reached only when the copy could be split and was still valid after its
            // recalculation. Recalculating the product here gives the next trial an up-to-date
            // state to copy.
            if (real && SplitZapolnByImpost(real, result.id_mat, result.id_color, line.x1, line.y1,
                                            line.x2, line.y2))
                ctl.recalc(izd, true);
        }
    }
    ctl.FIzd->ClearSelection();
    scope.Commit(msg(MsgId::EditorBadSplitParams));
    // Remembered after every OK, even if no line could be inserted; ImpostDialogInput presets them
    // next time.
    ctl.last_impost = {result.id_mat, result.id_color};
}

void SplitCommand(TEditorCtl &ctl, bool vert)
{
    if (!ctl.FIzd || !ctl.UpdateSelection())
        return;
    const TSelCounts &c = ctl.Counts();
    // Joints, accessories or glazing-bar parts in the selection rule out both commands. Two
    // fillings alone get imposts, one element alone cuts its contour, but a filling together with
    // an element only brings the message.
    const bool others = c.soed || c.aks || c.rskl_soed || c.rskl_elem;
    if (c.zapoln >= 1 && !c.elem && !others)
        InsertImposts(ctl, vert);
    else if (!c.zapoln && c.elem == 1 && !others)
        SplitKonturByElem(ctl, vert);
    else
        ShowMessage(msg(MsgId::EditorSelectSplitTarget));
    if (ctl.repaint)
        ctl.repaint();
    // The command may have cleared or changed the selection, so the counts and what depends on
    // them are brought up to date, also after a cancelled dialog.
    ctl.UpdateSelection();
    ctl.RefreshAfterSelect();
}

} // namespace

bool ImpostDialogInput(const TEditorCtl &ctl, bool vert, TImpostDlgInput &input)
{
    if (!ctl.FIzd)
        return false;
    const std::vector<TQXZapoln *> zapolns = SelectedZapolns(ctl);
    if (zapolns.empty())
        return false;
    Box geo;
    Box light;
    for (const TQXZapoln *z : zapolns) {
        for (const TCadPoint &p : z->glass_outline)
            geo.Add(p.x, p.y);
        for (const TCadPoint &p : z->light_outline)
            light.Add(p.x, p.y);
        // Without an outline point there is no extent to widen, and AddX or AddY would start from
        // the zeros.
        if (geo.empty)
            continue;
        // The axis of a straight horizontal or vertical bounding bar widens
        // the extent up to the bar's middle line.
        for (const TQXSoed *s : z->soeds) {
            const TQXElem *e = s->elem2;
            if (!e || !e->soed1 || !e->soed2)
                continue;
            // The comparison is exact, so a slightly inclined bar adds nothing. With an outline
            // starting at x = 60 and a vertical bar whose axis is at 35, x_min becomes 35.
            if (e->soed1->y == e->soed2->y)
                geo.AddY(e->soed1->y);
            else if (e->soed1->x == e->soed2->x)
                geo.AddX(e->soed1->x);
        }
    }
    input.is_vert = vert;
    input.x_min = geo.x_min;
    input.x_max = geo.x_max;
    input.y_min = geo.y_min;
    input.y_max = geo.y_max;
    input.light_x_min = light.x_min;
    input.light_x_max = light.x_max;
    input.light_y_min = light.y_min;
    input.light_y_max = light.y_max;
    input.sys = ctl.FIzd->sys;
    input.color = ctl.FIzd->color;
    input.id_mat = ctl.last_impost.id_mat;
    input.id_color = ctl.last_impost.id_color;
    // The default impost runs through the middle across the whole extent: for x from 35 to 1265 a
    // vertical one gets x1 = x2 = 650, with y1 and y2 at the lower and upper ends.
    if (vert) {
        const double mid = (geo.x_min + geo.x_max) / 2;
        input.x1 = input.x2 = IntText(mid);
        input.y1 = IntText(geo.y_min);
        input.y2 = IntText(geo.y_max);
        input.default_value = std::nearbyint(mid);
    } else {
        const double mid = geo.y_min + (geo.y_max - geo.y_min) / 2;
        input.x1 = IntText(geo.x_min);
        input.x2 = IntText(geo.x_max);
        input.y1 = input.y2 = IntText(mid);
        input.default_value = std::nearbyint(mid);
    }
    return true;
}

void AZSplitBExecute(TEditorCtl &ctl)
{
    SplitCommand(ctl, false);
}

void AZSplitHExecute(TEditorCtl &ctl)
{
    SplitCommand(ctl, true);
}
