/*
 * Turns the reference lines of a net or a filling sold on its own into specification rows for a
 * width and height in mm. NetLineRows selects its lines by area and parameters before sizing them,
 * while a filling element's area limits are tested inside its helper. Each helper first gets the
 * amount kol from the counting kind, then the pieces (qty, w, h) from the material's cutting kind,
 * and appends to the list its caller returns. A cutting kind other than 0 or 1, or an unknown
 * counting kind, adds no row.
 */
#include "engine/SpecLineIzd.h"

#include "engine/SpecCalc.h"
#include "engine/SpecParams.h"

#include "model/SprLookups.h"

#include <cmath>

namespace {

using spec::RoundCount;

// A zero row of the material with its factor, priced in the colour.
TQXCadSpecDetals Row(int spr_vid, int id_mat, double koeff, int id_color)
{
    TQXCadSpecDetals row;
    row.spr_vid = spr_vid;
    row.mat = GetSprMatById(id_mat);
    row.koeff = koeff;
    TQXSpr_Color color;
    color.id_color = id_color;
    spec::SetColorAndPrice(row, color);
    return row;
}

void AddNetLineRows(QList<TQXCadSpecDetals> &rows, const TQXSpr_mosk_cnt &l, double w, double h)
{
    const int rw = RoundCount(w);
    const int rh = RoundCount(h);
    // Cells that fit the size, the remainder dropped; a side without a step counts as one. Width
    // 1250 with step_w 500 and no step_h gives 2.
    const int base = (l.step_w > 0 ? rw / l.step_w : 1) * (l.step_h > 0 ? rh / l.step_h : 1);
    int count = base;
    // Kind 0 pieces run along the height, so they repeat across the width; kind 1 is the reverse.
    // For the other kinds count stays equal to base.
    if (l.is_step && l.delta_step > 0)
        count = base * (l.vid_rash == 0 ? rw / l.delta_step : l.vid_rash == 1 ? rh / l.delta_step : 1);
    const TQXSpr_Mat mat = GetSprMatById(l.mat.id_mat);
    // A zero factor is taken as 1, otherwise it would wipe out every amount of the line.
    const double k = l.koeff != 0 ? l.koeff : 1;
    const double lw = l.w;
    const double norma = l.norma;
    TQXCadSpecDetals r = Row(3, l.mat.id_mat, mat.koeff, l.color.id_color);
    switch (l.vid_rash) {
    case 0:
        r.kol = count * norma * (h + lw) * k;
        break;
    case 1:
        r.kol = count * norma * (w + lw) * k;
        break;
    case 2:
        r.kol = count * norma * 2 * ((w + lw) + (h + lw)) * k;
        break;
    case 3:
        r.kol = (w * h + lw) * norma * k;
        break;
    case 100:
        r.kol = count * norma * k;
        break;
    default:
        // A counting kind the book does not define gives no row.
        return;
    }
    // In kinds 0 and 1 norma lengthens the piece here, while the cutting branch turns it into more
    // pieces. With count 3, norma 2, h 1000, no allowance and factor 1, kind 0 gives 3 pieces of
    // 2000 here and 6 of 1000 there; kol is 6000 either way.
    if (mat.DUBLE_RASKR == 0) {
        switch (l.vid_rash) {
        case 0:
            r.qty = count;
            r.w = (h + lw) * norma * k;
            break;
        case 1:
            r.qty = count;
            r.w = (w + lw) * norma * k;
            break;
        case 2:
            r.qty = 1;
            r.w = ((w + lw) + (h + lw)) * norma * 2 * k;
            break;
        case 3:
            r.qty = RoundCount(norma * k);
            break;
        case 100:
            r.qty = RoundCount(norma * k) * base;
            break;
        }
        rows << r;
    } else if (mat.DUBLE_RASKR == 1) {
        switch (l.vid_rash) {
        case 0:
            r.qty = RoundCount(norma) * count;
            r.w = (h + lw) * k;
            break;
        case 1:
            r.qty = RoundCount(norma) * count;
            r.w = (w + lw) * k;
            break;
        case 2:
            // The net's frame: its sides w, h, w, h.
            for (const double side : {w, h, w, h}) {
                // Copying r carries the material, colour and price over; only the amount, count
                // and length belong to the side.
                TQXCadSpecDetals s = r;
                s.kol = (side + lw) * norma;
                s.qty = RoundCount(base * norma);
                s.w = (side + lw) * k;
                rows << s;
            }
            return;
        case 3:
            r.qty = RoundCount(base * norma);
            // The factor goes on the width alone; on both sizes it would enter the piece's area
            // twice.
            r.w = (w + lw) * k;
            r.h = h + lw;
            break;
        case 100:
            r.qty = RoundCount(norma * k) * base;
            break;
        }
        rows << r;
    }
}

// The colour a code of the layer's colour stands for.
int ZapolnRowColor(const ZapolnLineSpec &s)
{
    // The inner (-31) and outer (-32) codes need a layer colour that has two sides; on a one-sided
    // one both fall back to layer_color.
    switch (s.id_color) {
    case -30:
        return s.layer_color;
    case -31:
        return s.vid_color == 0 ? s.layer_color : s.id_color_in;
    case -32:
        return s.vid_color == 0 ? s.layer_color : s.id_color_out;
    default:
        return s.id_color;
    }
}

void AddZapolnLineRows(QList<TQXCadSpecDetals> &rows, const ZapolnLineSpec &s, double w, double h)
{
    // Square metres, to compare with the limits, which are inclusive: 1000 by 1500 gives 1.5.
    const double area = w / 1000 * h / 1000;
    if (!(s.sqrt_min == 0 && s.sqrt_max == 0) && !(s.sqrt_min <= area && area <= s.sqrt_max))
        return;
    const int n = s.vid_z == 2 ? 4 : 1;
    // A size taken to the row's rounding step.
    const auto rs = [&s](double x) { return s.step_round == 0 ? x : s.step_round * std::nearbyint(x / s.step_round); };
    // Allowance and factor come before the rounding: with razmer -20, koeff 1 and step 5, a size
    // of 1003 becomes 983 and then 985.
    const auto side = [&](double size) { return rs((s.razmer + size) * s.koeff); };
    TQXCadSpecDetals r = Row(2, s.id_mat, s.koeff_mat, ZapolnRowColor(s));
    switch (s.vid_rsh) {
    case 0:
        r.kol = s.kol * n;
        break;
    case 1:
        // Each side is rounded before summing, so this total equals the sum of the four pieces
        // made when the material is cut.
        r.kol = s.kol * 2 * (side(w) + side(h));
        break;
    case 2:
        // Unlike the area limits, this works in square mm, and so do razmer and step_round here.
        r.kol = s.kol * rs((s.razmer + w * h) * s.koeff);
        break;
    default:
        // A counting kind the book does not define gives no row.
        return;
    }
    if (s.duble_raskr == 0) {
        if (s.vid_rsh == 0) {
            r.qty = n;
        } else if (s.vid_rsh == 1) {
            r.qty = 1;
            r.w = r.kol;
        } else {
            r.qty = RoundCount(s.kol);
        }
        rows << r;
    } else if (s.duble_raskr == 1) {
        if (s.vid_rsh == 0) {
            r.qty = n;
        } else if (s.vid_rsh == 1) {
            for (const double size : {w, h, w, h}) {
                TQXCadSpecDetals piece = r;
                piece.kol = s.kol * side(size);
                piece.qty = RoundCount(s.kol);
                piece.w = side(size);
                rows << piece;
            }
            return;
        } else {
            // Only kind 2 gets here, since the first switch has returned for unknown kinds.
            r.qty = RoundCount(s.kol);
            r.w = side(w);
            r.h = side(h);
        }
        rows << r;
    }
}

} // namespace

// The area limits are inclusive, and two zeros do not mean any area as they do for a filling: a
// line with sqrt_max 0 is left out for every real size.
QList<TQXCadSpecDetals> NetLineRows(const TQXSpr_mosk_zag &net, double w, double h, const QStringList &params)
{
    QList<TQXCadSpecDetals> rows;
    const double area = w / 1000 * h / 1000;
    for (const TQXSpr_mosk_cnt &line : net.lines)
        if (line.sqrt_min <= area && area <= line.sqrt_max && NetLineParamsMet(params, line))
            AddNetLineRows(rows, line, w, h);
    return rows;
}

QList<TQXCadSpecDetals> ZapolnLineRows(const QList<ZapolnLineSpec> &spec, double w, double h)
{
    QList<TQXCadSpecDetals> rows;
    for (const ZapolnLineSpec &s : spec)
        AddZapolnLineRows(rows, s, w, h);
    return rows;
}
