/*
 * Draws one joint according to its kind: DrawGl picks one of three helpers, which read the joint,
 * its bars and its settings but change none of them. Free ends, corners and T-joints become disks
 * and rings at one fixed depth, a contour joint a hatched band or a red bar outline, and a
 * division point a band across its bar. GL state outlives a call, so a helper that turns the hatch
 * on turns it off again before returning, while colour and line width stay as last set.
 */
#include "model/DrawSoed.h"

#include "model/QXElem.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QxCadGlShared.h"
#include "platform/gl/GlApi.h"

namespace {

// Disks and rings stand in front of the bars.
constexpr double DiskZ = 200;
constexpr int DiskSlices = 20;
constexpr int DiskLoops = 3;

// The shift to the joint's point lives between pushMatrix and popMatrix; without the pair it would
// add up from one disk to the next.
void Disk(const TQXSoed &s, gl::GlApi &gl, double inner, double outer, int slices = DiskSlices)
{
    gl.pushMatrix();
    gl.translate(s.x, s.y, DiskZ);
    gl.disk(inner, outer, slices, DiskLoops);
    gl.popMatrix();
}

void Hatch(gl::GlApi &gl, bool on)
{
    if (on)
        gl.polygonStipple(SelectionStipple);
    gl.setStipple(on);
}

// The vid check is what makes the static_cast valid; callers get null both for a missing object
// and for one that is not a bar.
const TQXElem *Elem1(const TQXSoed &s)
{
    return s.elem1 && s.elem1->vid == TCadObject::VidElem ? static_cast<const TQXElem *>(s.elem1)
                                                         : nullptr;
}

void DrawPoint(const TQXSoed &s, gl::GlApi &gl, const TGlFrame &frame)
{
    const bool pick = frame.state.pick;
    if (pick)
        gl.loadName(quint32(s.id));
    // A selection pass draws the full disk for an unselected joint too, so a hit anywhere within
    // 55 of the point finds it, not just one on a thin ring.
    if (s.selected || pick) {
        gl.color(0, 0, 1, 1);
        gl.lineWidth(3);
        Hatch(gl, true);
        Disk(s, gl, 0, 55);
        Hatch(gl, false);
        Disk(s, gl, 50, 55);
    }
    const bool has_header = s.SprRshSoedZag.id_soed != 0;
    if (!has_header && (s.tip_soed == TQXSoed::TipCorner || s.tip_soed == TQXSoed::TipT)) {
        gl.color(1, 0, 0, 1);
        gl.lineWidth(2);
        Disk(s, gl, 50, 55);
    }
    if (pick &&
        (s.tip_soed == TQXSoed::TipT ||
         (s.tip_soed == TQXSoed::TipCorner && s.kontur && !s.kontur->parent_kontur))) {
        gl.lineWidth(3);
        Disk(s, gl, 1, 20, 10);
    }
    if (!pick) {
        const bool elem_selected =
            (s.elem1 && s.elem1->selected) || (s.elem2 && s.elem2->selected);
        const bool both = s.elem1 && s.elem2;
        // Grey needs a header or a free end, red needs a corner or T-joint without a header, so
        // the two rings never meet on one joint. A free end with a single bar counts only when
        // that bar is elem1.
        const bool grey = (both && (has_header || s.tip_soed == TQXSoed::TipFree) && elem_selected) ||
            (s.tip_soed == TQXSoed::TipFree && s.elem1 && s.elem1->selected);
        if (grey) {
            gl.color(0.2f, 0.2f, 0.2f, 1);
            gl.lineWidth(2);
            Disk(s, gl, 50, 55);
        }
    }
    gl.flush();
    // The hover ring starts at 47 instead of 50, which makes it 8 wide against the 5 of the other
    // rings.
    if (s.hover && !s.selected && !pick) {
        gl.color(0, 0, 0, 1);
        gl.lineWidth(3);
        Disk(s, gl, 47, 55);
        gl.flush();
    }
}

void DrawKonturJoint(const TQXSoed &s, gl::GlApi &gl, const TGlFrame &frame)
{
    const TQXElem *e1 = Elem1(s);
    // Without an adjacency header the first bar itself is traced in red, selected or not, and the
    // second bar is not needed.
    if (s.SprRshPrilZag.id_pril == 0) {
        if (!e1)
            return;
        gl.lineWidth(10);
        gl.color(1, 0, 0, 1);
        gl.begin(gl::Primitive::LineLoop);
        if (e1->h != 0) {
            // Only the first half of the outline is traced: 9 points give (9 - 1) / 2 = 4, indices
            // 0 to 3. An empty outline gives -1 / 2, which truncates to 0, so no point is read.
            const qsizetype half = (e1->outline.size() - 1) / 2;
            for (qsizetype i = 0; i < half; ++i)
                gl.vertex(e1->outline[i].x, e1->outline[i].y, 0);
        } else if (e1->soed1 && e1->soed2) {
            gl.vertex(e1->soed1->x, e1->soed1->y, DiskZ);
            gl.vertex(e1->soed2->x, e1->soed2->y, DiskZ);
        }
        gl.end();
        return;
    }
    // Between two frames the joint shows only once selected by other means.
    const TQXElem *e2 = s.elem2;
    if (!e1 || !e2 || !e1->kontur || !e2->kontur || e1->kontur->parent_kontur ||
        e2->kontur->parent_kontur || !s.selected)
        return;
    if (frame.state.pick)
        gl.loadName(quint32(s.id));
    gl.color(0, 0, 1, 1);
    Hatch(gl, true);
    const TCadPoint p{s.x, s.y, 0};
    const TCadPoint p2{s.x2, s.y2, 0};
    // Half the width goes to either side of the line between the two points. With p (100, 0), p2
    // (0, 0) and delta_w 20, d goes from (100, 0) to (0, 100) to (0, 10), so the band lies between
    // y = -10 and y = 10. Turning and scaling in place is fine because both functions compute x
    // and y before storing them.
    TCadPoint d{p.x - p2.x, p.y - p2.y, 0};
    RotatePointDeg(d, 90, d);
    ScaleToLength(d, s.SprRshPrilZag.delta_w / 2, d);
    const TCadPoint corners[4] = {{p.x + d.x, p.y + d.y, 0},
                                  {p2.x + d.x, p2.y + d.y, 0},
                                  {p2.x - d.x, p2.y - d.y, 0},
                                  {p.x - d.x, p.y - d.y, 0}};
    gl.begin(gl::Primitive::Quads);
    for (const TCadPoint &c : corners)
        gl.vertex(c.x, c.y, 100);
    gl.end();
    gl.lineWidth(2);
    gl.begin(gl::Primitive::LineLoop);
    for (const TCadPoint &c : corners)
        gl.vertex(c.x, c.y, 0);
    gl.end();
    Hatch(gl, false);
}

// A band across the bar, from its edge w1 to its edge w2.
void DrawDivision(const TQXSoed &s, gl::GlApi &gl, const TGlFrame &frame)
{
    const TQXElem *e = Elem1(s);
    if (frame.state.pick)
        gl.loadName(quint32(s.id));
    if (!e || !e->soed1 || !e->soed2)
        return;
    if (s.selected)
        Hatch(gl, true);
    // For a bar from (0, 0) to (100, 0), v turns to (0, -100); w2 = 30 then gives a = (0, -30) and
    // w1 = -30 gives c = (0, 30), since a negative length reverses the vector.
    TCadPoint v{e->soed2->x - e->soed1->x, e->soed2->y - e->soed1->y, 0};
    RotatePointDeg(v, -90, v);
    TCadPoint a;
    ScaleToLength(v, e->w2, a);
    TCadPoint c;
    ScaleToLength(v, e->w1, c);
    // t is measured to both sides of the point, so the band takes up 2t of the bar: 40 without a
    // header, 20 when the header's default is 0.
    double t = 20;
    if (s.SprRshSoedZag.id_soed == 0) {
        gl.color(1, 0, 0, 1);
    } else {
        gl.color(0, 0, 0, 1);
        t = s.SprRshSoedZag.delta_w_default != 0 ? s.SprRshSoedZag.delta_w_default : 10;
    }
    TCadPoint along;
    RotatePointDeg(a, 90, along);
    ScaleToLength(along, t, along);
    // One unit above the bar's h2, counted from the contour's depth, or from 0 without a contour:
    // depth 0 and h2 35 give 36.
    const double z = (s.kontur ? s.kontur->depth : 0) + e->h2 + 1;
    const TCadPoint corners[4] = {{s.x + a.x - along.x, s.y + a.y - along.y, 0},
                                  {s.x + a.x + along.x, s.y + a.y + along.y, 0},
                                  {s.x + c.x + along.x, s.y + c.y + along.y, 0},
                                  {s.x + c.x - along.x, s.y + c.y - along.y, 0}};
    gl.lineWidth(1);
    gl.begin(gl::Primitive::Quads);
    for (const TCadPoint &p : corners)
        gl.vertex(p.x, p.y, z);
    gl.end();
    if (s.selected)
        Hatch(gl, false);
    gl.begin(gl::Primitive::LineLoop);
    for (const TCadPoint &p : corners)
        gl.vertex(p.x, p.y, z);
    gl.end();
}

} // namespace

void DrawGl(const TQXSoed &soed, gl::GlApi &gl, const TGlFrame &frame)
{
    switch (soed.tip_soed) {
    case TQXSoed::TipFree:
    case TQXSoed::TipCorner:
    case TQXSoed::TipT:
        DrawPoint(soed, gl, frame);
        break;
    case TQXSoed::TipKontur:
        // This helper has several early returns, so the flush sits here, where each of them
        // passes; DrawPoint flushes for itself.
        DrawKonturJoint(soed, gl, frame);
        gl.flush();
        break;
    case TQXSoed::TipPoint:
        DrawDivision(soed, gl, frame);
        gl.flush();
        break;
    default:
        break;
    }
}
