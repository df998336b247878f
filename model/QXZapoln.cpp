/*
 * Works out the shape, sizes, glass formula and thickness of a filling and writes it to XML.
 * Recalc drives the work: it sums the layers, has BuildShape turn the chain of joints into glass
 * and light outlines with one edge record per bar, derives bounds, perimeter and area from the
 * glass outline, then recalculates the inner bars and joints. BuildShape also writes edge lengths
 * and radii back into the contour's joints. The filling owns its inner joints and bars but only
 * points at the joints in soeds, so DropLinksTo has to run before a linked object goes away.
 * IsShapeValid and SaveToXml read what the last Recalc left.
 */
#include "model/QXZapoln.h"

#include "core/Consts.h"
#include "core/ValueConv.h"
#include "model/MatPrice.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/SprCache.h"
#include "model/ZapolnOutline.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Hands ownership of the object to the caller, or returns null and leaves the list as it was when
// the object is not in it. The walk goes from the back, so an erase shifts only slots already
// visited.
template <typename T>
std::unique_ptr<T> TakeOutAll(std::vector<std::unique_ptr<T>> &list, T *object)
{
    std::unique_ptr<T> out;
    for (auto i = list.size(); i-- > 0;)
        if (list[i].get() == object) {
            out = std::move(list[i]);
            list.erase(list.begin() + std::ptrdiff_t(i));
        }
    return out;
}

double Dist(const TCadPoint &a, const TCadPoint &b)
{
    return DistanceXY(a, b);
}

// Angle between the vectors from `c` to a and to b, 0 to pi.
double SpanAngle(const TCadPoint &c, const TCadPoint &a, const TCadPoint &b)
{
    const double ux = a.x - c.x, uy = a.y - c.y;
    const double vx = b.x - c.x, vy = b.y - c.y;
    const double cosine = (ux * vx + uy * vy) / (std::hypot(ux, uy) * std::hypot(vx, vy));
    // Rounding can push the cosine of two nearly parallel vectors just past 1, where acos gives
    // NaN; the clamp keeps it in range. Both points must differ from c, or the division above is
    // by zero.
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

// Each edge of the glass and of the light opening runs the way its stretch of
// the joint chain runs. An edge that is turned round or has no length means
// the profiles meet or overlap inside the opening: the frame is smaller than
// its profiles and glazing depth allow. A stretch of no length (a round
// filling closed by one arc) has nothing to compare.
bool OpeningsOpen(const TQXZapoln &z, const std::vector<TArrTempElem> &chain)
{
    const std::size_t n = chain.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Edge i runs from the previous joint of the chain to joint i; for i = 0 the previous one
        // is the last, which closes the ring.
        const TQXSoed *from = chain[(i + n - 1) % n].soed;
        const TQXSoed *to = chain[i].soed;
        const double sx = double(to->x) - from->x;
        const double sy = double(to->y) - from->y;
        if (sx == 0 && sy == 0)
            continue;
        const TQXZapolnEdge &edge = z.edges[qsizetype(i)];
        for (const QList<TCadPoint> *outline : {&z.glass_outline, &z.light_outline}) {
            const TCadPoint &a = (*outline)[edge.first_pt];
            const TCadPoint &b = (*outline)[edge.last_pt];
            // The sign of the dot product tells the direction. For a stretch of (1000, 0), a glass
            // edge from x 60 to x 940 gives 880 * 1000 and passes; one from x 600 to x 400 gives
            // -200 * 1000 and the opening counts as closed.
            if ((double(b.x) - a.x) * sx + (double(b.y) - a.y) * sy <= 0)
                return false;
        }
    }
    return true;
}

// The outlines and the edge records; false when the filling has no shape.
bool BuildShape(TQXZapoln &z)
{
    std::vector<TArrTempElem> chain;
    // Arcs turned round for the outline are turned back when this returns,
    // whatever path it takes.
    ArcReversal reversal;
    if (!BuildJointChain(z, chain) || !BuildZapolnOutlines(z, chain, reversal))
        return false;

    const double first_razmer =
        z.izd && !z.izd->sys.rsh_zapoln.isEmpty() ? z.izd->sys.rsh_zapoln.first().razmer : 0;
    const int last = int(z.glass_outline.size()) - 1;
    // p is the outline index where the next edge's own points begin. A straight bar takes one
    // point and an arc takes 50, and each edge starts at the last point of the one before. With a
    // straight bar first and an arc second, the arc has p = 1, runs from point 0 to point 50, and
    // the next edge gets p = 51.
    int p = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        TQXElem *e = chain[i].elem;
        // chain[i] and z.soeds[i] are read as the same place on the outline, so both lists must
        // run in the same order.
        TQXSoed *soed = z.soeds[i];
        TQXZapolnEdge edge;
        if (e->h != 0) {
            const double r_glass = e->r - e->w_mat + first_razmer;
            edge.elem_r = e->r;
            // An arc bar ending in a T-joint gets no elem_h here, and IsPointInside treats an edge
            // with elem_h 0 as straight. If the bar is still turned round, it is turned back now,
            // so the radius and centre below are read from the bar as Restore leaves it.
            if (e->soed1->tip_soed == 2 || e->soed2->tip_soed == 2) {
                if (ArcReversalHolds(chain, int(i)))
                    reversal.Restore(e);
            } else {
                edge.elem_h = e->h;
            }
            edge.first_pt = p - 1;
            // The sign of h decides on which side of the bar's radius the glass edge lies. With r
            // 1000, w2 40 and razmer 20, a positive h gives 980 and a negative one 1020.
            edge.glass_r = e->h > 0 ? soed->SprRshZapolnZag.razmer + (e->r - e->w2)
                                    : e->r + e->w2 - soed->SprRshZapolnZag.razmer;
            edge.centre = e->arc_centre;
            edge.last_pt = p + 49;
            // An arc that opens the chain has first_pt -1 at this point; its start is the last
            // point of the closed outline.
            const int from = edge.first_pt < 0 ? last : edge.first_pt;
            edge.glass_len =
                SpanAngle(edge.centre, z.glass_outline[from], z.glass_outline[edge.last_pt]) *
                r_glass;
            edge.light_len =
                SpanAngle(edge.centre, z.light_outline[from], z.light_outline[edge.last_pt]) *
                r_glass;
        } else {
            edge.last_pt = p;
            if (p == 0) {
                edge.first_pt = 0;
                edge.glass_len = Dist(z.glass_outline[0], z.glass_outline[last]);
                edge.light_len = Dist(z.light_outline[0], z.light_outline[last]);
            } else {
                edge.first_pt = p - 1;
                edge.glass_len = Dist(z.glass_outline[p], z.glass_outline[p - 1]);
                edge.light_len = Dist(z.light_outline[p], z.light_outline[p - 1]);
            }
        }
        // Taken before the append, so it is the index the new edge is about to get.
        soed->edge_index = int(z.edges.size());
        z.edges.append(edge);
        if (z.kontur)
            for (const auto &joint : z.kontur->soeds)
                if (joint->tip_soed == 3 && joint->elem1 == &z && joint->elem2 == e) {
                    joint->len = edge.glass_len;
                    joint->len2 = edge.light_len;
                    joint->elem_r = edge.elem_r;
                    joint->glass_r = edge.glass_r;
                    break;
                }
        p = edge.last_pt + 1;
    }
    // The first edge starts where the last one ends: with four straight bars it becomes 3 to 0.
    // This must come before OpeningsOpen, which would otherwise see a first edge of no length or
    // index the outline with -1.
    z.edges.first().first_pt = z.edges.last().last_pt;
    return OpeningsOpen(z, chain);
}

} // namespace

// Without a product the id is taken as given; otherwise the product's TakeId settles it. The
// layers are copied into the filling's own list, and that list, not the one in zapoln_zag, is what
// Recalc and SaveToXml read.
TQXZapoln::TQXZapoln(const TQXSpr_Zapoln_Zag &zapoln_zag_, TQXIzd *izd_, TQXKontur *kontur_,
                     int id_)
    : kontur(kontur_), zapoln_zag(zapoln_zag_)
{
    izd = izd_;
    vid = VidZapoln;
    id = izd ? izd->TakeId(id_) : id_;
    if (zapoln_zag.id_zapoln != 0)
        layers = zapoln_zag.layers;
}

TQXZapoln::~TQXZapoln() = default;

// Keeps a plain pointer without taking ownership or looking for duplicates.
void TQXZapoln::AddSoed(TQXSoed *soed)
{
    soeds.push_back(soed);
}

// Takes ownership; the returned pointer stays good while the list grows, because the joint itself
// does not move. The joint must not be null, since the loops over rskl_soeds use each entry
// unchecked.
TQXRsklSoed *TQXZapoln::AddRsklSoed(std::unique_ptr<TQXRsklSoed> soed)
{
    rskl_soeds.push_back(std::move(soed));
    return rskl_soeds.back().get();
}

TQXRsklElem *TQXZapoln::AddRsklElem(std::unique_ptr<TQXRsklElem> elem)
{
    rskl_elems.push_back(std::move(elem));
    return rskl_elems.back().get();
}

void TQXZapoln::RemoveSoed(TQXSoed *soed)
{
    std::erase(soeds, soed);
}

// Clears links only and destroys nothing. Inner joints and bars that pointed to the object stay in
// their lists with a null end, which GatherRsklEnds skips and SaveToXml writes as id 0.
void TQXZapoln::DropLinksTo(const TCadObject *gone)
{
    std::erase(soeds, gone);
    for (const auto &soed : rskl_soeds) {
        if (soed->elem1 == gone)
            soed->elem1 = nullptr;
        if (soed->elem2 == gone)
            soed->elem2 = nullptr;
    }
    for (const auto &elem : rskl_elems) {
        if (elem->s1 == gone)
            elem->s1 = nullptr;
        if (elem->s2 == gone)
            elem->s2 = nullptr;
    }
}

// The joint leaves the list before the links are dropped, so the remaining bars forget it while it
// keeps its own links. The caller owns the result; ignoring it destroys the joint.
std::unique_ptr<TQXRsklSoed> TQXZapoln::RemoveRsklSoed(TQXRsklSoed *soed)
{
    std::unique_ptr<TQXRsklSoed> out = TakeOutAll(rskl_soeds, soed);
    if (out)
        DropLinksTo(out.get());
    return out;
}

std::unique_ptr<TQXRsklElem> TQXZapoln::RemoveRsklElem(TQXRsklElem *elem)
{
    std::unique_ptr<TQXRsklElem> out = TakeOutAll(rskl_elems, elem);
    if (out)
        DropLinksTo(out.get());
    return out;
}

TQXRsklSoed *TQXZapoln::FindRsklSoedById(int wanted) const
{
    for (const auto &soed : rskl_soeds)
        if (soed->id == wanted)
            return soed.get();
    return nullptr;
}

TQXRsklSoed *TQXZapoln::GetRsklSoedAt(int tip_soed, double x, double y)
{
    const double rx = std::nearbyint(x);
    const double ry = std::nearbyint(y);
    for (const auto &soed : rskl_soeds)
        if (std::nearbyint(soed->x) == rx && std::nearbyint(soed->y) == ry)
            return soed.get();
    return AddRsklSoed(std::make_unique<TQXRsklSoed>(tip_soed, x, y, izd, 0, this));
}

// Needs a filling with outline_ok set, because the edge indexes refer to glass_outline. Edges with
// a negative elem_h are passed over.
bool TQXZapoln::IsPointInside(const TCadPoint &p) const
{
    for (const TQXZapolnEdge &edge : edges) {
        if (edge.elem_h < 0)
            continue;
        const TCadPoint &a = glass_outline[edge.first_pt];
        const TCadPoint &b = glass_outline[edge.last_pt];
        if (PointSide(a, b, p) != 1)
            continue;
        // The point lies beyond the chord. That rules it out at a straight edge, but at an arc it
        // may still be in the segment between chord and arc, so the distance to the centre
        // decides.
        if (edge.elem_h == 0 || DistanceXY(p, edge.centre) > edge.glass_r)
            return false;
    }
    return true;
}

bool TQXZapoln::IsShapeValid() const
{
    if (!outline_ok)
        return false;
    const qsizetype n = rskl_base.size();
    for (qsizetype k = 0; k < n; ++k) {
        const TCadPoint &ks = rskl_base[(k + n - 1) % n];
        const TCadPoint &ke = rskl_base[k];
        for (qsizetype m = 0; m < n; ++m) {
            const TCadPoint &ms = rskl_base[(m + n - 1) % n];
            const TCadPoint &me = rskl_base[m];
            // The segment itself and its two neighbours share an end point with it, which is no
            // crossing.
            if (me == ke || ms == ke || me == ks)
                continue;
            TCadPoint crossing;
            if (SegmentsCrossInside(ks.x, ks.y, ke.x, ke.y, ms.x, ms.y, me.x, me.y, crossing))
                return false;
        }
    }
    for (const auto &soed : rskl_soeds)
        if ((soed->tip_soed == 1 || soed->tip_soed == 2) && !IsPointInside({soed->x, soed->y, 0}))
            return false;
    return true;
}

// Lists for each inner joint the bars that end there, in the order of rskl_elems. A bar with both
// ends on one joint is listed once, and ends belonging to another filling are left out.
void TQXZapoln::GatherRsklEnds()
{
    const auto ends = [this](const TQXRsklElem &bar) {
        std::array<TQXRsklSoed *, 2> out{};
        if (bar.s1 && bar.s1->zapoln == this)
            out[0] = bar.s1;
        if (bar.s2 && bar.s2 != bar.s1 && bar.s2->zapoln == this)
            out[1] = bar.s2;
        return out;
    };
    for (const auto &joint : rskl_soeds)
        joint->ending_bars.clear();
    // A bar can end at a joint of this filling that is not in rskl_soeds; its list is emptied too,
    // so that repeated runs do not pile up entries.
    for (const auto &bar : rskl_elems)
        for (TQXRsklSoed *end : ends(*bar))
            if (end)
                end->ending_bars.clear();
    for (const auto &bar : rskl_elems)
        for (TQXRsklSoed *end : ends(*bar))
            if (end)
                end->ending_bars.push_back(bar.get());
}

void TQXZapoln::Recalc(bool geometry_only)
{
    rsh_ok = true;
    formula_thickness = 0;
    edges.clear();
    // Without joints the outline, sizes, thickness and formula keep their previous values, and
    // neither the inner bars nor the specification are recalculated.
    if (soeds.empty())
        return;
    pos_x.clear();
    pos_y.clear();
    rskl_base.clear();
    thickness = 0;

    const QString separator =
        Settings().DIVIDE_FORM_ZAPOLN.trimmed().isEmpty() ? QStringLiteral("x") : Settings().DIVIDE_FORM_ZAPOLN;
    const SprCache &cache = SprCache::current();
    // Written out where it lasts from one recalculation to the next: the
    // formula mostly comes again as it was and then stays as it is.
    thread_local QString written;
    written.truncate(0);
    for (const TQXSpr_Zapoln_Cnt &layer : layers) {
        // thickness counts every layer, formula_thickness only those with a matching priced
        // element. Layers of 4, 16 and 4 give 24, but 8 in the formula if the middle one has no
        // match.
        thickness += layer.mat.l;
        for (const qsizetype pos : cache.zapolnElemsOfMat(layer.mat.id_mat)) {
            const TQXSpr_Zapoln_Elem &element = cache.books().zapolnElems.at(pos);
            // An element with colour 0 fits a layer of any colour, but it still needs a price in
            // the layer's colour to count.
            if (element.color.id_color != layer.color.id_color && element.color.id_color != 0)
                continue;
            const TQXSpr_Mat_Zena *price = FindMatColorPrice(element.mat, layer.color.id_color);
            if (!price)
                continue;
            if (!QStringView(element.name).trimmed().isEmpty()) {
                if (!written.isEmpty())
                    written += separator;
                written += element.name;
                if (!QStringView(price->kod).trimmed().isEmpty())
                    written += price->kod;
            }
            formula_thickness += layer.mat.l;
        }
    }
    // The text is copied rather than shared, so that the formula does not hold the buffer of
    // written and the next run can refill it in place.
    if (written.isEmpty())
        formula.clear();
    else if (formula != written)
        formula = QString(written.constData(), written.size());

    outline_ok = BuildShape(*this);

    if (!outline_ok) {
        // A filling without a shape keeps no half-built outline: its sizes
        // are 0 and its shape test fails.
        glass_outline.clear();
        light_outline.clear();
        rskl_base.clear();
        pos_x.clear();
        pos_y.clear();
        // BuildShape may have filled in lengths and radii before it found the opening closed, so
        // they are reset here.
        for (TQXSoed *soed : soeds) {
            soed->len = 0;
            soed->len2 = 0;
            soed->elem_r = 0;
            soed->glass_r = 0;
        }
    }

    x_min = x_max = y_min = y_max = 0;
    if (!glass_outline.isEmpty()) {
        x_min = x_max = glass_outline.first().x;
        y_min = y_max = glass_outline.first().y;
        for (const TCadPoint &pt : glass_outline) {
            x_min = std::min<double>(x_min, pt.x);
            x_max = std::max<double>(x_max, pt.x);
            y_min = std::min<double>(y_min, pt.y);
            y_max = std::max<double>(y_max, pt.y);
        }
    }
    cx = (x_min + x_max) / 2;
    cy = (y_min + y_max) / 2;
    w = x_max - x_min;
    h = y_max - y_min;

    perimeter = 0;
    area = 0;
    const qsizetype count = glass_outline.size();
    for (qsizetype k = 0; k < count; ++k) {
        const TCadPoint &cur = glass_outline[k];
        const TCadPoint &prev = glass_outline[(k + count - 1) % count];
        perimeter += Dist(prev, cur);
        // Adds the triangle between the centre of the bounds and each outline edge. A 1000 by 500
        // rectangle gives four triangles of 125000, together 500000.
        area += std::fabs((cur.x - cx) * (prev.y - cy) - (prev.x - cx) * (cur.y - cy)) / 2;
    }

    // -1 means yes. The outline needs four points, no arc bar, and each point in a corner of the
    // bounds, so a square standing on its tip is no rectangle. The exact comparison works because
    // the bounds are taken from these same points.
    is_rect = count == 4 ? -1 : 0;
    for (const TQXZapolnEdge &edge : edges)
        if (edge.elem_r != 0)
            is_rect = 0;
    for (const TCadPoint &pt : glass_outline)
        if ((pt.x != x_min && pt.x != x_max) || (pt.y != y_min && pt.y != y_max))
            is_rect = 0;

    // Bars before joints: a joint's new setting reaches its bars' allowances
    // on the following recalculation.
    for (const auto &bar : rskl_elems)
        bar->Recalc();
    GatherRsklEnds();
    // The flag is set only while the joints recalculate, the span in which the lists just gathered
    // are known to match the bars.
    rskl_ends_gathered = true;
    for (const auto &joint : rskl_soeds)
        joint->Recalc();
    rskl_ends_gathered = false;

    if (!geometry_only)
        CalcSpec();
}

// Links are written as ids, 0 for none. Inner joints come before inner bars, so a joint can name a
// bar whose node follows later.
void TQXZapoln::SaveToXml(QXmlStreamWriter &w) const
{
    const auto integer = [&](const char *name, int v) {
        w.writeAttribute(QLatin1String(name), QString::number(v));
    };
    const auto real = [&](const char *name, double v) { w.writeAttribute(QLatin1String(name), VarToText(v)); };
    w.writeStartElement(QStringLiteral("zapoln"));
    integer("id", id);
    integer("vid", vid);
    integer("id_zapoln", zapoln_zag.id_zapoln);
    integer("raskl_color", raskl_color.id_color);
    for (const TQXSoed *s : soeds) {
        w.writeStartElement(QStringLiteral("soed"));
        integer("id", s->id);
        w.writeEndElement();
    }
    for (const TQXSpr_Zapoln_Cnt &layer : layers) {
        w.writeStartElement(QStringLiteral("elem"));
        integer("id_str", layer.id_str);
        integer("vid", layer.vid);
        integer("id_mat", layer.mat.id_mat);
        integer("id_color", layer.color.id_color);
        w.writeEndElement();
    }
    if (has_rskl) {
        w.writeStartElement(QStringLiteral("rskl"));
        integer("id_rskl_sys", rskl_sys.id_sys);
        real("x_min", x_min);
        real("y_min", y_min);
        real("x_max", x_max);
        real("y_max", y_max);
        // The writer parameter hides the member w, hence the explicit this.
        real("w", this->w);
        real("h", h);
        w.writeEndElement();
    }
    for (const auto &s : rskl_soeds) {
        w.writeStartElement(QStringLiteral("raskl_soed"));
        integer("id", s->id);
        integer("tip_soed", s->tip_soed);
        real("x", s->x);
        real("y", s->y);
        real("z", s->z);
        integer("elem1", s->elem1 ? s->elem1->id : 0);
        integer("elem2", s->elem2 ? s->elem2->id : 0);
        w.writeEndElement();
    }
    for (const auto &e : rskl_elems) {
        w.writeStartElement(QStringLiteral("raskl_elem"));
        integer("id", e->id);
        integer("s1", e->s1 ? e->s1->id : 0);
        integer("s2", e->s2 ? e->s2->id : 0);
        integer("id_mat", e->mat->id_mat);
        integer("id_color", e->color.id_color);
        integer("id_sys_profil", e->sys_profil->ID_SYS_STR);
        real("Rskl_h", e->Rskl_h);
        w.writeEndElement();
    }
    w.writeEndElement();
}
