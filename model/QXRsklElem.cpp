/*
 * Brings a glazing bar into line with its two joints, its filling and the joint settings. Recalc
 * first bends an arc from the joints, then takes the allowances, moves ends of the edge kind onto
 * the glass outline and then measures length and direction, so the steps depend on their order.
 * Moving an end changes the joint object itself, not a copy held by the bar. A bar without both
 * joints skips the geometry but still has its profile checked and its rows calculated.
 */
#include "model/QXRsklElem.h"

#include "model/QXIzd.h"
#include "model/QXRsklSoed.h"
#include "model/QXZapoln.h"
#include "model/SpecEngine.h"
#include "model/SprLookups.h"

#include <QString>

#include <cmath>
#include <numbers>
#include <tuple>
#include <utility>

namespace {

constexpr double DegToRad = std::numbers::pi / 180;

TCadPoint PointOf(const TQXRsklSoed &soed)
{
    return {soed.x, soed.y, 0};
}

TCadPoint Diff(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

void MoveTo(TQXRsklSoed &soed, const TCadPoint &p)
{
    soed.x = p.x;
    soed.y = p.y;
}

// The end carried beyond its joint along the chord, away from the other end.
TCadPoint Beyond(const TCadPoint &end, const TCadPoint &other, double by)
{
    // With end (10, 0), other (0, 0) and by 3 the result is (13, 0).
    TCadPoint away = Diff(end, other);
    ScaleToLength(away, by, away);
    return {end.x + away.x, end.y + away.y, 0};
}

// delta_w of the first content line of the joint's setting for the bar's
// material in a fitting colour.
double Allowance(const TQXRsklSoed &soed, const TQXRsklElem &bar)
{
    // The first fitting line wins, and colour 0 fits any bar colour, so a general line placed
    // before one for the exact colour hides it. No fitting line means no allowance.
    for (const TQXSpr_Rsh_Soed_Cnt &line : soed.SprRshSoedZag.cnt)
        if (line.mat.id_mat == bar.mat->id_mat &&
            (line.color.id_color == 0 || line.color.id_color == bar.color.id_color))
            return line.delta_w;
    return 0;
}

// Whole degrees, halves to even.
double RoundedAtan(double t)
{
    return std::nearbyint(std::atan(t) / DegToRad);
}

// Moves `end` to where the ray from the bar's current middle through it
// crosses the outline edge; false when it does not.
bool OntoEdge(TQXRsklSoed &end, const TQXRsklSoed &other, const TCadPoint &from,
              const TCadPoint &to)
{
    const double mx = (double(end.x) + other.x) / 2;
    const double my = (double(end.y) + other.y) / 2;
    TCadPoint p;
    if (!RaySegmentCross(p, mx, my, end.x, end.y, from.x, from.y, to.x, to.y))
        return false;
    MoveTo(end, p);
    return true;
}

} // namespace

TQXRsklElem::TQXRsklElem(TQXIzd *izd_, TQXZapoln *zapoln_, int id_) : zapoln(zapoln_)
{
    izd = izd_;
    vid = VidRsklElem;
    id = izd ? izd->TakeId(id_) : id_;
}

void TQXRsklElem::Recalc()
{
    if (s1 && s2) {
        for (TQXRsklSoed *end : {s1, s2})
            if (end->tip_soed == TQXRsklSoed::TipEdge && !end->elem1)
                end->elem1 = this;
        const bool arc = CalcArc();
        if (arc)
            BuildOutline();
        TakeAllowances();
        ClipEnds();
        // For a straight bar with clipped ends 500 apart, allowances of -2 and defaults of 3 at
        // both ends give 500 - 4 + 6 = 502.
        if (arc)
            length = r * span + allowance1 + allowance2;
        else
            length = DistanceXY(PointOf(*s1), PointOf(*s2)) + allowance1 + allowance2 +
                delta_w_default1 + delta_w_default2;
        CalcAngle();
    }
    CheckProfile();
    CalcSpec();
}

bool TQXRsklElem::CalcArc()
{
    if (Rskl_h == 0)
        return false;
    const TCadPoint a = PointOf(*s1);
    const TCadPoint b = PointOf(*s2);
    // Two joints at one point span no circle: such a bar is taken as straight.
    if (a.x == b.x && a.y == b.y)
        return false;
    TCadPoint centre;
    double radius = 0;
    ArcCentreByHeight(a, b, Rskl_h, centre, radius);
    // A very flat arc can push the radius or centre out of range. The members are written after
    // this check, so a bar taken as straight keeps its earlier radius, centre and span.
    if (!std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.y))
        return false;
    r = radius;
    arc_centre = centre;
    const TCadPoint to_start = Diff(a, centre);
    const TCadPoint to_end = Diff(b, centre);
    // The sign of the height says on which side the arc bulges, so the two directions are swapped
    // to measure the arc's own angle and not the rest of the circle. A chord of 200 with height
    // 100 is a half circle of radius 100, with a span of pi.
    span = (Rskl_h > 0 ? AngleBetween(to_end, to_start) : AngleBetween(to_start, to_end)) * DegToRad;
    return true;
}

void TQXRsklElem::BuildOutline()
{
    const TCadPoint a = PointOf(*s1);
    const TCadPoint b = PointOf(*s2);
    // The defaults of the last recalculation: TakeAllowances refreshes them after.
    const TCadPoint q1 = Diff(Beyond(a, b, delta_w_default1), arc_centre);
    const TCadPoint q2 = Diff(Beyond(b, a, delta_w_default2), arc_centre);
    const double alpha = Rskl_h > 0 ? -AngleBetween(q2, q1) : AngleBetween(q1, q2);
    outline.resize(OutlinePoints);
    // The way back mirrors the way out: k = 0 fills points 0 and 101, and k = 50 fills the
    // neighbours 50 and 51.
    for (int k = 0; k <= 50; ++k) {
        TCadPoint q;
        RotatePointDeg(q1, alpha * k / 50, q);
        const TCadPoint p{float(double(arc_centre.x) + q.x), float(double(arc_centre.y) + q.y), 0};
        outline[k] = p;
        outline[OutlinePoints - 1 - k] = p;
    }
}

void TQXRsklElem::TakeAllowances()
{
    delta_w_default1 = s1->SprRshSoedZag.delta_w_default;
    delta_w_default2 = s2->SprRshSoedZag.delta_w_default;
    allowance1 = Allowance(*s1, *this);
    allowance2 = Allowance(*s2, *this);
}

void TQXRsklElem::ClipEnds()
{
    if (!zapoln)
        return;
    const bool edge1 = s1->tip_soed == TQXRsklSoed::TipEdge;
    const bool edge2 = s2->tip_soed == TQXRsklSoed::TipEdge;
    const QList<TCadPoint> &p = zapoln->glass_outline;
    const qsizetype n = p.size();
    // A filling without a shape has no outline to reach.
    if (n == 0)
        return;
    if (edge1 && edge2) {
        // Both ends slide along the bar's own line, since the ray starts at its middle; the middle
        // is taken anew after each move. The closing edge is tried when edge i is not crossed.
        for (qsizetype i = 1; i < n; ++i) {
            // The last crossing found wins.
            for (auto [end, other] : {std::pair{s2, s1}, std::pair{s1, s2}})
                if (!OntoEdge(*end, *other, p[i - 1], p[i]))
                    OntoEdge(*end, *other, p[n - 1], p[0]);
        }
        return;
    }
    for (auto [end, other, is_edge] : {std::tuple{s1, s2, edge1}, std::tuple{s2, s1, edge2}}) {
        if (!is_edge)
            continue;
        const TCadPoint from = PointOf(*other);
        const TCadPoint to = PointOf(*end);
        // With one edge end, the other joint stays fixed and the ray starts there. The first edge
        // crossed wins, unlike the case above, and with no crossing the end stays where it was.
        for (const TQXZapolnEdge &edge : zapoln->edges) {
            if (edge.first_pt < 0 || edge.first_pt >= n || edge.last_pt < 0 || edge.last_pt >= n)
                continue;
            const TCadPoint &start = p[edge.first_pt];
            const TCadPoint &finish = p[edge.last_pt];
            TCadPoint cross;
            const bool found = edge.glass_r == 0
                ? RaySegmentCross(cross, from.x, from.y, to.x, to.y, start.x, start.y, finish.x,
                                  finish.y)
                : ArcLineCrossOnLine(from, to, edge.elem_h > 0 ? finish : start,
                                     edge.elem_h > 0 ? start : finish, edge.centre.x,
                                     edge.centre.y, edge.glass_r, cross);
            if (found) {
                MoveTo(*end, cross);
                break;
            }
        }
    }
}

void TQXRsklElem::CalcAngle()
{
    if (!s1 || !s2) {
        alp_gor = 0;
        return;
    }
    const double dx = double(s2->x) - s1->x;
    const double dy = double(s2->y) - s1->y;
    // Each quadrant's formula keeps the atan argument positive and adds the quarter turns: dx -1,
    // dy 1 gives 45 + 90 = 135. A level bar to the right, or two ends at one point, stays at 0. A
    // bar just below level can reach 360: dx 1000, dy -1 gives 90 + 270.
    double angle = 0;
    if (dx > 0 && dy > 0)
        angle = RoundedAtan(dy / dx);
    else if (dx < 0 && dy > 0)
        angle = RoundedAtan(-dx / dy) + 90;
    else if (dx < 0 && dy < 0)
        angle = RoundedAtan(dy / dx) + 180;
    else if (dx > 0 && dy < 0)
        angle = RoundedAtan(-dx / dy) + 270;
    else if (dx == 0 && dy > 0)
        angle = 90;
    else if (dx < 0 && dy == 0)
        angle = 180;
    else if (dx == 0 && dy < 0)
        angle = 270;
    alp_gor = int(angle);
}

void TQXRsklElem::CheckProfile()
{
    TSpecEngine *engine = Engine();
    // A profile that still applies is kept, so a recalculation does not replace a fitting choice.
    // Otherwise one is looked up in the filling's system; a bar without a filling gets a blank
    // profile.
    if (engine && engine->IsSysProfilApplicable(*this, sys_profil))
        return;
    QString text;
    const int id_sys_str = engine ? engine->GetApplicableVariants(*this, text) : 0;
    sys_profil = zapoln ? GetSysProfil(zapoln->rskl_sys, id_sys_str) : TQXSpr_Pr_Sys_Profils{};
}
