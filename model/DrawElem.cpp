/*
 * Draws a profile bar by raising its plan outline between the depths h1 and h2. The entry point
 * turns blending on, loads the selection name, works out the colours and chooses the arc routine
 * when h is not zero, the straight one otherwise. Both fill the faces first, stippled blue when
 * the bar is selected, then draw the edges, and last the handle mark if the bar carries one. The
 * outline's point order is what ties the routines together: they find opposite corners by index
 * alone.
 */
#include "model/DrawElem.h"

#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QxCadGlShared.h"
#include "platform/gl/GlApi.h"

namespace {

// The points of an arc bar's outline: 51 along one side, 51 back along the other.
constexpr int ArcHalf = 50;

void Color(gl::GlApi &gl, const TGlColor &c)
{
    gl.color(c.r, c.g, c.b, c.a);
}

// The depth comes from z; the point's own z is not used.
void Vertex(gl::GlApi &gl, const TCadPoint &p, double z)
{
    gl.vertex(p.x, p.y, z);
}

// The quad between the outline points a and b, from depth za to depth zb.
void Side(gl::GlApi &gl, const TCadPoint &a, const TCadPoint &b, double za, double zb)
{
    // The corners go round the rim, so the same four calls serve a filled quad and, in Loop, a
    // closed outline. The caller must have begun a primitive.
    Vertex(gl, a, za);
    Vertex(gl, b, za);
    Vertex(gl, b, zb);
    Vertex(gl, a, zb);
}

void Loop(gl::GlApi &gl, const TCadPoint &a, const TCadPoint &b, double za, double zb)
{
    gl.begin(gl::Primitive::LineLoop);
    Side(gl, a, b, za, zb);
    gl.end();
}

// Reads the first four outline points, so the caller must make sure they exist.
void Cap(gl::GlApi &gl, const QList<TCadPoint> &c, double z, gl::Primitive primitive)
{
    gl.begin(primitive);
    for (int i = 0; i < 4; ++i)
        Vertex(gl, c[i], z);
    gl.end();
}

TCadPoint Offset(const TCadPoint &p, const TCadPoint &a, double ka, const TCadPoint &b, double kb)
{
    return {float(p.x + ka * a.x + kb * b.x), float(p.y + ka * a.y + kb * b.y), 0};
}

// A square of side 40 on the mark's position and a lever of width 20 from
// it along the mark's direction, in the z = 0 plane of the current transform.
void HandleMark(const TQXElem &e, gl::GlApi &gl, const TGlFrame &frame)
{
    const TQXKontur *k = e.kontur;
    const double lift = k && k->n_pl > 0 ? 20.0 * (k->n_pl - 1) : 0;
    // With max_h2 = 70 and n_pl = 3 the lift is 40 and the mark stands at 70 + 1 + 12 + 40 = 123.
    // Without a contour the lift is 0.
    const double z = frame.max_h2 + 1 + 12 + lift;
    TCadPoint a;
    ScaleToLength(e.ruch_dir, 40, a);
    TCadPoint b;
    RotatePointDeg(a, 90, b);
    TCadPoint c;
    RotatePointDeg(e.ruch_dir, 90, c);
    ScaleToLength(c, 10, c);
    const TCadPoint &p = e.ruch_pos;
    // a and b are the square's sides, both 40 long; going back half of each centres the square on
    // the position, 20 to every side.
    const TCadPoint corner = Offset(p, a, -0.5, b, -0.5);
    gl.color(0, 0, 1, 1);
    gl.translate(0, 0, z);
    gl.begin(gl::Primitive::LineLoop);
    Vertex(gl, corner, 0);
    Vertex(gl, Offset(corner, a, 1, b, 0), 0);
    Vertex(gl, Offset(corner, a, 1, b, 1), 0);
    Vertex(gl, Offset(corner, a, 0, b, 1), 0);
    gl.end();
    gl.begin(gl::Primitive::LineLoop);
    Vertex(gl, Offset(p, c, 1, c, 0), 0);
    Vertex(gl, Offset(p, c, -1, c, 0), 0);
    // The lever is as long as ruch_dir itself, which is not scaled. The far corners come in the
    // order -c, +c to follow the rim; swapped, the outline would cross itself.
    Vertex(gl, Offset(p, e.ruch_dir, 1, c, -1), 0);
    Vertex(gl, Offset(p, e.ruch_dir, 1, c, 1), 0);
    gl.end();
    // No matrix was pushed, so the shift is undone by hand to leave the transform as it was.
    gl.translate(0, 0, -z);
    gl.flush();
}

// Needs at least 102 outline points, which DrawGl checks. Unlike a straight bar, the whole arc
// takes the one colour cin.
void DrawArc(const TQXElem &e, gl::GlApi &gl, const TGlFrame &frame, const TGlColor &cin,
             float edge_width)
{
    const QList<TCadPoint> &o = e.outline;
    if (e.selected) {
        gl.polygonStipple(SelectionStipple);
        gl.setStipple(true);
        gl.color(0, 0, 1, 1);
    } else {
        Color(gl, cin);
    }
    gl.begin(gl::Primitive::Quads);
    for (int i = 1; i <= ArcHalf; ++i) {
        const TCadPoint &p0 = o[i - 1];
        const TCadPoint &p1 = o[i];
        // The outline returns along the other side, so the point opposite o[i] is o[101 - i]. For
        // i = 1 the piece is o[0], o[1], o[100], o[101]; for i = 50 it is o[49] to o[52], where
        // the sides meet.
        const TCadPoint &q0 = o[101 - i];
        const TCadPoint &q1 = o[102 - i];
        for (const double z : {e.h2, e.h1}) {
            Vertex(gl, p0, z);
            Vertex(gl, p1, z);
            Vertex(gl, q0, z);
            Vertex(gl, q1, z);
        }
        Side(gl, p0, p1, e.h2, e.h1);
        Side(gl, q0, q1, e.h2, e.h1);
    }
    gl.end();
    if (e.selected)
        gl.setStipple(false);

    if (e.sys_profil->ID_SYS_STR != 0)
        gl.color(0, 0, 0, 1);
    else
        gl.color(1, 0, 0, 1);
    gl.lineWidth(edge_width);
    for (const double z : {e.h2, e.h1}) {
        gl.begin(gl::Primitive::LineStrip);
        for (const TCadPoint &p : o)
            Vertex(gl, p, z);
        // A line strip does not close itself, so the first point is repeated.
        Vertex(gl, o[0], z);
        gl.end();
    }
    if (e.is_ruch)
        HandleMark(e, gl, frame);
    gl.flush();
}

// Corners 0 and 3 at the start, 1 and 2 at the end; the upper half (h2 to
// the middle) in the inner colour, the lower half in the outer colour.
void DrawStraight(const TQXElem &e, gl::GlApi &gl, const TGlFrame &frame, const TGlColor &cin,
                  const TGlColor &cout, float edge_width)
{
    const QList<TCadPoint> &c = e.outline;
    // Depth where the colours change: h1 = 0 and h2 = 70 give 35.
    const double mid = (e.h1 + e.h2) / 2;
    if (e.selected) {
        gl.polygonStipple(SelectionStipple);
        gl.setStipple(true);
        gl.color(0, 0, 1, 1);
    } else {
        Color(gl, cin);
    }
    Cap(gl, c, e.h2, gl::Primitive::Quads);
    gl.begin(gl::Primitive::Quads);
    Side(gl, c[0], c[1], e.h2, mid);
    Side(gl, c[3], c[2], e.h2, mid);
    gl.end();
    // A selected bar keeps its blue for the lower half too.
    if (!e.selected)
        Color(gl, cout);
    Cap(gl, c, e.h1, gl::Primitive::Quads);
    gl.begin(gl::Primitive::Quads);
    Side(gl, c[0], c[1], mid, e.h1);
    Side(gl, c[3], c[2], mid, e.h1);
    gl.end();
    if (e.selected)
        gl.setStipple(false);

    // The order decides: a zero ID_SYS_STR gives red even on an outer bar, which is otherwise
    // blue.
    if (e.sys_profil->ID_SYS_STR == 0)
        gl.color(1, 0, 0, 1);
    else if (e.is_outer)
        gl.color(0, 0, 1, 1);
    else
        gl.color(0, 0, 0, 1);
    // Only the loop at h2 takes the hover width; the other edges stay at 2.
    gl.lineWidth(edge_width);
    Cap(gl, c, e.h2, gl::Primitive::LineLoop);
    gl.lineWidth(2);
    Cap(gl, c, e.h1, gl::Primitive::LineLoop);
    // These two loops also draw the four upright edges, so the bar's ends need none of their own.
    Loop(gl, c[0], c[1], e.h2, e.h1);
    Loop(gl, c[3], c[2], e.h2, e.h1);
    if (e.is_ruch)
        HandleMark(e, gl, frame);
}

} // namespace

void DrawGl(const TQXElem &elem, gl::GlApi &gl, const TGlFrame &frame)
{
    const TGlDrawState &state = frame.state;
    gl.setBlend(true);
    if (state.pick)
        gl.loadName(quint32(elem.id));
    const float alpha = float(state.fill_alpha);
    Color(gl, GlColorOf(elem.color.color, alpha));
    const TGlColor cin = GlColorOf(elem.color.color_in, alpha);
    const TGlColor cout = GlColorOf(elem.color.color_out, alpha);
    // Hover widens the edges from 2 to 6, but not in a selection pass.
    const float edge_width = elem.hover && !state.pick ? 6 : 2;
    // A bar whose outline has not been built yet has nothing to show.
    if (elem.h != 0 && elem.outline.size() > 3) {
        // 2 * 50 + 2 = 102 points, as the arc's highest index is 101. A bent bar with fewer is
        // left undrawn and does not fall through to the straight routine.
        if (elem.outline.size() >= 2 * ArcHalf + 2)
            DrawArc(elem, gl, frame, cin, edge_width);
        return;
    }
    if (elem.outline.size() >= 4)
        DrawStraight(elem, gl, frame, cin, cout, edge_width);
}
