/*
 * Draws one contour and works out its two sash symbols without GL. DrawGl settles the contour's
 * depth first, since the net letter, the sash marks and the final lift of fillings and bars all
 * build on pl_z. KonturCornerBox supplies the centre for both the letter and the sliding arrow. A
 * normal pass draws these symbols in front of the bars; a selection pass leaves them out and draws
 * just the joints, fillings and bars.
 */
#include "model/DrawKontur.h"

#include "model/DrawElem.h"
#include "model/DrawSoed.h"
#include "model/DrawZapoln.h"
#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "platform/gl/GlApi.h"

#include <algorithm>

namespace {

// Plane numbers stand this far apart in depth.
constexpr double PlaneStep = 20;

// Each parameter line is read as name=value and split at the first '=', so a value may itself
// contain one. No matching line means not left, and the arrow is then mirrored to point right.
bool IsLeftSash(const TQXKontur &k, const TQXRsh_Spr_Tip_Furn_Var &var)
{
    for (const QString &line : k.stv_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq) == var.side_param_name && line.mid(eq + 1) == var.side_left_value)
            return true;
    }
    return false;
}

} // namespace

TKonturCornerBox KonturCornerBox(const TQXKontur &kontur)
{
    TKonturCornerBox box;
    if (kontur.soeds.empty())
        return box;
    // The first joint seeds the box whatever its type, so the minima and maxima start from a real
    // point of the contour instead of 0.
    const TQXSoed &first = *kontur.soeds.front();
    box.x_min = box.x_max = first.x;
    box.y_min = box.y_max = first.y;
    for (const auto &s : kontur.soeds) {
        if (s->tip_soed != TQXSoed::TipCorner)
            continue;
        box.x_min = std::min<double>(box.x_min, s->x);
        box.x_max = std::max<double>(box.x_max, s->x);
        box.y_min = std::min<double>(box.y_min, s->y);
        box.y_max = std::max<double>(box.y_max, s->y);
    }
    box.cx = (box.x_min + box.x_max) / 2;
    box.cy = (box.y_min + box.y_max) / 2;
    return box;
}

QList<std::array<TCadPoint, 3>> KonturOpeningMarks(const TQXKontur &kontur)
{
    QList<std::array<TCadPoint, 3>> marks;
    for (const TQXElem *e : kontur.elem_chain) {
        if (!e->is_rotate || !e->soed1 || !e->soed2)
            continue;
        const TCadPoint s = e->soed1->Point();
        const TCadPoint t = e->soed2->Point();
        const TCadPoint m{(s.x + t.x) / 2, (s.y + t.y) / 2, 0};
        TCadPoint n{t.x - s.x, t.y - s.y, 0};
        // A quarter turn to the right: a bar from (0, 0) to (0, 1000) gives the direction (1000,
        // 0). The chain therefore has to run clockwise for the ray to enter the sash.
        RotatePointDeg(n, -90, n);
        bool found = false;
        TCadPoint apex;
        for (const TQXElem *d : kontur.elem_chain) {
            if (d == e || !d->soed1 || !d->soed2)
                continue;
            TCadPoint p;
            if (RaySegmentCross(p, m.x, m.y, m.x + n.x, m.y + n.y, d->soed1->x, d->soed1->y,
                                d->soed2->x, d->soed2->y)) {
                // Each hit replaces the one before, so with several crossings the bar latest in
                // the chain decides the apex, not the nearest one.
                apex = p;
                found = true;
            }
        }
        if (found)
            marks.append({s, apex, t});
    }
    return marks;
}

QList<TCadPoint> KonturSlidingArrow(const TQXKontur &kontur)
{
    const TQXRsh_Spr_Tip_Furn_Var *var =
        SprCache::current().findTipFurnVar(kontur.stv_id_furn, kontur.stv_id_furn_var);
    if (!var || !var->IS_SLIDING)
        return {};
    const TKonturCornerBox box = KonturCornerBox(kontur);
    const double sign = IsLeftSash(kontur, *var) ? 1 : -1;
    // The shape is written pointing left, with its tip at x -40; a sign of -1 mirrors it about the
    // centre and puts the tip at +40. The last point repeats the first to close the line strip.
    static const double left[8][2] = {{-40, 0},  {-10, 50},  {-10, 25}, {40, 25},
                                      {40, -25}, {-10, -25}, {-10, -50}, {-40, 0}};
    QList<TCadPoint> arrow;
    for (const auto &p : left)
        arrow.append({float(box.cx + sign * p[0]), float(box.cy + p[1]), 0});
    return arrow;
}

void DrawGl(TQXKontur &kontur, gl::GlApi &gl, const TGlFrame &frame)
{
    const bool pick = frame.state.pick;
    // Plane 1 lies at 0 and plane 3 at 40; a contour without a plane number keeps the pl_z it has.
    if (kontur.n_pl > 0)
        kontur.pl_z = (kontur.n_pl - 1) * PlaneStep;
    double q = 0;
    for (const auto &e : kontur.elems)
        q = std::max(q, e->h2);
    // With a largest h2 of 70, q is 71, which puts the sash marks at pl_z + 83 and the letter at
    // pl_z + 86, both in front of the bars.
    q += 1;
    if (pick)
        gl.loadName(quint32(kontur.id));
    if (!pick && kontur.id_mosk > 0) {
        const TKonturCornerBox box = KonturCornerBox(kontur);
        gl.color(0, 0, 0, 1);
        gl.pushMatrix();
        gl.translate(box.cx, box.cy, kontur.pl_z + 15 + q);
        gl.scale(100, 100, 1);
        gl.textOut(QStringLiteral("M"));
        gl.popMatrix();
    }
    gl.color(1, 0, 0, 1);
    gl.pointSize(7);
    for (auto it = kontur.soeds.rbegin(); it != kontur.soeds.rend(); ++it)
        DrawGl(**it, gl, frame);
    if (!pick && kontur.is_stv) {
        if (kontur.furn_ok)
            gl.color(0.2f, 0.2f, 0.2f, 1);
        else
            gl.color(1, 0, 0, 1);
        gl.lineWidth(kontur.sides_marked ? 3 : 1);
        const double z = kontur.pl_z + 12 + q;
        for (const auto &mark : KonturOpeningMarks(kontur)) {
            gl.begin(gl::Primitive::LineStrip);
            for (const TCadPoint &p : mark)
                gl.vertex(p.x, p.y, z);
            gl.end();
        }
        const QList<TCadPoint> arrow = KonturSlidingArrow(kontur);
        if (!arrow.isEmpty()) {
            gl.begin(gl::Primitive::LineStrip);
            for (const TCadPoint &p : arrow)
                gl.vertex(p.x, p.y, z);
            gl.end();
        }
    }
    // The joints are drawn before this lift and do not get it. The id adds a small offset that
    // separates contours of the same plane: id 7 in plane 3 is lifted by 40.07.
    gl.pushMatrix();
    gl.translate(0, 0, kontur.id / 100.0 + kontur.pl_z);
    for (const auto &z : kontur.zapolns)
        DrawGl(*z, gl, frame);
    for (auto it = kontur.elems.rbegin(); it != kontur.elems.rend(); ++it)
        DrawGl(**it, gl, frame);
    gl.popMatrix();
}
