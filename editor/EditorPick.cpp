/*
 * Reduces the result of a selection pass to one object id. ReadHitNames takes one name out of each
 * hit record, and ChooseHit looks the positive names up in the product and tries an ordered list
 * of rules on them, falling back to negative names. LineSnapJoint works apart from the hits: it
 * searches a filling's joints by distance in model coordinates. No function here keeps state or
 * changes the product.
 */
#include "editor/EditorPick.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <cmath>

#include <functional>
#include <vector>

namespace {

bool IsSelectedElem(const TCadObject *o)
{
    return o && o->vid == TCadObject::VidElem && o->selected;
}

// The joint qualifies only with both elements present, though one selected element is enough.
bool JointOfSelectedCorner(const TCadObject *o)
{
    if (!o || o->vid != TCadObject::VidSoed)
        return false;
    const auto *s = static_cast<const TQXSoed *>(o);
    if (s->tip_soed != TQXSoed::TipCorner && s->tip_soed != TQXSoed::TipT)
        return false;
    return s->elem1 && s->elem2 && (s->elem1->selected || s->elem2->selected);
}

bool FreeEndOfSelected(const TCadObject *o)
{
    if (!o || o->vid != TCadObject::VidSoed)
        return false;
    const auto *s = static_cast<const TQXSoed *>(o);
    return s->tip_soed == TQXSoed::TipFree && IsSelectedElem(s->elem1);
}

bool DivisionPoint(const TCadObject *o)
{
    return o && o->vid == TCadObject::VidSoed &&
        static_cast<const TQXSoed *>(o)->tip_soed == TQXSoed::TipPoint;
}

bool OfKind(const TCadObject *o, int vid)
{
    return o && o->vid == vid;
}

} // namespace

qint32 ChooseHit(const TQXIzd &izd, int pick_mode, int tool_mode, const QList<qint32> &names)
{
    // Lookup results are stored unchecked, because each rule tests for null itself.
    std::vector<const TCadObject *> candidates;
    candidates.reserve(names.size());
    for (qint32 name : names)
        if (name > 0)
            candidates.push_back(izd.FindObjectById(name));

    using Rule = std::function<bool(const TCadObject *)>;
    // The order of the rules is the priority. Joints tied to a selected element come before
    // elements, so they can be caught although the bar is hit as well; any other joint is reached
    // only by the last rule.
    std::vector<Rule> rules;
    if (pick_mode == PickConstruction) {
        rules = {
            JointOfSelectedCorner,
            FreeEndOfSelected,
            DivisionPoint,
            [](const TCadObject *o) { return OfKind(o, TCadObject::VidElem); },
            [](const TCadObject *o) { return OfKind(o, TCadObject::VidZapoln); },
            [](const TCadObject *o) { return OfKind(o, TCadObject::VidAks); },
            [](const TCadObject *o) { return OfKind(o, TCadObject::VidSoed); },
        };
    } else if (pick_mode == PickRskl) {
        rules = {
            [](const TCadObject *o) { return OfKind(o, TCadObject::VidRsklSoed); },
            [](const TCadObject *o) { return OfKind(o, TCadObject::VidRsklElem); },
        };
        if (tool_mode == ToolRsklStar)
            rules.push_back([](const TCadObject *o) { return OfKind(o, TCadObject::VidZapoln); });
    }
    // Rules form the outer loop, so rank beats hit order: with hits on element 7 and then on
    // corner joint 9 of a selected element, 9 is returned.
    for (const Rule &rule : rules)
        for (const TCadObject *o : candidates)
            if (rule(o))
                return o->id;
    // In a pick mode other than the two above the rule list is empty, and only a negative name can
    // be chosen.
    for (qint32 name : names)
        if (name < 0)
            return name;
    return 0;
}

bool ReadHitNames(std::span<const quint32> buffer, int hits, QList<qint32> &names)
{
    names.clear();
    if (hits < 0)
        return false;
    size_t at = 0;
    for (int i = 0; i < hits; ++i) {
        if (at + 3 > buffer.size())
            return false;
        const quint32 count = buffer[at];
        // The header is known to fit, so the subtraction cannot wrap, whereas adding a huge count
        // to the position could. With 10 values and a record at 4, at most 3 names are accepted.
        // On failure the names of the earlier records stay in the list.
        if (count > buffer.size() - at - 3)
            return false;
        // Names are ids loaded as unsigned; dimension lines load -(i + 1).
        if (count > 0)
            names.append(static_cast<qint32>(buffer[at + 3 + count - 1]));
        at += 3 + count;
    }
    return true;
}

TQXRsklSoed *LineSnapJoint(const TQXZapoln &zapoln, double x, double y)
{
    if (zapoln.rskl_elems.empty())
        return nullptr;
    TQXRsklSoed *caught = nullptr;
    for (const auto &s : zapoln.rskl_soeds)
        if (s->tip_soed != 0 && std::hypot(s->x - x, s->y - y) < 20)
            caught = s.get();
    return caught;
}
