/*
 * Turns the joints that bound a filling into its light and glass outlines. BuildJointChain first
 * finds a closed ring of contour joints by backtracking; BuildZapolnOutlines then walks that ring,
 * crosses the offset lines or circles of neighbouring elements at each corner, and appends one
 * point for a straight side or a run of points for an arc. The chain and zapoln.soeds share their
 * indexes, so both must come from the same unchanged filling. The walk may turn the sign of an
 * arc's h, and the caller's ArcReversal keeps such arcs turned until it restores them or is
 * destroyed.
 */
#include "model/ZapolnOutline.h"

#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Candidate joints tried before the chain search gives up; a real filling
// needs a few dozen.
constexpr long ChainSearchLimit = 1'000'000;

// Both outlines get this many points for an arc, so one index means the same place in the light
// and in the glass outline.
constexpr int ArcSteps = 50;

TCadPoint Sub(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

TCadPoint Add(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x + b.x, a.y + b.y, 0};
}

TCadPoint Times(const TCadPoint &v, double k)
{
    return {float(v.x * k), float(v.y * k), 0};
}

TCadPoint Rotated(const TCadPoint &v, double degrees)
{
    TCadPoint out;
    RotatePointDeg(v, degrees, out);
    out.z = 0;
    return out;
}

TCadPoint Scaled(const TCadPoint &v, double length)
{
    TCadPoint out;
    ScaleToLength(v, length, out);
    out.z = 0;
    return out;
}

TCadPoint At(const TQXSoed *soed)
{
    return {soed->x, soed->y, 0};
}

bool IsZero(const TCadPoint &v)
{
    return v.x == 0 && v.y == 0;
}

bool Finite(const TCadPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// ComputeCase offsets such an element by half of w_mat, any other by the full width: 80 gives 40
// here and 80 otherwise. Only the first end decides.
bool StartsAtT(const TQXElem *e)
{
    return e->soed1 && e->soed1->tip_soed == 2;
}

// The test does not look at h, so it is meaningful only where the caller already knows that the
// element is an arc.
bool IsArchedImpost(const TQXElem *e)
{
    return e->soed1 && e->soed2 && e->soed1->tip_soed == 2 && e->soed2->tip_soed == 2;
}

bool HasTEnd(const TQXElem *e)
{
    return (e->soed1 && e->soed1->tip_soed == 2) || (e->soed2 && e->soed2->tip_soed == 2);
}

// Depth-first search that picks one joint for each bounding element, so that joint d links element
// d with element d + 1 and the last one leads back to element 0. It keeps a reference to the
// element list, which must outlive it, be non-empty and hold elements with a contour.
class ChainSearch
{
public:
    explicit ChainSearch(const std::vector<TQXElem *> &elems)
        : elems_(elems), current_(elems.size(), nullptr)
    {}

    // Only the first d entries of current_ belong to the path being tried; later ones are left
    // from abandoned branches and are overwritten before use.
    void Visit(std::size_t d)
    {
        const TQXElem *e = elems_[d];
        const bool last = d + 1 == elems_.size();
        for (const auto &candidate : e->kontur->soeds) {
            // The count runs over all depths together, because the number of branches and not the
            // depth makes a search long. Once it is exceeded, every level returns and Complete()
            // reports false even if a ring was found before.
            if (++steps_ > ChainSearchLimit) {
                exhausted_ = true;
                return;
            }
            TQXSoed *j = candidate.get();
            if (j->tip_soed != 1 && j->tip_soed != 2)
                continue;
            if (j->elem1 != e && j->elem2 != e)
                continue;
            // A joint may serve once per ring. With two elements this forces two different joints
            // between them instead of the same one there and back.
            if (std::find(current_.begin(), current_.begin() + d, j) != current_.begin() + d)
                continue;
            if (!last && j->elem1 != elems_[d + 1] && j->elem2 != elems_[d + 1])
                continue;
            // A corner joint is accepted only from its elem1 side, which fixes the direction of
            // the ring; a T-joint may be passed from either side.
            if (j->tip_soed == 1 && j->elem1 != e)
                continue;
            current_[d] = j;
            if (last) {
                if (j->elem1 == elems_[0] || j->elem2 == elems_[0]) {
                    // The search goes on after a hit, so a later ring replaces this one.
                    found_ = current_;
                    complete_ = true;
                }
            } else {
                Visit(d + 1);
                if (exhausted_)
                    return;
            }
        }
    }

    bool Complete() const { return complete_ && !exhausted_; }
    const std::vector<TQXSoed *> &Found() const { return found_; }

private:
    const std::vector<TQXElem *> &elems_;
    std::vector<TQXSoed *> current_;
    std::vector<TQXSoed *> found_;
    long steps_ = 0;
    bool complete_ = false;
    bool exhausted_ = false;
};

// The corners of one filling: where its stretch along one bounding element
// ends and its stretch along the next begins.
class Corners
{
public:
    Corners(const TQXZapoln &zapoln, const std::vector<TArrTempElem> &chain)
        : zapoln_(zapoln), chain_(chain), n_(int(chain.size()))
    {
        polygon_.reserve(chain.size());
        for (const TArrTempElem &row : chain)
            polygon_.push_back(At(row.soed));
    }

    // Corner i between E_i and E_{i+1}; false when it has no point.
    bool Compute(int i, TCadPoint &light, TCadPoint &glass) const
    {
        const bool ok = ComputeCase(i, light, glass);
        return ok && Finite(light) && Finite(glass);
    }

private:
    // Corner numbers may run past both ends: with four elements -1 becomes 3 and 5 becomes 1. The
    // second modulo is needed because % keeps the sign of a negative k.
    int Wrap(int k) const { return ((k % n_) + n_) % n_; }
    TQXElem *E(int k) const { return chain_[Wrap(k)].elem; }
    TCadPoint J(int k) const { return At(chain_[Wrap(k)].soed); }
    double Raz(int k) const { return zapoln_.soeds[Wrap(k)]->SprRshZapolnZag.razmer; }

    bool Inside(const TCadPoint &p) const { return PointInPolygon(p, polygon_); }

    TQXSoed *Between(const TQXElem *a, const TQXElem *b) const
    {
        return zapoln_.izd ? zapoln_.izd->FindSoedBetween(a, b) : nullptr;
    }

    // Crossing of the line through the two points moved by `offset` with
    // the circle about `centre`; the one nearer to `ref`.
    static bool LineCircle(const TCadPoint &p1, const TCadPoint &p2, const TCadPoint &offset,
                           const TCadPoint &centre, double radius, const TCadPoint &ref,
                           TCadPoint &out)
    {
        double x = 0;
        double y = 0;
        if (!LineCircleCross(x, y, centre.x, centre.y, radius, p1.x + offset.x, p1.y + offset.y,
                             p2.x + offset.x, p2.y + offset.y, ref.x, ref.y))
            return false;
        out = {float(x), float(y), 0};
        return true;
    }

    // A straight element `line` meeting the arc `arc` (one corner of cases 2
    // and 3); n points from the straight element into the filling.
    bool ArcAndLine(const TQXElem *arc, const TQXElem *line, const TCadPoint &n, double raz,
                    const TCadPoint &ref, TCadPoint &light, TCadPoint &glass) const
    {
        const TCadPoint oL = Scaled(n, line->w2);
        const TCadPoint oG = Scaled(n, line->w2 - raz);
        const TCadPoint p1 = At(line->soed1);
        const TCadPoint p2 = At(line->soed2);
        const TCadPoint zero;
        const double r = arc->r;
        // With T-joints at both ends the filling may lie on either side of the arc, so the sign of
        // h is not used. The unshifted line is crossed with the inner glass circle first, and the
        // side whose crossing falls inside the joint polygon is taken. For r 1000, w_mat 80 and
        // raz 10 the inner radii are 970 for glass and 960 for light, the outer ones 1030 and
        // 1040.
        if (IsArchedImpost(arc)) {
            const double w = arc->w_mat;
            TCadPoint probe;
            if (LineCircle(p1, p2, zero, arc->arc_centre, r - w / 2 + raz, ref, probe) &&
                Inside(probe))
                return LineCircle(p1, p2, oG, arc->arc_centre, r - w / 2 + raz, ref, glass) &&
                    LineCircle(p1, p2, oL, arc->arc_centre, r - w / 2, ref, light);
            if (LineCircle(p1, p2, zero, arc->arc_centre, r + w / 2 - raz, ref, probe) &&
                Inside(probe))
                return LineCircle(p1, p2, oG, arc->arc_centre, r + w / 2 - raz, ref, glass) &&
                    LineCircle(p1, p2, oL, arc->arc_centre, r + w / 2, ref, light);
            return false;
        }
        // A positive h puts the filling on the side of the centre, so the width is taken off the
        // radius; otherwise it is added. In both cases raz moves the glass back towards the arc.
        if (arc->h > 0)
            return LineCircle(p1, p2, oG, arc->arc_centre, r - arc->w2 + raz, ref, glass) &&
                LineCircle(p1, p2, oL, arc->arc_centre, r - arc->w2, ref, light);
        return LineCircle(p1, p2, oG, arc->arc_centre, r + arc->w2 - raz, ref, glass) &&
            LineCircle(p1, p2, oL, arc->arc_centre, r + arc->w2, ref, light);
    }

    static bool Straight(const TCadPoint &j, const TCadPoint &dirC, const TCadPoint &dirN, double c,
                         double n, TCadPoint &out)
    {
        // dirC leads back along the chain and dirN forward, so they are turned in opposite senses
        // for both normals to point into the filling.
        const TCadPoint nC = Scaled(Rotated(dirC, 90), 1);
        const TCadPoint nN = Scaled(Rotated(dirN, -90), 1);
        const TCadPoint a = Add(j, Times(nC, c));
        const TCadPoint b = Add(a, dirC);
        const TCadPoint p = Add(j, Times(nN, n));
        const TCadPoint q = Add(p, dirN);
        LinesCross(a.x, a.y, b.x, b.y, p.x, p.y, q.x, q.y, out);
        out.z = 0;
        // Success is judged by the crossing itself: a coordinate that is infinite or NaN means
        // there is no corner.
        return Finite(out);
    }

    bool ComputeCase(int i, TCadPoint &light, TCadPoint &glass) const
    {
        const TQXElem *c = E(i);
        const TQXElem *nx = E(i + 1);
        if (!c->soed1 || !c->soed2 || !nx->soed1 || !nx->soed2)
            return false;
        const TCadPoint j = J(i);
        const double raz = Raz(i);
        // The offset to the light line; the glass line lies raz closer to the joint line. A width
        // of 70 with raz 10 gives 70 and 60, or 35 and 25 when the element starts at a T-joint.
        const double dC = StartsAtT(c) ? c->w_mat / 2 : c->w_mat;
        const double gC = dC - raz;
        const double dN = StartsAtT(nx) ? nx->w_mat / 2 : nx->w_mat;
        const double gN = dN - Raz(i + 1);

        TCadPoint dirC;
        if (c->h == 0) {
            dirC = Sub(J(i - 1), j);
            // Two joints at the same place give no direction, so the stretch before them is used
            // instead.
            if (IsZero(dirC))
                dirC = Sub(J(i - 2), J(i - 1));
        } else {
            // The tangent at the joint is the radius turned by a right angle; the sign of h
            // selects the one that leads back along the chain, as the straight case does.
            dirC = Rotated(Sub(c->arc_centre, j), c->h > 0 ? -90 : 90);
        }
        TCadPoint dirN =
            nx->h == 0 ? Sub(J(i + 1), j) : Rotated(Sub(nx->arc_centre, j), nx->h > 0 ? 90 : -90);
        if (IsZero(dirN))
            dirN = Sub(J(i + 2), J(i + 1));

        // Two halves of one arc meet tangentially, but their directions come
        // from single-precision points: a thousandth of a degree is no corner.
        const double angle = AngleBetween(dirC, dirN);
        // Nearly parallel sides have no reliable crossing, so the corner is the joint moved along
        // the normal of the current element. This must come before the cases below, which all
        // compute crossings.
        if (angle < 1e-3 || angle > 360 - 1e-3 || std::abs(angle - 180) < 1e-3) {
            const TCadPoint n = Scaled(Rotated(dirC, 90), 1);
            light = Add(j, Times(n, dC));
            glass = Add(j, Times(n, gC));
            return true;
        }

        if (c->h != 0 && nx->h == 0) {
            const TQXSoed *jc = Between(c, nx);
            const TQXSoed *jn = Between(nx, E(i + 2));
            if (!jc || !jn)
                return false;
            // This vector runs forward along the straight element, hence -90 where the backward
            // dirC needs 90. Its length does not matter, as ArcAndLine rescales it.
            const TCadPoint n = Rotated(Sub(At(jn), At(jc)), -90);
            return ArcAndLine(c, nx, n, raz, At(jc), light, glass);
        }
        if (c->h == 0 && nx->h != 0) {
            const TQXSoed *jc = Between(c, nx);
            const TQXSoed *jp = Between(E(i - 1), c);
            if (!jc || !jp)
                return false;
            const TCadPoint n = Rotated(Sub(At(jc), At(jp)), -90);
            return ArcAndLine(nx, c, n, raz, At(jc), light, glass);
        }
        // Two arcs are met as circles unless the pair begins and ends at corner joints; those fall
        // through to Straight and are treated as their tangents at the joint.
        if (c->h != 0 && nx->h != 0 && !(c->soed1->tip_soed == 1 && nx->soed2->tip_soed == 1)) {
            if (!IsArchedImpost(c) && !IsArchedImpost(nx))
                return false;
            const double aC = IsArchedImpost(c) ? c->w_mat / 2 : c->w_mat;
            const double aN = IsArchedImpost(nx) ? nx->w_mat / 2 : nx->w_mat;
            const int signs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
            bool haveGlass = false;
            bool haveLight = false;
            // The second point starts as NaN, so that one still not finite after the call shows
            // that the circles only touch.
            const float nan = std::numeric_limits<float>::quiet_NaN();
            for (const auto &s : signs) {
                TCadPoint g1, g2{nan, nan, 0};
                if (!CirclesCross(g1, g2, c->arc_centre.x, c->arc_centre.y, nx->arc_centre.x,
                                  nx->arc_centre.y, c->r + s[0] * (aC - raz),
                                  nx->r + s[1] * (aN - raz)))
                    continue;
                // Circles that touch meet in one point, which is then the corner.
                const bool touch = !Finite(g2);
                TCadPoint l1, l2{nan, nan, 0};
                const bool lightMeets =
                    CirclesCross(l1, l2, c->arc_centre.x, c->arc_centre.y, nx->arc_centre.x,
                                 nx->arc_centre.y, c->r + s[0] * aC, nx->r + s[1] * aN);
                if (lightMeets && !Finite(l2))
                    l2 = l1;
                const double d1 = DistanceXY(g1, j);
                const double d2 = touch ? d1 : DistanceXY(g2, j);
                // Of two crossings only the one nearer to the joint is considered, and it must lie
                // inside the joint polygon. The light point is taken from the same position in its
                // own pair, and a later sign combination that passes replaces an earlier one.
                if (!touch && d2 < d1 && Inside(g2)) {
                    glass = g2;
                    haveGlass = true;
                    if (lightMeets) {
                        light = l2;
                        haveLight = true;
                    }
                } else if ((touch || d1 < d2) && Inside(g1)) {
                    glass = g1;
                    haveGlass = true;
                    if (lightMeets) {
                        light = l1;
                        haveLight = true;
                    }
                }
            }
            return haveGlass && haveLight;
        }
        return Straight(j, dirC, dirN, dC, dN, light) && Straight(j, dirC, dirN, gC, gN, glass);
    }

    const TQXZapoln &zapoln_;
    const std::vector<TArrTempElem> &chain_;
    const int n_;
    std::vector<TCadPoint> polygon_;
};

void AppendUnique(QList<double> &values, double v)
{
    if (!values.contains(v))
        values.append(v);
}

} // namespace

ArcReversal::~ArcReversal()
{
    for (auto it = flipped_.rbegin(); it != flipped_.rend(); ++it)
        (*it)->h = -(*it)->h;
}

void ArcReversal::Flip(TQXElem *elem)
{
    elem->h = -elem->h;
    flipped_.push_back(elem);
}

bool ArcReversal::Restore(TQXElem *elem)
{
    const auto it = std::find(flipped_.begin(), flipped_.end(), elem);
    if (it == flipped_.end())
        return false;
    elem->h = -elem->h;
    // Taking the entry out keeps the destructor from turning the element a second time.
    flipped_.erase(it);
    return true;
}

// The index must lie within the chain, only the previous one is wrapped. The result ignores the
// sign of h, so it stays true after a flip and a second Flip would undo the first.
bool ArcReversalHolds(const std::vector<TArrTempElem> &chain, int i)
{
    const int n = int(chain.size());
    const TQXElem *e = chain[i].elem;
    if (e->h == 0 || !HasTEnd(e) || !e->soed1 || !e->soed2)
        return false;
    const TCadPoint c = e->arc_centre;
    const TCadPoint prev = At(chain[(i + n - 1) % n].soed);
    const double a1 = AngleBetween(Sub(prev, c), Sub(At(chain[i].soed), c));
    const double a2 = AngleBetween(Sub(At(e->soed1), c), Sub(At(e->soed2), c));
    // One angle is the stretch used by the filling, the other the whole element. They disagree
    // when just one is a half turn or more: 200 and 160 give true, 200 and 190 false, and 180 with
    // 180 still counts as true.
    return (a1 >= 180 || a2 >= 180) && !(a1 > 180 && a2 > 180);
}

bool BuildJointChain(const TQXZapoln &zapoln, std::vector<TArrTempElem> &chain)
{
    chain.clear();
    std::vector<TQXElem *> elems;
    elems.reserve(zapoln.soeds.size());
    for (const TQXSoed *soed : zapoln.soeds) {
        if (!soed->elem2 || !soed->elem2->kontur)
            return false;
        elems.push_back(soed->elem2);
    }
    if (elems.empty())
        return false;
    ChainSearch search(elems);
    search.Visit(0);
    if (!search.Complete())
        return false;
    chain.reserve(elems.size());
    for (std::size_t i = 0; i < elems.size(); ++i)
        chain.push_back({elems[i], search.Found()[i]});
    return true;
}

bool BuildZapolnOutlines(TQXZapoln &zapoln, const std::vector<TArrTempElem> &chain,
                         ArcReversal &reversal)
{
    zapoln.glass_outline.clear();
    zapoln.light_outline.clear();
    zapoln.rskl_base.clear();
    zapoln.pos_x.clear();
    zapoln.pos_y.clear();

    const Corners corners(zapoln, chain);
    const int n = int(chain.size());
    // Corner i ends side i and begins side i + 1 (the last one begins the
    // first side): it is worked out once for both unless an arc turned over
    // in between. The edges set below are read by no corner, but for an edge
    // that is also a corner or T-joint of the contour (nothing the program
    // makes): then every corner is worked out anew.
    const bool keep = std::none_of(zapoln.soeds.begin(), zapoln.soeds.end(), [](const TQXSoed *soed) {
        return soed->tip_soed == TQXSoed::TipCorner || soed->tip_soed == TQXSoed::TipT;
    });
    struct KeptCorner
    {
        bool kept = false;
        TCadPoint light, glass;
    };
    KeptCorner closing; // corner n - 1, worked out for the first side
    KeptCorner previous;
    for (int i = 0; i < n; ++i) {
        TCadPoint ls, gs, le, ge;
        if (previous.kept) {
            ls = previous.light;
            gs = previous.glass;
        } else if (!corners.Compute(i - 1, ls, gs)) {
            return false;
        }
        // Corner -1 wraps to corner n - 1, so the last side can end exactly where the first began.
        if (i == 0)
            closing = {keep, ls, gs};
        if (i == n - 1 && closing.kept) {
            le = closing.light;
            ge = closing.glass;
        } else if (!corners.Compute(i, le, ge)) {
            return false;
        }
        previous = {keep, le, ge};

        TQXElem *e = chain[i].elem;
        if (ArcReversalHolds(chain, i)) {
            // The flip comes after both corners of this side are known but before its points are
            // made, so the sweep below sees the new sign. The kept corners were computed with the
            // old sign and are dropped, which makes the next side work out its start again.
            reversal.Flip(e);
            closing.kept = false;
            previous.kept = false;
        }

        TQXSoed *soed = zapoln.soeds[i];
        soed->x = gs.x;
        soed->y = gs.y;
        soed->z = 0;
        soed->x2 = ge.x;
        soed->y2 = ge.y;
        soed->z2 = 0;

        zapoln.rskl_base.append(zapoln.rskl_sys.rskl_vid_basa != 0 ? le : ge);
        AppendUnique(zapoln.pos_x, ge.x);
        AppendUnique(zapoln.pos_y, ge.y);

        // A straight side adds only its end, since its start is the end of the side before. Four
        // straight sides give 4 points; with one of them an arc there are 53.
        if (e->h == 0) {
            zapoln.light_outline.append(le);
            zapoln.glass_outline.append(ge);
            continue;
        }
        const TCadPoint c = e->arc_centre;
        const TCadPoint gS = Sub(gs, c), gE = Sub(ge, c), lS = Sub(ls, c), lE = Sub(le, c);
        const double toRad = std::numbers::pi / 180;
        const double sign = e->h > 0 ? -1 : 1;
        // Light and glass corners lie at different angles about the centre, so each outline has
        // its own sweep. With a positive h the angle is measured from end to start and then
        // applied negatively.
        const double aG = (e->h > 0 ? AngleBetween(gE, gS) : AngleBetween(gS, gE)) * toRad;
        const double aL = (e->h > 0 ? AngleBetween(lE, lS) : AngleBetween(lS, lE)) * toRad;
        // Counting from 1 leaves out the start, which is already there, and step 50 lands on the
        // end; a sweep of 90 degrees advances by 1.8.
        for (int k = 1; k <= ArcSteps; ++k) {
            TCadPoint g, l;
            RotatePointRad(gS, sign * aG / ArcSteps * k, g);
            RotatePointRad(lS, sign * aL / ArcSteps * k, l);
            zapoln.glass_outline.append(Add(c, g));
            zapoln.light_outline.append(Add(c, l));
        }
    }
    return true;
}
