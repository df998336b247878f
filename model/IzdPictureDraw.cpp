// How the contours, their fillings and their bars draw themselves into the
// product picture (model/IzdPicture.h describes the pattern).

#include "core/Consts.h"
#include "model/Geometry.h"
#include "model/IzdPicture.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/QxCadGlShared.h"
#include "model/SprLookups.h"
#include "platform/wmf/WmfCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Colours come as the reference books store them; only the RGB bytes are a
// colour of the picture.
quint32 pictureColor(int color)
{
    return quint32(color) & 0xFFFFFF;
}

int roundEven(double value)
{
    return int(std::nearbyint(value));
}

TCadPoint vec(double x, double y)
{
    return TCadPoint{float(x), float(y), 0};
}

TCadPoint scaledTo(const TCadPoint &v, double length)
{
    TCadPoint out = v;
    ScaleToLength(v, length, out);
    return out;
}

TCadPoint rotated(const TCadPoint &v, double degrees)
{
    TCadPoint out = v;
    RotatePointDeg(v, degrees, out);
    return out;
}

QList<QPoint> picturePoints(const TQXIzd &izd, const QList<TCadPoint> &points, int shift)
{
    QList<QPoint> out;
    out.reserve(points.size());
    for (const TCadPoint &p : points)
        out.append(IzdPicturePoint(izd, p.x, p.y, shift));
    return out;
}

// The front colour of a layer: the inner colour of a two-sided colour.
int frontColor(const TQXSpr_Color &color)
{
    return color.vid != 0 ? color.color_in : color.color;
}

} // namespace

void TQXElem::DrawWmf(WmfCanvas &canvas, int number) const
{
    if (mat->id_mat == 0)
        return;
    MetafileComment(canvas, QStringLiteral("EB%1").arg(number));
    canvas.pen = WmfCanvas::Pen{wmf::PsSolid, 1, NextOutlineColor(izd->picture.outline_colors)};
    const int shift = PictureLevelShift(*izd);
    canvas.pen.width = Settings().SHEMA_WIDTH_LINE;
    canvas.brush.color = pictureColor(color.color_in);
    canvas.polygon(picturePoints(*izd, outline, shift));
    TCadPoint mark_pos;
    TCadPoint mark_dir;
    // The mark of the bar as it stands now: the fittings calculation may
    // have put the handle on it after the bar's own recalculation.
    if (is_ruch && soed1 && soed2 && HandleMark(mark_pos, mark_dir) && std::isfinite(mark_pos.x)
        && std::isfinite(mark_pos.y) && VectorLength(mark_dir) > 0) {
        // A square of side 40 about the mark's position along its direction,
        // and a lever of width 20 from there along the direction.
        const TCadPoint a = scaledTo(mark_dir, 40);
        const TCadPoint b = rotated(a, 90);
        const double kx = mark_pos.x - a.x / 2.0 - b.x / 2.0;
        const double ky = mark_pos.y - a.y / 2.0 - b.y / 2.0;
        canvas.polygon(picturePoints(*izd,
                                     {vec(kx, ky), vec(kx + a.x, ky + a.y), vec(kx + a.x + b.x, ky + a.y + b.y),
                                      vec(kx + b.x, ky + b.y)},
                                     shift));
        const TCadPoint c = scaledTo(rotated(mark_dir, 90), 10);
        const double px = mark_pos.x;
        const double py = mark_pos.y;
        const double qx = px + mark_dir.x;
        const double qy = py + mark_dir.y;
        canvas.polygon(picturePoints(*izd,
                                     {vec(px + c.x, py + c.y), vec(px - c.x, py - c.y), vec(qx - c.x, qy - c.y),
                                      vec(qx + c.x, qy + c.y)},
                                     shift));
    }
    MetafileComment(canvas, QStringLiteral("EE%1").arg(number));
}

void TQXZapoln::DrawWmf(WmfCanvas &canvas, int index) const
{
    MetafileComment(canvas, QStringLiteral("ZB%1").arg(index));
    const int shift = PictureLevelShift(*izd);
    // The front colour of the last glass or film layer, black without one.
    int fill = 0;
    for (qsizetype i = layers.size() - 1; i >= 0; --i) {
        if (layers[i].vid == 1 || layers[i].vid == 3) {
            fill = frontColor(layers[i].color);
            break;
        }
    }
    canvas.brush.color = pictureColor(fill);
    canvas.pen = WmfCanvas::Pen();
    // A filling whose last recalculation found no shape has no outline to draw.
    if (!glass_outline.isEmpty())
        canvas.polygon(picturePoints(*izd, glass_outline, shift));
    canvas.setFontSize(100);
    canvas.textOut(IzdPicturePoint(*izd, cx, cy, shift) - QPoint(50, 50), QStringLiteral("   "));
    for (const auto &bar : rskl_elems)
        bar->DrawWmf(canvas);
    MetafileComment(canvas, QStringLiteral("ZE%1").arg(index));
}

void TQXKontur::DrawWmf(WmfCanvas &canvas, int index) const
{
    MetafileComment(canvas, QStringLiteral("CB%1").arg(index));
    canvas.pen = WmfCanvas::Pen();
    for (size_t i = 0; i < zapolns.size(); ++i)
        zapolns[i]->DrawWmf(canvas, int(i));
    for (size_t i = elems.size(); i-- > 0;)
        elems[i]->DrawWmf(canvas, int(i));
    canvas.pen = WmfCanvas::Pen();

    if (is_stv) {
        const int u = izd->picture.font_height;
        const bool levels = Settings().CAD_LEVEL_LINE == 1 || Settings().CAD_LEVEL_LINE == 2;
        const int markShift = levels ? 2 * u : 0;
        const int arrowShift = levels ? u + 20 : 0;

        // Opening marks: from the ends of a hinge side to where the ray from
        // its middle, turned inwards, last meets another side.
        for (const TQXElem *e : elem_chain) {
            if (!e->is_rotate)
                continue;
            const TCadPoint s = e->soed1->Point();
            const TCadPoint t = e->soed2->Point();
            const double mx = (double(s.x) + t.x) / 2;
            const double my = (double(s.y) + t.y) / 2;
            const TCadPoint n = rotated(vec(double(t.x) - s.x, double(t.y) - s.y), -90);
            TCadPoint apex;
            bool found = false;
            for (const TQXElem *d : elem_chain) {
                if (d == e)
                    continue;
                TCadPoint p;
                if (RaySegmentCross(p, mx, my, mx + n.x, my + n.y, d->soed1->x, d->soed1->y, d->soed2->x,
                                    d->soed2->y)) {
                    apex = p;
                    found = true;
                }
            }
            // A closed contour always has one; without it there is no mark.
            if (!found)
                continue;
            canvas.moveTo(IzdPicturePoint(*izd, s.x, s.y, markShift));
            canvas.lineTo(IzdPicturePoint(*izd, apex.x, apex.y, markShift));
            canvas.lineTo(IzdPicturePoint(*izd, t.x, t.y, markShift));
        }

        // Corner box: the first joint and every corner.
        double bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
        bool first = true;
        for (size_t i = 0; i < soeds.size(); ++i) {
            const TQXSoed *s = soeds[i].get();
            if (i != 0 && s->tip_soed != TQXSoed::TipCorner)
                continue;
            if (first) {
                bx0 = bx1 = s->x;
                by0 = by1 = s->y;
                first = false;
            }
            bx0 = std::min<double>(bx0, s->x);
            bx1 = std::max<double>(bx1, s->x);
            by0 = std::min<double>(by0, s->y);
            by1 = std::max<double>(by1, s->y);
        }

        TQXRsh_Spr_Tip_Furn_Var var;
        if (GetTipFurnVar(stv_id_furn, stv_id_furn_var, var) && var.IS_SLIDING) {
            // The arrow points left when the side parameter says left.
            bool left = false;
            for (const QString &line : stv_params) {
                const qsizetype eq = line.indexOf(u'=');
                if (eq >= 0 && line.left(eq) == var.side_param_name && line.mid(eq + 1) == var.side_left_value)
                    left = true;
            }
            const double g = (bx0 + bx1) / 2;
            const double k = (by0 + by1) / 2;
            const double sign = left ? 1 : -1;
            const double arrow[8][2] = {{-40, 0}, {-10, 50}, {-10, 25}, {40, 25},
                                        {40, -25}, {-10, -25}, {-10, -50}, {-40, 0}};
            canvas.moveTo(IzdPicturePoint(*izd, g + sign * arrow[0][0], k + arrow[0][1], arrowShift));
            for (int i = 1; i < 8; ++i)
                canvas.lineTo(IzdPicturePoint(*izd, g + sign * arrow[i][0], k + arrow[i][1], arrowShift));
        }

        if (id_mosk != 0) {
            const QString m = QStringLiteral("M");
            const int s = std::max(canvas.textWidth(m), canvas.textHeight(m));
            canvas.brush.color = 0xFFFFFF;
            canvas.font.height = roundEven((by1 - by0) / 5);
            canvas.textOut(IzdPicturePoint(*izd, ((bx1 + bx0) - s) / 2, ((by1 + by0) - s) / 2, markShift), m);
        }
    }
    MetafileComment(canvas, QStringLiteral("CE%1").arg(index));
}
