/*
 * Evens out a product drawing by moving joints: it equalizes light openings or sash widths, aligns
 * imposts, or spaces bars evenly. Both equalizing entry points record every joint position, work
 * out from the selection which operation applies, and put the positions back if it reports false.
 * The passes over fillings sort the openings along one axis, find the separator between each
 * neighbouring pair, and shift or place that separator. Element ends are shared state: a bar moves
 * only through its two end joints, and nothing here recalculates outlines or lengths, so
 * measurements stay as they were before the move. A last helper measures how far an impost could
 * travel vertically.
 */
#include "model/IzdEqualize.h"

#include "model/ElemEnds.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"

#include <algorithm>
#include <cmath>
#include <utility>

using elemends::AsElem;
using elemends::HasEnds;

namespace {

// Horizontal passes work in x across vertical sides, vertical passes in y
// across horizontal sides.
enum class Axis
{
    X,
    Y
};

// Returns a reference, so the move functions write through it as well as read. Writing rounds to
// the float the joint stores.
float &Coord(TQXSoed &soed, Axis axis)
{
    return axis == Axis::X ? soed.x : soed.y;
}

// The comparison is exact: a bar whose ends differ by the smallest amount is slanted, and the
// passes along x leave it out as a side.
bool IsVertical(const TQXElem *e)
{
    return HasEnds(e) && e->soed1->x == e->soed2->x;
}

bool IsHorizontal(const TQXElem *e)
{
    return HasEnds(e) && e->soed1->y == e->soed2->y;
}

// A side that runs across the axis of a pass: vertical in x, horizontal in y.
bool Crosses(const TQXElem *e, Axis axis)
{
    return axis == Axis::X ? IsVertical(e) : IsHorizontal(e);
}

// One end is enough for a side that passed Crosses, since both of its ends share this coordinate.
// The element must have its ends.
double StartOf(const TQXElem *e, Axis axis)
{
    return Coord(*e->soed1, axis);
}

// Rounds to one decimal, so 333.333 gives 333.3. With the default rounding mode a tie goes to the
// even digit: 0.25 becomes 2.5, then 2, then 0.2.
double Round1(double v)
{
    return std::nearbyint(v * 10) / 10;
}

// The light opening of a filling as its last recalculation left it.
struct Opening
{
    // The bounds are copies. Moving joints later does not change them, so a pass can keep using
    // the original sizes while it shifts bars.
    TQXZapoln *zapoln = nullptr;
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;
    bool rect = false;

    double Min(Axis axis) const { return axis == Axis::X ? x_min : y_min; }
    double Max(Axis axis) const { return axis == Axis::X ? x_max : y_max; }
    double Size(Axis axis) const { return Max(axis) - Min(axis); }
    double Centre(Axis axis) const { return (Min(axis) + Max(axis)) / 2; }
};

// Bounds over the light outline; the rectangle flag holds for four points on
// the bounds and no arc edge, compared exactly.
Opening OpeningOf(TQXZapoln *zapoln)
{
    Opening o;
    o.zapoln = zapoln;
    const QList<TCadPoint> &outline = zapoln->light_outline;
    // An empty outline leaves rect false, which keeps the filling out of both operations.
    if (outline.isEmpty())
        return o;
    o.x_min = o.x_max = outline.first().x;
    o.y_min = o.y_max = outline.first().y;
    for (const TCadPoint &p : outline) {
        o.x_min = std::min<double>(o.x_min, p.x);
        o.x_max = std::max<double>(o.x_max, p.x);
        o.y_min = std::min<double>(o.y_min, p.y);
        o.y_max = std::max<double>(o.y_max, p.y);
    }
    o.rect = outline.size() == 4 && zapoln->outline_ok;
    for (const TQXZapolnEdge &edge : zapoln->edges)
        if (edge.elem_r != 0)
            o.rect = false;
    // The bounds were taken from these same points, so exact comparison needs no tolerance. A
    // slanted four-sided outline fails because at least one point lies off the bounds.
    for (const TCadPoint &p : outline)
        if ((p.x != o.x_min && p.x != o.x_max) || (p.y != o.y_min && p.y != o.y_max))
            o.rect = false;
    return o;
}

void SortByCentre(std::vector<Opening> &openings, Axis axis)
{
    // Neighbours in this order are the pairs that get a separator. Equal centres keep the order in
    // which the openings were collected.
    std::stable_sort(openings.begin(), openings.end(), [axis](const Opening &a, const Opening &b) {
        return a.Centre(axis) < b.Centre(axis);
    });
}

// Every joint's position before an operation, put back when it fails.
class JointPositions
{
public:
    explicit JointPositions(const TQXIzd &izd)
    {
        // Joints are held by the product and by its contours, and both lists are recorded. The
        // entries are plain pointers, so an operation may move joints but must not delete any
        // before Result has run.
        for (const auto &soed : izd.soeds)
            Keep(soed.get());
        for (const auto &kontur : izd.konturs)
            for (const auto &soed : kontur->soeds)
                Keep(soed.get());
    }

    // The result passes through; false puts every joint back.
    bool Result(bool ok) const
    {
        if (!ok)
            for (const auto &[soed, at] : kept_) {
                soed->x = at.x;
                soed->y = at.y;
                soed->z = at.z;
            }
        return ok;
    }

private:
    void Keep(TQXSoed *soed) { kept_.emplace_back(soed, TCadPoint{soed->x, soed->y, soed->z}); }

    std::vector<std::pair<TQXSoed *, TCadPoint>> kept_;
};

// What moves between two neighbouring fillings: the separator (an element,
// or the element-filling joint that stands for its element) and a second
// element moved the same way.
struct Separator
{
    TCadObject *object = nullptr;
    TQXElem *companion = nullptr;

    explicit operator bool() const { return object != nullptr; }
};

// A joint is resolved to its elem2, the bar the filling rests against. An element stands for
// itself.
TQXElem *ElemOf(TCadObject *object)
{
    if (object && object->vid == TCadObject::VidSoed)
        return static_cast<TQXSoed *>(object)->elem2;
    return AsElem(object);
}

// A's side across the pass with the largest start, B's with the smallest;
// of equal values the later joint wins.
TQXElem *FarSide(const TQXZapoln *z, Axis axis)
{
    // The search starts from 0 with >=, so only sides at 0 or beyond can be taken. Null comes back
    // when no side crosses the axis.
    TQXElem *side = nullptr;
    double best = 0;
    for (const TQXSoed *soed : z->soeds)
        if (Crosses(soed->elem2, axis) && StartOf(soed->elem2, axis) >= best) {
            best = StartOf(soed->elem2, axis);
            side = soed->elem2;
        }
    return side;
}

TQXElem *NearSide(const TQXZapoln *z, Axis axis)
{
    TQXElem *side = nullptr;
    double best = 1e14;
    for (const TQXSoed *soed : z->soeds)
        if (Crosses(soed->elem2, axis) && StartOf(soed->elem2, axis) <= best) {
            best = StartOf(soed->elem2, axis);
            side = soed->elem2;
        }
    return side;
}

bool Joins(const TQXSoed &soed)
{
    return soed.tip_soed == TQXSoed::TipT || soed.tip_soed == TQXSoed::TipZapoln ||
        soed.tip_soed == TQXSoed::TipKontur;
}

// Neighbouring contours: the bars that face each other, directly or through
// the bar of a third contour that both adjoin. A later match replaces an
// earlier one.
Separator AcrossContours(const TQXIzd &izd, TQXElem *sa, TQXElem *sb)
{
    // The result names the bar to move first and its companion second. Direct joints are tried in
    // both directions, then the routes through a middle bar, whose matches overwrite a direct one.
    Separator found;
    for (const auto &soed : izd.soeds)
        if (Joins(*soed) && soed->elem2 == sa && soed->elem1 == sb) {
            found = {sa, sb};
            break;
        }
    for (const auto &soed : izd.soeds)
        if (Joins(*soed) && soed->elem1 == sa && soed->elem2 == sb) {
            found = {sb, sa};
            break;
        }

    // Y's first object is joined to SB by some other joint Z.
    const auto throughZ = [&](const TQXSoed *y) {
        for (const auto &z : izd.soeds) {
            // The joint y itself must not serve as its own link. The null checks on z->elem2 below
            // keep two missing elements from counting as a match.
            if (z.get() == y || z->elem1 != sb)
                continue;
            if (z->elem2 && z->elem2 == AsElem(y->elem1)) {
                found = {y->elem1, y->elem2};
                return;
            }
            if (z->elem2 && z->elem2 == y->elem2) {
                found = {y->elem2, AsElem(y->elem1)};
                return;
            }
        }
    };
    for (const auto &x : izd.soeds) {
        if (x->tip_soed != TQXSoed::TipKontur)
            continue;
        // Here the middle bar is x's first object. A second contour joint y must hold the same bar
        // as its elem2, and y's other object is either SB itself or is tied to SB by a further
        // joint.
        if (x->elem2 && x->elem2 == sa) {
            for (const auto &y : izd.soeds) {
                if (y == x || y->tip_soed != TQXSoed::TipKontur || !x->elem1 ||
                    y->elem2 != x->elem1)
                    continue;
                if (y->elem1 == sb) {
                    found = {x->elem1, sa};
                    // Leaves only the loop over y. A later x can still replace what was found.
                    break;
                }
                throughZ(y.get());
            }
        }
        // The mirrored case: SA is x's first object and the middle bar its second. There is no
        // break after a direct match, so the last fitting y decides.
        if (x->elem1 && x->elem1 == sa) {
            for (const auto &y : izd.soeds) {
                if (y == x || y->tip_soed != TQXSoed::TipKontur || !x->elem2 ||
                    y->elem2 != x->elem2)
                    continue;
                if (y->elem1 == sb)
                    found = {y->elem2, AsElem(y->elem1)};
                else
                    throughZ(y.get());
            }
        }
    }
    return found;
}

Separator FindSeparator(const TQXIzd &izd, const TQXZapoln *a, const TQXZapoln *b, Axis axis)
{
    TQXElem *sa = FarSide(a, axis);
    TQXElem *sb = NearSide(b, axis);
    if (a->kontur == b->kontur) {
        // Inside one contour the two fillings must share the very same bar. If A ends at one
        // impost and B begins at another, they are not neighbours and there is no separator.
        if (!sa || sa != sb)
            return {};
        for (TQXSoed *soed : a->soeds)
            if (soed->elem2 == sa)
                return {soed, nullptr};
        return {};
    }
    return AcrossContours(izd, sa, sb);
}

std::vector<Separator> Separators(const TQXIzd &izd, const std::vector<Opening> &openings,
                                  Axis axis)
{
    std::vector<Separator> out;
    // Entry i lies between openings i and i + 1, so there is one entry fewer than there are
    // openings. An empty entry keeps its place, because the passes rely on the index.
    for (std::size_t i = 0; i + 1 < openings.size(); ++i)
        out.push_back(FindSeparator(izd, openings[i].zapoln, openings[i + 1].zapoln, axis));
    return out;
}

void MoveElem(TQXElem *e, Axis axis, double by)
{
    if (!HasEnds(e))
        return;
    // Both ends shift by the same amount, so the bar keeps its direction and length. The sum is
    // made in double and rounded to float when stored.
    for (TQXSoed *soed : {e->soed1, e->soed2})
        Coord(*soed, axis) = float(Coord(*soed, axis) + by);
}

void PlaceElem(TQXElem *e, Axis axis, double at)
{
    if (!HasEnds(e))
        return;
    Coord(*e->soed1, axis) = float(at);
    Coord(*e->soed2, axis) = float(at);
}

// ---- Light openings ---------------------------------------------------------

// Moves each separator by the running sum of what its openings lack of the
// target width.
void EqualPass(const TQXIzd &izd, std::vector<Opening> openings, Axis axis)
{
    SortByCentre(openings, axis);
    double sum = 0;
    for (const Opening &o : openings)
        sum += o.Size(axis);
    // The target is rounded once, before any bar moves. The division needs at least one opening;
    // the caller passes two or more.
    const double target = Round1(sum / double(openings.size()));
    const std::vector<Separator> seps = Separators(izd, openings, axis);
    // Without a first separator the whole axis is left alone. This is what lets the caller run
    // both axes: fillings side by side between the same two horizontal bars share no horizontal
    // bar, so the y pass moves nothing.
    if (seps.empty() || !seps.front())
        return;
    double run = 0;
    for (std::size_t i = 0; i < seps.size(); ++i) {
        // Openings of 300, 400 and 500 have the target 400. The first separator moves by 100; the
        // second moves by 100 + 0 = 100, since the middle opening has already been pushed along;
        // the last one shrinks to 400. The sum also runs on past a missing separator.
        run += target - openings[i].Size(axis);
        if (!seps[i])
            continue;
        MoveElem(ElemOf(seps[i].object), axis, run);
        MoveElem(seps[i].companion, axis, run);
    }
}

// The impost's line against the frame or sash bar's inner face.
void AlignImpostToBar(const TQXElem *e, TQXElem *impost)
{
    if (!HasEnds(e) || !HasEnds(impost))
        return;
    const TQXSoed &s = *e->soed1;
    const TQXSoed &f = *e->soed2;
    // The direction in which the bar runs decides on which side of its line the impost goes. For a
    // bar at y = 1000 running towards larger x, with w2 = 30 and an impost w2 of 20, the impost
    // lands at 1000 - 30 + 20 = 990. A pair of different orientation is left as it is.
    if (IsHorizontal(e) && IsHorizontal(impost)) {
        const double y = s.x <= f.x ? s.y - e->w2 + impost->w2 : s.y + e->w2 + impost->w1;
        PlaceElem(impost, Axis::Y, y);
    } else if (IsVertical(e) && IsVertical(impost)) {
        const double x = s.y <= f.y ? s.x - e->w2 + impost->w2 : s.x + e->w2 + impost->w1;
        PlaceElem(impost, Axis::X, x);
    }
}

// The width of a sash: the cut length of its first chain bar, or the
// quantity of that bar's own row of its material where it has one.
bool SashWidth(const TQXKontur *k, double &width)
{
    for (const auto &e : k->elems) {
        if (e->n_stor != 1)
            continue;
        width = e->length;
        // When several rows carry the bar's material, the last one sets the width.
        for (const TQXCadSpecDetals &row : e->spec_detals)
            if (row.mat->id_mat == e->mat->id_mat)
                width = row.kol;
        return true;
    }
    return false;
}

bool Inside(const TCadObject *object, const TQXKontur *k)
{
    return object && object->vid == TCadObject::VidElem &&
        static_cast<const TQXElem *>(object)->kontur == k;
}

bool EqualSashes(const TQXIzd &izd, const std::vector<TQXElem *> &bars)
{
    // Several selected bars of one sash count once, so two bars of the same sash are not enough.
    std::vector<TQXKontur *> konturs;
    for (const TQXElem *e : bars)
        if (std::find(konturs.begin(), konturs.end(), e->kontur) == konturs.end())
            konturs.push_back(e->kontur);
    if (konturs.size() < 2)
        return false;
    std::stable_sort(konturs.begin(), konturs.end(),
                     [](const TQXKontur *a, const TQXKontur *b) { return a->x_max < b->x_max; });

    // Link i joins contours i and i + 1 in order of their right edges. One missing link refuses
    // the whole operation, because the shifts build on one another.
    std::vector<TQXSoed *> links;
    for (std::size_t i = 0; i + 1 < konturs.size(); ++i) {
        const TQXKontur *a = konturs[i];
        const TQXKontur *b = konturs[i + 1];
        TQXSoed *link = nullptr;
        for (const auto &soed : izd.soeds)
            if (soed->tip_soed == TQXSoed::TipKontur &&
                ((Inside(soed->elem1, a) && Inside(soed->elem2, b)) ||
                 (Inside(soed->elem1, b) && Inside(soed->elem2, a)))) {
                link = soed.get();
                break;
            }
        if (!link)
            return false;
        links.push_back(link);
    }

    // All widths are gathered before the first move, so a sash without a usable width fails with
    // nothing shifted.
    std::vector<double> widths;
    double sum = 0;
    for (const TQXKontur *k : konturs) {
        double width = 0;
        if (!SashWidth(k, width))
            return false;
        widths.push_back(width);
        sum += width;
    }
    const double average = sum / double(konturs.size());
    double shift = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
        // Widths of 500, 700 and 600 average 600. The first link moves by 600 - 500 = 100, the
        // second by 600 - 700 + 100 = 0. Unlike the pass over openings, the rounding is applied to
        // each running shift and carried into the next.
        shift = Round1(average - widths[i] + shift);
        // The facing bars of both sashes move together, which keeps the gap or overlap between
        // them.
        MoveElem(AsElem(links[i]->elem1), Axis::X, shift);
        MoveElem(links[i]->elem2, Axis::X, shift);
    }
    return true;
}

// The host bar under an impost's end joint.
TQXElem *HostOf(const TQXSoed *end)
{
    return end->elem2;
}

// Moves an impost parallel to a slanted reference onto the reference's line,
// each end where that line crosses the bar the end lies on.
void OntoLine(const TQXElem *ref, TQXElem *impost)
{
    const TQXSoed &a = *ref->soed1;
    const TQXSoed &b = *ref->soed2;
    // Both crossings are worked out before either end is written. If one has no host bar or no
    // finite crossing, the impost stays whole where it was.
    TCadPoint at[2];
    TQXSoed *ends[2] = {impost->soed1, impost->soed2};
    for (int i = 0; i < 2; ++i) {
        const TQXElem *host = HostOf(ends[i]);
        if (!HasEnds(host))
            return;
        LinesCross(a.x, a.y, b.x, b.y, host->soed1->x, host->soed1->y, host->soed2->x,
                   host->soed2->y, at[i]);
        if (!std::isfinite(at[i].x) || !std::isfinite(at[i].y))
            return;
    }
    for (int i = 0; i < 2; ++i) {
        ends[i]->x = at[i].x;
        ends[i]->y = at[i].y;
    }
}

void AlignImposts(const std::vector<TQXElem *> &imposts)
{
    // The impost selected last is the reference, so the selection order matters. The list must not
    // be empty.
    const TQXElem *ref = imposts.back();
    if (IsHorizontal(ref)) {
        for (TQXElem *e : imposts)
            if (IsHorizontal(e)) {
                // Only the coordinate across the impost changes; its ends keep their x. Imposts of
                // another direction are skipped.
                e->soed1->y = ref->soed1->y;
                e->soed2->y = ref->soed2->y;
            }
    } else if (IsVertical(ref)) {
        for (TQXElem *e : imposts)
            if (IsVertical(e)) {
                e->soed1->x = ref->soed1->x;
                e->soed2->x = ref->soed2->x;
            }
    } else {
        // A slanted impost cannot simply be given the reference's coordinates: its ends have to
        // slide along their own host bars, so each is computed as a crossing.
        const TCadPoint rs = ref->soed1->Point(), re = ref->soed2->Point();
        for (TQXElem *e : imposts)
            if (e != ref && !IsHorizontal(e) && !IsVertical(e) &&
                LinesParallel(rs, re, e->soed1->Point(), e->soed2->Point()))
                OntoLine(ref, e);
    }
}

bool EqualizeSelection(TQXIzd &izd, const std::vector<TCadObject *> &objects)
{
    std::vector<Opening> fillings;
    std::vector<TQXElem *> imposts;
    std::vector<TQXElem *> sash_bars;
    std::vector<TQXElem *> frame_bars;
    TQXElem *bar = nullptr; // the last sash or frame bar
    for (TCadObject *object : objects) {
        if (object && object->vid == TCadObject::VidZapoln) {
            const Opening o = OpeningOf(static_cast<TQXZapoln *>(object));
            // A filling that is not a rectangle is dropped without failing the operation, and it
            // does not count when the case is chosen below.
            if (o.rect)
                fillings.push_back(o);
            continue;
        }
        TQXElem *e = AsElem(object);
        if (!HasEnds(e) || !e->kontur)
            continue;
        // The joint at the first end classifies the element: a T joint makes it an impost, a
        // corner joint a bar of a sash or frame. Elements with any other joint are ignored.
        if (e->soed1->tip_soed == TQXSoed::TipT) {
            imposts.push_back(e);
        } else if (e->soed1->tip_soed == TQXSoed::TipCorner) {
            (e->kontur->parent_kontur ? sash_bars : frame_bars).push_back(e);
            bar = e;
        }
    }

    // The cases exclude one another by what else is selected. A mixture that fits none of them,
    // such as two fillings with an impost, returns false.
    const bool no_bars = sash_bars.empty() && frame_bars.empty();
    if (fillings.size() >= 2 && imposts.empty() && no_bars) {
        EqualPass(izd, fillings, Axis::X);
        EqualPass(izd, fillings, Axis::Y);
        return true;
    }
    if (fillings.empty() && imposts.size() == 1 &&
        (sash_bars.size() == 1 || frame_bars.size() == 1)) {
        // The bar used is the last one in the selection, whether it came from a sash or a frame.
        AlignImpostToBar(bar, imposts.back());
        return true;
    }
    if (fillings.empty() && imposts.empty() && frame_bars.empty() && sash_bars.size() >= 2)
        return EqualSashes(izd, sash_bars);
    if (fillings.empty() && no_bars && imposts.size() >= 2) {
        AlignImposts(imposts);
        return true;
    }
    return false;
}

// ---- Even spacing -----------------------------------------------------------

// The low boundary of the group from its first filling (the high one from its
// last): the outermost start of a side across the pass, taken out to the bar
// a sash side adjoins.
double Boundary(const TQXIzd &izd, const TQXZapoln *z, Axis axis, bool low)
{
    // The starting values lie beyond any expected coordinate for the low side and at 0 for the
    // high side, so the first qualifying side replaces them.
    double bound = low ? 100000000009.0 : 0;
    double c = low ? 1e12 : 0;
    for (const TQXSoed *soed : z->soeds) {
        const TQXElem *side = soed->elem2;
        // Only sides held by the filling's own joints count, and only those lying across the pass.
        if (soed->elem1 != z || !Crosses(side, axis) || side->soed1->tip_soed <= 0)
            continue;
        const double start = StartOf(side, axis);
        if (low ? !(start < bound) : !(start > bound))
            continue;
        for (const auto &pril : izd.soeds) {
            if (pril->tip_soed != TQXSoed::TipKontur)
                continue;
            // A sash side at 70 that adjoins a frame bar at 40 gives c = 40, so the low boundary
            // becomes 40 instead of 70. If several contour joints touch the side, the last one
            // decides.
            if (pril->elem1 == side && HasEnds(pril->elem2))
                c = StartOf(pril->elem2, axis);
            else if (pril->elem2 == side)
                c = bound;
        }
        bound = start;
        // A value of c left from an earlier side cannot win here: the bound was already at least
        // as far out as that c, and the new start is further out still.
        if (low ? c < bound : c > bound)
            bound = c;
    }
    return bound;
}

bool SpacePass(const TQXIzd &izd, std::vector<Opening> openings, Axis axis)
{
    SortByCentre(openings, axis);
    const double low = Boundary(izd, openings.front().zapoln, axis, true);
    const double high = Boundary(izd, openings.back().zapoln, axis, false);
    // Spacing is between bar lines, not light openings. With low = 0, high = 1800 and three
    // fillings the step is 600, and the separators go to 600 and 1200.
    const double step = (high - low) / double(openings.size());
    const std::vector<Separator> seps = Separators(izd, openings, axis);
    // Reading the front needs at least two openings, which the caller checks. Here a missing first
    // separator is a failure, whereas a later missing one is skipped and its slot k stays empty.
    if (!seps.front())
        return false;
    for (std::size_t k = 1; k <= seps.size(); ++k) {
        const Separator &sep = seps[k - 1];
        if (!sep)
            continue;
        PlaceElem(ElemOf(sep.object), axis, low + double(k) * step);
        PlaceElem(sep.companion, axis, low + double(k) * step);
    }
    return true;
}

// Whether no two openings overlap in the axis (bounds of one inside the
// other's, ends included).
bool Apart(const std::vector<Opening> &openings, Axis axis)
{
    for (std::size_t i = 0; i < openings.size(); ++i)
        for (std::size_t j = i + 1; j < openings.size(); ++j) {
            const Opening &a = openings[i];
            const Opening &b = openings[j];
            if ((a.Min(axis) <= b.Min(axis) && b.Min(axis) <= a.Max(axis)) ||
                (a.Min(axis) <= b.Max(axis) && b.Max(axis) <= a.Max(axis)))
                return false;
        }
    return true;
}

bool SpaceSelection(TQXIzd &izd)
{
    // Works from the selected flags of the product rather than from a passed list. If several
    // imposts or bars are selected, the last one met in contour order is used.
    std::vector<Opening> openings;
    TQXElem *impost = nullptr; // Q
    TQXElem *bar = nullptr;    // K
    for (const auto &k : izd.konturs) {
        for (const auto &z : k->zapolns) {
            if (!z->selected)
                continue;
            const Opening o = OpeningOf(z.get());
            // One selected filling that is not a rectangle ends the operation before anything has
            // moved. It still counts as success.
            if (!o.rect)
                return true;
            openings.push_back(o);
        }
        for (const auto &e : k->elems) {
            if (!e->selected || !HasEnds(e.get()))
                continue;
            if (e->soed1->tip_soed == TQXSoed::TipT)
                impost = e.get();
            else if (e->soed1->tip_soed == TQXSoed::TipCorner)
                bar = e.get();
        }
    }

    // The impost takes the bar's own line, without the width offsets used when aligning for equal
    // openings. Spacing of selected fillings still follows.
    if (impost && bar) {
        if (IsHorizontal(impost) && IsHorizontal(bar))
            PlaceElem(impost, Axis::Y, bar->soed1->y);
        else if (IsVertical(impost) && IsVertical(bar))
            PlaceElem(impost, Axis::X, bar->soed1->x);
    }
    // One opening has no neighbour to be spaced against.
    if (openings.size() < 2)
        return true;

    // A row of fillings is apart in x but overlaps in y, so only the x pass runs. A two-by-two
    // grid overlaps in both axes, so neither runs and the result is still true.
    const bool side_by_side = Apart(openings, Axis::X);
    const bool stacked = Apart(openings, Axis::Y);
    if (side_by_side && !SpacePass(izd, openings, Axis::X))
        return false;
    if (stacked && !SpacePass(izd, openings, Axis::Y))
        return false;
    return true;
}

} // namespace

bool EqualizeLightOpenings(TQXIzd &izd, const std::vector<TCadObject *> &objects)
{
    // The positions must be recorded before the operation starts, since some failures are found
    // only after joints have moved.
    const JointPositions before(izd);
    return before.Result(EqualizeSelection(izd, objects));
}

bool EqualizeByImposts(TQXIzd &izd)
{
    const JointPositions before(izd);
    return before.Result(SpaceSelection(izd));
}

void GetImpostVertRange(const TQXElem *host_start, const TQXElem *host_end, const TQXElem *impost,
                        double &above, double &below)
{
    // For an impost that is not horizontal, or whose first end is not a T joint, both outputs are
    // left untouched, so the caller has to initialise them.
    if (!IsHorizontal(impost) || impost->soed1->tip_soed != TQXSoed::TipT)
        return;
    const double y0 = impost->soed1->y;
    above = 0;
    below = 0;
    // The farthest host end on each side sets the range. An impost at y = 600 between hosts
    // running from 0 to 1400 gives above = 800 and below = 600. Starting from 0 keeps both values
    // from going negative, and a host without ends adds nothing.
    for (const TQXElem *host : {host_end, host_start}) {
        if (!HasEnds(host))
            continue;
        for (const TQXSoed *end : {host->soed1, host->soed2}) {
            if (end->y - y0 > above)
                above = end->y - y0;
            if (y0 - end->y > below)
                below = y0 - end->y;
        }
    }
}
