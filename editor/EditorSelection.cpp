/*
 * Derives the editor's selection list, command states and hover hints from the flags held by the
 * product's objects. GatherSelected walks the product; its result feeds CountSelected and
 * MergeSelection, and the counts together with the first selected object drive CommandStates.
 * SelectGabar and SelectP rewrite the selected flags, so a list gathered before them is out of
 * date. HoverObject works on the separate hover flags and leaves the selection alone.
 */
#include "editor/EditorSelection.h"

#include "core/Messages.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <QSet>

// The list borrows its pointers from the product's containers, so it must not outlive the objects;
// MergeSelection turns it into ids for keeping.
QList<TCadObject *> GatherSelected(const TQXIzd &izd)
{
    QList<TCadObject *> out;
    const auto take = [&](TCadObject *o) {
        if (o->selected)
            out.append(o);
    };
    for (const auto &s : izd.soeds)
        take(s.get());
    for (const auto &k : izd.konturs) {
        for (const auto &s : k->soeds)
            take(s.get());
        for (const auto &e : k->elems)
            take(e.get());
        for (const auto &z : k->zapolns) {
            take(z.get());
            for (const auto &rs : z->rskl_soeds)
                take(rs.get());
            for (const auto &re : z->rskl_elems)
                take(re.get());
        }
    }
    for (const auto &a : izd.akss)
        take(a.get());
    return out;
}

// An object of a kind not listed here is skipped, so Total() can be smaller than the length of the
// list.
TSelCounts CountSelected(const QList<TCadObject *> &objects)
{
    TSelCounts c;
    for (const TCadObject *o : objects) {
        switch (o->vid) {
        case TCadObject::VidSoed:
            ++c.soed;
            break;
        case TCadObject::VidElem:
            ++c.elem;
            break;
        case TCadObject::VidZapoln:
            ++c.zapoln;
            break;
        case TCadObject::VidRsklElem:
            ++c.rskl_elem;
            break;
        case TCadObject::VidRsklSoed:
            ++c.rskl_soed;
            break;
        case TCadObject::VidAks:
            ++c.aks;
            break;
        default:
            break;
        }
    }
    return c;
}

// With old ids 5, 3, 8 and gathered objects 3, 9, 5 the result is 5, 3, 9: 8 has lost its flag, 5
// and 3 keep their order, and 9 is appended.
QList<int> MergeSelection(const QList<int> &old_ids, const QList<TCadObject *> &gathered)
{
    QSet<int> now;
    for (const TCadObject *o : gathered)
        now.insert(o->id);
    QList<int> out;
    // Also drops an id that occurs twice in the old list. Ids appended from the gathered objects
    // are not entered here, so those are expected to be unique.
    QSet<int> kept;
    for (int id : old_ids)
        if (now.contains(id) && !kept.contains(id)) {
            out.append(id);
            kept.insert(id);
        }
    for (const TCadObject *o : gathered)
        if (!kept.contains(o->id))
            out.append(o->id);
    return out;
}

namespace {

// A frame is a contour without a parent contour. An element without a contour does not count as
// part of one.
bool IsFrameElem(const TCadObject *o)
{
    if (!o || o->vid != TCadObject::VidElem)
        return false;
    const TQXKontur *k = static_cast<const TQXElem *>(o)->kontur;
    return k && !k->parent_kontur;
}

} // namespace

bool IsFrameCoupling(const TQXSoed &joint)
{
    return joint.tip_soed == TQXSoed::TipKontur && IsFrameElem(joint.elem1) && IsFrameElem(joint.elem2);
}

// The counts, the first object and the product must describe the same moment, since part of the
// answer comes from the counts and part from the flags read anew.
QMap<QString, bool> CommandStates(const TEnableInput &in)
{
    const TSelCounts &c = in.counts;
    const int f = c.zapoln, e = c.elem, j = c.soed, a = c.aks, rj = c.rskl_soed, re = c.rskl_elem;
    const int total = c.Total();
    QMap<QString, bool> s;
    s[QStringLiteral("ARasklNew")] = false;
    s[QStringLiteral("ARsklDelAll")] = false;
    // Without a product the map holds just the two entries above, so a caller must cope with the
    // other action names being absent.
    if (!in.izd)
        return s;

    // Selected glazing bars and their joints are not tested, so they do not disable these two
    // commands.
    const bool fillings_alone = f > 0 && j == 0 && e == 0 && a == 0;
    s[QStringLiteral("ARasklNew")] = fillings_alone;
    s[QStringLiteral("ARsklDelAll")] = fillings_alone;
    for (const char *name : {"ARasklLine", "ARasklDel", "ARasklElemSplit", "ARsklStar", "ARsklNewElemCoord"})
        s[QLatin1String(name)] = in.rskl_edit;
    s[QStringLiteral("AZSplitH")] = f > 0 || e > 0;
    s[QStringLiteral("AZSplitB")] = f > 0 || e > 0;

    // Equalising needs rectangular openings: the first arched filling of the
    // selection rules it out.
    bool equalize = f > 1 || e > 1;
    if (f > 1 && in.izd)
        for (const TCadObject *o : GatherSelected(*in.izd))
            if (o->vid == TCadObject::VidZapoln && static_cast<const TQXZapoln *>(o)->is_rect == 0) {
                equalize = false;
                break;
            }
    s[QStringLiteral("ASinhronize")] = equalize;
    s[QStringLiteral("ASinhronize2")] = equalize;

    s[QStringLiteral("AZStvIns")] = f > 0;
    s[QStringLiteral("AInsRazdv")] = f > 0;
    s[QStringLiteral("AAddAks")] = e > 0 && in.right_aks;
    // Two fillings, two elements or one of each pass, whatever else is selected; a single glazing
    // bar passes as well.
    s[QStringLiteral("APropSoed")] = f + e == 2 || re == 1;
    s[QStringLiteral("ALinkElem")] = a == 2;
    // The lowest snapshot is the opened state, which TEditorUndo::Undo refuses to drop, so a
    // second one is needed.
    s[QStringLiteral("AUndo")] = in.undo_count > 1;
    // A coupling chosen alone (the tree offers it as a node) is split by a
    // connector: the command acts on it, so it is offered for it.
    const bool coupling = j == 1 && total == 1 && in.first && in.first->vid == TCadObject::VidSoed &&
        IsFrameCoupling(*static_cast<const TQXSoed *>(in.first));
    s[QStringLiteral("AInsSoed")] = e > 0 || a > 0 || coupling;

    bool sash_filling = false;
    // The filling must also head the selection list, because the contour is read from that entry.
    // The kind test is what makes the cast below valid.
    if (f == 1 && in.first && in.first->vid == TCadObject::VidZapoln) {
        const auto *z = static_cast<const TQXZapoln *>(in.first);
        sash_filling = z->kontur && z->kontur->parent_kontur;
    }
    s[QStringLiteral("ASelectMosk")] = sash_filling;
    s[QStringLiteral("APropFurn")] = sash_filling;
    s[QStringLiteral("ASelectProperty")] = total > 0;
    s[QStringLiteral("ADelElem")] = total > 0;
    // Comparing the total with one count, here and below, demands that nothing of another kind is
    // selected.
    s[QStringLiteral("ASplitLevel")] = e > 0 && total == e;
    s[QStringLiteral("AUnionRsklElem")] = re > 1 && total == re;
    s[QStringLiteral("ARsklSoedSplit")] = rj > 0 && total == rj;
    s[QStringLiteral("AAlingRskl")] = f >= 2 && total == f;
    return s;
}

namespace {

// An element with a missing joint fails, and so does one ending in a T joint.
bool BothCorners(const TQXElem &e)
{
    return e.soed1 && e.soed2 && e.soed1->tip_soed == TQXSoed::TipCorner &&
        e.soed2->tip_soed == TQXSoed::TipCorner;
}

} // namespace

void SelectGabar(TQXIzd &izd)
{
    izd.ClearSelection();
    for (const auto &k : izd.konturs)
        if (!k->parent_kontur)
            for (const auto &e : k->elems)
                if (BothCorners(*e))
                    e->selected = true;
}

void SelectP(TQXIzd &izd)
{
    izd.ClearSelection();
    for (const auto &k : izd.konturs) {
        if (k->parent_kontur)
            continue;
        for (const auto &e : k->elems) {
            if (!BothCorners(*e))
                continue;
            // Leaves out the bar with equal y at both ends whose first joint lies to the right:
            // from (1000, 0) to (0, 0) is skipped, from (0, 1400) to (1000, 1400) is selected. The
            // comparison is exact, so a bar with the slightest slope is selected in either
            // direction.
            if (e->soed1->y != e->soed2->y || e->soed1->x <= e->soed2->x)
                e->selected = true;
        }
    }
    // Runs after the marking above because it takes marks away again: both bars of a joint between
    // two frames are cleared. In the other order the marking would restore them.
    for (const auto &s : izd.soeds) {
        if (s->tip_soed != TQXSoed::TipKontur || !s->elem1 || !s->elem2)
            continue;
        if (s->elem1->vid != TCadObject::VidElem)
            continue;
        const auto *e1 = static_cast<const TQXElem *>(s->elem1);
        if (e1->kontur && !e1->kontur->parent_kontur && s->elem2->kontur &&
            !s->elem2->kontur->parent_kontur) {
            s->elem1->selected = false;
            s->elem2->selected = false;
        }
    }
}

namespace {

QString SoedHint(const TQXSoed &s)
{
    return msg(MsgId::Joint) + u'\n' + s.SprRshSoedZag.name;
}

QString ElemHint(const TQXElem &e)
{
    return msg(MsgId::ElementCaption) + u'\n' + e.mat->art + u' ' + msg(MsgId::Color) + u' ' +
        e.color.name;
}

// The fittings and parameters belong to the contour, not the filling, and are added only when that
// contour has a parent.
QString ZapolnHint(const TQXZapoln &z)
{
    QString text = msg(MsgId::Filling) + u'\n' + z.zapoln_zag.name;
    const TQXKontur *k = z.kontur;
    if (k && k->parent_kontur) {
        text += QStringLiteral("\n\n") + msg(MsgId::EditorSashContour) + u'\n' +
            msg(MsgId::FittingsLabel) + k->stv_id_furn_name + u'\n' + msg(MsgId::EditorKit) +
            k->stv_id_furn_var_name + QStringLiteral("\n\n") + msg(MsgId::Parameters);
        for (const QString &line : k->stv_params)
            text += u'\n' + line;
    }
    return text;
}

} // namespace

// The walk does not stop at the match, since the flag of each remaining object has to be cleared
// too. Product-level joints, glazing bars and accessories are not visited, so their hover flags
// stay as they are.
QString HoverObject(TQXIzd &izd, qint64 id)
{
    QString hint;
    for (const auto &k : izd.konturs) {
        for (const auto &s : k->soeds) {
            s->hover = s->id == id;
            if (s->hover)
                hint = SoedHint(*s);
        }
        for (const auto &e : k->elems) {
            e->hover = e->id == id;
            if (e->hover)
                hint = ElemHint(*e);
        }
        for (const auto &z : k->zapolns) {
            z->hover = z->id == id;
            if (z->hover)
                hint = ZapolnHint(*z);
        }
    }
    return hint;
}

void ClearHover(TQXIzd &izd)
{
    // Relies on no object having id 0, the value ChooseHit returns for no hit.
    HoverObject(izd, 0);
}
