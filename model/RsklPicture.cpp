// Glazing bars on the product picture and on a filling's own picture.

#include "model/IzdPicture.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "platform/wmf/WmfCanvas.h"

#include <QList>
#include <QPoint>

#include <algorithm>
#include <cmath>

namespace {

constexpr double OutOfRange = 1e9;

int RoundEven(double value)
{
    if (std::isnan(value))
        return int(OutOfRange);
    return int(std::nearbyint(std::clamp(value, -OutOfRange, OutOfRange)));
}

// v turned a quarter to the left and scaled to `length`; (0, 0) for a
// vector of no length.
TCadPoint Normal(double dx, double dy, double length)
{
    if (dx == 0 && dy == 0)
        return {};
    TCadPoint n;
    RotatePointDeg({float(dx), float(dy), 0}, 90, n);
    ScaleToLength(n, length, n);
    return n;
}

TCadPoint ChordNormal(const TQXRsklElem &bar)
{
    return Normal(double(bar.s2->x) - bar.s1->x, double(bar.s2->y) - bar.s1->y, bar.mat->h_prof / 2);
}

// Model points of the band: a straight bar's four corners; an arc bar's
// outline points 0 to 100, each moved by the normal of its own segment.
QList<TCadPoint> ProductBand(const TQXRsklElem &bar)
{
    QList<TCadPoint> out;
    if (bar.Rskl_h == 0 || bar.outline.size() < TQXRsklElem::OutlinePoints) {
        const TCadPoint n = ChordNormal(bar);
        const TCadPoint a{bar.s1->x, bar.s1->y, 0}, b{bar.s2->x, bar.s2->y, 0};
        out = {{a.x + n.x, a.y + n.y, 0}, {b.x + n.x, b.y + n.y, 0}, {b.x - n.x, b.y - n.y, 0},
               {a.x - n.x, a.y - n.y, 0}};
        return out;
    }
    const double half = bar.mat->h_prof / 2;
    for (int k = 0; k <= 100; ++k) {
        const TCadPoint &p = bar.outline[k];
        const TCadPoint &q = bar.outline[k + 1];
        const TCadPoint n = Normal(double(q.x) - p.x, double(q.y) - p.y, half);
        out.append({p.x + n.x, p.y + n.y, 0});
    }
    return out;
}

void Fill(WmfCanvas &canvas, const TQXRsklElem &bar, const QList<QPoint> &points)
{
    canvas.brush = WmfCanvas::Brush();
    canvas.brush.color = quint32(bar.color.color) & 0xFFFFFF;
    canvas.pen = WmfCanvas::Pen();
    canvas.polygon(points);
}

} // namespace

void TQXRsklElem::DrawWmf(WmfCanvas &canvas) const
{
    if (!s1 || !s2 || !izd)
        return;
    const int shift = PictureLevelShift(*izd);
    QList<QPoint> points;
    for (const TCadPoint &p : ProductBand(*this))
        points.append(IzdPicturePoint(*izd, p.x, p.y, shift));
    Fill(canvas, *this, points);
}

void TQXRsklElem::DrawWmfAt(WmfCanvas &canvas, double x0, double y0) const
{
    if (!s1 || !s2)
        return;
    QList<TCadPoint> band;
    if (Rskl_h == 0 || outline.size() < OutlinePoints) {
        band = ProductBand(*this);
    } else {
        // The two halves of the outline, each on its own side of the chord.
        const TCadPoint n = ChordNormal(*this);
        for (int k = 0; k < OutlinePoints; ++k) {
            const TCadPoint &p = outline[k];
            const float sign = k < 50 ? -1.0f : 1.0f;
            band.append({p.x + sign * n.x, p.y + sign * n.y, 0});
        }
    }
    QList<QPoint> points;
    for (const TCadPoint &p : band)
        points.append(QPoint(RoundEven(p.x - x0), RoundEven(y0 - p.y)));
    Fill(canvas, *this, points);
}
