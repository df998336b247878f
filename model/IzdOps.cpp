/*
 * Reflects a product, tests contours for overlap, keeps up the joints between contours, spreads a
 * selection through them and checks where a T-joint may go. A bar runs from soed1 to soed2, so
 * swapping the two turns it round. Joints between contours are the TipKontur entries of izd.soeds,
 * and the functions that add, remove or follow them walk that list.
 */
#include "model/IzdOps.h"

#include "model/ElemEnds.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprLookups.h"

#include <algorithm>
#include <span>
#include <utility>

using elemends::AsElem;
using elemends::End;
using elemends::HasEnds;
using elemends::Start;

namespace {

void MirrorX(float &x, double m)
{
    x = float(m - x);
}

void MirrorPoints(QList<TCadPoint> &points, double m)
{
    for (TCadPoint &p : points)
        MirrorX(p.x, m);
}

// A two-sided sash keeps its hand: its side parameter turns from the left
// value to the first other value of the parameter, and from any other value
// to the left one.
void SwapSashSide(TQXKontur &kontur)
{
    TQXRsh_Spr_Tip_Furn_Var var;
    if (!GetTipFurnVar(kontur.stv_id_furn, kontur.stv_id_furn_var, var) || !var.IS_LEFT_RIGHT)
        return;
    TQXRsh_Param_Name param;
    GetRshParamNameByName(var.side_param_name, param);
    // With left value L and values L, R, M, the first other value is R: a line holding L becomes
    // R, and one holding R or M becomes L.
    const auto right = std::find_if(param.values.cbegin(), param.values.cend(),
                                    [&](const TQXRsh_Param_Value &value) {
                                        return value.fvalue != var.side_left_value;
                                    });
    if (right == param.values.cend())
        return;
    // The equals sign keeps a parameter whose name merely begins alike from matching. Only the
    // first matching line is rewritten.
    const QString prefix = var.side_param_name + u'=';
    for (QString &line : kontur.stv_params) {
        if (!line.startsWith(prefix))
            continue;
        const QString value = line.mid(prefix.size());
        line = prefix + (value == var.side_left_value ? right->fvalue : var.side_left_value);
        return;
    }
}

// The start points of the bars running from corner to corner, in bar order.
QList<TCadPoint> Corners(const TQXKontur &kontur)
{
    // A bar with a T-joint at either end, such as an impost, is left out so that its start does
    // not become a vertex of the polygon.
    QList<TCadPoint> corners;
    for (const auto &e : kontur.elems)
        if (HasEnds(e.get()) && e->soed1->tip_soed == TQXSoed::TipCorner &&
            e->soed2->tip_soed == TQXSoed::TipCorner)
            corners.append(Start(e.get()));
    return corners;
}

bool OnSomeBarLine(const TQXKontur &kontur, const TCadPoint &p)
{
    return std::any_of(kontur.elems.cbegin(), kontur.elems.cend(), [&](const auto &e) {
        return HasEnds(e.get()) && PointSide(Start(e.get()), End(e.get()), p) == 0;
    });
}

bool CornerInside(const QList<TCadPoint> &corners, const QList<TCadPoint> &polygon,
                  const TQXKontur &other)
{
    const std::span<const TCadPoint> vertices(polygon.constData(), std::size_t(polygon.size()));
    // A corner on a bar line of the other contour does not count, so frames spanning 0 to 1000 and
    // 1000 to 2000 in x can share a side without overlapping.
    return std::any_of(corners.cbegin(), corners.cend(), [&](const TCadPoint &c) {
        return PointInPolygon(c, vertices) && !OnSomeBarLine(other, c);
    });
}

bool Touches(const TQXSoed &soed, const TQXElem *e)
{
    return soed.elem1 == e || soed.elem2 == e;
}

} // namespace

void Mirror(TQXIzd &izd)
{
    // Comes before maxX is read, so that the mirror uses the current extent. Each x becomes m - x:
    // with m 1000, 200 turns into 800.
    izd.Recalc(false);
    const double m = izd.maxX;

    for (const auto &soed : izd.soeds)
        if (soed->tip_soed == TQXSoed::TipKontur) {
            MirrorX(soed->x, m);
            MirrorX(soed->x2, m);
        }

    for (const auto &kontur : izd.konturs) {
        for (const auto &soed : kontur->soeds) {
            MirrorX(soed->x, m);
            if (soed->tip_soed == TQXSoed::TipCorner) {
                // A corner names the bar ending at it first: after the bars
                // turn round, that is the one that started there.
                TQXElem *ending = AsElem(soed->elem1);
                // An elem1 that is set but is no bar leaves the corner alone, because ending is
                // then null and the swap would lose the object. An empty elem1 is swapped, which
                // moves the open end to the other side.
                if (ending || !soed->elem1) {
                    soed->elem1 = soed->elem2;
                    soed->elem2 = ending;
                }
            }
        }
        for (const auto &elem : kontur->elems) {
            MirrorPoints(elem->outline, m);
            // Reflection reverses the way round the contour, and swapping each bar's ends restores
            // it. Left and right of the bar are thereby exchanged twice, so h keeps its sign.
            std::swap(elem->soed1, elem->soed2);
            if (elem->h != 0)
                MirrorX(elem->arc_centre.x, m);
        }
        // Bars 1-2, 2-3, 3-1 have become 2-1, 3-2, 1-3. Reversed, they read 1-3, 3-2, 2-1, each
        // starting where the one before it ends.
        std::reverse(kontur->elems.begin(), kontur->elems.end());
        for (const auto &zapoln : kontur->zapolns) {
            std::reverse(zapoln->soeds.begin(), zapoln->soeds.end());
            MirrorPoints(zapoln->glass_outline, m);
            MirrorPoints(zapoln->light_outline, m);
            for (const auto &soed : zapoln->rskl_soeds)
                MirrorX(soed->x, m);
            // No ends are swapped here, unlike for the contour's bars, so the sign has to turn
            // instead.
            for (const auto &elem : zapoln->rskl_elems)
                elem->Rskl_h = -elem->Rskl_h;
        }
        if (kontur->parent_kontur)
            SwapSashSide(*kontur);
    }

    // An accessory keeps its side of the anchor line.
    for (const auto &aks : izd.akss)
        std::swap(aks->soed1, aks->soed2);

    // Joint positions gathered in a TIzdLinks before this point no longer match.
    std::reverse(izd.soeds.begin(), izd.soeds.end());
}

bool KontursOverlap(const TQXKontur &a, const TQXKontur &b)
{
    // Both directions are tested, because a contour lying wholly within another has corners inside
    // it while the outer one has none inside the inner.
    const QList<TCadPoint> cornersA = Corners(a);
    const QList<TCadPoint> cornersB = Corners(b);
    return CornerInside(cornersA, cornersB, b) || CornerInside(cornersB, cornersA, a);
}

void RemoveInvalidKonturSoeds(TQXIzd &izd)
{
    // Collected first, so that removing joints does not disturb the walk over izd.soeds.
    std::vector<TQXSoed *> invalid;
    for (const auto &s : izd.soeds)
        if (s->tip_soed == TQXSoed::TipKontur && !s->IsKonturSoedValid())
            invalid.push_back(s.get());
    for (TQXSoed *s : invalid)
        izd.RemoveSoed(s);
}

// Covers the whole contour of elem, not elem alone, and pairs it only with other contours that
// have no parent. At least one bar of a pair must already have a contour joint, since the new
// joint copies its header from there.
void AddPrilSoeds(TQXIzd &izd, TQXElem *elem)
{
    if (!elem || !elem->kontur || elem->kontur->parent_kontur)
        return;
    TQXKontur *k = elem->kontur;
    for (std::size_t ci = 0; ci < izd.konturs.size(); ++ci) {
        const TQXKontur *c = izd.konturs[ci].get();
        if (c == k || c->parent_kontur)
            continue;
        for (std::size_t ai = 0; ai < k->elems.size(); ++ai) {
            TQXElem *a = k->elems[ai].get();
            if (!HasEnds(a))
                continue;
            for (std::size_t bi = 0; bi < c->elems.size(); ++bi) {
                TQXElem *b = c->elems[bi].get();
                if (!HasEnds(b) || !LinesParallel(Start(a), End(a), Start(b), End(b)))
                    continue;
                bool found = false;
                bool coupled = false;
                TQXSpr_Rsh_Pril_Zag header;
                // There is no early exit: the last joint touching either bar supplies the header,
                // and joints added earlier in this call count too.
                for (const auto &soed : izd.soeds) {
                    if (soed->tip_soed != TQXSoed::TipKontur)
                        continue;
                    if (Touches(*soed, a) || Touches(*soed, b)) {
                        found = true;
                        header = soed->SprRshPrilZag;
                    }
                    if (Touches(*soed, a) && Touches(*soed, b))
                        coupled = true;
                }
                if (!found || coupled)
                    continue;
                const TCadPoint bs = Start(b);
                const TCadPoint as = Start(a), ae = End(a);
                // The lines are parallel, so one point of b is enough to measure the gap. With
                // delta_w 20, a gap of 21 still passes.
                if (PointLineDistance(bs.x, bs.y, as.x, as.y, ae.x, ae.y) > header.delta_w + 1)
                    continue;
                TCadPoint first, second;
                // The shared stretch must be longer than 1, so bars that merely lie in line end to
                // end get no joint.
                if (!(SegmentsOverlap(as, ae, bs, End(b), first, second) > 1))
                    continue;
                auto pril = std::make_unique<TQXSoed>(TQXSoed::TipKontur, 0, 0, 0, &izd, k, 0);
                pril->elem1 = b;
                pril->elem2 = a;
                pril->SprRshPrilZag = header;
                izd.AddSoed(std::move(pril));
            }
        }
    }
}

void SelectLinkedElems(TQXIzd &izd, TQXElem *e)
{
    if (!e)
        return;
    for (std::size_t i = 0; i < izd.soeds.size(); ++i) {
        TQXSoed *soed = izd.soeds[i].get();
        if (soed->tip_soed != TQXSoed::TipKontur)
            continue;
        TQXElem *other = nullptr;
        if (soed->elem1 == e)
            other = soed->elem2;
        else if (soed->elem2 == e)
            other = AsElem(soed->elem1);
        if (!other || !e->selected || other->selected)
            continue;
        soed->Recalc(false);
        // Marked before the recursion, which is what ends it in a ring: going from A through B and
        // C, the joint back to A finds A selected. Nothing spreads from a bar that is not selected
        // itself.
        other->selected = true;
        SelectLinkedElems(izd, other);
    }
}

bool CanMoveTSoed(const TQXSoed &soed, const TCadPoint &p)
{
    if (soed.tip_soed != TQXSoed::TipT)
        return true;
    const TQXElem *bar = AsElem(soed.elem1);
    const TQXElem *host = soed.elem2;
    if (!HasEnds(bar) || !HasEnds(host))
        return false;
    const TCadPoint far = bar->soed1 == &soed ? End(bar) : Start(bar);
    const TCadPoint hs = Start(host), he = End(host);
    TCadPoint cross;
    // The joint lands where the line from far through p meets the host, not at p. For a host from
    // (0, 0) to (0, 1000) and far at (800, 400), p (400, 500) leads to (0, 600), on the host; p
    // (400, 800) leads to (0, 1200), beyond its end.
    LinesCross(hs.x, hs.y, he.x, he.y, far.x, far.y, p.x, p.y, cross);
    cross.z = 0;
    // A crossing at far itself is refused because the bar would have no length.
    return Between(hs.x, he.x, cross.x) && Between(hs.y, he.y, cross.y) && !(cross == far);
}
