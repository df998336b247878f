/*
 * Builds a product's tree of parts, keeps the links between them consistent and lays one contour
 * inside another. The Add methods take ownership and return a raw pointer to the stored part; the
 * Remove methods take the part out first and then clear links to it through DropLinksTo, so the
 * part handed back can outlive its place in the tree. PlaceInnerKontur pairs bars through the
 * contour-to-contour joints, moves the sash corners and then fits the sash arcs to them.
 * IsGeometryValid reads the finished result, so it belongs after placement and after the spec rows
 * are gathered. Parameter lines are kept sorted from the first UpdateParamList on, and AddParam
 * relies on that order.
 */
#include "model/QXIzd.h"

#include "core/Messages.h"
#include "model/ElemEnds.h"
#include "model/Geometry.h"
#include "model/IzdLinks.h"
#include "model/OwnedList.h"
#include "model/QXAks.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SpecEngine.h"
#include "model/SprLookups.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

using elemends::AsElem;

namespace {

TCadPoint At(const TQXSoed *soed)
{
    return {soed->x, soed->y, soed->z};
}

// The result is flat: z is dropped so that differences in depth never enter the angles and lengths
// worked out in the plane.
TCadPoint Sub(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

// Turns a vector and gives it a set length, which makes an offset from a bar's direction in one
// call: the length of v itself does not matter.
TCadPoint Turned(const TCadPoint &v, double degrees, double length)
{
    TCadPoint out;
    RotatePointDeg(v, degrees, out);
    ScaleToLength(out, length, out);
    out.z = 0;
    return out;
}

// Looks at x and y only, the two coordinates that a failed crossing can spoil.
bool Finite(const TCadPoint &p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The parameter name of a "name=value" line.
QString LineName(const QString &line)
{
    // Cuts at the first '=', so "a=b=c" is named "a"; a line without '=' is all name.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

} // namespace

TQXIzd::TQXIzd(TSpecEngine *engine) : engine(engine)
{
    // The product is its own product link, so code that follows izd from a part works on the
    // product as well.
    izd = this;
    vid = VidIzd;
    vst.id_vst = -1;
}

// Members are destroyed in reverse order: accessories, then joints, then the
// contours, so nothing dangles while it is freed.
TQXIzd::~TQXIzd() = default;

// For w = 1000 and h = 1500 the corners are (1000, 0), (0, 0), (0, 1500), (1000, 1500). Bar i runs
// from corner i to corner i + 1, so bar 0 is the bottom one, which matches the side order of
// mat_rama, and bar 3 closes the ring back to corner 0.
void TQXIzd::MakeRectangle(int w, int h)
{
    TQXKontur *k = AddKontur(std::make_unique<TQXKontur>(nullptr, this, 0, 0, 0, 1, 0));
    const double xy[4][2] = {{double(w), 0}, {0, 0}, {0, double(h)}, {double(w), double(h)}};
    TQXSoed *corners[4];
    for (int i = 0; i < 4; ++i) {
        auto corner = std::make_unique<TQXSoed>(TQXSoed::TipCorner, xy[i][0], xy[i][1], 0, this, k, 0);
        // The raw pointer is taken before the move empties the unique_ptr; the joint itself stays
        // at the same address, so the bars below can refer to it.
        corners[i] = corner.get();
        k->AddSoed(std::move(corner));
    }
    TQXElem *bars[4];
    for (int i = 0; i < 4; ++i)
        bars[i] = k->AddElem(std::make_unique<TQXElem>(mat_rama[i], color, corners[i],
                                                       corners[(i + 1) % 4], this, k, 0, 0));
    TQXZapoln *z = k->AddZapoln(std::make_unique<TQXZapoln>(zapoln, this, k, 0));
    for (TQXElem *bar : bars) {
        // One joint per side ties the filling to its bar. The filling gets a plain pointer while
        // the contour owns the joint, so z->AddSoed has to come before the move.
        auto edge = std::make_unique<TQXSoed>(TQXSoed::TipZapoln, 0, 0, 0, this, k, 0);
        edge->elem1 = z;
        edge->elem2 = bar;
        z->AddSoed(edge.get());
        k->AddSoed(std::move(edge));
    }
}

// With last_id at 7, 0 yields 8, a given 20 yields 20 and raises last_id to 20, and a given 5
// yields 5 and leaves last_id at 7. Ids read from a document in any order therefore never pull the
// counter back.
int TQXIzd::TakeId(int given)
{
    const int taken = given != 0 ? given : last_id + 1;
    if (taken > last_id)
        last_id = taken;
    return taken;
}

// The returned pointer stays good when the vector grows, because only the unique_ptrs move, not
// the contours.
TQXKontur *TQXIzd::AddKontur(std::unique_ptr<TQXKontur> kontur)
{
    konturs.push_back(std::move(kontur));
    return konturs.back().get();
}

TQXSoed *TQXIzd::AddSoed(std::unique_ptr<TQXSoed> soed)
{
    soeds.push_back(std::move(soed));
    return soeds.back().get();
}

TQXAks *TQXIzd::AddAks(std::unique_ptr<TQXAks> aks)
{
    aks->izd = this;
    akss.push_back(std::move(aks));
    return akss.back().get();
}

// The contour leaves konturs before links are dropped. DropLinksTo walks only what is still in the
// product, which is why the links inside the removed contour survive and it can be put back whole.
std::unique_ptr<TQXKontur> TQXIzd::RemoveKontur(TQXKontur *kontur)
{
    std::unique_ptr<TQXKontur> out = TakeOut(konturs, kontur);
    if (!out)
        return out;
    // The contour takes its parts with it; links among them stay.
    DropLinksTo(out.get());
    for (const auto &soed : out->soeds)
        DropLinksTo(soed.get());
    for (const auto &elem : out->elems)
        DropLinksTo(elem.get());
    for (const auto &zapoln : out->zapolns)
        DropLinksTo(zapoln.get());
    return out;
}

// Searches the product-level joints only; a joint owned by a contour is not found here and gives
// null.
std::unique_ptr<TQXSoed> TQXIzd::RemoveSoed(TQXSoed *soed)
{
    std::unique_ptr<TQXSoed> out = TakeOut(soeds, soed);
    if (out)
        DropLinksTo(out.get());
    return out;
}

std::unique_ptr<TQXAks> TQXIzd::RemoveAks(TQXAks *aks)
{
    return TakeOut(akss, aks);
}

// Compares addresses only. Product joints and contours clear their own links, while the two
// anchors of an accessory are cleared here; an accessory that loses an anchor stays in the list
// with a null one.
void TQXIzd::DropLinksTo(const TCadObject *gone)
{
    for (const auto &soed : soeds)
        soed->DropLinksTo(gone);
    for (const auto &aks : akss) {
        if (aks->soed1 == gone)
            aks->soed1 = nullptr;
        if (aks->soed2 == gone)
            aks->soed2 = nullptr;
    }
    for (const auto &kontur : konturs)
        kontur->DropLinksTo(gone);
}

// A linear walk in which the first match wins. Zero and negative ids are refused at once, so a
// part without a real id is never returned by accident.
TCadObject *TQXIzd::FindObjectById(int wanted) const
{
    if (wanted <= 0)
        return nullptr;
    for (const auto &soed : soeds)
        if (soed->id == wanted)
            return soed.get();
    for (const auto &aks : akss)
        if (aks->id == wanted)
            return aks.get();
    for (const auto &kontur : konturs) {
        if (kontur->id == wanted)
            return kontur.get();
        for (const auto &soed : kontur->soeds)
            if (soed->id == wanted)
                return soed.get();
        for (const auto &elem : kontur->elems)
            if (elem->id == wanted)
                return elem.get();
        for (const auto &zapoln : kontur->zapolns) {
            if (zapoln->id == wanted)
                return zapoln.get();
            for (const auto &elem : zapoln->rskl_elems)
                if (elem->id == wanted)
                    return elem.get();
            for (const auto &soed : zapoln->rskl_soeds)
                if (soed->id == wanted)
                    return soed.get();
        }
    }
    return nullptr;
}

// Visits the same parts as FindObjectById, so a new kind of part has to be added to both walks.
void TQXIzd::ClearSelection()
{
    for (const auto &soed : soeds)
        soed->selected = false;
    for (const auto &aks : akss)
        aks->selected = false;
    for (const auto &kontur : konturs) {
        kontur->selected = false;
        for (const auto &elem : kontur->elems)
            elem->selected = false;
        for (const auto &soed : kontur->soeds)
            soed->selected = false;
        for (const auto &zapoln : kontur->zapolns) {
            zapoln->selected = false;
            for (const auto &soed : zapoln->rskl_soeds)
                soed->selected = false;
            for (const auto &elem : zapoln->rskl_elems)
                elem->selected = false;
        }
    }
}

// Sorted lines compare by UTF-16 code units, which is code-point order for
// every text the program stores: the order does not depend on the locale.
void TQXIzd::AddParam(const QString &line)
{
    // Before the first sort lines are simply appended in the order given, duplicates included.
    if (!params_sorted) {
        params.append(line);
        return;
    }
    // The binary search needs the list to be sorted already. Whole lines are compared, so "a=2" is
    // added beside an existing "a=1", and only an identical line is ignored.
    const auto it = std::lower_bound(params.begin(), params.end(), line);
    if (it != params.end() && *it == line)
        return;
    params.insert(it, line);
}

// Works in four steps: sort the lines, collect the parameters the system's conditions name, drop
// lines for other parameters, add lines for those missing. Existing values of used parameters are
// left as they are.
void TQXIzd::UpdateParamList()
{
    // Sorting comes first because the AddParam calls at the end insert by binary search; the
    // removals in between do not disturb the order.
    std::sort(params.begin(), params.end());
    params_sorted = true;

    // Every parameter a condition of the system names, once, in source order.
    QList<TQXRsh_Param_Name> used;
    QSet<int> seen;
    auto gather = [&](const auto &conditions) {
        for (const auto &condition : conditions) {
            if (seen.contains(condition.id_param_name))
                continue;
            // The id is marked before the lookup, so a parameter that is not found is looked up
            // only once however many conditions name it.
            seen.insert(condition.id_param_name);
            // A condition on a parameter the books no longer hold cannot be
            // met by any line; it adds none.
            TQXRsh_Param_Name param;
            if (GetRshParamName(condition.id_param_name, param))
                used.append(param);
        }
    };
    for (const TQXSpr_Pr_Sys_Profils &profil : sys.profils)
        for (const TQXSpr_SysPprofils_Spec &line : profil.spec)
            gather(line.params);
    for (const TQXSpr_Rsh_Zapoln_Zag &zag : sys.rsh_zapoln)
        for (const TQXSpr_Rsh_Zapoln_Spec &line : zag.spec)
            gather(line.params);
    for (const TQXSpr_Rsh_Pril_Zag &zag : sys.rsh_pril)
        for (const TQXSpr_Rsh_Pril_Cnt &line : zag.cnt)
            gather(line.params);
    for (const TQXSpr_Rsh_Soed_Zag &zag : sys.rsh_soed)
        for (const TQXSpr_Rsh_Soed_Spec &line : zag.spec)
            gather(line.params);
    for (const TQXSpr_Sys_Vst_Zag &zag : sys.vst)
        for (const TQXSpr_Sys_Vst_Spec &line : zag.spec)
            gather(line.params);
    for (const TQXSpr_Sys_Mont_Zag &zag : sys.mont) {
        gather(zag.params);
        for (const TQXSpr_Sys_Mont_Spec &line : zag.spec)
            gather(line.params);
    }

    auto isUsed = [&](const QString &name) {
        return std::any_of(used.cbegin(), used.cend(),
                           [&](const TQXRsh_Param_Name &param) { return param.name == name; });
    };
    // Runs from the end so that removing a line does not shift the ones still to be checked.
    for (qsizetype i = params.size() - 1; i >= 0; --i)
        if (!isUsed(LineName(params[i])))
            params.removeAt(i);

    for (const TQXRsh_Param_Name &param : used) {
        // Checked against the list as it grows, so two parameter ids sharing one name still give a
        // single line.
        const bool present = std::any_of(params.cbegin(), params.cend(), [&](const QString &line) {
            return LineName(line) == param.name;
        });
        if (present)
            continue;
        // Stays empty when the system has no default, which adds the line as "name=". When several
        // defaults exist the first one counts.
        QString value;
        for (const TQXSpr_Sys_Params &def : sys.params)
            if (def.param_name.id_param_name == param.id_param_name) {
                value = def.param_value.fvalue;
                break;
            }
        AddParam(param.name + u'=' + value);
    }
}

// The order of a and b matters for a corner: it is found from the bar that ends there to the one
// that follows. PlaceInnerKontur therefore asks for neighbours in the order of its pairs.
TQXSoed *TQXIzd::FindSoedBetween(const TQXElem *a, const TQXElem *b) const
{
    if (!a || !a->kontur)
        return nullptr;
    for (const auto &soed : a->kontur->soeds) {
        if (soed->tip_soed == 1 && soed->elem1 == a && soed->elem2 == b)
            return soed.get();
        if (soed->tip_soed == 2 &&
            ((soed->elem1 == a && soed->elem2 == b) || (soed->elem1 == b && soed->elem2 == a)))
            return soed.get();
    }
    return nullptr;
}

namespace {

// One sash bar F against the outer bar E with the adjacency of their joint.
struct PlacePair
{
    TQXElem *outer = nullptr;
    TQXElem *inner = nullptr;
    double delta_w = 0;
    // Added to the outer contour's depth to get the least depth of the sash.
    double delta_h = 0;
};

// The inner bar of an arc pair lies on the outer bar's circle; a straight
// outer bar makes the inner one straight too. False when there is no arc.
bool ShareArcCentre(TQXElem *e, TQXElem *f)
{
    // A bar that lacks an end is treated like a straight one, since no centre can be worked out
    // without both ends.
    if (e->h == 0 || !e->soed1 || !e->soed2 || !f->soed1 || !f->soed2) {
        f->h = 0;
        f->r = 0;
        return false;
    }
    // Refreshes the outer bar's own centre and radius too, so the radius sums that follow never
    // use values from before its ends moved.
    ArcCentreByHeight(At(e->soed1), At(e->soed2), e->h, e->arc_centre, e->r);
    f->arc_centre = e->arc_centre;
    return true;
}

// Tests only that both ends are T-joints; the arc itself is certain because callers ask after
// ShareArcCentre has returned true.
bool IsArchedImpost(const TQXElem *e)
{
    return e->soed1 && e->soed2 && e->soed1->tip_soed == 2 && e->soed2->tip_soed == 2;
}

// Of u + s·e and u - s·e the one facing away from `toward` (|angle - 180|
// larger).
TCadPoint PickOnCircle(const TCadPoint &u, double s, const TCadPoint &e, const TCadPoint &toward)
{
    const TCadPoint plus{float(u.x + s * e.x), float(u.y + s * e.y), 0};
    const TCadPoint minus{float(u.x - s * e.x), float(u.y - s * e.y), 0};
    // An angle of 10 scores 170 and an angle of 170 scores 10, so the first would win; a tie keeps
    // plus.
    const double a = std::fabs(AngleBetween(plus, toward) - 180);
    const double b = std::fabs(AngleBetween(minus, toward) - 180);
    return b > a ? minus : plus;
}

TCadPoint UnitOf(const TCadPoint &v)
{
    TCadPoint out;
    ScaleToLength(v, 1, out);
    out.z = 0;
    return out;
}

} // namespace

// The order of the steps matters: sash radii first, because corners on an arc are found with them;
// then depth and corners; arc heights last, because they depend on where the corners ended up.
// Joints of the inner contour have to come in order round it, so that each pair meets the next at
// a corner.
void TQXIzd::PlaceInnerKontur(TQXKontur *outer, TQXKontur *inner)
{
    std::vector<PlacePair> pairs;
    // Room for a neighbour table when the product holds none, as outside Recalc; the reference
    // below may point into it, so it has to live as long.
    std::optional<TIzdLinks> own;
    const TIzdLinks &links = IzdLinksFor(*this, own);
    pairs.reserve(links.JointsFromKontur(inner).size());
    for (const std::size_t i : links.JointsFromKontur(inner)) {
        const TQXSoed *soed = links.Joint(i);
        TQXElem *e = soed->elem2;
        TQXElem *f = AsElem(soed->elem1);
        if (e && f && e->kontur == outer && f->kontur == inner)
            pairs.push_back({e, f, soed->SprRshPrilZag.delta_w, soed->SprRshPrilZag.delta_h});
    }

    for (const PlacePair &pair : pairs) {
        TQXElem *e = pair.outer;
        TQXElem *f = pair.inner;
        if (!ShareArcCentre(e, f))
            continue;
        const double prof = e->mat->h_prof;
        if (IsArchedImpost(e)) {
            // The sign of h depends on which way a bar runs. When the impost runs against the sash
            // bar its h is negated for the choice of side and put back afterwards.
            const bool turn =
                !SameDirection(At(f->soed1), At(f->soed2), At(e->soed1), At(e->soed2));
            if (turn)
                e->h = -e->h;
            // Half the profile counts for an impost: radius 1000, profile 60 and delta_w 8 give
            // 978 on one side and 1022 on the other.
            f->r = e->h > 0 ? e->r - prof / 2 + pair.delta_w : prof / 2 + e->r - pair.delta_w;
            if (turn)
                e->h = -e->h;
        } else {
            // The full profile counts here: radius 1000, profile 60 and delta_w 8 give 948 for
            // positive h and 1052 for negative.
            f->r = e->h > 0 ? e->r - prof + pair.delta_w : e->r + prof - pair.delta_w;
        }
    }

    // A plane number is any whole number a document or a script gives: the
    // depth is reckoned in reals.
    if (inner->n_pl > 1)
        inner->depth = outer->depth + (double(inner->n_pl) - 1) * 20;

    const int n = int(pairs.size());
    // A corner needs two bars, so a single pair only gets its arc fitted.
    if (n >= 2) {
        std::vector<TQXSoed *> c(n), p(n);
        for (int i = 0; i < n; ++i) {
            const int next = (i + 1) % n;
            c[i] = outer->FindSoedBetween(pairs[i].outer, pairs[next].outer);
            p[i] = inner->FindSoedBetween(pairs[i].inner, pairs[next].inner);
            // Leaves before any corner has moved, so a sash whose corners cannot all be matched is
            // not half placed; the depth and radii set above stay.
            if (!c[i] || !p[i])
                return;
        }
        for (int i = 0; i < n; ++i) {
            const int prev = (i + n - 1) % n;
            const int next = (i + 1) % n;
            const PlacePair &cur = pairs[i];
            const PlacePair &nxt = pairs[next];
            TQXElem *ei = cur.outer;
            TQXElem *en = nxt.outer;

            // The depth only rises here, to the largest value any bar asks for. A sash in plane 2
            // over an outer depth of 0 starts at 20, and a delta_h of 10 lifts it to 10 + 60 = 70.
            const double step = inner->is_stv && inner->n_pl > 0
                ? outer->depth + cur.delta_h + 30.0 * inner->n_pl
                : outer->depth + cur.delta_h;
            if (step > inner->depth)
                inner->depth = step;

            if (!ei->soed1 || !ei->soed2 || !en->soed1 || !en->soed2)
                continue;
            const TCadPoint ci = At(c[i]);
            // Starts from the present position, so the arc cases, which set only x and y, keep the
            // corner's z.
            TCadPoint placed = At(p[i]);
            if (ei->h == 0 && en->h == 0) {
                // Both straight: each outer bar is shifted sideways and the shifted lines are
                // crossed. The first vector runs along the contour and the second against it, so
                // turning them by -90 and 90 moves both lines to the same side of the contour.
                const TCadPoint o1 = Turned(Sub(ci, At(c[prev])), -90, ei->w2 - cur.delta_w);
                const TCadPoint o2 = Turned(Sub(ci, At(c[next])), 90, en->w2 - nxt.delta_w);
                const TCadPoint a1 = PointAdd(At(ei->soed1), o1), a2 = PointAdd(At(ei->soed2), o1);
                const TCadPoint b1 = PointAdd(At(en->soed1), o2), b2 = PointAdd(At(en->soed2), o2);
                LinesCross(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, placed);
                placed.z = 0;
            } else if (ei->h != 0 && en->h != 0) {
                TCadPoint t1, t2;
                // Two arcs: the tangents where the bars meet stand in for straight bars, each
                // being the radius at that end turned by a right angle.
                RotatePointDeg(Sub(At(ei->soed2), ei->arc_centre), 90, t1);
                RotatePointDeg(Sub(At(en->soed1), en->arc_centre), -90, t2);
                const double a = AngleBetween(t1, t2);
                // The distance along the bisector that keeps the wanted offset from the tangent:
                // for an offset of 32 and an angle of 90 degrees it is 32 / sin 45, about 45.3.
                // Only the next bar's w2 and delta_w count here.
                const double len = (en->w2 - nxt.delta_w) / std::sin(a / 2 * M_PI / 180);
                const TCadPoint v = Turned(t2, -a / 2, len);
                const TCadPoint at = PointAdd(At(en->soed1), v);
                placed.x = at.x;
                placed.y = at.y;
            } else if (ei->h != 0) {
                const TCadPoint dir = Turned(Sub(At(c[next]), ci), -90, en->w2 - nxt.delta_w);
                const TCadPoint l1 = PointAdd(At(en->soed1), dir),
                                l2 = PointAdd(At(en->soed2), dir);
                // Arc followed by a straight bar: the foot of the perpendicular from the centre is
                // the middle of the chord which the shifted line cuts from the sash circle.
                const TCadPoint u = Sub(PerpendicularFoot(ei->arc_centre, l1, l2), ei->arc_centre);
                // Half of that chord: radius 5 and a foot 3 from the centre give 4. A line farther
                // away than the radius gives the root of a negative number, a NaN that carries
                // through to the Finite test below.
                const double s = std::sqrt(cur.inner->r * cur.inner->r -
                                           (u.x * double(u.x) + u.y * double(u.y)));
                // Of the two crossings, the choice is made by the direction from the arc centre to
                // the outer corner.
                const TCadPoint w =
                    PickOnCircle(u, s, UnitOf(Sub(ci, At(c[next]))), Sub(ci, ei->arc_centre));
                placed.x = ei->arc_centre.x + w.x;
                placed.y = ei->arc_centre.y + w.y;
            } else {
                // The mirror case, straight bar followed by an arc: the current bar is shifted and
                // the next sash bar's radius is used.
                const TCadPoint dir = Turned(Sub(At(c[prev]), ci), 90, ei->w2 - cur.delta_w);
                const TCadPoint l1 = PointAdd(At(ei->soed1), dir),
                                l2 = PointAdd(At(ei->soed2), dir);
                const TCadPoint u = Sub(PerpendicularFoot(en->arc_centre, l1, l2), en->arc_centre);
                const double s = std::sqrt(nxt.inner->r * nxt.inner->r -
                                           (u.x * double(u.x) + u.y * double(u.y)));
                const TCadPoint w =
                    PickOnCircle(u, s, UnitOf(Sub(ci, At(c[prev]))), Sub(ci, en->arc_centre));
                placed.x = en->arc_centre.x + w.x;
                placed.y = en->arc_centre.y + w.y;
            }
            // Parallel bars or a line that misses the circle give no point:
            // the corner stays where it was. A sash bar that cannot reach its
            // arc is a calculation error the user must see.
            if (Finite(placed)) {
                p[i]->x = placed.x;
                p[i]->y = placed.y;
                p[i]->z = placed.z;
            } else if ((ei->h != 0 || en->h != 0) &&
                       !calc_messages.contains(msg(MsgId::EditorProductCalcError))) {
                // Added once per list, however many corners fail.
                calc_messages.append(msg(MsgId::EditorProductCalcError));
            }
        }
    }

    // The corners are final now, so the height of each sash arc can be taken from the angle
    // between its ends.
    for (const PlacePair &pair : pairs) {
        TQXElem *e = pair.outer;
        TQXElem *f = pair.inner;
        if (!ShareArcCentre(e, f))
            continue;
        const double prof = e->mat->h_prof;
        f->r = e->h > 0 ? e->r - prof + pair.delta_w : e->r + prof - pair.delta_w;
        const TCadPoint o = Sub(At(f->soed2), At(f->soed1));
        const TCadPoint t = Sub(At(e->soed2), At(e->soed1));
        TCadPoint normal;
        RotatePointDeg(o, 90, normal);
        normal.z = 0;
        const double a = AngleBetween(o, normal);
        const double b = AngleBetween(t, normal);
        // True when the two bars lie on different sides of the normal, that is, run opposite ways:
        // 90 with 270 turns, 270 with 270 does not. The outer h is negated until the end of this
        // pass, so the sash bar's h gets the sign that fits its own direction.
        const bool turn = (a >= 180 || b >= 180) && !(a > 180 && b > 180);
        if (turn)
            e->h = -e->h;
        const TCadPoint fs = Sub(At(f->soed1), f->arc_centre);
        const TCadPoint fe = Sub(At(f->soed2), f->arc_centre);
        // The arguments swap with the sign of h so that the angle is measured along the arc and
        // not round the rest of the circle.
        const double g = e->h > 0 ? AngleBetween(fe, fs) : AngleBetween(fs, fe);
        // Height of an arc over its chord: radius 1000 and an angle of 60 degrees give 1000 - 866,
        // about 134.
        const double rise = f->r - f->r * std::cos(g / 2 * M_PI / 180);
        f->h = e->h > 0 ? rise : -rise;
        if (turn)
            e->h = -e->h;
    }
}

// The index is inclusive: last = 2 sorts the first three values and leaves the rest in place. A
// last past the end is cut to the list's size.
void SortRealsAscending(QList<double> &values, int last)
{
    if (last < 0)
        return;
    const qsizetype end = std::min<qsizetype>(last + 1, values.size());
    std::sort(values.begin(), values.begin() + end);
}

// Both bounds are inclusive indexes and values are compared exactly, without tolerance. The run
// {2, 3} is found in {1, 2, 3, 4} at start 1; an empty run is never found.
bool ContainsRealRun(const QList<double> &run, int run_last, const QList<double> &values,
                     int values_last)
{
    const int run_len = run_last + 1;
    const int values_len = values_last + 1;
    if (run_len <= 0 || run_len > values_len || run_last >= run.size() ||
        values_last >= values.size())
        return false;
    for (int start = 0; start + run_len <= values_len; ++start) {
        int k = 0;
        while (k < run_len && values[start + k] == run[k])
            ++k;
        if (k == run_len)
            return true;
    }
    return false;
}

// Asks each part about itself first, then checks how parts lie against each other.
bool TQXIzd::IsGeometryValid() const
{
    for (const auto &kontur : konturs) {
        for (const auto &zapoln : kontur->zapolns)
            if (!zapoln->IsShapeValid())
                return false;
        for (const auto &elem : kontur->elems)
            if (!elem->IsGeometryValid())
                return false;
        for (const auto &soed : kontur->soeds)
            if (!soed->IsGeometryValid())
                return false;
    }
    for (const auto &soed : soeds)
        if (!soed->IsGeometryValid())
            return false;

    for (const auto &kontur : konturs)
        for (const auto &soed : kontur->soeds) {
            const TQXElem *bar = AsElem(soed->elem1);
            const TQXElem *host = soed->elem2;
            // Only T-joints on a straight host are tested, since crossing two straight lines says
            // nothing about a curved one.
            if (soed->tip_soed != 2 || !host || host->h != 0)
                continue;
            if (!bar || !bar->soed1 || !bar->soed2 || !host->soed1 || !host->soed2)
                return false;
            TCadPoint p;
            LinesCross(bar->soed1->x, bar->soed1->y, bar->soed2->x, bar->soed2->y, host->soed1->x,
                       host->soed1->y, host->soed2->x, host->soed2->y, p);
            // The lines are crossed as if endless, so the crossing has to be checked against the
            // host's extent: on a host from x = 0 to 1000 a crossing at 1200 fails.
            if (!Between(host->soed1->x, host->soed2->x, p.x) ||
                !Between(host->soed1->y, host->soed2->y, p.y))
                return false;
        }

    for (const auto &kontur : konturs)
        for (const auto &soed : kontur->soeds) {
            // A division point is checked by height alone: its y has to lie between the ends of
            // its bar.
            if (soed->tip_soed != 6)
                continue;
            const TQXElem *bar = AsElem(soed->elem1);
            if (!bar || !bar->soed1 || !bar->soed2 ||
                !Between(bar->soed1->y, bar->soed2->y, soed->y))
                return false;
        }

    auto isImpost = [](const TQXElem *e) {
        return e->soed1 && e->soed2 && e->soed1->tip_soed == 2 && e->soed2->tip_soed == 2;
    };
    for (const auto &kontur : konturs)
        for (std::size_t i = 0; i < kontur->elems.size(); ++i) {
            const TQXElem *a = kontur->elems[i].get();
            if (!isImpost(a))
                continue;
            // Starting at i + 1 compares each pair once and never an impost with itself.
            for (std::size_t j = i + 1; j < kontur->elems.size(); ++j) {
                const TQXElem *b = kontur->elems[j].get();
                if (isImpost(b) && At(a->soed1) == At(b->soed1) && At(a->soed2) == At(b->soed2))
                    return false;
            }
        }

    for (const auto &kontur : konturs)
        for (const auto &zapoln : kontur->zapolns) {
            const QList<TCadPoint> &outline = zapoln->glass_outline;
            const qsizetype n = outline.size();
            if (n <= 2)
                continue;
            for (qsizetype k = 0; k < n; ++k) {
                const TCadPoint &a = outline[k];
                const TCadPoint &b = outline[(k + 1) % n];
                const TCadPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
                // Steps one unit off the middle of each side, to the side where the glass should
                // be. An outline wound the other way fails, and so does a strip narrower than that
                // unit.
                const TCadPoint probe = PointAdd(mid, Turned(Sub(b, a), -90, 1));
                if (!PointInPolygon(probe, std::span(outline.constData(), std::size_t(n))))
                    return false;
            }
        }

    for (const auto &kontur : konturs) {
        if (kontur->elems.size() != 1)
            continue;
        const TQXElem *e = kontur->elems.front().get();
        // Applies only to a contour made of one bar with two free ends of type 0; at a distance of
        // exactly 5 it still passes.
        if (e->soed1 && e->soed2 && e->soed1->tip_soed == 0 && e->soed2->tip_soed == 0 &&
            DistanceXY(At(e->soed1), At(e->soed2)) < 5)
            return false;
    }

    // One NaN or infinite row spoils the whole sum, so testing the total covers every row.
    return std::isfinite(SpecDetalsPrice(spec_detals));
}
