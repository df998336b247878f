/*
 * Keeps one contour of a product consistent: it owns the joints, bars and fillings that point at
 * one another, and recalculates what depends on their positions. Adding a part sets its link to
 * the contour; removing one gives up ownership and then clears links to it here and in the
 * product. Recalc places joints, bars, fillings and inner sashes in a fixed order, then reads the
 * placed parts for bounds, area, sash size and side order before the specification is calculated.
 */
#include "model/QXKontur.h"

#include "core/Messages.h"
#include "core/ValueConv.h"
#include "model/ElemEnds.h"
#include "model/Geometry.h"
#include "model/IzdDocument.h"
#include "model/IzdLinks.h"
#include "model/OwnedList.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

using elemends::AsElem;

namespace {

// True for a bar of a sash lying directly in parent; a sash nested one level deeper does not
// match. A null element gives false, so a joint with an empty second end is passed over.
bool InChildOf(const TQXElem *elem, const TQXKontur *parent)
{
    return elem && elem->kontur && elem->kontur->parent_kontur == parent;
}

} // namespace

TQXKontur::TQXKontur(TQXKontur *parent, TQXIzd *izd_, int id_, double a_, double b_, double c_,
                     double d_)
    : parent_kontur(parent), a(a_), b(b_), c(c_), d(d_)
{
    izd = izd_;
    vid = VidKontur;
    id = izd ? izd->TakeId(id_) : id_;
}

// Defined here rather than in the header because the owning pointers need complete part types to
// delete them, and the header just declares those types.
TQXKontur::~TQXKontur() = default;

int TQXKontur::AddSoed(std::unique_ptr<TQXSoed> soed)
{
    soed->kontur = this;
    soeds.push_back(std::move(soed));
    return int(soeds.size()) - 1;
}

TQXElem *TQXKontur::AddElem(std::unique_ptr<TQXElem> elem)
{
    elem->kontur = this;
    elems.push_back(std::move(elem));
    return elems.back().get();
}

TQXZapoln *TQXKontur::AddZapoln(std::unique_ptr<TQXZapoln> zapoln)
{
    zapoln->kontur = this;
    zapolns.push_back(std::move(zapoln));
    return zapolns.back().get();
}

// Links to a part that leaves the contour come from the whole product too:
// product-level joints name bars, sash corners name the frame's joints.
void TQXKontur::ForgetEverywhere(const TCadObject *gone)
{
    DropLinksTo(gone);
    if (izd)
        izd->DropLinksTo(gone);
}

void TQXKontur::DropLinksTo(const TCadObject *gone)
{
    if (parent_kontur == gone)
        parent_kontur = nullptr;
    std::erase(elem_chain, gone);
    for (const auto &soed : soeds)
        soed->DropLinksTo(gone);
    for (const auto &elem : elems) {
        if (elem->soed1 == gone)
            elem->soed1 = nullptr;
        if (elem->soed2 == gone)
            elem->soed2 = nullptr;
    }
    for (const auto &zapoln : zapolns)
        zapoln->DropLinksTo(gone);
}

std::unique_ptr<TQXSoed> TQXKontur::RemoveSoed(TQXSoed *soed)
{
    std::unique_ptr<TQXSoed> out = TakeOut(soeds, soed);
    if (out)
        ForgetEverywhere(out.get());
    return out;
}

std::unique_ptr<TQXZapoln> TQXKontur::RemoveZapoln(TQXZapoln *zapoln)
{
    std::unique_ptr<TQXZapoln> out = TakeOut(zapolns, zapoln);
    if (out)
        ForgetEverywhere(out.get());
    return out;
}

std::unique_ptr<TQXElem> TQXKontur::RemoveElem(TQXElem *elem)
{
    // Membership is checked before anything changes, because deleting the division points already
    // alters the bar. A bar of another contour gives null and is left as it was.
    const bool listed =
        std::any_of(elems.cbegin(), elems.cend(),
                    [elem](const std::unique_ptr<TQXElem> &p) { return p.get() == elem; });
    if (!listed)
        return nullptr;
    elem->DeletePointSoeds();
    std::unique_ptr<TQXElem> out = TakeOut(elems, elem);
    ForgetEverywhere(elem);
    return out;
}

TQXSoed *TQXKontur::FindSoedBetween(const TQXElem *e1, const TQXElem *e2) const
{
    if (!e1 || !e2)
        return nullptr;
    // Two passes make direction matter more than position: a joint with e1 first wins even when a
    // reversed one stands earlier in this array.
    TQXSoed *const ends[4] = {e1->soed1, e1->soed2, e2->soed1, e2->soed2};
    for (TQXSoed *soed : ends)
        if (soed && soed->elem1 == e1 && soed->elem2 == e2)
            return soed;
    for (TQXSoed *soed : ends)
        if (soed && soed->elem1 == e2 && soed->elem2 == e1)
            return soed;
    return nullptr;
}

void TQXKontur::Recalc(bool geometry_only)
{
    // The joints and bars are placed more than once, each time after what
    // they lean on; a part's rows, which only read the part and its
    // neighbours, are calculated only in its last placing.
    auto recalcSoeds = [&](int tip, bool last) {
        // In the pass over all kinds (tip below 0) point joints are just placed; their rows wait
        // for the pass made for them alone, so they are not calculated twice.
        for (const auto &soed : soeds)
            if (tip < 0 || soed->tip_soed == tip)
                soed->Recalc(geometry_only || !last || (tip < 0 && soed->tip_soed == TQXSoed::TipPoint));
    };
    auto recalcElems = [&](bool last) {
        for (const auto &elem : elems)
            elem->Recalc(geometry_only || !last);
    };

    // Bars lean on joints of kinds 0 to 2, and kind 3 is placed after the bars, so these passes
    // cannot be reordered freely.
    recalcSoeds(0, false);
    recalcSoeds(1, false);
    recalcSoeds(2, false);
    recalcElems(false);
    recalcSoeds(3, false);
    for (const auto &zapoln : zapolns)
        zapoln->Recalc(geometry_only);
    recalcSoeds(-1, true);
    recalcSoeds(TQXSoed::TipPoint, true);

    if (izd) {
        std::optional<TIzdLinks> own;
        const TIzdLinks &links = IzdLinksFor(*izd, own);
        const std::span<TQXKontur *const> sashes = links.Sashes(this);
        // Joints between this contour's sashes, in the product's order.
        std::vector<std::size_t> between;
        for (const TQXKontur *child : sashes)
            for (const std::size_t i : links.JointsFromKontur(child))
                if (InChildOf(links.Joint(i)->elem2, this))
                    between.push_back(i);
        // The indexes were gathered sash by sash: if one sash gives 4 and 9 and the next gives 6,
        // the joints still run as 4, 6, 9.
        std::sort(between.begin(), between.end());
        // A sash's joints place it from where its bars stood; their lengths,
        // and with them their rows, are taken again once the sashes stand
        // where they go, or a size change would be priced by the old sizes
        // until the next calculation.
        for (const std::size_t i : between)
            links.Joint(i)->Recalc(true);
        std::vector<TQXSoed *> to_parent;
        for (TQXKontur *child : sashes) {
            // The joints to this contour are placed first, then the sash is put in, then its own
            // Recalc runs and treats its inner sashes the same way. The joints are remembered so
            // that their rows can be taken once the sashes stand in place.
            for (const std::size_t i : links.JointsFromKontur(child)) {
                TQXSoed *soed = links.Joint(i);
                if (soed->elem2 && soed->elem2->kontur == this) {
                    soed->Recalc(true);
                    to_parent.push_back(soed);
                }
            }
            izd->PlaceInnerKontur(this, child);
            child->Recalc(geometry_only);
        }
        for (const std::size_t i : between)
            links.Joint(i)->Recalc(geometry_only);
        for (TQXSoed *soed : to_parent)
            soed->Recalc(geometry_only);
    }

    recalcElems(true);

    // The bounds start inverted, with the minimum at the product's size and the maximum at 0, and
    // the outline points pull them into place. This relies on coordinates between 0 and maxX or
    // maxY.
    x_min = izd ? izd->maxX : 0;
    y_min = izd ? izd->maxY : 0;
    x_max = 0;
    y_max = 0;
    for (const auto &elem : elems)
        for (const TCadPoint &p : elem->outline) {
            x_min = std::min<double>(x_min, p.x);
            x_max = std::max<double>(x_max, p.x);
            y_min = std::min<double>(y_min, p.y);
            y_max = std::max<double>(y_max, p.y);
        }

    area = 0;
    perimeter = 0;
    // The area is a fan of triangles around the middle of the bounds. For a 1000 by 600 rectangle
    // with joints at its corners, the middle is (500, 300) and four triangles of 150000 give
    // 600000.
    const double mx = (x_min + x_max) / 2;
    const double my = (y_min + y_max) / 2;
    for (const auto &soed : soeds) {
        // A bar is reached through a joint of kind 1 that names it as elem1, so the joints decide
        // which bars count towards area and perimeter.
        if (soed->tip_soed != 1)
            continue;
        const TQXElem *elem = AsElem(soed->elem1);
        if (!elem)
            continue;
        perimeter += elem->axis_length;
        if (elem->h != 0) {
            // A bent bar is followed along the first half of its outline: with 102 points half is
            // 51, and j runs from 1 to 50, giving 50 triangles.
            const int n = int(elem->outline.size());
            const int half = int(std::nearbyint(n / 2.0));
            for (int j = 1; j <= half - 1 && j < n; ++j) {
                const TCadPoint &p0 = elem->outline[j - 1];
                const TCadPoint &p1 = elem->outline[j];
                area += TriangleArea(mx, my, p0.x, p0.y, p1.x, p1.y);
            }
        } else if (elem->soed1 && elem->soed2) {
            area += TriangleArea(mx, my, elem->soed1->x, elem->soed1->y, elem->soed2->x,
                                 elem->soed2->y);
        }
    }

    stv_w = 0;
    stv_h = 0;
    // The first joint of kind 4 to a bar of the parent gives the allowance, taken off on both
    // sides: bounds 800 wide with delta_w 8 give stv_w 784. Without such a joint both sizes stay
    // 0.
    if (parent_kontur && izd) {
        std::optional<TIzdLinks> own;
        const TIzdLinks &links = IzdLinksFor(*izd, own);
        for (const std::size_t i : links.JointsFromKontur(this)) {
            const TQXSoed *soed = links.Joint(i);
            if (soed->tip_soed == 4 && soed->elem2 && soed->elem2->kontur == parent_kontur) {
                const double delta = soed->SprRshPrilZag.delta_w;
                stv_w = (x_max - x_min) - 2 * delta;
                stv_h = (y_max - y_min) - 2 * delta;
                break;
            }
        }
    }

    // Marks from the last calculation are cleared first, or a bar that held the handle before
    // would keep its mark beside the newly chosen one.
    sides_marked = false;
    for (const auto &elem : elems) {
        elem->is_ruch = false;
        elem->is_rotate = false;
        elem->n_stor = 0;
    }

    elem_chain.clear();
    if (elems.size() == 1) {
        elem_chain.push_back(elems.front().get());
    } else {
        TQXElem *first = nullptr;
        if (!elems.empty() && elems.front()->soed1) {
            // The chain starts at a level bar at the lowest joint height; when several qualify,
            // the last in elems wins. A contour standing on a point has none and starts with the
            // first bar whose second joint is that low.
            double lowest = elems.front()->soed1->y;
            for (const auto &elem : elems)
                if (elem->soed2)
                    lowest = std::min<double>(lowest, elem->soed2->y);
            for (const auto &elem : elems)
                if (elem->soed1 && elem->soed2 && elem->soed1->y == elem->soed2->y &&
                    elem->soed2->y <= lowest)
                    first = elem.get();
            if (!first)
                for (const auto &elem : elems)
                    if (elem->soed2 && elem->soed2->y <= lowest) {
                        first = elem.get();
                        break;
                    }
        }
        if (!first) {
            // An empty contour, or one whose first bar lacks soed1, ends here too. CalcSpec is
            // then skipped, the chain stays empty and n_stor stays 0.
            if (izd)
                izd->calc_messages.append(msg(MsgId::ContourFirstSideError));
            return;
        }
        elem_chain.push_back(first);
        // Each element is taken once at most, so a loop that does not come
        // back to the first element ends the walk.
        while (elem_chain.back()->soed2 != first->soed1) {
            // The next bar is the one whose first joint is the current bar's second, so bars must
            // run the same way round. With A, B, C, D joined 1-2, 2-3, 3-4, 4-1 and C at the
            // bottom, the order is C, D, A, B.
            const TQXSoed *end = elem_chain.back()->soed2;
            const auto next = std::find_if(
                elems.cbegin(), elems.cend(),
                [end](const std::unique_ptr<TQXElem> &e) { return end && e->soed1 == end; });
            if (next == elems.cend() ||
                std::find(elem_chain.cbegin(), elem_chain.cend(), next->get()) != elem_chain.cend())
                break;
            elem_chain.push_back(next->get());
        }
    }
    for (std::size_t i = 0; i < elem_chain.size(); ++i)
        elem_chain[i]->n_stor = int(i) + 1;

    CalcSpec();
    // The fittings' side rule has just chosen the handle's bar, after the
    // bars were placed: its mark goes where the bar now stands, not a
    // calculation later.
    for (const auto &elem : elems)
        if (elem->is_ruch)
            elem->CalcRuch();
}

// Bounds, area, perimeter, sash size and side order are not written, because Recalc derives them
// again. The parent is stored by its id, with 0 for a frame.
void TQXKontur::SaveToXml(QXmlStreamWriter &w) const
{
    const auto integer = [&](const char *name, int v) {
        w.writeAttribute(QLatin1String(name), QString::number(v));
    };
    const auto text = [&](const char *name, const QString &v) { w.writeAttribute(QLatin1String(name), v); };
    w.writeStartElement(QStringLiteral("cons"));
    integer("id", id);
    integer("vid", vid);
    text("a", VarToText(a));
    text("b", VarToText(b));
    text("c", VarToText(c));
    text("d", VarToText(d));
    integer("n_pl", n_pl);
    integer("parent_kontur", parent_kontur ? parent_kontur->id : 0);
    text("is_stv", is_stv ? QStringLiteral("T") : QStringLiteral("F"));
    integer("stv_tip", stv_tip);
    integer("stv_id_furn", stv_id_furn);
    integer("stv_id_furn_var", stv_id_furn_var);
    text("stv_id_furn_name", stv_id_furn_name);
    text("stv_id_furn_var_name", stv_id_furn_var_name);
    text("stv_params", ParamListText(stv_params));
    text("mosk_params", ParamListText(mosk_params));
    integer("id_mosk", id_mosk);
    for (const auto &s : soeds)
        s->SaveToXml(w);
    for (const auto &e : elems)
        e->SaveToXml(w);
    for (const auto &z : zapolns)
        z->SaveToXml(w);
    w.writeEndElement();
}
