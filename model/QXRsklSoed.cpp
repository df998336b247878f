#include "model/QXRsklSoed.h"

#include "model/Geometry.h"
#include "model/QXIzd.h"
#include "model/QXRsklElem.h"
#include "model/QXZapoln.h"
#include "model/SpecEngine.h"
#include "model/SprLookups.h"

#include <QString>

#include <cmath>

namespace {

// A bar whose two ends are joints at different points.
bool HasLine(const TQXRsklElem *bar)
{
    return bar && bar->s1 && bar->s2 && (bar->s1->x != bar->s2->x || bar->s1->y != bar->s2->y);
}

} // namespace

TQXRsklSoed::TQXRsklSoed(int tip_soed_, double x_, double y_, TQXIzd *izd_, int id_,
                         TQXZapoln *zapoln_)
    : tip_soed(tip_soed_), x(float(x_)), y(float(y_)), zapoln(zapoln_)
{
    izd = izd_;
    vid = VidRsklSoed;
    id = izd ? izd->TakeId(id_) : id_;
}

void TQXRsklSoed::Recalc()
{
    PlaceOnBars();
    if (tip_soed == TipEdge || tip_soed == TipNode || tip_soed == TipCross)
        CheckSetting();
    CalcSpec();
}

void TQXRsklSoed::PlaceOnBars()
{
    if (tip_soed != TipCross || !HasLine(elem1) || !HasLine(elem2))
        return;
    const TQXRsklSoed &a = *elem1->s1;
    const TQXRsklSoed &b = *elem1->s2;
    if (elem2->Rskl_h == 0) {
        const TQXRsklSoed &c = *elem2->s1;
        const TQXRsklSoed &d = *elem2->s2;
        const TCadPoint p = LinesCrossPoint(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
        // Parallel bars have no crossing: the joint stays where it was.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        x = p.x;
        y = p.y;
        z = 0;
        return;
    }
    // Along the arc's outline, first the ray from elem1's start through its
    // end, and only when that meets nothing the ray the other way; within a
    // pass the last crossing wins.
    const QList<TCadPoint> &o = elem2->outline;
    const qsizetype n = o.size();
    for (const auto &[from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        bool found = false;
        for (qsizetype k = 0; k + 1 < n; ++k) {
            TCadPoint p;
            bool hit = RaySegmentCross(p, from->x, from->y, to->x, to->y, o[k].x, o[k].y,
                                       o[k + 1].x, o[k + 1].y);
            if (!hit && !found)
                hit = RaySegmentCross(p, from->x, from->y, to->x, to->y, o[n - 1].x, o[n - 1].y,
                                      o[0].x, o[0].y);
            if (hit) {
                x = p.x;
                y = p.y;
                z = 0;
                found = true;
            }
        }
        if (found)
            return;
    }
}

void TQXRsklSoed::CheckSetting()
{
    TSpecEngine *engine = Engine();
    if (engine && engine->IsSoedZagApplicable(*this, SprRshSoedZag))
        return;
    QString text;
    const int id_soed = engine ? engine->GetApplicableVariants(*this, text) : 0;
    TQXSpr_Rsh_Soed_Zag chosen;
    if (zapoln)
        GetSysRshSoedZag(zapoln->rskl_sys, id_soed, chosen);
    SprRshSoedZag = chosen;
}
