/*
 * Draws an accessory between its two anchor points, as a box when its radius is zero and as a ring
 * segment otherwise. The entry point at the end rejects pieces without a usable shape, loads the
 * selection name and picks one of the two routines. Both work from the midpoint of the anchors and
 * cut the piece with two clip planes at half the anchor distance plus the overhangs l1 and l2.
 * Each pops its matrices and disables its planes, but colour and line width stay as last set.
 */
#include "model/DrawAks.h"

#include "model/QXAks.h"
#include "model/QXSoed.h"
#include "model/QxCadGlShared.h"
#include "platform/gl/GlApi.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Degrees in a radian: acos gives radians, while the rotation takes degrees.
constexpr double Deg = 180 / std::numbers::pi;

// The caller must switch the stipple off after its filled faces; the blue colour stays until
// another is set.
void Selected(gl::GlApi &gl)
{
    gl.color(0, 0, 1, 1);
    gl.polygonStipple(SelectionStipple);
    gl.setStipple(true);
}

// Both clip planes keep the piece between x = -back and x = ahead of the
// current transform.
void ClipBetween(gl::GlApi &gl, double back, double ahead)
{
    // A plane keeps points where its equation is not negative: -x + ahead >= 0, then x + back >=
    // 0. OpenGL fixes a plane in the transform current at this call, so later translations and
    // scaling do not move it.
    gl.clipPlane(0, -1, 0, 0, ahead);
    gl.clipPlane(1, 1, 0, 0, back);
    gl.setClipPlane(0, true);
    gl.setClipPlane(1, true);
}

// Clip planes are not part of the matrix stack, so popMatrix does not undo them; left on, they
// would cut the parts drawn next.
void Unclip(gl::GlApi &gl)
{
    gl.setClipPlane(0, false);
    gl.setClipPlane(1, false);
}

// A box from x = xa to xb, y and z from -c to c: its four long faces, then
// their outlines and those of its two ends.
void Box(const TQXAks &aks, gl::GlApi &gl, double xa, double xb, double c)
{
    struct Face
    {
        double n[3];
        double yz[4][2];
    };
    const Face faces[4] = {
        {{0, 0, 1}, {{-c, c}, {-c, c}, {c, c}, {c, c}}},     // top
        {{0, 0, -1}, {{-c, -c}, {-c, -c}, {c, -c}, {c, -c}}}, // bottom
        {{0, 1, 0}, {{c, -c}, {c, -c}, {c, c}, {c, c}}},      // front
        {{0, -1, 0}, {{-c, -c}, {-c, -c}, {-c, c}, {-c, c}}}, // back
    };
    // Paired with the yz corners, the order xa, xb, xb, xa walks round the rim of each face, as
    // both the quads and the line loops need.
    const double xs[4] = {xa, xb, xb, xa};
    if (aks.selected)
        Selected(gl);
    gl.begin(gl::Primitive::Quads);
    for (const Face &f : faces) {
        gl.normal(f.n[0], f.n[1], f.n[2]);
        for (int i = 0; i < 4; ++i)
            gl.vertex(xs[i], f.yz[i][0], f.yz[i][1]);
    }
    gl.end();
    if (aks.selected)
        gl.setStipple(false);

    gl.lineWidth(2);
    gl.color(0, 0, 0, 1);
    for (const Face &f : faces) {
        gl.begin(gl::Primitive::LineLoop);
        for (int i = 0; i < 4; ++i)
            gl.vertex(xs[i], f.yz[i][0], f.yz[i][1]);
        gl.end();
    }
    for (const double x : {xa, xb}) {
        gl.begin(gl::Primitive::LineLoop);
        gl.vertex(x, -c, -c);
        gl.vertex(x, c, -c);
        gl.vertex(x, c, c);
        gl.vertex(x, -c, c);
        gl.end();
    }
}

void DrawStraight(const TQXAks &aks, gl::GlApi &gl, const TGlFrame &frame, double x1, double y1,
                  double x2, double y2)
{
    // Not zero here, since DrawGl turns away anchors at one point; the divisions below rely on it.
    const double g = std::hypot(x1 - x2, y1 - y2);
    const TGlColor c = GlColorOf(aks.color.color, aks.is_del ? 0.5f : float(frame.state.fill_alpha));
    gl.color(c.r, c.g, c.b, c.a);
    gl.pushMatrix();
    gl.translate((x1 + x2) / 2, (y1 + y2) / 2, 0);
    // The local x axis runs from the second anchor to the first.
    const double theta = std::acos(std::clamp((x1 - x2) / g, -1.0, 1.0)) * Deg;
    // acos gives only 0 to 180 degrees, so the sign comes from y. With the first anchor at (0,
    // 100) and the second at (0, 0) the turn is +90, pointing local x up to the first.
    gl.rotate(y1 > y2 ? theta : -theta, 0, 0, 1);
    ClipBetween(gl, g / 2 + aks.l1, g / 2 + aks.l2);
    gl.pushMatrix();
    gl.translate(0, (aks.w2 + aks.w1) / 2 + 1, (aks.h2 + aks.h1) / 2);
    // The box is g wide and g high before scaling, which brings it to w2 - w1 and h2 - h1. With g
    // = 100, w1 = 0 and w2 = 20 the factor is 0.2: y runs from -10 to 10, and the shift of 11
    // makes it 1 to 21.
    gl.scale(1, (aks.w2 - aks.w1) / g, (aks.h2 - aks.h1) / g);
    Box(aks, gl, -g / 2 - aks.l1, g / 2 + aks.l2, g / 2);
    gl.popMatrix();
    Unclip(gl);
    gl.popMatrix();
}

// The ring segment of a bent piece, centred on its arc's centre, between
// the depths 0 and -h_mat/2 about the current origin.
void Ring(const TQXAks &aks, gl::GlApi &gl)
{
    gl.partialDisk(aks.r - aks.w_mat, aks.r, 50, 50, 90, 270);
}

void DrawBent(const TQXAks &aks, gl::GlApi &gl, double x1, double y1, double z1, double x2,
              double y2, double z2)
{
    // k includes the difference in z and sets the clip limits; h is the distance in plan and sets
    // the arc's rise.
    const double k = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2));
    const double h = std::hypot(x1 - x2, y1 - y2);
    // Height of the arc over its chord: r = 100 and h = 160 give 100 - 60 = 40. DrawGl has checked
    // that the root's argument is not negative.
    const double rise = aks.r - std::sqrt(aks.r * aks.r - h * h / 4);
    gl.color(0.6f, 0.8f, 0.8f, 1);
    gl.pushMatrix();
    gl.translate((x1 + x2) / 2, (y1 + y2) / 2, 0);
    double theta = std::acos(std::clamp((x1 - x2) / k, -1.0, 1.0)) * Deg;
    if (y1 > y2)
        theta += 180;
    gl.rotate(-theta, 0, 0, 1);
    ClipBetween(gl, k / 2 + aks.l2, k / 2 + aks.l1);
    gl.pushMatrix();
    gl.translate(0, (aks.w2 + aks.w1) / 2, (aks.h2 + aks.h1) / 2);
    gl.translate(0, 0, aks.h2);
    if (aks.selected)
        Selected(gl);
    // Moves the origin to the arc's centre. With r = 100, rise = 40 and w_mat = 10 the shift is
    // 55; at the chord's ends the outer edge is 60 below the centre, so at -5, half the band's
    // width past the anchor line.
    gl.translate(0, aks.r - rise - aks.w_mat / 2, 0);
    gl.translate(0, 0, -aks.h_mat / 2);
    Ring(aks, gl);
    if (aks.selected)
        gl.setStipple(false);
    // Down by h2, so that the outer and inner walls rise from here to the ring already drawn; the
    // second ring closes the lower end.
    gl.translate(0, 0, -aks.h2);
    gl.cylinder(aks.r, aks.r, aks.h2, 50, 90);
    gl.cylinder(aks.r - aks.w_mat, aks.r - aks.w_mat, aks.h2, 50, 90);
    Ring(aks, gl);
    gl.translate(0, 0, aks.h2);
    gl.translate(0, 0, aks.h_mat / 2);
    gl.translate(0, aks.w_mat / 2 - (aks.r - rise), 0);
    gl.lineWidth(2);
    gl.color(0, 0, 0, 1);
    gl.popMatrix();
    Unclip(gl);
    // The end lines lie exactly on the two clip limits, so they are drawn after the planes are
    // off, and 1 above h2.
    const double z = aks.h2 + 1;
    gl.begin(gl::Primitive::Lines);
    for (const double x : {-k / 2 - aks.l2, k / 2 + aks.l1}) {
        gl.vertex(x, aks.w1, z);
        gl.vertex(x, aks.w2, z);
    }
    gl.end();
    gl.popMatrix();
}

} // namespace

void DrawGl(const TQXAks &aks, gl::GlApi &gl, const TGlFrame &frame)
{
    if (!aks.soed1 || !aks.soed2)
        return;
    const double x1 = aks.soed1->x;
    const double y1 = aks.soed1->y;
    const double x2 = aks.soed2->x;
    const double y2 = aks.soed2->y;
    const double h = std::hypot(x1 - x2, y1 - y2);
    // Anchors at one point give no direction; a radius shorter than half
    // the chord gives no arc.
    if (h == 0 || (aks.r != 0 && aks.r * aks.r < h * h / 4))
        return;
    // Loaded only after the checks, so a piece that is not drawn leaves the current name alone.
    if (frame.state.pick)
        gl.loadName(quint32(aks.id));
    if (aks.r == 0)
        DrawStraight(aks, gl, frame, x1, y1, x2, y2);
    else
        DrawBent(aks, gl, x1, y1, aks.soed1->z, x2, y2, aks.soed2->z);
}
