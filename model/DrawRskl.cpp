/*
 * Draws glazing bars as an outline with a fill, and their joints as rings. Both DrawGl functions
 * take the same course: switch blending on, load the id as the selection name in a selection pass,
 * choose colours by state, draw, then switch stipple and blending off again. GL keeps such state
 * between calls, so leaving it on would affect whatever is drawn next.
 */
#include "model/DrawRskl.h"

#include "model/Geometry.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QxCadGlShared.h"
#include "platform/gl/GlApi.h"

#include <vector>

namespace {

// Joints' rings stand in front of their bars.
constexpr double RingZ = 100;
constexpr double RingInner = 5;
constexpr double RingOuter = 20;
constexpr int RingSlices = 20;
constexpr int RingLoops = 3;

TCadPoint PointOf(const TQXRsklSoed &soed)
{
    return {soed.x, soed.y, 0};
}

TCadPoint Plus(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x + b.x, a.y + b.y, 0};
}

TCadPoint Minus(const TCadPoint &a, const TCadPoint &b)
{
    return {a.x - b.x, a.y - b.y, 0};
}

// v turned a quarter to the left and scaled to `length`; (0, 0) for a
// vector of no length.
TCadPoint Normal(const TCadPoint &v, double length)
{
    if (v.x == 0 && v.y == 0)
        return {};
    TCadPoint n;
    RotatePointDeg(v, 90, n);
    ScaleToLength(n, length, n);
    n.z = 0;
    return n;
}

void Vertex(gl::GlApi &gl, const TCadPoint &p, double z)
{
    gl.vertex(p.x, p.y, z);
}

void Ring(const TQXRsklSoed &soed, gl::GlApi &gl)
{
    gl.pushMatrix();
    gl.translate(soed.x, soed.y, soed.z + RingZ);
    gl.disk(RingInner, RingOuter, RingSlices, RingLoops);
    gl.popMatrix();
}

} // namespace

// A bar lacking either joint is left out of a selection pass too, so it cannot be picked. With
// both joints present, mat and sys_profil must be set, as they are read without a test. The whole
// bar takes the depth of s1.
void DrawGl(const TQXRsklElem &bar, gl::GlApi &gl, const TGlFrame &frame)
{
    if (!bar.s1 || !bar.s2)
        return;
    const TCadPoint a = PointOf(*bar.s1);
    const TCadPoint b = PointOf(*bar.s2);
    const double z = bar.s1->z;
    const double half = bar.mat->h_prof / 2;
    // ext1 points from b to a, so a positive delta lengthens the bar beyond a; ext2 does the same
    // beyond b.
    TCadPoint ext1 = Minus(a, b);
    ScaleToLength(ext1, bar.delta_w_default1, ext1);
    TCadPoint ext2 = Minus(b, a);
    ScaleToLength(ext2, bar.delta_w_default2, ext2);
    // Coinciding ends give no direction to extend in, so both extensions are dropped.
    if (a == b)
        ext1 = ext2 = {};
    const TGlColor fill = GlColorOf(bar.color.color, 1);

    gl.setBlend(true);
    if (frame.state.pick)
        gl.loadName(quint32(bar.id));
    if (bar.selected) {
        // Polygon stipple affects filled polygons and not lines: a selected bar keeps a solid
        // outline around a patterned fill.
        gl.polygonStipple(SelectionStipple);
        gl.setStipple(true);
        gl.color(0, 0, 1, 1);
    } else {
        gl.color(0, 0, 0, 1);
    }
    gl.lineWidth(1);
    // Coming after the selection colour, this overrides it: the outline is red and 2 wide for a
    // selected bar as well, whose fill then stays red.
    if (bar.sys_profil->ID_SYS_STR == 0) {
        gl.lineWidth(2);
        gl.color(1, 0, 0, 1);
    }

    const QList<TCadPoint> &o = bar.outline;
    // With a complete outline the bar is drawn chord by chord; otherwise it falls back to the
    // straight form between its joints. The end extensions apply just to the straight form.
    if (bar.Rskl_h != 0 && o.size() == TQXRsklElem::OutlinePoints) {
        std::vector<TCadPoint> normals;
        // n points make n - 1 chords, and each has its own normal of half the profile's height.
        for (qsizetype k = 0; k + 1 < o.size(); ++k)
            normals.push_back(Normal(Minus(o[k + 1], o[k]), half));
        for (const double side : {1.0, -1.0}) {
            gl.begin(gl::Primitive::Lines);
            for (qsizetype k = 0; k + 1 < o.size(); ++k) {
                const TCadPoint n{float(side * normals[std::size_t(k)].x), float(side * normals[std::size_t(k)].y), 0};
                Vertex(gl, Plus(o[k], n), z);
                Vertex(gl, Plus(o[k + 1], n), z);
            }
            gl.end();
        }
        if (!bar.selected)
            gl.color(fill.r, fill.g, fill.b, fill.a);
        gl.begin(gl::Primitive::Quads);
        for (qsizetype k = 0; k + 1 < o.size(); ++k) {
            const TCadPoint &n = normals[std::size_t(k)];
            // The corners run along one side and back along the other; a crossed order would fold
            // the quad.
            Vertex(gl, Plus(o[k], n), z);
            Vertex(gl, Plus(o[k + 1], n), z);
            Vertex(gl, Minus(o[k + 1], n), z);
            Vertex(gl, Minus(o[k], n), z);
        }
        gl.end();
    } else {
        const TCadPoint n = Normal(Minus(b, a), half);
        // For a at (0, 0), b at (500, 0), an h_prof of 20 and both deltas 5, the corners are (-5,
        // 10), (505, 10), (505, -10) and (-5, -10).
        const TCadPoint corners[4] = {Plus(Plus(a, n), ext1), Plus(Plus(b, n), ext2),
                                      Plus(Minus(b, n), ext2), Plus(Minus(a, n), ext1)};
        gl.begin(gl::Primitive::LineLoop);
        for (const TCadPoint &p : corners)
            Vertex(gl, p, z);
        gl.end();
        if (!bar.selected)
            gl.color(fill.r, fill.g, fill.b, fill.a);
        gl.begin(gl::Primitive::Quads);
        for (const TCadPoint &p : corners)
            Vertex(gl, p, z);
        gl.end();
    }

    if (bar.selected)
        gl.setStipple(false);
    gl.setBlend(false);
    gl.flush();
}

void DrawGl(const TQXRsklSoed &soed, gl::GlApi &gl, const TGlFrame &frame)
{
    const bool pick = frame.state.pick;
    const bool has_setting = soed.SprRshSoedZag.id_soed != 0;
    gl.setBlend(true);
    if (pick)
        gl.loadName(quint32(soed.id));
    if (soed.selected) {
        gl.polygonStipple(SelectionStipple);
        gl.setStipple(true);
        gl.color(0, 0, 1, 1);
    } else if (has_setting) {
        gl.color(0.7f, 0.7f, 0, 1);
    } else {
        gl.color(1, 0, 0, 1);
    }
    gl.lineWidth(2);
    // In a normal pass an unselected joint with a setting shows no ring. A selection pass draws
    // the ring regardless, so the joint can still be picked.
    if (!has_setting || pick)
        Ring(soed, gl);
    // This ring is solid black. For a selected joint with a setting it is the one ring a normal
    // pass draws.
    if (soed.selected) {
        gl.setStipple(false);
        gl.color(0, 0, 0, 1);
        gl.lineWidth(2);
        Ring(soed, gl);
    }
    gl.setBlend(false);
    gl.flush();
}
