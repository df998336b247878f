/*
 * Holds an accessory's section, placement and XML form. The constructor takes the section sizes
 * from the accessory set, and Recalc then derives extents, length and angle from the anchor
 * joints, so it has to run again after an anchor moves. SaveToXml writes the stored values as they
 * stand, without recalculating; length and angle are not among them.
 */
#include "model/QXAks.h"

#include "model/IzdDocument.h"
#include "model/QXIzd.h"
#include "model/QXSoed.h"
#include "model/SprCache.h"

#include "core/ValueConv.h"

#include <QXmlStreamWriter>

#include <cmath>
#include <numbers>

namespace {

// Whole degrees of atan(v), halves to even.
int AtanDeg(double v)
{
    return int(std::nearbyint(std::atan(v) * 180 / std::numbers::pi));
}

// Direction of (dx, dy) in whole degrees, as the accessory keeps it: each
// quadrant from the arc tangent of the smaller-than-90 angle.
int QuadrantDeg(double dx, double dy)
{
    if (dx > 0 && dy > 0)
        return AtanDeg(dy / dx);
    // The ratio is turned over here, so the angle is measured from the y axis: (-1, 1) gives 45 +
    // 90 = 135.
    if (dx < 0 && dy > 0)
        return AtanDeg(-dx / dy) + 90;
    if (dx < 0 && dy < 0)
        return AtanDeg(dy / dx) + 180;
    if (dx > 0 && dy < 0)
        return AtanDeg(-dx / dy) + 270;
    if (dx == 0 && dy > 0)
        return 90;
    // Only dy == 0 is left for a negative dx at this point.
    if (dx < 0)
        return 180;
    if (dx == 0 && dy < 0)
        return 270;
    // Reached for the positive x axis and also for coinciding points, which therefore get
    // direction 0.
    return 0;
}

// 0 to 359: just below the x axis the fourth quadrant's rounding reaches 360,
// which is the direction 0.
int DirectionDeg(double dx, double dy)
{
    // For (1000, -1) the arc tangent rounds to 90, and 90 + 270 = 360 becomes 0.
    return QuadrantDeg(dx, dy) % 360;
}

} // namespace

TQXAks::TQXAks(int id_nabor, TQXSoed *soed1_, TQXSoed *soed2_, TQXIzd *izd_, int id_, double l1_,
               double l2_, double r_, const TQXSpr_Color &color_)
    : l1(l1_), l2(l2_), r(r_), soed1(soed1_), soed2(soed2_), color(color_)
{
    izd = izd_;
    // Without a product the id is kept as given.
    id = izd ? izd->TakeId(id_) : id_;
    vid = VidAks;
    if (!GetAksNaborZag(id_nabor, aks_nabor))
        aks_nabor.id_nabor = id_nabor;
    w2 = w_mat = aks_nabor.mat.h_prof;
    h2 = h_mat = aks_nabor.mat.l;
}

void TQXAks::Recalc()
{
    // Needs no anchor, so it comes before the early returns.
    h2 = is_front ? h1 + w_mat : h1 - w_mat;
    if (!soed1)
        return;
    if (soed1->tip_soed == TQXSoed::TipT) {
        // On a T-joint the section is centred on the anchor line: h_mat 40 spans -20 to 20,
        // elsewhere 0 to 40.
        w1 = -h_mat / 2;
        w2 = h_mat / 2;
    } else {
        w1 = 0;
        w2 = h_mat;
    }
    // A piece with one anchor has no line to lie along yet.
    if (!soed2)
        return;
    const double dx = double(soed1->x) - double(soed2->x);
    const double dy = double(soed1->y) - double(soed2->y);
    // Anchors 300 and 400 apart in x and y with extensions of 50 each give 500 + 100 = 600.
    length = std::sqrt(dx * dx + dy * dy) + l1 + l2;
    angle = DirectionDeg(dx, dy);
}

void TQXAks::SaveToXml(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(QStringLiteral("aks"));
    const auto integer = [&](const char *name, int v) {
        writer.writeAttribute(QLatin1String(name), QString::number(v));
    };
    const auto real = [&](const char *name, double v) {
        writer.writeAttribute(QLatin1String(name), VarToText(v));
    };
    const auto flag = [&](const char *name, bool v) {
        writer.writeAttribute(QLatin1String(name), v ? QStringLiteral("T") : QStringLiteral("F"));
    };
    integer("id", id);
    integer("id_color", color.id_color);
    integer("vid", vid);
    real("w1", w1);
    real("w2", w2);
    real("w_mat", w_mat);
    real("h1", h1);
    real("h2", h2);
    real("h_mat", h_mat);
    real("l1", l1);
    real("l2", l2);
    real("r", r);
    real("w_mat_x", w_mat_x);
    if (soed1 && soed2) {
        integer("soed1", soed1->id);
        integer("soed2", soed2->id);
    }
    // The list becomes one text, stored as Base64 of its UTF-8 bytes.
    writer.writeAttribute(QStringLiteral("params"), StrToBase64(ParamListText(params).toUtf8()));
    flag("is_front", is_front);
    flag("is_del", is_del);
    integer("id_aksnabor", aks_nabor.id_nabor);
    writer.writeEndElement();
}
