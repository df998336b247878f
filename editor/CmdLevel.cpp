/*
 * Marks a common level on selected elements, equalises openings, mirrors the product and turns the
 * view. Commands that change the product work inside an edit scope, which is committed at the end
 * or, when an equalisation fails, discarded with a message. The level command finds the heights
 * its elements share, lets the user adjust a line there and has AddLevelSoed put a point on each
 * element the line crosses. Turning touches the view alone.
 */
#include "editor/CmdLevel.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/CmdObjectDialogs.h"
#include "editor/EditScope.h"
#include "editor/EditorCtl.h"
#include "model/Geometry.h"
#include "model/IzdEqualize.h"
#include "model/IzdOps.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

double RoundEven(double v)
{
    return std::nearbyint(v);
}

// An equalisation that cannot be done leaves the product as it was.
void Equalize(TEditorCtl &ctl, const std::function<bool(TQXIzd &izd)> &equalize, MsgId failed)
{
    TEditScope scope(ctl);
    if (equalize(*ctl.FIzd))
        scope.Commit(msg(MsgId::EditorActionImpossible));
    else
        scope.Discard(msg(failed));
}

} // namespace

void ASplitLevelExecute(TEditorCtl &ctl, TObjectCmdDialogs &dialogs)
{
    if (!ctl.FIzd || !ctl.UpdateSelection())
        return;
    const TSelCounts &c = ctl.Counts();
    // The selection must consist of elements only; anything else in it ends the command silently.
    if (c.elem == 0 || c.elem != c.Total())
        return;
    QList<int> elems;
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    double x_min = std::numeric_limits<double>::infinity();
    double x_max = -std::numeric_limits<double>::infinity();
    for (int id : ctl.Selection()) {
        TCadObject *o = ctl.FIzd->FindObjectById(id);
        if (!o || o->vid != TCadObject::VidElem)
            continue;
        const auto *e = static_cast<const TQXElem *>(o);
        if (!e->soed1 || !e->soed2)
            continue;
        elems.append(id);
        // The shared range runs from the highest lower end to the lowest upper end. Elements
        // spanning 0 to 1400 and 600 to 2000 share 600 to 1400, so the line is proposed at y =
        // 1000. The infinite starting values let the first element set both bounds.
        lower = std::max(lower, double(std::min(e->soed1->y, e->soed2->y)));
        upper = std::min(upper, double(std::max(e->soed1->y, e->soed2->y)));
        x_min = std::min({x_min, double(e->soed1->x), double(e->soed2->x)});
        x_max = std::max({x_max, double(e->soed1->x), double(e->soed2->x)});
    }
    if (elems.isEmpty())
        return;
    // A horizontal element ends here too: its ends have the same y, which leaves no height between
    // the bounds.
    if (lower >= upper) {
        ShowMessage(msg(MsgId::EditorNoCommonLevel));
        return;
    }
    // Elements all standing on one vertical would give a line of zero length, so its ends come
    // from the corner joints of all contours instead.
    if (x_min == x_max) {
        bool first = true;
        for (const auto &k : ctl.FIzd->konturs)
            for (const auto &s : k->soeds)
                if (s->tip_soed == TQXSoed::TipCorner) {
                    x_min = first ? s->x : std::min(x_min, double(s->x));
                    x_max = first ? s->x : std::max(x_max, double(s->x));
                    first = false;
                }
    }
    double x1 = RoundEven(x_min);
    double x2 = RoundEven(x_max);
    double y1 = RoundEven((upper + lower) / 2);
    double y2 = y1;
    if (!dialogs.GetKoord(x1, y1, x2, y2))
        return;
    TEditScope scope(ctl);
    // The line may have been changed in the dialog, so some elements may be missed; they simply
    // get no point, and the others still get theirs.
    for (int id : elems)
        if (TCadObject *o = ctl.FIzd->FindObjectById(id))
            AddLevelSoed(static_cast<TQXElem *>(o), x1, y1, x2, y2);
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

int AddLevelSoed(TQXElem *elem, double x1, double y1, double x2, double y2)
{
    if (!elem || !elem->kontur || !elem->soed1 || !elem->soed2)
        return -1;
    const TQXSoed *a = elem->soed1;
    const TQXSoed *b = elem->soed2;
    TCadPoint p;
    LinesCross(x1, y1, x2, y2, a->x, a->y, b->x, b->y, p);
    // A point off the bar would cut it into pieces of negative length.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !Between(a->x, b->x, p.x) || !Between(a->y, b->y, p.y))
        return -1;
    auto s = std::make_unique<TQXSoed>(TQXSoed::TipPoint, p.x, p.y, 0, elem->izd, elem->kontur, 0);
    // Has to be set before the next line, which hands the joint over to the contour and leaves s
    // empty.
    s->elem1 = elem;
    return elem->kontur->AddSoed(std::move(s));
}

void ASinhronizeExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    // Ids that no longer lead to an object are dropped; the rest keep their selection order.
    std::vector<TCadObject *> objects;
    for (int id : ctl.Selection())
        if (TCadObject *o = ctl.FIzd->FindObjectById(id))
            objects.push_back(o);
    Equalize(ctl, [&](TQXIzd &izd) { return EqualizeLightOpenings(izd, objects); }, MsgId::EditorEqualizeLightFailed);
}

void ASinhronize2Execute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    Equalize(ctl, EqualizeByImposts, MsgId::EditorEqualizeGeometryFailed);
}

void AMirrorExecute(TEditorCtl &ctl)
{
    if (!ctl.FIzd)
        return;
    TEditScope scope(ctl);
    Mirror(*ctl.FIzd);
    scope.Commit(msg(MsgId::EditorActionImpossible));
}

void ARotate180Execute(TEditorCtl &ctl, double turned_pan_x)
{
    // Any angle other than 0 counts as turned. Only the angle and the horizontal pan are set; zoom
    // stays as it is.
    if (ctl.view.angle != 0) {
        ctl.view.angle = 0;
        ctl.view.pan_x = 0;
    } else {
        ctl.view.angle = 180;
        ctl.view.pan_x = turned_pan_x;
    }
    if (ctl.repaint)
        ctl.repaint();
}
