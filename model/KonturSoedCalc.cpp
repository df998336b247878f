#include "model/KonturSoedCalc.h"

#include "model/ElemEnds.h"
#include "model/ElemVec.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"

#include <algorithm>

using namespace elemends;
using namespace elemvec;

namespace {

// The bar's unit normal pointing out of its contour (its direction turned
// counter-clockwise).
TCadPoint OuterNormal(const TQXElem *e)
{
    return Scaled(Rot(Sub(End(e), Start(e)), 90), 1);
}

// The element the joint links e to.
TQXElem *Neighbour(const TQXSoed *joint, const TQXElem *e)
{
    TQXElem *first = AsElem(joint->elem1);
    TQXElem *other = first == e ? joint->elem2 : first;
    return other == e || !HasEnds(other) ? nullptr : other;
}

// An arc bar whose chord changed keeps its radius and takes the height that
// radius gives over the new chord, on the same side and the same way round.
// False when the radius cannot span the chord.
bool ReHeight(TQXElem *e)
{
    const double r = e->r;
    const double c = Distance(Start(e), End(e));
    const double d = 4 * r * r - c * c;
    if (d < 0)
        return false;
    const double s = e->h > 0 ? 1 : -1;
    if (d == 0)
        e->h = s * r;
    else if (std::fabs(e->h) > r)
        e->h = s * (r + std::sqrt(d) / 2);
    else
        e->h = s * (r - std::sqrt(d) / 2);
    return true;
}

class GapHolder
{
public:
    GapHolder(TQXSoed &soed, TQXElem *e1, TQXElem *e2) : soed_(soed), e1_(e1), e2_(e2) {}

    void Run()
    {
        TCadPoint n1 = OuterNormal(e1_);
        TCadPoint n2 = OuterNormal(e2_);
        // A connector is centred on its axis and has no outer side: it turns
        // the edge towards whichever frame it is coupled to, whichever way
        // it runs.
        if (Centred(e1_) != Centred(e2_))
            (Centred(e1_) ? n1 : n2) = Mul(Centred(e1_) ? n2 : n1, -1);
        if (!Finite(n1) || !Finite(n2)) {
            soed_.geometry_ok = false;
            return;
        }
        const double dw = soed_.SprRshPrilZag.delta_w;
        TCadPoint p1;
        TCadPoint p2;
        if (e1_->selected != e2_->selected) {
            // The bar being moved leads; the other follows it at the gap.
            TQXElem *lead = e1_->selected ? e1_ : e2_;
            const TCadPoint shift = Mul(lead == e1_ ? n1 : n2, dw / 2 - lead->w1);
            p1 = Add(Start(lead), shift);
            p2 = Add(End(lead), shift);
        } else {
            const TCadPoint a1 = Edge(Start(e1_), n1, e1_);
            const TCadPoint b1 = Edge(End(e1_), n1, e1_);
            const TCadPoint a2 = Edge(Start(e2_), n2, e2_);
            const TCadPoint b2 = Edge(End(e2_), n2, e2_);
            p1 = Mid(a1, PerpendicularFoot(a1, a2, b2));
            p2 = Mid(b1, PerpendicularFoot(b1, a2, b2));
            const TCadPoint q1 = Mid(a2, PerpendicularFoot(a2, a1, b1));
            const TCadPoint q2 = Mid(b2, PerpendicularFoot(b2, a1, b1));
            TCadPoint first;
            TCadPoint second;
            const double common = SegmentsOverlap(p1, p2, q1, q2, first, second);
            if (common > 0 && Finite(first) && Finite(second)) {
                p1 = first;
                p2 = second;
            }
        }
        if (!Finite(p1) || !Finite(p2) || p1 == p2) {
            soed_.geometry_ok = false;
            return;
        }
        soed_.p1 = p1;
        soed_.p2 = p2;

        // Each bar's axis lies where its facing edge is half the gap from the
        // middle line.
        const bool reheight1 = e1_->kontur && e1_->kontur->elems.size() == 4;
        Follow(e1_, e2_, n1, dw, p1, p2, reheight1);
        Follow(e2_, e1_, n2, dw, p1, p2, true);

        soed_.SetPoint(p1);
        soed_.x2 = p2.x;
        soed_.y2 = p2.y;
        soed_.z2 = 0;
    }

private:
    static bool Centred(const TQXElem *e) { return e->soed1->tip_soed == TQXSoed::TipFree; }

    // The point of the bar's facing edge beside an axis point.
    static TCadPoint Edge(const TCadPoint &axis, const TCadPoint &n, const TQXElem *e)
    {
        return Add(axis, Mul(n, -e->w1));
    }

    void Follow(TQXElem *e, const TQXElem *other, const TCadPoint &n, double dw,
                const TCadPoint &p1, const TCadPoint &p2, bool reheight)
    {
        if (e->kontur && e->kontur->elems.size() == 2)
            return;
        const TCadPoint back = Mul(n, -(dw / 2 - e->w1));
        const TCadPoint a = Add(p1, back);
        const TCadPoint b = Add(p2, back);
        for (TQXSoed *joint : {e->soed1, e->soed2}) {
            if (joint->tip_soed == TQXSoed::TipFree) {
                PlaceFreeEnd(joint, other, a, b);
                continue;
            }
            TQXElem *next = Neighbour(joint, e);
            if (!next)
                continue;
            TCadPoint q;
            if (next->h == 0 && next->r == 0) {
                q = LineCross(a, b, Start(next), End(next));
            } else {
                double x = 0;
                double y = 0;
                q = Pt(NAN, NAN);
                if (LineCircleCross(x, y, next->arc_centre.x, next->arc_centre.y, next->r, a.x,
                                    a.y, b.x, b.y, joint->x, joint->y))
                    q = Pt(x, y);
            }
            if (!Finite(q)) {
                soed_.geometry_ok = false;
                continue;
            }
            joint->SetPoint(q);
            if (reheight && next->h != 0 && !ReHeight(next))
                soed_.geometry_ok = false;
        }
    }

    // A free end goes onto the line where the nearer neighbour of the other
    // bar crosses it, or straight across onto it when there is none.
    void PlaceFreeEnd(TQXSoed *joint, const TQXElem *other, const TCadPoint &a, const TCadPoint &b)
    {
        const TCadPoint j = joint->Point();
        const TQXElem *nearest = nullptr;
        double best = 0;
        for (const TQXSoed *end : {other->soed1, other->soed2}) {
            if (end->tip_soed == TQXSoed::TipFree)
                continue;
            const TQXElem *next = Neighbour(end, other);
            if (!next)
                continue;
            const TCadPoint s = Start(next);
            const TCadPoint t = End(next);
            const double dist = PointLineDistance(j.x, j.y, s.x, s.y, t.x, t.y);
            if (Finite(dist) && (!nearest || dist < best)) {
                nearest = next;
                best = dist;
            }
        }
        TCadPoint q = Pt(NAN, NAN);
        if (nearest)
            q = LineCross(a, b, Start(nearest), End(nearest));
        if (!Finite(q))
            q = PerpendicularFoot(j, a, b);
        if (Finite(q))
            joint->SetPoint(q);
        else
            soed_.geometry_ok = false;
    }

    TQXSoed &soed_;
    TQXElem *e1_;
    TQXElem *e2_;
};

void PlaceSash(TQXSoed &soed, TQXElem *sash, const TQXElem *frame)
{
    const TQXSpr_Rsh_Pril_Zag &zag = soed.SprRshPrilZag;
    if (zag.vid == 1)
        sash->kontur->depth = 25.0 * sash->kontur->n_pl + zag.delta_h;
    // The frame's inner edge brought back by the overlap.
    const TCadPoint n = Scaled(Rot(Sub(End(sash), Start(sash)), -90), frame->w2 - zag.delta_w);
    if (!Finite(n)) {
        soed.geometry_ok = false;
        return;
    }
    const TCadPoint a = Add(Start(frame), n);
    const TCadPoint b = Add(End(frame), n);
    const auto moveOnto = [&](TQXSoed *joint, TCadObject *along) {
        const TQXElem *next = AsElem(along);
        if (!HasEnds(next) || next == sash)
            return;
        const TCadPoint q = LineCross(a, b, Start(next), End(next));
        if (Finite(q))
            joint->SetPoint(q);
        else
            soed.geometry_ok = false;
    };
    moveOnto(sash->soed1, sash->soed1->elem1);
    moveOnto(sash->soed2, sash->soed2->elem2);
}

} // namespace

void RecalcKonturSoedGeometry(TQXSoed &soed)
{
    TQXElem *e1 = AsElem(soed.elem1);
    TQXElem *e2 = soed.elem2;
    if (!HasEnds(e1) || !HasEnds(e2)) {
        soed.geometry_ok = false;
        return;
    }
    if (e1->kontur && e2->kontur && e1->kontur->parent_kontur == e2->kontur)
        PlaceSash(soed, e1, e2);
    else
        GapHolder(soed, e1, e2).Run();
    soed.len = std::min(Distance(Start(e1), End(e1)), Distance(Start(e2), End(e2)));
}
