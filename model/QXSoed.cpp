/*
 * Recalculates the joints of a product's bars and stores them as XML. Recalc clears the earlier
 * results, works out the geometry for the joint's tip_soed, has the engine choose a fitting
 * setting where that kind needs one, and then makes the joint's own specification rows. Corner and
 * T-joints also write into the bars they join: length additions, cut angles and, at corners,
 * allowances, each joint touching the bar ends that lie at it. Failures are not thrown but
 * gathered in geometry_ok, which IsGeometryValid reads afterwards. A loaded joint has no bars yet:
 * LoadFromXml hands their ids back for the caller to link before Recalc.
 */
#include "model/QXSoed.h"

#include "model/ElemEnds.h"
#include "model/ElemVec.h"
#include "model/IzdLinks.h"
#include "model/KonturSoedCalc.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/SpecEngine.h"
#include "model/SprLookups.h"

#include "core/ValueConv.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

#include <optional>


using namespace elemends;
using namespace elemvec;

namespace {

// The bar's inner edge line: its axis shifted by the clockwise normal scaled to w2.
void InnerEdge(const TQXElem *e, TCadPoint &a, TCadPoint &b)
{
    const TCadPoint n = Scaled(Rot(Sub(End(e), Start(e)), -90), e->w2);
    a = Add(Start(e), n);
    b = Add(End(e), n);
}

// The circle of an arc bar brought in by w2 on its concave side.
double OffsetRadius(const TQXElem *e)
{
    // With r 1000 and w2 30 this gives 970 for a positive h and 1030 for a negative one.
    return e->h > 0 ? e->r - e->w2 : e->r + e->w2;
}

// Tangent of an arc bar at p: pointing back along elem1, forward along elem2.
TCadPoint TangentBack(const TQXElem *e, const TCadPoint &p)
{
    // A quarter turn of the radius at p gives the tangent, and the sign of h decides which way to
    // turn. The result keeps the radius's length and is not a unit vector.
    return Rot(Sub(e->arc_centre, p), e->h > 0 ? -90 : 90);
}

// Turns the opposite way to TangentBack, so where an arc continues smoothly into another of the
// same centre the two tangents point in opposite directions.
TCadPoint TangentForward(const TQXElem *e, const TCadPoint &p)
{
    return Rot(Sub(e->arc_centre, p), e->h > 0 ? 90 : -90);
}

// The program's one number format for documents: up to 15 significant
// digits, "." before the decimals, whatever the user's locale.
QString RealText(double v)
{
    return VarToText(v);
}

// Keeps the joint's setting while it still applies and is active; otherwise replaces it with the
// variant the engine offers. When nothing fits, the joint ends up with a blank setting, which
// RecalcCorner and RecalcT recognise by id_soed 0.
void ChooseSoedZag(TQXSoed &soed)
{
    TSpecEngine *engine = soed.Engine();
    // The test runs before the active check: for a welded corner it also
    // stores the bisector length.
    if (engine && engine->IsSoedZagApplicable(soed, soed.SprRshSoedZag) &&
        soed.SprRshSoedZag.is_act == QLatin1String("T"))
        return;
    QString text;
    const int id = engine ? engine->GetApplicableVariants(soed, text) : 0;
    TQXSpr_Rsh_Soed_Zag zag;
    if (id != 0 && soed.izd)
        GetSysRshSoedZag(soed.izd->sys, id, zag);
    // The whole structure is replaced, so no lines or deltas of the previous setting remain when
    // nothing was found.
    soed.SprRshSoedZag = zag;
}

// Same scheme as ChooseSoedZag, but a setting that still applies is kept without looking at an
// active flag.
void ChooseZapolnZag(TQXSoed &soed)
{
    TSpecEngine *engine = soed.Engine();
    if (engine && engine->IsZapolnZagApplicable(soed, soed.SprRshZapolnZag))
        return;
    QString text;
    const int id = engine ? engine->GetApplicableVariants(soed, text) : 0;
    TQXSpr_Rsh_Zapoln_Zag zag;
    if (id != 0 && soed.izd)
        GetSysRshZapolnZag(soed.izd->sys, id, zag);
    soed.SprRshZapolnZag = zag;
}

void ChoosePrilZag(TQXSoed &soed)
{
    TSpecEngine *engine = soed.Engine();
    if (engine && engine->IsPrilZagApplicable(soed, soed.SprRshPrilZag))
        return;
    QString text;
    const int id = engine ? engine->GetApplicableVariants(soed, text) : 0;
    TQXSpr_Rsh_Pril_Zag zag;
    if (id != 0 && soed.izd)
        GetSysRshPrilZag(soed.izd->sys, id, zag);
    soed.SprRshPrilZag = zag;
}

// Sash corner: the frame's corner or T-joint behind it, found through the
// contour-to-contour joints of its two bars.
TQXSoed *FindFrameSoed(const TQXSoed &soed)
{
    // A joint of a contour without a parent has no frame behind it, so the search ends here.
    const TQXKontur *parent = soed.kontur ? soed.kontur->parent_kontur : nullptr;
    if (!parent || !soed.izd)
        return nullptr;
    TQXElem *f1 = nullptr;
    TQXElem *f2 = nullptr;
    std::optional<TIzdLinks> own;
    // own is declared before links and must stay in scope as long as links is used, because the
    // reference may point into it.
    const TIzdLinks &links = IzdLinksFor(*soed.izd, own);
    // The first contour-to-contour joint of each bar, in the product's order.
    const auto frameBar = [&links](const TCadObject *bar) -> TQXElem * {
        if (!bar)
            return nullptr;
        for (const std::size_t i : links.JointsOf(bar)) {
            const TQXSoed *s = links.Joint(i);
            // The bar must be elem1 of the joint; a joint that names it as elem2 leads to a bar on
            // the other side and is passed over.
            if (s->tip_soed == TQXSoed::TipKontur && s->elem1 == bar && s->elem2)
                return s->elem2;
        }
        return nullptr;
    };
    f1 = frameBar(soed.elem1);
    f2 = frameBar(soed.elem2);
    // The test for null matters: without it an empty link would match a frame bar that was not
    // found.
    const auto among = [&](const TCadObject *e) { return e && (e == f1 || e == f2); };
    for (const auto &s : parent->soeds) {
        // A corner must name the two frame bars in the same order as the sash corner does, while a
        // T-joint below may name them either way round.
        if (s->tip_soed == TQXSoed::TipCorner && f1 && f2 && s->elem1 == f1 && s->elem2 == f2)
            return s.get();
        if (s->tip_soed == TQXSoed::TipT && among(s->elem1) && among(s->elem2))
            return s.get();
    }
    return nullptr;
}

} // namespace

TQXSoed::TQXSoed(int tip_soed_, double x_, double y_, double z_, TQXIzd *izd_, TQXKontur *kontur_,
                 int id_)
    : kontur(kontur_), x(static_cast<float>(x_)), y(static_cast<float>(y_)),
      z(static_cast<float>(z_)), tip_soed(tip_soed_)
{
    izd = izd_;
    // Reads the member set just above, so the product must be assigned first. Without a product
    // the given id is kept unchanged.
    id = izd ? izd->TakeId(id_) : id_;
    vid = VidSoed;
    ClearCalc();
}

// Resets the display marks and the three chosen settings. The position, the links and measured
// values such as ugol and len are left alone.
void TQXSoed::ClearCalc()
{
    selected = false;
    hover = false;
    SprRshSoedZag.id_soed = 0;
    SprRshSoedZag.name.clear();
    SprRshSoedZag.delta_w_default = 0;
    SprRshSoedZag.cnt.clear();
    SprRshPrilZag.id_pril = 0;
    SprRshPrilZag.delta_w = 0;
    SprRshPrilZag.delta_h = 0;
    SprRshPrilZag.name.clear();
    SprRshPrilZag.mats.clear();
    SprRshPrilZag.cnt.clear();
    SprRshZapolnZag.name.clear();
    SprRshZapolnZag.razmer = 0;
    SprRshZapolnZag.id_soed_zapoln = 0;
    SprRshZapolnZag.elems.clear();
}

// Must be called for an object that is about to disappear, since these links do not own their
// targets and a later Recalc would follow them. The object is compared by address and not read.
void TQXSoed::DropLinksTo(const TCadObject *gone)
{
    if (elem1 == gone)
        elem1 = nullptr;
    if (elem2 == gone)
        elem2 = nullptr;
    if (frame_soed == gone)
        frame_soed = nullptr;
    // A product-level joint may name the contour it was made in.
    if (kontur == gone)
        kontur = nullptr;
}

// A contour-to-contour joint holds if one bar's contour is the parent of the other's, whatever
// their geometry. Otherwise the bars must be parallel and run side by side for more than 1.
bool TQXSoed::IsKonturSoedValid() const
{
    if (tip_soed != TipKontur)
        return false;
    const TQXElem *e1 = AsElem(elem1);
    const TQXElem *e2 = elem2;
    if (!e1 || !e2)
        return false;
    const TQXKontur *k1 = e1->kontur;
    const TQXKontur *k2 = e2->kontur;
    if (k1 && k2 && (k1->parent_kontur == k2 || k2->parent_kontur == k1))
        return true;
    if (!HasEnds(e1) || !HasEnds(e2))
        return false;
    if (!LinesParallel(Start(e1), End(e1), Start(e2), End(e2)))
        return false;
    // The ends of the first bar are dropped onto the second bar's line and the common stretch is
    // measured there. Bars spanning 0 to 1000 and 900 to 2000 share 100 and pass; with 999.5 to
    // 2000 they share 0.5 and fail.
    const TCadPoint f1 = PerpendicularFoot(Start(e1), Start(e2), End(e2));
    const TCadPoint f2 = PerpendicularFoot(End(e1), Start(e2), End(e2));
    TCadPoint a;
    TCadPoint b;
    const double overlap = SegmentsOverlap(f1, f2, Start(e2), End(e2), a, b);
    return overlap > 1;
}

// Besides the flag from the last Recalc, the numbers themselves are tested, so that an infinite or
// undefined value that raised no flag still fails the joint.
bool TQXSoed::IsGeometryValid() const
{
    return geometry_ok && Finite(Point()) && Finite(TCadPoint{x2, y2, z2}) && Finite(len) &&
           Finite(len2) && Finite(ugol);
}

void TQXSoed::Recalc(bool no_spec)
{
    // These are cleared for each kind of joint, so a value from an earlier calculation cannot
    // survive in a branch that does not set it. len, len2 and the inner point x2, y2 are not
    // cleared.
    frame_soed = nullptr;
    dir_angle = 0;
    ugol = 0;
    geometry_ok = true;

    switch (tip_soed) {
    case TipFree:
        // The bar that ends here is cut square at both ends; a corner or
        // T-joint at its other end sets that end again afterwards.
        if (TQXElem *e = AsElem(elem1)) {
            e->alp1 = 90;
            e->alp2 = 90;
        }
        break;
    case TipCorner:
        RecalcCorner();
        break;
    case TipT:
        RecalcT();
        break;
    case TipZapoln:
        ChooseZapolnZag(*this);
        dir_angle = VectorAngleDeg(Point(), TCadPoint{x2, y2, 0});
        break;
    case TipKontur:
        ChoosePrilZag(*this);
        RecalcKonturSoedGeometry(*this);
        break;
    case TipAks: {
        const TQXElem *e1 = AsElem(elem1);
        if (!HasEnds(e1) || !HasEnds(elem2)) {
            geometry_ok = false;
            break;
        }
        // Without a finite crossing, as with parallel bars, the joint stays where it was and is
        // marked invalid.
        const TCadPoint p = LineCross(Start(e1), End(e1), Start(elem2), End(elem2));
        if (Finite(p))
            SetPoint(p);
        else
            geometry_ok = false;
        break;
    }
    case TipPoint: {
        // The second point, 1000 to the right, merely gives the level line its direction. For a
        // bar from (0,0) to (100,200) a joint at (70,100) slides to (50,100).
        const TQXElem *e1 = AsElem(elem1);
        if (!HasEnds(e1)) {
            geometry_ok = false;
            break;
        }
        // The point keeps its height and slides onto the bar; a bar that runs
        // level has no such crossing.
        const TCadPoint p = LineCross(Start(e1), End(e1), Point(), Pt(double(x) + 1000, y));
        if (Finite(p))
            SetPoint(p);
        else
            geometry_ok = false;
        // Stored ahead of the choice, so the engine is handed a joint with its current len. Both
        // steps run even when no crossing was found.
        len = e1->w_mat;
        ChooseSoedZag(*this);
        break;
    }
    default:
        break;
    }

    // Comes last because the rows need the setting chosen above. A caller that wants the geometry
    // alone passes no_spec.
    if (!no_spec)
        CalcSpec();
}

// elem1 ends at this corner and elem2 starts here, so the results go to the second end of the one
// (l2, alp2, allowance2) and the first end of the other (l1, alp1, allowance1). The order is:
// angle, setting, inner point, cut angle, and finally the bars.
void TQXSoed::RecalcCorner()
{
    TQXElem *e1 = AsElem(elem1);
    TQXElem *e2 = elem2;
    if (!HasEnds(e1) || !HasEnds(e2)) {
        geometry_ok = false;
        return;
    }
    frame_soed = FindFrameSoed(*this);

    const TCadPoint p = Point();
    // Measured between the straight lines to the far ends, also for arcs. Bars (0,0)-(0,100) and
    // (0,100)-(100,100) give 90.
    ugol = Round1(AngleBetween(Sub(Start(e1), p), Sub(End(e2), p)));

    ChooseSoedZag(*this);
    if (SprRshSoedZag.id_soed == 0) {
        // With no setting both ends go back to plain square cuts, so additions from an earlier
        // setting do not linger in the bars.
        e1->l2 = 0;
        e2->l1 = 0;
        e1->alp2 = 90;
        e2->alp1 = 90;
        e1->allowance2 = 0;
        e2->allowance1 = 0;
        len = 0;
        len2 = 0;
        return;
    }

    const bool arc1 = e1->h != 0;
    const bool arc2 = e2->h != 0;
    // s is the part of the corner angle on elem1's side and u the part on elem2's side; mitres use
    // them separately, butt joints use their sum.
    double s = 0;
    double u = 0;
    // Starts from the present inner point, which therefore stays in force wherever a branch below
    // finds no better one.
    TCadPoint inner{x2, y2, 0};
    if (!arc1 && !arc2) {
        // Two straight bars share the angle equally: 90 gives 45 and 45. The unrounded angle is
        // used here, not ugol.
        s = u = AngleBetween(Sub(Start(e1), p), Sub(End(e2), p)) / 2;
    } else if (arc1 && arc2 && !(e1->arc_centre == e2->arc_centre)) {
        // Two arcs about different centres: their inner edges are circles that can cross twice,
        // and the crossing nearer to the corner is the inner point. s and u stay 0 here and take
        // the fallback of 45 below.
        const double r1 = e1->h > 0 ? e1->r - e1->w_mat : e1->r + e1->w_mat;
        const double r2 = e2->h > 0 ? e2->r - e2->w_mat : e2->r + e2->w_mat;
        // Starting as undefined numbers, points that are not filled in fail the Finite tests
        // below.
        TCadPoint a = Pt(NAN, NAN);
        TCadPoint b = Pt(NAN, NAN);
        if (CirclesCross(a, b, e1->arc_centre.x, e1->arc_centre.y, e2->arc_centre.x,
                         e2->arc_centre.y, r1, r2)) {
            TCadPoint pick = a;
            if (Finite(b) && Distance(b, p) <= Distance(a, p))
                pick = b;
            if (Finite(pick))
                inner = pick;
        }
        e1->w_mat = std::fabs(e1->w_mat);
        e2->w_mat = std::fabs(e2->w_mat);
    } else if (arc1 && arc2) {
        // Both arcs have one centre and pass through p, so their tangents are equally long and the
        // sum of the two points along the bisector.
        const TCadPoint t1 = TangentBack(e1, p);
        const TCadPoint t2 = TangentForward(e2, p);
        s = u = AngleBetween(t1, t2) / 2;
        double bisector = 0;
        // The bisector length is w2 divided by the sine of half the angle: 30 at 45 degrees gives
        // about 42.4.
        len = DivBySin(e1->w2, s, bisector) ? bisector : 0;
        const TCadPoint q = Add(p, Scaled(Add(t1, t2), len));
        if (Finite(q))
            inner = q;
    } else if (!arc1) {
        // A straight bar meets an arc: the inner point lies where the straight inner edge crosses
        // the arc's offset circle. The line from p to it generally splits the angle unevenly, so s
        // and u are measured one by one, against the arc's tangent on its side.
        TCadPoint a;
        TCadPoint b;
        InnerEdge(e1, a, b);
        if (!CircleCross(a, b, e2->arc_centre, OffsetRadius(e2), p, inner))
            geometry_ok = false;
        s = AngleBetween(Sub(Start(e1), p), Sub(inner, p));
        u = AngleBetween(Sub(inner, p), TangentForward(e2, p));
    } else {
        TCadPoint a;
        TCadPoint b;
        InnerEdge(e2, a, b);
        if (!CircleCross(a, b, e1->arc_centre, OffsetRadius(e1), p, inner))
            geometry_ok = false;
        u = AngleBetween(Sub(inner, p), Sub(End(e2), p));
        s = AngleBetween(TangentBack(e1, p), Sub(inner, p));
    }
    x2 = inner.x;
    y2 = inner.y;
    // A part of 0 means it was not found or has collapsed; 45 is used instead, so two missing
    // parts make a right angle.
    if (s == 0)
        s = 45;
    if (u == 0)
        u = 45;
    double o = s + u;

    // tip 11 is a mitre, 12 butts elem1 against elem2, and 13 butts elem2 against elem1. Where one
    // bar of a butt joint is an arc, s + u does not describe the cut, so o is measured again from
    // crossings; if a crossing is missing, s + u stays.
    const int tip = SprRshSoedZag.tip;
    if ((tip == 12 || tip == 13) && arc1 != arc2) {
        const TCadPoint d1 = Sub(End(e1), Start(e1));
        const TCadPoint d2 = Sub(End(e2), Start(e2));
        TCadPoint c1;
        TCadPoint c2;
        if (tip == 12 && !arc1) {
            if (CircleCross(Start(e1), End(e1), e2->arc_centre, OffsetRadius(e2), p, c1))
                o = AngleBetween(d1, Sub(c1, inner));
        } else if (tip == 12) {
            // The butting bar is the arc and has no single direction, so the chord between its
            // crossings with elem2's axis and with elem2's inner edge stands for it.
            if (CircleCross(Start(e2), End(e2), e1->arc_centre, e1->r, p, c1) &&
                CircleCross(inner, Add(inner, d2), e1->arc_centre, e1->r, p, c2))
                o = AngleBetween(Sub(c1, c2), d2);
        } else if (!arc1) {
            // The cut follows the arc's outline, taken as the chord between the points where the
            // straight bar's inner edge and axis meet it.
            TCadPoint a;
            TCadPoint b;
            InnerEdge(e1, a, b);
            if (CircleCross(a, b, e2->arc_centre, e2->r, p, c1) &&
                CircleCross(Start(e1), End(e1), e2->arc_centre, e2->r, p, c2))
                o = AngleBetween(d1, Sub(c1, c2));
        } else {
            // Here the straight elem2 butts against the arc's offset circle; its direction is
            // reversed because it leads away from the corner.
            TCadPoint a;
            TCadPoint b;
            InnerEdge(e2, a, b);
            if (CircleCross(a, b, e1->arc_centre, OffsetRadius(e1), p, c1) &&
                CircleCross(Start(e2), End(e2), e1->arc_centre, OffsetRadius(e1), p, c2))
                o = AngleBetween(Sub(c2, c1), Neg(d2));
        }
    }

    // Other kinds of setting leave the bars' additions, angles and allowances as they are.
    if (tip != 11 && tip != 12 && tip != 13)
        return;
    const double dw = SprRshSoedZag.delta_w_default;
    // Zeroed before the loop because a setting may hold no line for a bar's material, and then
    // nothing else would replace the old addition.
    e1->l2 = 0;
    e2->l1 = 0;
    if (tip != 11) {
        e1->allowance2 = 0;
        e2->allowance1 = 0;
    }
    // A butt joint at an angle of 0 has no length to cut: no addition.
    const auto butt = [&](double h_prof) {
        // The other bar's profile height, measured along the slanting cut, is taken off: with dw 5
        // and a height of 60 the addition is -55 at 90 degrees and -115 at 30.
        double part = 0;
        if (!DivBySin(h_prof, o, part)) {
            geometry_ok = false;
            return 0.0;
        }
        return dw - part;
    };
    for (const TQXSpr_Rsh_Soed_Cnt &line : SprRshSoedZag.cnt) {
        // A line applies to a bar by its position, idx_art 1 or 2, together with the material. If
        // several lines match, the last one decides.
        if (line.idx_art == 1 && line.mat.id_mat == e1->mat->id_mat) {
            if (tip == 11) {
                e1->mark = false;
                e1->l2 = dw;
            } else if (tip == 12) {
                e1->l2 = butt(e2->mat->h_prof);
            } else {
                e1->l2 = 0;
            }
            // An ugol of 45 in the line asks for the computed angle, not for 45 itself: at a 120
            // degree corner of straight bars a mitre cuts at 60 and a butt joint at 120. Values
            // other than 0, 45 and 90 leave the angle unchanged.
            e1->allowance2 = line.delta_w;
            if (line.ugol == 0 || line.ugol == 90)
                e1->alp2 = 90;
            else if (line.ugol == 45)
                e1->alp2 = tip == 11 ? s : o;
        }
        // The mirror case for elem2's first end. With tip 12 this bar runs through, so its
        // addition stays at the 0 set above.
        if (line.idx_art == 2 && line.mat.id_mat == e2->mat->id_mat) {
            if (tip == 11)
                e2->l1 = dw;
            else if (tip == 13)
                e2->l1 = butt(e1->mat->h_prof);
            e2->allowance1 = line.delta_w;
            if (line.ugol == 0 || line.ugol == 90)
                e2->alp1 = 90;
            else if (line.ugol == 45)
                e2->alp1 = tip == 11 ? u : o;
        }
    }
}

// elem1 ends on the host bar elem2. The host is only read; the result goes to whichever end of
// elem1 lies here.
void TQXSoed::RecalcT()
{
    TQXElem *e1 = AsElem(elem1);
    TQXElem *host = elem2;
    if (!HasEnds(e1) || !HasEnds(host)) {
        geometry_ok = false;
        return;
    }
    const TCadPoint p = Point();

    // Marks a crossing: another T-joint of the same contour lies within 2 of this one. A joint
    // without a contour is never marked.
    cross = false;
    if (kontur) {
        for (const auto &s : kontur->soeds) {
            if (s.get() != this && s->tip_soed == TipT && Distance(s->Point(), p) <= 2) {
                cross = true;
                break;
            }
        }
    }

    // away always points from the joint along the bar, so the angle does not depend on which way
    // the bar was drawn.
    const bool atStart = e1->soed1 == this;
    const TCadPoint away = atStart ? Sub(End(e1), Start(e1)) : Sub(Start(e1), End(e1));
    // The angle is folded into 0 to 90, the same for either direction of the host: 300 becomes 120
    // and then 60.
    double a = Round1(AngleBetween(Sub(Start(host), p), away));
    if (a > 180)
        a -= 180;
    if (a > 90)
        a = 180 - a;
    ugol = a;

    ChooseSoedZag(*this);
    // Unlike at a corner, the bar's addition and angle keep their earlier values when there is no
    // setting.
    if (SprRshSoedZag.id_soed == 0)
        return;

    // An arc host has no single direction, so its tangent at the joint is used, at right angles to
    // the radius.
    TCadPoint hostDir;
    if (host->h != 0)
        hostDir = atStart ? Rot(Sub(p, host->arc_centre), 90) : Rot(Sub(host->arc_centre, p), -90);
    else
        hostDir = atStart ? Sub(End(host), Start(host)) : Sub(Start(host), End(host));

    // Unlike ugol, the cut angle keeps its side and is brought into 0 to 180: a measured 240 at
    // the start gives -60, then 300, then 120.
    double o = atStart ? 180 - AngleBetween(Sub(End(e1), Start(e1)), hostDir)
                       : AngleBetween(Sub(Start(e1), End(e1)), hostDir);
    if (o < 0)
        o += 360;
    if (o > 180)
        o -= 180;
    // A bar along its host meets it nowhere: no addition, and the product
    // fails its geometry test.
    double addition = 0;
    // The bar stops at the host's edge, not its axis: with a delta of 10 and w2 of 30 the addition
    // is -20 at 90 degrees and -40 at 30.
    if (!DivBySin(SprRshSoedZag.delta_w_default - host->w2, o, addition))
        geometry_ok = false;
    if (atStart) {
        e1->l1 = addition;
        e1->alp1 = o;
    } else {
        e1->l2 = addition;
        e1->alp2 = o;
    }
}

// Bars and settings are written as ids, with 0 for a missing bar. Angles and lengths are left out,
// as Recalc works them out again.
void TQXSoed::SaveToXml(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(QStringLiteral("soed"));
    writer.writeAttribute(QStringLiteral("id"), QString::number(id));
    writer.writeAttribute(QStringLiteral("vid"), QString::number(vid));
    if (kontur)
        writer.writeAttribute(QStringLiteral("id_kontur"), QString::number(kontur->id));
    writer.writeAttribute(QStringLiteral("x"), RealText(x));
    writer.writeAttribute(QStringLiteral("y"), RealText(y));
    writer.writeAttribute(QStringLiteral("z"), RealText(z));
    writer.writeAttribute(QStringLiteral("x2"), RealText(x2));
    writer.writeAttribute(QStringLiteral("y2"), RealText(y2));
    writer.writeAttribute(QStringLiteral("z2"), RealText(z2));
    writer.writeAttribute(QStringLiteral("tip_soed"), QString::number(tip_soed));
    writer.writeAttribute(QStringLiteral("id_soed"), QString::number(id_soed));
    writer.writeAttribute(QStringLiteral("id_elem1"), QString::number(elem1 ? elem1->id : 0));
    writer.writeAttribute(QStringLiteral("id_elem2"), QString::number(elem2 ? elem2->id : 0));
    writer.writeAttribute(QStringLiteral("SprRshSoedZag"), QString::number(SprRshSoedZag.id_soed));
    writer.writeAttribute(QStringLiteral("SprRshPrilZag"), QString::number(SprRshPrilZag.id_pril));
    writer.writeAttribute(QStringLiteral("SprRshZapolnZag"),
                          QString::number(SprRshZapolnZag.id_soed_zapoln));
    writer.writeEndElement();
}

// Returns null for an id out of range, and then leaves elem1_id and elem2_id untouched.
std::unique_ptr<TQXSoed> TQXSoed::LoadFromXml(const QXmlStreamAttributes &attrs, TQXIzd *izd,
                                              TQXKontur *kontur, int &elem1_id, int &elem2_id)
{
    const auto intOf = [&](const char *name) { return VarToIntDef(attrs.value(QLatin1String(name)).toString()); };
    const auto realOf = [&](const char *name) {
        return TextToFloatAnySep(attrs.value(QLatin1String(name)).toString());
    };
    const int id = intOf("id");
    // Checked before the joint is built, because the constructor already takes the id from the
    // product.
    if (id < 0 || id > TQXIzd::MaxId)
        return nullptr;
    auto soed = std::make_unique<TQXSoed>(intOf("tip_soed"), realOf("x"), realOf("y"),
                                          realOf("z"), izd, kontur, id);
    soed->vid = intOf("vid");
    // The second point is restored for product-level joints; a joint inside a contour does not
    // take it from the document.
    if (!kontur) {
        soed->x2 = static_cast<float>(realOf("x2"));
        soed->y2 = static_cast<float>(realOf("y2"));
        soed->z2 = static_cast<float>(realOf("z2"));
    }
    if (izd) {
        // Older documents keep a list position in a contour-to-contour
        // joint's header id; it names no joint header.
        if (soed->tip_soed != TipKontur)
            GetSysRshSoedZag(izd->sys, intOf("SprRshSoedZag"), soed->SprRshSoedZag);
        // The settings are looked up in the system of the product, so without a product they stay
        // as the constructor cleared them.
        GetSysRshPrilZag(izd->sys, intOf("SprRshPrilZag"), soed->SprRshPrilZag);
        GetSysRshZapolnZag(izd->sys, intOf("SprRshZapolnZag"), soed->SprRshZapolnZag);
    }
    elem1_id = intOf("id_elem1");
    elem2_id = intOf("id_elem2");
    return soed;
}
