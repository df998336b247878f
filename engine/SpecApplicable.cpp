/*
 * Decides which specification headers and system profiles fit an object of the product, and lists
 * the fitting ones as text. The public tests look at the object's kind in `vid` before they cast,
 * so an object of another kind is refused. Fit depends on joint type, on angle and size ranges,
 * and on content lines naming the same material and a compatible colour. GetApplicableVariants
 * runs these tests over the lists of the object's system. Two of the paths also write to the
 * joint: the corner test sets `len`, and the accessory listing sets `pril_idx`.
 */
#include "engine/SpecApplicable.h"

#include "model/ElemEnds.h"
#include "model/Geometry.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

using elemends::AsElem;
using elemends::HasEnds;

namespace {

// A flag column set: "T". Asked of every content line of every header a
// recalculation tries, so compared in place rather than through Qt's
// out-of-line comparison with a Latin-1 text.
bool IsYes(const QString &flag)
{
    return flag.size() == 1 && flag.front() == u'T';
}

TCadPoint Diff(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

TCadPoint Turned(const TCadPoint &v, double degrees)
{
    TCadPoint out;
    RotatePointDeg(v, degrees, out);
    out.z = 0;
    return out;
}

bool ColorFits(int line_color, int color)
{
    return line_color == 0 || line_color == color;
}

bool RsklBarHasMat(const TQXRsklElem &bar, const QList<TQXSpr_Rsh_Soed_Cnt> &lines)
{
    return SoedZagHasMat(bar.mat, bar.color, lines);
}

// The bars of the joint's filling that end at it, in the filling's order:
// those the filling gathered while it recalculates its joints, else found
// among its bars into `found`.
const std::vector<TQXRsklElem *> &BarsEndingAt(const TQXRsklSoed &soed, std::vector<TQXRsklElem *> &found)
{
    // The flag on the filling vouches for `ending_bars`; without it the list is not relied on and
    // the bars are scanned. The result may refer to the caller's `found`, which therefore has to
    // outlive it. `soed.zapoln` must be set.
    if (soed.zapoln->rskl_ends_gathered)
        return soed.ending_bars;
    for (const auto &bar : soed.zapoln->rskl_elems)
        if (bar->s1 == &soed || bar->s2 == &soed)
            found.push_back(bar.get());
    return found;
}

// Each joint type goes with one header type: 0 with 10, 1 with 15, 2 with 14. Any other pairing is
// refused.
bool IsRsklSoedZagApplicable(const TQXRsklSoed &soed, const TQXSpr_Rsh_Soed_Zag &zag)
{
    std::vector<TQXRsklElem *> found;
    if (soed.tip_soed == 0 && zag.tip == 10) {
        if (!soed.zapoln)
            return false;
        const std::vector<TQXRsklElem *> &bars = BarsEndingAt(soed, found);
        // The first bar alone decides here, whereas the next case asks every bar.
        return !bars.empty() && RsklBarHasMat(*bars.front(), zag.cnt);
    }
    if (soed.tip_soed == 1 && zag.tip == 15) {
        if (!soed.zapoln)
            return false;
        bool fits = true;
        int count = 0;
        for (const TQXRsklElem *bar : BarsEndingAt(soed, found)) {
            if (!RsklBarHasMat(*bar, zag.cnt))
                fits = false;
            ++count;
        }
        // With limits of 2 and 4, three matching bars fit and five do not, nor do three of which
        // one lacks a line. With no bars `fits` stays true, so the lower limit decides.
        return fits && count >= zag.cnt_elem_min && count <= zag.cnt_elem_max;
    }
    if (soed.tip_soed == 2 && zag.tip == 14) {
        // Without a second element the colour counts as 0, so a line with a colour of its own
        // refuses the header. Materials are not compared, and a header without lines fits.
        const int color = soed.elem2 ? soed.elem2->color.id_color : 0;
        for (const TQXSpr_Rsh_Soed_Cnt &line : zag.cnt)
            if (!ColorFits(line.color.id_color, color))
                return false;
        return true;
    }
    return false;
}

// Some content line of the header describes the bar as its first (1) or
// second (2) element.
bool HasLine(const TQXSpr_Rsh_Soed_Zag &zag, int idx_art, const TQXElem &e)
{
    for (const TQXSpr_Rsh_Soed_Cnt &line : zag.cnt) {
        if (line.idx_art != idx_art || line.mat.id_mat != e.mat->id_mat ||
            !ColorFits(line.color.id_color, e.color.id_color))
            continue;
        // A line flagged as vertical counts only for an element at exactly 90 or 270 degrees; if
        // it fails, a later line may still match.
        if (!IsYes(line.is_vert) || e.alp_gor == 90 || e.alp_gor == 270)
            return true;
    }
    return false;
}

// The joint is not const because a corner's bisector length is stored in it along the way. Cheap
// refusals come first, and the content lines are searched last.
bool IsJointSoedZagApplicable(TQXSoed &soed, const TQXSpr_Rsh_Soed_Zag &zag)
{
    TQXElem *e1 = AsElem(soed.elem1);
    TQXElem *e2 = soed.elem2;
    // A point joint rests on its first element alone and is settled here, before the angle limits
    // and the check of the second element.
    if (soed.tip_soed == TQXSoed::TipPoint && zag.tip == 16) {
        if (!e1)
            return false;
        for (const TQXSpr_Rsh_Soed_Cnt &line : zag.cnt)
            if (line.idx_art == 1 && line.mat.id_mat == e1->mat->id_mat &&
                ColorFits(line.color.id_color, e1->color.id_color))
                return true;
        return false;
    }
    if (soed.tip_soed != TQXSoed::TipCorner && soed.tip_soed != TQXSoed::TipT)
        return false;
    // Has to stay ahead of the geometry below, which reads the joints at the ends of both
    // elements.
    if (!HasEnds(e1) || !HasEnds(e2))
        return false;
    if (soed.ugol < zag.alp_min || soed.ugol > zag.alp_max)
        return false;

    if (soed.tip_soed == TQXSoed::TipT && soed.izd && soed.izd->sys.has_tip_17_18) {
        // Points from this joint to the far end of the first element, whichever of its two ends
        // lies here.
        const TCadPoint away = e1->soed1 == &soed ? Diff(e1->soed2->Point(), e1->soed1->Point())
                                                  : Diff(e1->soed1->Point(), e1->soed2->Point());
        const double d = AngleBetween(TCadPoint{0, -1, 0}, away);
        // Where the system tells these types apart, exactly one fits: 14 for a joint that isn't
        // crossed, 18 for a crossed one with the angle from 0 up to but not including 180, else
        // 17. So 90 asks for 18 and 270 for 17.
        int needed = 14;
        if (soed.cross)
            needed = d >= 0 && d < 180 ? 18 : 17;
        if (zag.tip != needed)
            return false;
    }
    if (soed.tip_soed == TQXSoed::TipCorner && zag.tip == 11) {
        // Both directions are taken at the corner, which relies on the first element ending there
        // and the second starting there. For an arc (`h` not 0) the tangent stands in for the
        // chord: the radius to the corner, turned by 90 degrees one way or the other.
        const TCadPoint back =
            e1->h != 0 ? Turned(Diff(e1->soed2->Point(), e1->arc_centre), 90)
                       : Diff(e1->soed1->Point(), e1->soed2->Point());
        const TCadPoint forward =
            e2->h != 0 ? Turned(Diff(e2->soed1->Point(), e2->arc_centre), -90)
                       : Diff(e2->soed2->Point(), e2->soed1->Point());
        const double half = AngleBetween(back, forward) / 2;
        // The bisector is the profile width over the sine of the half angle: a corner of 90
        // degrees with a width of 70 gives 70 / 0.707, about 99. The cut-off at 0.06, a half angle
        // of about 3.4 degrees, keeps the divisor away from zero.
        const double s = std::sin(half * std::numbers::pi / 180);
        // Nearly in line, the bisector is as long as the profile is wide.
        const double bisector = s < 0.06 ? e1->mat->h_prof : e1->mat->h_prof / s;
        // Stored before the limits are checked, so it stays even when the header is refused. It
        // depends on the joint alone, so trying several headers leaves the same value.
        soed.len = bisector;
        if (bisector < zag.w_min || bisector > zag.w_max)
            return false;
    }
    // Systems without the finer distinction above accept 14, 17 and 18 alike for a T joint.
    const bool kindFits = soed.tip_soed == TQXSoed::TipCorner
                              ? zag.tip == 11 || zag.tip == 12 || zag.tip == 13
                              : zag.tip == 14 || zag.tip == 17 || zag.tip == 18;
    if (!kindFits)
        return false;
    // Each element needs a line under its own number; a line for the first does not serve the
    // second.
    return HasLine(zag, 1, *e1) && HasLine(zag, 2, *e2);
}

// Total thickness of the filling's layers as the cached filling elements
// give it: every matching element adds its material's thickness. The joints
// of a filling ask one after another, so the last answer is kept on the
// thread with all it was worked out from: the books, and each layer's
// material and colour in order.
double ZapolnThickness(const TQXZapoln &zapoln)
{
    struct Kept
    {
        std::uint64_t books = 0;
        std::vector<std::pair<int, int>> layers;
        double total = 0;
    };
    // One answer per thread, so no lock is needed; a filling with other layers replaces it.
    thread_local Kept kept;
    const SprCache &cache = SprCache::current();
    const QList<TQXSpr_Zapoln_Cnt> &layers = zapoln.layers;
    const auto same = [&] {
        // The serial number tells whether the books are still the same ones. Comparing the sizes
        // first keeps the indexing below within `kept.layers`.
        if (kept.books != cache.serial() || kept.layers.size() != std::size_t(layers.size()))
            return false;
        for (qsizetype i = 0; i < layers.size(); ++i)
            if (kept.layers[std::size_t(i)] != std::pair{layers[i].mat.id_mat, layers[i].color.id_color})
                return false;
        return true;
    };
    if (same())
        return kept.total;
    const QList<TQXSpr_Zapoln_Elem> &elems = cache.books().zapolnElems;
    double total = 0;
    kept.layers.clear();
    for (const TQXSpr_Zapoln_Cnt &layer : layers) {
        for (const qsizetype pos : cache.zapolnElemsOfMat(layer.mat.id_mat)) {
            const TQXSpr_Zapoln_Elem &elem = elems.at(pos);
            // One layer may take several elements: for colour 7, elements of colours 0 and 7 with
            // thicknesses 4 and 6 add 10 together.
            if (ColorFits(elem.color.id_color, layer.color.id_color))
                total += elem.mat.l;
        }
        kept.layers.emplace_back(layer.mat.id_mat, layer.color.id_color);
    }
    kept.books = cache.serial();
    kept.total = total;
    return total;
}

bool PrilHasMat(const TQXSpr_Rsh_Pril_Zag &zag, int vid, const TQXElem &e)
{
    for (const TQXSpr_Rsh_Pril_Mat &line : zag.mats)
        if (line.vid == vid && line.mat.id_mat == e.mat->id_mat &&
            ColorFits(line.color.id_color, e.color.id_color))
            return true;
    return false;
}

// An element outside any contour counts as not sliding. A true result therefore also assures the
// caller that the contour is not null.
bool IsSliding(const TQXKontur *kontur)
{
    if (!kontur)
        return false;
    TQXRsh_Spr_Tip_Furn_Var var;
    GetTipFurnVar(kontur->stv_id_furn, kontur->stv_id_furn_var, var);
    return var.IS_SLIDING;
}

void AddLine(QString &text, int id, const QString &name)
{
    // Yields one line per variant, such as `12=Name`, ended by a carriage return and a line feed.
    text += QString::number(id) + u'=' + name + QLatin1String("\r\n");
}

// Active joint headers of the list that fit the object.
int ListSoedZags(TCadObject &object, const QList<TQXSpr_Rsh_Soed_Zag> &zags, QString &text)
{
    int first = 0;
    for (const TQXSpr_Rsh_Soed_Zag &zag : zags) {
        // The fit is tested before the active flag, so an inactive header can still cause a
        // corner's `len` to be set.
        if (!IsSoedZagApplicable(object, zag) || !IsYes(zag.is_act))
            continue;
        AddLine(text, zag.id_soed, zag.name);
        if (first == 0)
            first = zag.id_soed;
    }
    return first;
}

} // namespace

// Looks at material and colour only; which element of the joint the line describes (`idx_art`)
// plays no part.
bool SoedZagHasMat(const TQXSpr_Mat &mat, const TQXSpr_Color &color,
                   const QList<TQXSpr_Rsh_Soed_Cnt> &lines)
{
    for (const TQXSpr_Rsh_Soed_Cnt &line : lines)
        if (line.mat.id_mat == mat.id_mat && ColorFits(line.color.id_color, color.id_color))
            return true;
    return false;
}

bool IsSoedZagApplicable(TCadObject &object, const TQXSpr_Rsh_Soed_Zag &zag)
{
    // An id of 0 can't stand for a header, since the lists return 0 when nothing fits.
    if (zag.id_soed == 0)
        return false;
    if (object.vid == TCadObject::VidRsklSoed)
        return IsRsklSoedZagApplicable(static_cast<const TQXRsklSoed &>(object), zag);
    if (object.vid == TCadObject::VidSoed)
        return IsJointSoedZagApplicable(static_cast<TQXSoed &>(object), zag);
    return false;
}

bool IsZapolnZagApplicable(TCadObject &object, const TQXSpr_Rsh_Zapoln_Zag &zag)
{
    if (object.vid != TCadObject::VidSoed)
        return false;
    const TQXSoed &soed = static_cast<const TQXSoed &>(object);
    // The order of the pair is fixed: the filling comes first and the profile element second. The
    // check of `vid` is what permits the cast below.
    if (soed.tip_soed != TQXSoed::TipZapoln || !soed.elem1 ||
        soed.elem1->vid != TCadObject::VidZapoln || !soed.elem2)
        return false;
    const double thickness = ZapolnThickness(static_cast<const TQXZapoln &>(*soed.elem1));
    if (thickness < zag.w_min || thickness > zag.w_max)
        return false;
    const TQXElem &e = *soed.elem2;
    if (e.alp_gor < zag.ugol_min || e.alp_gor > zag.ugol_max)
        return false;
    for (const TQXSpr_Rsh_Zapoln_Elem &line : zag.elems)
        if (line.mat.id_mat == e.mat->id_mat && ColorFits(line.color.id_color, e.color.id_color))
            return true;
    return false;
}

bool IsPrilZagApplicable(TCadObject &object, const TQXSpr_Rsh_Pril_Zag &zag)
{
    if (object.vid != TCadObject::VidSoed)
        return false;
    const TQXSoed &soed = static_cast<const TQXSoed &>(object);
    const TQXElem *e1 = AsElem(soed.elem1);
    const TQXElem *e2 = soed.elem2;
    if (soed.tip_soed != TQXSoed::TipKontur || !e1 || !e2)
        return false;
    bool first = PrilHasMat(zag, 1, *e1);
    bool second = PrilHasMat(zag, 2, *e2);
    // A header of kind 2 may be read either way round.
    if (zag.vid == 2 && !(first && second)) {
        // Both sides are asked again with the roles exchanged, so a fit can't be pieced together
        // from one side of each reading.
        first = PrilHasMat(zag, 2, *e1);
        second = PrilHasMat(zag, 1, *e2);
    }
    if (!(first && second))
        return false;
    // The plane matters only between two sliding contours: the flag demands the same plane, its
    // absence demands different ones. If either isn't sliding, matching materials are enough.
    if (IsSliding(e1->kontur) && IsSliding(e2->kontur)) {
        const bool samePlane = e1->kontur->n_pl == e2->kontur->n_pl;
        return IsYes(zag.is_one_pl) ? samePlane : !samePlane;
    }
    return true;
}

// All limits are inclusive: a length equal to `w_max` still fits. A bar of a filling supplies its
// radius through Radius(), an element through its field `r`.
bool IsSysProfilApplicable(TCadObject &object, const TQXSpr_Pr_Sys_Profils &profil)
{
    if (profil.ID_SYS_STR == 0)
        return false;
    if (object.vid == TCadObject::VidRsklElem) {
        const TQXRsklElem &bar = static_cast<const TQXRsklElem &>(object);
        const double r = bar.Radius();
        return bar.mat->id_mat == profil.mat.id_mat && ColorFits(profil.id_color, bar.color.id_color) &&
               profil.w_min <= bar.length && bar.length <= profil.w_max && profil.r_min <= r &&
               r <= profil.r_max && profil.alp_min <= bar.alp_gor && bar.alp_gor <= profil.alp_max;
    }
    if (object.vid != TCadObject::VidElem)
        return false;
    const TQXElem &e = static_cast<const TQXElem &>(object);
    return e.mat->id_mat == profil.mat.id_mat && ColorFits(profil.id_color, e.color.id_color) &&
           profil.w_min <= e.length && e.length <= profil.w_max && profil.r_min <= e.r &&
           e.r <= profil.r_max && profil.alp_min <= e.alp_gor && e.alp_gor <= profil.alp_max;
}

// Returns the id of the first variant listed, or 0 with an empty text when nothing fits or the
// object has no system to search.
int GetApplicableVariants(TCadObject &object, QString &text)
{
    text.clear();
    if (object.vid == TCadObject::VidRsklSoed) {
        const TQXRsklSoed &soed = static_cast<const TQXRsklSoed &>(object);
        if (!soed.zapoln)
            return 0;
        return ListSoedZags(object, soed.zapoln->rskl_sys.rsh_soed, text);
    }
    if (object.vid == TCadObject::VidElem || object.vid == TCadObject::VidRsklElem) {
        const QList<TQXSpr_Pr_Sys_Profils> *profils = nullptr;
        // A bar is checked against the system of its filling, an element against that of the
        // product.
        if (object.vid == TCadObject::VidRsklElem) {
            const TQXRsklElem &bar = static_cast<const TQXRsklElem &>(object);
            if (bar.zapoln)
                profils = &bar.zapoln->rskl_sys.profils;
        } else if (object.izd) {
            profils = &object.izd->sys.profils;
        }
        if (!profils)
            return 0;
        int first = 0;
        for (const TQXSpr_Pr_Sys_Profils &profil : *profils) {
            if (!IsSysProfilApplicable(object, profil))
                continue;
            AddLine(text, profil.ID_SYS_STR, profil.name);
            if (first == 0)
                first = profil.ID_SYS_STR;
        }
        return first;
    }
    if (object.vid != TCadObject::VidSoed)
        return 0;
    TQXSoed &soed = static_cast<TQXSoed &>(object);
    if (!soed.izd)
        return 0;
    const TQXSpr_Sys &sys = soed.izd->sys;
    switch (soed.tip_soed) {
    // A free joint shares this branch, but the joint test accepts no header for it, so its list
    // stays empty.
    case TQXSoed::TipFree:
    case TQXSoed::TipCorner:
    case TQXSoed::TipT:
    case TQXSoed::TipPoint:
        return ListSoedZags(object, sys.rsh_soed, text);
    case TQXSoed::TipZapoln: {
        int first = 0;
        for (const TQXSpr_Rsh_Zapoln_Zag &zag : sys.rsh_zapoln) {
            if (!IsZapolnZagApplicable(object, zag))
                continue;
            AddLine(text, zag.id_soed_zapoln, zag.name);
            if (first == 0)
                first = zag.id_soed_zapoln;
        }
        return first;
    }
    case TQXSoed::TipKontur: {
        int first = 0;
        // Walked by index because the joint records a fitting header by its position in this list,
        // not by its id.
        for (qsizetype i = 0; i < sys.rsh_pril.size(); ++i) {
            const TQXSpr_Rsh_Pril_Zag &zag = sys.rsh_pril[i];
            if (!IsPrilZagApplicable(object, zag))
                continue;
            AddLine(text, zag.id_pril, zag.name);
            if (first == 0)
                first = zag.id_pril;
            soed.pril_idx = static_cast<int>(i);
        }
        return first;
    }
    default:
        return 0;
    }
}
