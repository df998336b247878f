/*
 * Works out a profile bar from its two joints and the bars it meets there: end cuts, arc, outline,
 * cut length and system profile. It also reads and writes the bar as XML attributes. Recalc drives
 * the work: it moves T ends onto their host bars, cuts them, fits the arc, builds the outline and
 * sums the length, and each step reads fields that the earlier ones left. geometry_ok is raised
 * once at the top of Recalc and the steps after that only lower it, so one degenerate step marks
 * the whole bar. LoadFromXml returns a bar without joints, and Recalc rejects such a bar until
 * they are linked.
 */
#include "model/QXElem.h"

#include "model/ElemEnds.h"
#include "model/ElemVec.h"
#include "model/IzdLinks.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/SpecEngine.h"
#include "model/SprLookups.h"

#include "core/ValueConv.h"

#include <QVarLengthArray>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

#include <algorithm>
#include <optional>
#include <vector>

using namespace elemends;
using namespace elemvec;

namespace {

// Each long edge of an arc is sampled at both ends of its steps, so it takes 51 points and the
// closed outline 2 * 51 = 102.
constexpr int ArcSteps = 50;

// The ends of the counter-clockwise run of an arc bar's own arc.
void ArcEnds(const TQXElem *e, TCadPoint &from, TCadPoint &to)
{
    // A positive h bulges to the left of start->end, so the walk from start to end is clockwise
    // and the counter-clockwise run has to begin at the end joint.
    from = e->h > 0 ? End(e) : Start(e);
    to = e->h > 0 ? Start(e) : End(e);
}

double JointDelta(const TQXSoed *joint)
{
    return joint->SprRshSoedZag.id_soed != 0 ? joint->SprRshSoedZag.delta_w_default : 0;
}

// A bar of width w_mat cut against an arc host: its two edges (the axis p1p2
// shifted half the width either side of m) cross the host's arc brought in by
// the host's width less the joint's delta; run goes from the first crossing to
// the second. False when an edge misses the arc.
bool ArcEdgesRun(const TQXElem *host, const TCadPoint &p1, const TCadPoint &p2,
                 const TCadPoint &m, double w_mat, double delta, TCadPoint &run)
{
    const TCadPoint q1 = Scaled(Rot(m, 90), w_mat / 2);
    const TCadPoint q2 = Scaled(Rot(m, -90), w_mat / 2);
    const double s = host->h > 0 ? host->w_mat : -host->w_mat;
    const double rho = host->r - s + delta;
    TCadPoint from;
    TCadPoint to;
    ArcEnds(host, from, to);
    const TCadPoint c = host->arc_centre;
    TCadPoint x1;
    TCadPoint x2;
    if (!ArcLineCrossOnLine(Add(p1, q1), Add(p2, q1), from, to, c.x, c.y, rho, x1) ||
        !ArcLineCrossOnLine(Add(p1, q2), Add(p2, q2), from, to, c.x, c.y, rho, x2))
        return false;
    run = Sub(x2, x1);
    return true;
}

// The inner edge line of a straight neighbour: its axis shifted by its
// clockwise normal scaled to its w2.
void InnerEdge(const TQXElem *e, TCadPoint &a, TCadPoint &b)
{
    const TCadPoint n = Scaled(Rot(Sub(End(e), Start(e)), -90), e->w2);
    a = Add(Start(e), n);
    b = Add(End(e), n);
}

// The program's one number format for documents: up to 15 significant
// digits, "." before the decimals, whatever the user's locale.
QString RealText(double v)
{
    return VarToText(v);
}

// A part of the bar's axis, measured from its start joint. A stretch whose from lies beyond its to
// contains no piece and so changes no piece's sort; its two ends still split the axis.
struct Stretch
{
    double from;
    double to;
    int sort; // 1 plain, 2 adjoined by a child contour, -1 not counted
};

// Writes the four corners over the outline's own points: a bar's outline is
// built again on every recalculation, mostly in a list of four it holds alone.
void SetFourCorners(QList<TCadPoint> &outline, const TCadPoint &a, const TCadPoint &b, const TCadPoint &c,
                    const TCadPoint &d)
{
    outline.resize(4);
    TCadPoint *points = outline.data();
    points[0] = a;
    points[1] = b;
    points[2] = c;
    points[3] = d;
}

} // namespace

// Links run both ways: a bar is elem2 of the corner it starts from and elem1 of the corner it ends
// at, while at a T joint the bar that ends there is elem1 and elem2 is left for its host. Both
// joints may be null, as LoadFromXml passes them; then nothing is linked and w1 and w2 keep their
// zeros.
TQXElem::TQXElem(const SharedRecord<TQXSpr_Mat> &mat_, const TQXSpr_Color &color_, TQXSoed *soed1_,
                 TQXSoed *soed2_, TQXIzd *izd_, TQXKontur *kontur_, int id_, double r_)
    : soed1(soed1_), soed2(soed2_), kontur(kontur_)
{
    izd = izd_;
    outline = {TCadPoint{}};
    mat = mat_;
    TSpecEngine *engine = Engine();
    color = engine ? engine->GetMatColor(mat_, color_) : color_;
    id = izd ? izd->TakeId(id_) : id_;
    w_mat = mat->h_prof;
    if (soed1) {
        // From a corner the axis is one long edge and the whole width lies on its clockwise side;
        // otherwise the axis runs down the middle. With a width of 60 the offsets are 0 and 60, or
        // -30 and 30.
        if (soed1->tip_soed == TQXSoed::TipCorner) {
            w1 = 0;
            w2 = w_mat;
        } else {
            w1 = -w_mat / 2;
            w2 = w_mat / 2;
        }
    }
    h1 = 0;
    h2 = h_mat = mat->l;
    l1 = l2 = 0;
    alp1 = alp2 = 45;
    r = r_;
    h = 0;
    vid = VidElem;
    if (soed1) {
        if (soed1->tip_soed == TQXSoed::TipCorner)
            soed1->elem2 = this;
        else if (soed1->tip_soed == TQXSoed::TipT)
            soed1->elem1 = this;
    }
    if (soed2 && (soed2->tip_soed == TQXSoed::TipCorner || soed2->tip_soed == TQXSoed::TipT))
        soed2->elem1 = this;
    // A free end belongs to the one bar that ends there; its recalculation
    // squares that bar.
    for (TQXSoed *end : {soed1, soed2})
        if (end && end->tip_soed == TQXSoed::TipFree && !end->elem1)
            end->elem1 = this;
    ClearCalc();
}

void TQXElem::ClearCalc()
{
    hover = false;
    selected = false;
    mark = false;
    length = 0;
    // The record is shared with other bars, so an editable one is asked for only when the id
    // really has to change.
    if (sys_profil->ID_SYS_STR != 0)
        sys_profil.edit().ID_SYS_STR = 0;
}

void TQXElem::DeletePointSoeds()
{
    if (!kontur)
        return;
    // The joints are gathered first so that none is removed while kontur->soeds is still being
    // walked.
    std::vector<TQXSoed *> points;
    for (const auto &soed : kontur->soeds)
        if (soed->tip_soed == TQXSoed::TipPoint && soed->elem1 == this)
            points.push_back(soed.get());
    for (TQXSoed *point : points)
        kontur->RemoveSoed(point);
}

// Each quadrant takes an arctangent between 0 and 90, rounds it to a whole degree and adds the
// quadrant's base. For dx = -10 and dy = 5 that is atan(2), rounded to 63, plus 90 = 153. For dx =
// 1000 and dy = -1 the rounding gives 90 + 270 = 360, which is why a full turn is folded back to
// 0.
void TQXElem::CalcAngle()
{
    if (!soed1 || !soed2)
        return;
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    const double dx = double(p2.x) - p1.x;
    const double dy = double(p2.y) - p1.y;
    const auto deg = [](double v) { return std::nearbyint(std::atan(v) * 180 / std::numbers::pi); };
    double a = 0;
    if (dx > 0 && dy > 0)
        a = deg(dy / dx);
    else if (dx < 0 && dy > 0)
        a = deg(-dx / dy) + 90;
    else if (dx < 0 && dy < 0)
        a = deg(dy / dx) + 180;
    else if (dx > 0 && dy < 0)
        a = deg(-dx / dy) + 270;
    else if (dx == 0 && dy > 0)
        a = 90;
    else if (dy == 0 && dx < 0)
        a = 180;
    else if (dx == 0 && dy < 0)
        a = 270;
    // A bar a hair below the rightward axis rounds up to a full turn: it
    // points right, 0, as the field's range says.
    if (a >= 360)
        a -= 360;

    // A bar that starts at a T joint stores only its slope against the horizontal, 0 to 90,
    // whichever way it runs: 150 becomes 30 and 225 becomes 45.
    if (soed1->tip_soed == TQXSoed::TipT) {
        if (p1.y == p2.y) {
            a = 0;
        } else {
            const double b = std::nearbyint(AngleBetween(Sub(p2, p1), Pt(1, 0)));
            if (b <= 90)
                a = b;
            else if (b <= 180)
                a = 180 - b;
            else if (b <= 270)
                a = b - 180;
            else
                a = 360 - b;
        }
    }
    // Converting a NaN or an infinity to int is undefined in C++, so such a direction is stored as
    // 0.
    alp_gor = std::isfinite(a) ? static_cast<int>(a) : 0;
}

// Must run after the joints have reached their final places, because centre and radius come from
// the chord between them and h. When no usable arc results, h stays and r becomes 0. Recalc,
// BuildOutline, HandleMark and GetArcSpan then handle the bar as straight, and IsGeometryValid
// rejects the pair.
void TQXElem::CalcArc()
{
    if (std::fabs(h) < MinArcHeight) {
        h = 0;
        r = 0;
    }
    if (h == 0 || !soed1 || !soed2)
        return;
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    // Coincident joints span no arc: the bar is taken as straight and fails
    // the geometry test.
    if (Distance(p1, p2) == 0) {
        r = 0;
        arc_centre = p1;
        geometry_ok = false;
        return;
    }
    TCadPoint centre;
    double radius = 0;
    ArcCentreByHeight(p1, p2, h, centre, radius);
    if (!std::isfinite(radius) || radius <= 0 || !Finite(centre)) {
        r = 0;
        arc_centre = p1;
        geometry_ok = false;
        return;
    }
    r = radius;
    arc_centre = centre;
}

double TQXElem::GetArcSpan() const
{
    if (h == 0 || r == 0 || !soed1 || !soed2)
        return 0;
    const TCadPoint a = Sub(soed1->Point(), arc_centre);
    const TCadPoint b = Sub(soed2->Point(), arc_centre);
    // The operands swap with the sign of h so that the angle is measured along the bar's own arc
    // and comes out positive for either bend. A quarter circle gives 90 degrees, 1.5708 radians,
    // and with r = 1000 Recalc gets an axis of 1570.8.
    const double degrees = h > 0 ? AngleBetween(b, a) : AngleBetween(a, b);
    return degrees * std::numbers::pi / 180;
}

// Splits the chord at the ends of all stretches and sorts each piece by the stretches that contain
// it: -1 beats 2, and 2 beats 1. With a chord of 1000, a child contour on 200 to 700 and an
// uncounted part on 900 to 1000, kind 1 gives 200 + 200 = 400, kind 2 gives 500 and kind 0 gives
// 900. For an arc bar this still measures the chord.
double TQXElem::GetSegmentsLength(int kind) const
{
    if (!soed1 || !soed2)
        return 0;
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    const double chord = Distance(p1, p2);
    // A bar meets a handful of others: no allocation for the usual count.
    QVarLengthArray<Stretch, 8> stretches{{0, chord, 1}};
    // A zero chord has no direction to project on. Its only stretch then collapses to a single end
    // and the sum is 0.
    if (izd && chord > 0) {
        const TCadPoint u = Scaled(Sub(p2, p1), 1);
        // Position along this axis of the crossing with the line through p
        // along dir.
        const auto along = [&](const TCadPoint &p, const TCadPoint &dir) {
            const TCadPoint q = LineCross(p1, p2, p, Add(p, dir));
            return (double(q.x) - p1.x) * u.x + (double(q.y) - p1.y) * u.y;
        };
        std::optional<TIzdLinks> own;
        const TIzdLinks &links = IzdLinksFor(*izd, own);
        for (const std::size_t i : links.JointsOf(this)) {
            const TQXSoed *joint = links.Joint(i);
            if (joint->tip_soed != TQXSoed::TipKontur)
                continue;
            const TQXElem *f = nullptr;
            if (joint->elem1 == this)
                f = joint->elem2;
            else if (joint->elem2 == this)
                f = AsElem(joint->elem1);
            if (!HasEnds(f))
                continue;
            const TCadPoint fs = Start(f);
            const TCadPoint fe = End(f);
            const TCadPoint normal = Rot(Sub(fe, fs), 90);
            if (f->kontur && f->kontur->parent_kontur == kontur) {
                // An end tied to a joint on the frame is measured to that joint; otherwise the end
                // is carried across to this axis at right angles to the child's bar.
                const auto reach = [&](const TQXSoed *end, const TCadPoint &point) {
                    if (end->frame_soed)
                        return Distance(p1, end->frame_soed->Point());
                    return Distance(p1, LineCross(p1, p2, point, Add(point, normal)));
                };
                stretches.push_back({reach(f->soed1, fs), reach(f->soed2, fe), 2});
            } else {
                // The neighbour is expected to run the opposite way, so its end comes first along
                // this axis and the covered part is ue to us, clipped to the chord. With a chord
                // of 1000, ue = -50 and us = 300, the part 0 to 300 is not counted.
                const double us = along(fs, normal);
                const double ue = along(fe, normal);
                if (ue < chord && us > 0) {
                    if (ue <= 0 && us >= chord)
                        stretches.push_back({0, chord, -1});
                    else
                        stretches.push_back({std::max(0.0, ue), std::min(us, chord), -1});
                }
            }
        }
    }
    QVarLengthArray<double, 16> ends;
    for (const Stretch &s : stretches) {
        ends.push_back(s.from);
        ends.push_back(s.to);
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    double sum = 0;
    for (qsizetype i = 0; i + 1 < ends.size(); ++i) {
        const double p = ends[i];
        const double q = ends[i + 1];
        int sort = 1;
        for (const Stretch &s : stretches) {
            // Every stretch end is also a cut point, so a piece lies either wholly inside a
            // stretch or wholly outside it, and comparing the two ends is enough.
            if (s.sort == 1 || !(s.from <= p && q <= s.to))
                continue;
            if (s.sort == -1) {
                sort = -1;
                break;
            }
            sort = 2;
        }
        if (sort != -1 && (kind == 0 || kind == sort))
            sum += q - p;
    }
    return sum;
}

// Keeps the present profile while the engine still accepts it and looks for another only when it
// does not. Without an engine the lookup uses id 0, and without a product the record is reset to
// an empty one.
void TQXElem::CheckProfile()
{
    TSpecEngine *engine = Engine();
    if (engine && engine->IsSysProfilApplicable(*this, sys_profil))
        return;
    QString text;
    const int id_sys_str = engine ? engine->GetApplicableVariants(*this, text) : 0;
    sys_profil = izd ? GetSysProfil(izd->sys, id_sys_str) : TQXSpr_Pr_Sys_Profils{};
}

// Slides one end along the bar's own line until it lies on the axis of the host, the joint's
// elem2. Both joints must exist. The joint itself is moved, so everything measured from it has to
// be computed afterwards. When an arc host is missed, the joint stays where it is.
void TQXElem::PlaceOnHost(TQXSoed *joint, bool at_start)
{
    const TQXElem *host = joint->elem2;
    if (!HasEnds(host) || host == this)
        return;
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    TCadPoint q;
    if (host->h == 0) {
        q = LineCross(p1, p2, Start(host), End(host));
        // A bar along its host meets it nowhere; a corner in line with the
        // next bar simply stays.
        if (!Finite(q)) {
            if (joint->tip_soed == TQXSoed::TipT)
                geometry_ok = false;
            return;
        }
    } else {
        TCadPoint from;
        TCadPoint to;
        ArcEnds(host, from, to);
        const TCadPoint c = host->arc_centre;
        const bool found = at_start ? ArcLineCross(from, to, c.x, c.y, host->r, p1, p2, q)
                                    : ArcLineCrossOnLine(p1, p2, from, to, c.x, c.y, host->r, q);
        if (!found || !Finite(q))
            return;
    }
    joint->SetPoint(q);
}

// Sets alp1 and l1 from the host's inner edge, which lies w2 less the joint's delta from its axis.
// Take w2 = 60, delta = 5: a host square to the bar gives alp1 = 90 and l1 = -55, and a host met
// with a smaller angle of 30 gives alp1 = 150 and l1 = -55 / 0.5 = -110.
void TQXElem::CutAtStart()
{
    const TQXElem *host = soed1->elem2;
    if (!HasEnds(host))
        return;
    const double delta = JointDelta(soed1);
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    double addition = 0;
    bool ok = true;
    if (host->h == 0) {
        const TCadPoint d = Sub(p2, p1);
        const double a = AngleBetween(d, Sub(End(host), p1));
        const double b = AngleBetween(d, Sub(Start(host), p1));
        // An angle of 0 gives no cut direction, so the other one is used. It may exceed 180 and
        // make alp1 negative: 270 gives -90. The numerator then changes sign too, so that 55 /
        // sin(-90) is still a shortening of 55. Recalc drops the sign of alp1 only after this
        // division.
        if (a == 0 || b == 0) {
            alp1 = 180 - std::max(a, b);
            ok = DivBySin(alp1 >= 0 ? -(host->w2 - delta) : host->w2 - delta, alp1, addition);
        } else {
            alp1 = 180 - std::min(a, b);
            ok = DivBySin(-(host->w2 - delta), alp1, addition);
        }
    } else {
        const TCadPoint m = Sub(p1, p2);
        TCadPoint o;
        // The sine of this angle carries the side, so the operand order here and the sign of the
        // numerator below belong together and must change together. If an edge misses the arc,
        // alp1 keeps its former value and the addition is computed from that.
        if (ArcEdgesRun(host, p1, p2, m, w_mat, delta, o))
            alp1 = host->h > 0 ? AngleBetween(m, o) : AngleBetween(o, m);
        ok = DivBySin(host->h >= 0 ? host->w2 - delta : -(host->w2 - delta), alp1, addition);
    }
    // A cut along the bar has no length: no addition, and the bar is invalid.
    if (!ok)
        geometry_ok = false;
    l1 = ok ? addition : 0;
}

// The counterpart of CutAtStart, looking back from the end joint. The angle is stored as measured,
// without the 180 minus, because BuildOutline turns the end cut the opposite way. A square
// straight host with w2 = 60 and delta = 5 gives alp2 = 90 and l2 = -55.
void TQXElem::CutAtEnd()
{
    const TQXElem *host = soed2->elem2;
    if (!HasEnds(host))
        return;
    const double delta = JointDelta(soed2);
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    if (host->h == 0) {
        const TCadPoint d = Sub(p1, p2);
        const double a = AngleBetween(d, Sub(End(host), p2));
        const double b = AngleBetween(d, Sub(Start(host), p2));
        alp2 = (a == 0 || b == 0) ? std::max(a, b) : std::min(a, b);
    } else {
        const TCadPoint m = Sub(p2, p1);
        TCadPoint o;
        if (ArcEdgesRun(host, p1, p2, m, w_mat, delta, o))
            alp2 = host->h > 0 ? AngleBetween(o, m) : AngleBetween(m, o);
    }
    double addition = 0;
    // For an arc host the operands above are in the reverse order to those in CutAtStart, so the
    // signs of this numerator are reversed as well.
    const bool ok =
        DivBySin(host->h >= 0 ? -(host->w2 - delta) : host->w2 - delta, alp2, addition);
    if (!ok)
        geometry_ok = false;
    l2 = ok ? addition : 0;
}

// Length a slanted cut adds beyond the axis, taken at the edge that reaches farther. With offsets
// -30 and 30, cuts of 45 and of 135 both add 30; with offsets 0 and 60 a cut of 45 adds 0, since
// the axis is already the longer edge.
double TQXElem::EndExtension(double alp)
{
    if (alp == 90)
        return 0;
    const double e = (alp > 90 ? w2 : w1) / TanDeg(180 - alp);
    // Zero width over a zero tangent is NaN and counts as no extension, while a real width over a
    // zero tangent is infinite: the cut runs along the bar and the bar fails.
    if (std::isnan(e))
        return 0;
    if (std::isinf(e)) {
        geometry_ok = false;
        return 0;
    }
    return e;
}

// The order of the steps is binding: joints are placed before the cuts are measured from them, the
// cuts and the arc come before the outline, and the length is summed last. With geometry_only the
// specification is skipped; otherwise it runs even for a bar without both joints.
void TQXElem::Recalc(bool geometry_only)
{
    geometry_ok = true;
    if (!soed1 || !soed2) {
        geometry_ok = false;
        if (!geometry_only)
            CalcSpec();
        return;
    }

    // A provisional length, so that the first CheckProfile does not hand the engine a bar with the
    // length of an earlier pass.
    length = Distance(soed1->Point(), soed2->Point());
    h1 = 0;
    h2 = h_mat = mat->l;
    if (std::fabs(h) < MinArcHeight) {
        h = 0;
        r = 0;
    }
    CalcAngle();
    CheckProfile();
    is_outer = kontur && !kontur->parent_kontur && soed1->tip_soed == TQXSoed::TipCorner;

    w_mat = mat->h_prof;
    if (soed1->tip_soed == TQXSoed::TipT) {
        w1 = -w_mat / 2;
        w2 = w_mat / 2;
        PlaceOnHost(soed1, true);
        PlaceOnHost(soed2, false);
    } else if (soed1->tip_soed == TQXSoed::TipFree) {
        w1 = -w_mat / 2;
        w2 = w_mat / 2;
    } else {
        w1 = 0;
        w2 = w_mat;
    }
    // Only T joints are cut here. At other joints the angle and the addition stay as they stand.
    if (soed1->tip_soed == TQXSoed::TipT)
        CutAtStart();
    if (soed2->tip_soed == TQXSoed::TipT)
        CutAtEnd();

    CalcArc();
    const double span = GetArcSpan();
    alp1 = std::fabs(alp1);
    alp2 = std::fabs(alp2);
    BuildOutline();
    // Done only after BuildOutline, which needs no folding: half a turn more reverses both the cut
    // direction and its sine, so the corners stay the same. EndExtension does need it, because it
    // picks the edge by comparing with 90.
    if (alp1 > 180)
        alp1 -= 180;
    const double e1 = EndExtension(alp1);
    const double e2 = EndExtension(alp2);

    // The chord is measured again because PlaceOnHost may have moved the joints since the
    // provisional length was taken. With a chord of 1000, two square T ends of -55 and no
    // extension, the cut length is 890.
    const double base = h != 0 && r > 0 ? r * span : Distance(soed1->Point(), soed2->Point());
    const double total = base + l1 + l2 + e1 + e2;
    if (std::isfinite(total)) {
        length = Round1(total);
    } else {
        length = 0;
        geometry_ok = false;
    }
    axis_length = base;
    if (base == 0)
        geometry_ok = false;
    // Asked a second time because the bar now has its final length, cuts and radius, which the
    // profile accepted earlier may not suit.
    CheckProfile();
    if (is_ruch)
        CalcRuch();

    if (!geometry_only)
        CalcSpec();
}

// When HandleMark finds no point, the previous mark is left in place.
void TQXElem::CalcRuch()
{
    TCadPoint pos;
    TCadPoint dir;
    if (HandleMark(pos, dir)) {
        ruch_pos = pos;
        ruch_dir = dir;
    }
}

// Needs both joints, which it does not check. On a straight bar the mark is moved half the width
// to the clockwise side of the axis, whichever branch is taken. The branches differ in direction,
// so that a bar drawn upwards (90) and one drawn downwards (270) both get a mark pointing down.
bool TQXElem::HandleMark(TCadPoint &pos, TCadPoint &dir) const
{
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    const TCadPoint mid = Mid(p1, p2);
    if (h > 0 && r > 0) {
        const TCadPoint a = Sub(p1, arc_centre);
        const TCadPoint b = Sub(p2, arc_centre);
        // Turns the start radius clockwise by half the span, which is the middle of the arc even
        // beyond a half circle; a span of 90 turns it by 45.
        pos = Add(arc_centre, Rot(a, -AngleBetween(b, a) / 2));
        pos = Add(pos, Scaled(Sub(arc_centre, pos), w_mat / 2));
        dir = Scaled(Rot(Sub(pos, arc_centre), -90), -100);
    } else if (h < 0 && r > 0) {
        if (!ArcLineCrossOnLine(arc_centre, mid, p1, p2, arc_centre.x, arc_centre.y, r, pos))
            return false;
        pos = Add(pos, Scaled(Sub(pos, arc_centre), w_mat / 2));
        dir = Scaled(Rot(Sub(pos, arc_centre), 90), -100);
    } else if (alp_gor <= 180) {
        dir = Scaled(Sub(p2, p1), -100);
        pos = Add(mid, Scaled(Rot(dir, 90), w_mat / 2));
    } else {
        dir = Scaled(Sub(p1, p2), -100);
        pos = Sub(mid, Scaled(Rot(dir, 90), w_mat / 2));
    }
    return true;
}

// Corners run start w1, end w1, end w2, start w2. Dividing an offset by the sine gives the way
// along the slanted cut: for 60 at 45 degrees that is 84.85, or 60 across and 60 along. A chord of
// 1000 with offsets 0 and 60 and two such cuts has its second edge from 60 to 940.
void TQXElem::BuildOutline()
{
    if (h != 0 && r > 0) {
        BuildArcOutline();
        return;
    }
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    const TCadPoint u = Scaled(Sub(p2, p1), 1);
    if (!Finite(u)) {
        SetFourCorners(outline, p1, p1, p1, p1);
        geometry_ok = false;
        return;
    }
    // A cut along the bar has no corner; such a bar is drawn square and
    // fails the geometry test.
    double a1 = alp1;
    double a2 = alp2;
    if (SinDeg(a1) == 0) {
        a1 = 90;
        geometry_ok = false;
    }
    if (SinDeg(a2) == 0) {
        a2 = 90;
        geometry_ok = false;
    }
    const TCadPoint q1 = Rot(u, -a1);
    const TCadPoint q2 = Rot(u, a2);
    const double s1 = SinDeg(a1);
    const double s2 = SinDeg(a2);
    const TCadPoint b1 = Sub(p1, Mul(u, l1));
    const TCadPoint b2 = Add(p2, Mul(u, l2));
    SetFourCorners(outline, Add(b1, Mul(q1, w1 / s1)), Sub(b2, Mul(q2, w1 / s2)), Sub(b2, Mul(q2, w2 / s2)),
                   Add(b1, Mul(q1, w2 / s1)));
}

// Fills one half of an outline that must already hold 102 points. All samples keep the radius of
// from, and to supplies only the direction of the last one. The first run takes places 0 to 50 and
// the second is written backwards from 101 to 51, so that the points form one closed loop.
void TQXElem::SampleRun(const TCadPoint &from, const TCadPoint &to, bool first)
{
    const TCadPoint vs = Sub(from, arc_centre);
    const TCadPoint ve = Sub(to, arc_centre);
    const double span = h > 0 ? -AngleBetween(ve, vs) : AngleBetween(vs, ve);
    for (int i = 0; i <= ArcSteps; ++i) {
        const TCadPoint p = Add(arc_centre, Rot(vs, span * i / ArcSteps));
        outline[first ? i : 2 * ArcSteps + 1 - i] = p;
    }
}

void TQXElem::BuildArcOutline()
{
    outline = QList<TCadPoint>(2 * (ArcSteps + 1));
    // This changes the field itself, so EndExtension, which Recalc calls afterwards, sees 90 and
    // adds nothing for this end.
    if (alp1 == 180)
        alp1 = 90;
    if (alp2 == 180)
        alp2 = 90;
    const TCadPoint p1 = soed1->Point();
    const TCadPoint p2 = soed2->Point();
    const TCadPoint c = arc_centre;

    if (soed1->tip_soed != TQXSoed::TipT && soed2->tip_soed != TQXSoed::TipT) {
        // A positive h puts the centre on the side where the width lies, so the second edge of a
        // bar from a corner has the smaller radius. With r = 1000 and offsets 0 and 60 it is 940,
        // and 1060 for a negative h.
        const double inner = h > 0 ? r - w1 - w2 : r + w2;
        const int tip1 = soed1->SprRshSoedZag.id_soed != 0 ? soed1->SprRshSoedZag.tip : 0;
        const int tip2 = soed2->SprRshSoedZag.id_soed != 0 ? soed2->SprRshSoedZag.tip : 0;
        const TQXElem *prev = AsElem(soed1->elem1);
        const TQXElem *next = soed2->elem2;
        if (!HasEnds(prev) || prev == this)
            prev = nullptr;
        if (!HasEnds(next) || next == this)
            next = nullptr;
        const auto second = [](const TQXSoed *s) { return TCadPoint{s->x2, s->y2, 0}; };
        // Building the outline also writes to the joints: the crossing found becomes the joint's
        // second point, which innerCorner reads below.
        const auto setSecond = [](TQXSoed *s, const TCadPoint &p) {
            s->x2 = p.x;
            s->y2 = p.y;
        };
        TCadPoint startOff;
        TCadPoint endOff;
        TCadPoint q;
        // At the start, tip 12 crosses the inner circle with the neighbour's axis and tip 13 with
        // its inner edge; at the end the two tips change roles.
        if (prev && tip1 == 12 && CircleCross(Start(prev), End(prev), c, inner, second(soed1), q))
            setSecond(soed1, q);
        if (prev && tip1 == 13) {
            TCadPoint a;
            TCadPoint b;
            InnerEdge(prev, a, b);
            if (CircleCross(a, b, c, inner, second(soed1), q))
                setSecond(soed1, q);
            if (h > 0 && CircleCross(a, b, c, r, second(soed1), q))
                startOff = Sub(q, p1);
        }
        if (next && tip2 == 12) {
            TCadPoint a;
            TCadPoint b;
            InnerEdge(next, a, b);
            if (h > 0 && CircleCross(a, b, c, r, second(soed2), q))
                endOff = Sub(q, p2);
            if (CircleCross(a, b, c, inner, second(soed2), q))
                setSecond(soed2, q);
        }
        if (next && tip2 == 13 && CircleCross(Start(next), End(next), c, inner, second(soed2), q))
            setSecond(soed2, q);

        // A joint that computed no inner corner (a free end, a corner without
        // header, circles that miss) ends the inner edge square.
        const auto innerCorner = [&](const TQXSoed *s) {
            const TCadPoint p = second(s);
            if (s->tip_soed == TQXSoed::TipCorner && s->SprRshSoedZag.id_soed != 0 && Finite(p))
                return p;
            return Add(c, Scaled(Sub(s->Point(), c), inner));
        };
        const bool shifted = h > 0 && (tip1 == 12 || tip1 == 13);
        SampleRun(shifted ? Add(p1, startOff) : p1, shifted ? Add(p2, endOff) : p2, true);
        SampleRun(innerCorner(soed1), innerCorner(soed2), false);
    } else {
        const double u = Distance(p1, p2);
        const TCadPoint dir = u > 0 ? Scaled(Sub(p2, p1), 1) : Pt(0, 0);
        // The corner of one end on the edge circle of radius edge.
        const auto corner = [&](bool at_start, double edge) {
            const TQXSoed *joint = at_start ? soed1 : soed2;
            const TCadPoint j = joint->Point();
            const TCadPoint other = at_start ? p2 : p1;
            const TQXElem *host = joint->elem2;
            if (!HasEnds(host) || host == this)
                host = nullptr;
            const double add = at_start ? l1 : l2;
            bool found = false;
            TCadPoint best;
            if (host && host->h != 0 && host->r > 0) {
                const bool plusFirst = at_start ? host->h > 0 : host->h < 0;
                // An arc host's edge has two possible circles, such as 1945 and 2055 for a radius
                // of 2000 and an addition of -55. On each circle the crossing nearer the joint is
                // taken, and between the circles the one nearer the bar's other end, which is the
                // side the bar lies on. The order of trying matters only for equal distances.
                const double radii[2] = {plusFirst ? host->r + add : host->r - add,
                                         plusFirst ? host->r - add : host->r + add};
                for (const double radius : radii) {
                    // Starting from NaN lets the Finite tests below tell a crossing that was
                    // delivered from one that was not.
                    TCadPoint a = Pt(NAN, NAN);
                    TCadPoint b = Pt(NAN, NAN);
                    if (!CirclesCross(a, b, c.x, c.y, host->arc_centre.x, host->arc_centre.y,
                                      edge, radius))
                        continue;
                    TCadPoint cand = a;
                    if (Finite(b) && (!Finite(a) || Distance(b, j) < Distance(a, j)))
                        cand = b;
                    if (!Finite(cand))
                        continue;
                    if (!found || Distance(cand, other) < Distance(best, other)) {
                        best = cand;
                        found = true;
                    }
                }
            }
            const bool lined = host && host->soed1->tip_soed == host->soed2->tip_soed &&
                               (host->soed1->tip_soed == TQXSoed::TipCorner ||
                                host->soed1->tip_soed == TQXSoed::TipT);
            if (!found && lined) {
                // Moves the host's axis along the bar by the addition: l1 = -55 shifts it 55
                // towards the bar's end, and l2 = -55 shifts it 55 back towards the start.
                const TCadPoint shift = Mul(dir, at_start ? -l1 : l2);
                found = CircleCross(Add(Start(host), shift), Add(End(host), shift), c, edge, j, best);
            }
            // Without a construction the end is cut square on the edge circle.
            if (!found)
                best = Add(c, Scaled(Sub(j, c), edge));
            return best;
        };
        TCadPoint corners[2][2]; // [edge][start, end]
        const double edges[2] = {r + w1, r + w2};
        for (int e = 0; e < 2; ++e) {
            TCadPoint a = corner(true, edges[e]);
            TCadPoint b = corner(false, edges[e]);
            // Keeps the corner nearer the start joint in the start place, as both runs below are
            // drawn from start to end.
            if (Distance(b, p1) < Distance(a, p1))
                std::swap(a, b);
            corners[e][0] = a;
            corners[e][1] = b;
        }
        // Here the first run follows the edge nearer the centre, decided by measured distance and
        // separately for each end.
        const int innerStart = Distance(corners[1][0], c) < Distance(corners[0][0], c) ? 1 : 0;
        const int innerEnd = Distance(corners[1][1], c) < Distance(corners[0][1], c) ? 1 : 0;
        SampleRun(corners[innerStart][0], corners[innerEnd][1], true);
        SampleRun(corners[1 - innerStart][0], corners[1 - innerEnd][1], false);
    }
    for (const TCadPoint &p : outline)
        if (!Finite(p))
            geometry_ok = false;
}

bool TQXElem::IsGeometryValid() const
{
    if (!geometry_ok)
        return false;
    for (const double v : {w1, w2, l1, l2, alp1, alp2, r, h, length, axis_length})
        if (!std::isfinite(v))
            return false;
    // Comes after the finite test on purpose: both comparisons are false for a NaN radius, which
    // would otherwise pass. The lower bound catches an arc for which CalcArc found no radius.
    if (h != 0 && (r <= 0 || r > MaxArcRadius))
        return false;
    return std::all_of(outline.begin(), outline.end(), [](const TCadPoint &p) { return Finite(p); });
}

// The joints are checked before the element is opened, so a refused bar leaves no partial node.
// Radius, cut length and outline are not stored, as Recalc derives them again.
bool TQXElem::SaveToXml(QXmlStreamWriter &writer) const
{
    if (!soed1 || !soed2)
        return false;
    writer.writeStartElement(QStringLiteral("elem"));
    const auto integer = [&](const char *name, int v) {
        writer.writeAttribute(QLatin1String(name), QString::number(v));
    };
    const auto real = [&](const char *name, double v) {
        writer.writeAttribute(QLatin1String(name), RealText(v));
    };
    integer("id", id);
    integer("vid", vid);
    real("w1", w1);
    real("w2", w2);
    real("w_mat", w_mat);
    real("h1", h1);
    real("h2", h2);
    real("h_mat", h_mat);
    real("l1", l1);
    real("l2", l2);
    real("alp1", alp1);
    real("alp2", alp2);
    real("h", h);
    integer("soed1", soed1->id);
    integer("soed2", soed2->id);
    integer("id_mat", mat->id_mat);
    integer("id_color", color.id_color);
    integer("id_sys_profil", sys_profil->ID_SYS_STR);
    // LoadFromXml does not read these limits or the profile colour back; it fetches the whole
    // record by id_sys_profil.
    integer("w_min", sys_profil->w_min);
    integer("w_max", sys_profil->w_max);
    integer("r_min", sys_profil->r_min);
    integer("r_max", sys_profil->r_max);
    integer("alp_min", sys_profil->alp_min);
    integer("alp_max", sys_profil->alp_max);
    integer("id_sys_color", sys_profil->id_color);
    writer.writeEndElement();
    return true;
}

// The constructor runs first with null joints and a zero radius, and the stored values then
// replace its defaults. The caller has to link both joints by the returned ids, and the radius
// stays 0 until CalcArc derives it from h.
std::unique_ptr<TQXElem> TQXElem::LoadFromXml(const QXmlStreamAttributes &attrs, TQXIzd *izd,
                                              TQXKontur *kontur, int &soed1_id, int &soed2_id, Records &records)
{
    const auto text = [&](const char *name) { return attrs.value(QLatin1String(name)).toString(); };
    const auto intOf = [&](const char *name) { return VarToIntDef(text(name)); };
    const auto realOf = [&](const char *name) { return TextToFloatAnySep(text(name)); };
    const int id = intOf("id");
    // Tested before the records are touched or a bar is made, so a rejected id leaves nothing
    // behind.
    if (id < 0 || id > TQXIzd::MaxId)
        return nullptr;
    const int id_mat = intOf("id_mat");
    auto mat = records.mats.constFind(id_mat);
    if (mat == records.mats.constEnd())
        mat = records.mats.insert(id_mat, GetSprMatById(id_mat));
    const TQXSpr_Color color = GetSprColorById(intOf("id_color"));
    auto elem = std::make_unique<TQXElem>(*mat, color, nullptr, nullptr, izd, kontur, id, 0);
    elem->vid = intOf("vid");
    elem->h = realOf("h");
    elem->alp1 = realOf("alp1");
    elem->alp2 = realOf("alp2");
    elem->w1 = realOf("w1");
    elem->w2 = realOf("w2");
    elem->w_mat = realOf("w_mat");
    elem->h1 = realOf("h1");
    elem->h2 = realOf("h2");
    elem->h_mat = realOf("h_mat");
    elem->l1 = realOf("l1");
    elem->l2 = realOf("l2");
    // The stored colour stands even where the material has no price for it;
    // the whole record comes with it, not just its id.
    elem->color = color;
    // A profile is looked up within the product's system, so without a product the bar keeps the
    // record its constructor left.
    if (izd) {
        const int id_profil = intOf("id_sys_profil");
        auto profil = records.profils.constFind(id_profil);
        if (profil == records.profils.constEnd())
            profil = records.profils.insert(id_profil, GetSysProfil(izd->sys, id_profil));
        elem->sys_profil = *profil;
    }
    soed1_id = intOf("soed1");
    soed2_id = intOf("soed2");
    return elem;
}
