/*
 * Draws a filling from back to front. DrawGl computes the fill of the glass outline once, then
 * walks the layers with a running depth z, drawing each glass or film layer as two coloured faces
 * one unit apart. The depth reached after the last layer places the glazing-bar joints, the bars
 * and finally the red marks on edges without a setting, so the layers have to come first. Blending
 * covers the layers only and is switched off before the bars.
 */
#include "model/DrawZapoln.h"

#include "model/DrawRskl.h"

#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/QxCadGlShared.h"
#include "platform/gl/GlApi.h"

namespace {

// Layer kinds (0, gas, draws nothing).
constexpr int LayerGlass = 1;
constexpr int LayerSpacer = 2;
constexpr int LayerFilm = 3;
// The sheets are drawn this translucent whatever the view's transparency.
constexpr float SheetAlpha = 0.8f;
// The first sheet's depth, and how far the missing-setting edges stand in front.
constexpr double FirstZ = 10;
constexpr double MarkZ = 100;

// A colour with a nonzero vid has separate inner and outer shades: the inner one goes on the face
// at the greater depth value, the outer one on the other. Otherwise both faces share one colour.
TGlColor Front(const TQXSpr_Color &c)
{
    return GlColorOf(c.vid != 0 ? c.color_in : c.color, SheetAlpha);
}

TGlColor Back(const TQXSpr_Color &c)
{
    return GlColorOf(c.vid != 0 ? c.color_out : c.color, SheetAlpha);
}

void Outline(const TQXZapoln &z, gl::GlApi &gl, double depth)
{
    gl.lineWidth(2);
    if (z.rsh_ok)
        gl.color(0, 0, 0, 1);
    else
        gl.color(1, 0, 0, 1);
    gl.begin(gl::Primitive::LineLoop);
    gl.normal(0, 0, 1);
    for (const TCadPoint &p : z.glass_outline)
        gl.vertex(p.x, p.y, depth);
    gl.end();
}

// In the fan case the cut triangles are ignored and the whole outline is covered from (cx, cy): 4
// points give 3 triangles in the loop and a fourth that closes last to first. That reads o.last(),
// so the outline must not be empty, which DrawGl checks beforehand.
void Fill(const TZapolnFill &fill, const TQXZapoln &z, gl::GlApi &gl, double depth)
{
    const QList<TCadPoint> &o = z.glass_outline;
    if (fill.fan || !fill.triangles.isEmpty())
        gl.begin(gl::Primitive::Triangles);
    if (fill.fan) {
        for (qsizetype k = 0; k + 1 < o.size(); ++k) {
            gl.vertex(o[k + 1].x, o[k + 1].y, depth);
            gl.vertex(o[k].x, o[k].y, depth);
            gl.vertex(z.cx, z.cy, depth);
        }
        gl.vertex(o.last().x, o.last().y, depth);
        gl.vertex(o.first().x, o.first().y, depth);
        gl.vertex(z.cx, z.cy, depth);
    } else {
        for (const Triangle &t : fill.triangles)
            for (const TCadPoint &p : t)
                gl.vertex(p.x, p.y, depth);
    }
    if (fill.fan || !fill.triangles.isEmpty())
        gl.end();
    if (fill.fan || fill.rest.isEmpty())
        return;
    gl.begin(gl::Primitive::Polygon);
    for (const TCadPoint &p : fill.rest)
        gl.vertex(p.x, p.y, depth);
    gl.end();
}

// The glass outline points of an edge, from first_pt to last_pt, running
// past the outline's end back to its start when last_pt is the smaller.
QList<TCadPoint> EdgePoints(const TQXZapoln &z, const TQXZapolnEdge &edge)
{
    const QList<TCadPoint> &o = z.glass_outline;
    const qsizetype n = o.size();
    QList<TCadPoint> out;
    // An index outside the current outline yields an empty list, so the edge gets no mark.
    // Otherwise, with 6 points, first_pt 4 and last_pt 1 give points 4, 5, 0, 1.
    if (edge.first_pt < 0 || edge.last_pt < 0 || edge.first_pt >= n || edge.last_pt >= n)
        return out;
    if (edge.last_pt >= edge.first_pt) {
        for (int i = edge.first_pt; i <= edge.last_pt; ++i)
            out.append(o[i]);
    } else {
        for (qsizetype i = edge.first_pt; i < n; ++i)
            out.append(o[i]);
        for (int i = 0; i <= edge.last_pt; ++i)
            out.append(o[i]);
    }
    return out;
}

} // namespace

TZapolnFill ZapolnFill(const TQXZapoln &zapoln)
{
    Poligon polygon;
    for (const TCadPoint &p : zapoln.glass_outline)
        polygon.vertices.append({p.x, p.y, p.z, false, false});
    TZapolnFill fill;
    Poligon rest;
    TriangulatePolygon(polygon, fill.triangles, rest);
    fill.fan = rest.vertices.isEmpty();
    for (const PoligonVertex &v : rest.vertices)
        fill.rest.append({v.x, v.y, v.z});
    return fill;
}

void DrawGl(TQXZapoln &zapoln, gl::GlApi &gl, const TGlFrame &frame)
{
    if (zapoln.glass_outline.isEmpty())
        return;
    gl.setBlend(true);
    if (frame.state.pick)
        gl.loadName(quint32(zapoln.id));
    const TZapolnFill fill = ZapolnFill(zapoln);
    // Glass, a spacer of 16 and glass again give faces at 10 and 11, then 27 and 28. The joints
    // then lie at 29 and the edge marks at 128.
    double z = FirstZ;
    for (const TQXSpr_Zapoln_Cnt &layer : zapoln.layers) {
        if (layer.vid == LayerSpacer) {
            // A spacer without a thickness still adds 1, so the next sheet does not start at the
            // depth where the last one ended.
            z += layer.mat.l != 0 ? layer.mat.l : 1;
            continue;
        }
        if (layer.vid != LayerGlass && layer.vid != LayerFilm)
            continue;
        const TGlColor front = Front(layer.color);
        const TGlColor back = Back(layer.color);
        // Outline sets its own colour, so it has to run before the fill colour is chosen.
        Outline(zapoln, gl, z);
        if (zapoln.selected) {
            gl.polygonStipple(SelectionStipple);
            gl.setStipple(true);
            gl.color(0, 0, 1, 1);
        } else {
            gl.color(back.r, back.g, back.b, back.a);
        }
        Fill(fill, zapoln, gl, z);
        // When selected, the blue set above must hold for both faces, so the front colour is left
        // out.
        if (!zapoln.selected)
            gl.color(front.r, front.g, front.b, front.a);
        Fill(fill, zapoln, gl, z + 1);
        z += 1;
        if (zapoln.selected)
            gl.setStipple(false);
        // Glass is outlined on both faces, a film only on its back one.
        if (layer.vid == LayerGlass)
            Outline(zapoln, gl, z);
    }
    gl.setBlend(false);

    // The glazing bars draw themselves at this depth.
    for (const auto &joint : zapoln.rskl_soeds)
        joint->z = float(z + 1);
    for (const auto &bar : zapoln.rskl_elems)
        DrawGl(*bar, gl, frame);
    for (const auto &joint : zapoln.rskl_soeds)
        DrawGl(*joint, gl, frame);

    gl.flush();
    gl.lineWidth(3);
    gl.color(1, 0, 0, 1);
    // Joints and edges are paired by index; the double bound stops at the shorter list if their
    // counts differ.
    for (size_t i = 0; i < zapoln.soeds.size() && i < size_t(zapoln.edges.size()); ++i) {
        if (zapoln.soeds[i]->SprRshZapolnZag.id_soed_zapoln != 0)
            continue;
        gl.begin(gl::Primitive::LineStrip);
        for (const TCadPoint &p : EdgePoints(zapoln, zapoln.edges[qsizetype(i)]))
            gl.vertex(p.x, p.y, z + MarkZ);
        gl.end();
    }
    gl.flush();
}
