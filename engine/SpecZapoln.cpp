/*
 * Turns each layer of a filling into rows. The layer's material and colour and the filling's size
 * pick one element from the directory cache, the area then picks that element's lines, and each
 * line becomes one row, or one per edge when a cut material runs along the edges. A layer that
 * finds no element clears rsh_ok but does not stop the others. The edges, sizes and area of the
 * filling must be set before the call.
 */
#include "engine/SpecZapoln.h"

#include "engine/SpecCalc.h"

#include "model/Geometry.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"

#include "core/Messages.h"

namespace {

// The line's colour, or what its code stands for: the layer's colour
// (-30) or its inner (-31) or outer (-32) side.
TQXSpr_Color RowColor(const TQXSpr_Color &line_color, const TQXSpr_Zapoln_Cnt &layer)
{
    switch (line_color.id_color) {
    case -30:
        return layer.color;
    case -31:
        return spec::SideColor(layer.color, true, line_color);
    case -32:
        return spec::SideColor(layer.color, false, line_color);
    default:
        return line_color;
    }
}

const TQXSpr_Zapoln_Elem *FindElement(const TQXSpr_Zapoln_Cnt &layer, const TQXZapoln &z)
{
    const SprCache &cache = SprCache::current();
    // The first fit in the cache's order wins. An element with colour id 0 takes a layer of any
    // colour. The result points into the cache, so it is valid only while the cache's books stay
    // unchanged.
    for (const qsizetype pos : cache.zapolnElemsOfMat(layer.mat.id_mat)) {
        const TQXSpr_Zapoln_Elem &element = cache.books().zapolnElems.at(pos);
        if (element.color.id_color != 0 && element.color.id_color != layer.color.id_color)
            continue;
        // Width and height against the one range.
        if (element.w_min <= z.w && z.w <= element.w_max && element.w_min <= z.h && z.h <= element.w_max)
            return &element;
    }
    return nullptr;
}

// Glass and panels are one piece; spacer frames and the like go round
// every edge.
bool OnePiece(const TQXSpr_Zapoln_Cnt &layer)
{
    return layer.vid == 0 || layer.vid == 1 || layer.vid == 3;
}

// One row per edge, the first row serving the first edge; the others
// take its colour and prices.
void AddEdgeRows(TQXZapoln &z, TQXCadSpecDetals &first, const TQXSpr_Zapoln_Elem_Spec &line,
                 const TQXSpr_Zapoln_Elem &element)
{
    const auto rounded = [&line](double x) { return RoundToStep((x + line.razmer) * line.koeff, line.step_round); };
    thread_local spec::ArticleText element_text(MsgId::SpecElement, QStringLiteral(":("));
    const QString object_text = element_text(element.mat);
    // Saved by value because the reference may be stale after an append; the loop writes through
    // it only for edge 0, before anything is appended.
    const TQXCadSpecDetals head = first;
    for (qsizetype i = 0; i < z.edges.size(); ++i) {
        TQXCadSpecDetals *row = &first;
        if (i > 0) {
            row = &spec::AddRow(z, msg(MsgId::Filling), object_text, line.mat);
            row->color.id_color = head.color.id_color;
            row->color.name = head.color.name;
            row->zena_seb = head.zena_seb;
            row->zena_exp = head.zena_exp;
            row->spr_vid = 2;
        }
        // This replaces the sum over all edges that AddLineRows has put into the first row. A
        // glass_len of 1000 with razmer -10, koeff 1 and kol 2 gives, rounding aside, w 990 and
        // kol 1980.
        const double cut = rounded(z.edges[i].glass_len);
        row->kol = cut * line.kol;
        row->qty = spec::RoundCount(line.kol);
        row->w = cut;
        row->r = z.edges[i].elem_r;
    }
}

void AddLineRows(TQXZapoln &z, const TQXSpr_Zapoln_Cnt &layer, const TQXSpr_Zapoln_Elem &element,
                 const TQXSpr_Zapoln_Elem_Spec &line)
{
    const auto rounded = [&line](double x) { return RoundToStep((x + line.razmer) * line.koeff, line.step_round); };
    thread_local spec::ArticleText element_text(MsgId::SpecElement, QStringLiteral(": ("));
    const QString object_text = element_text(element.mat);
    const int edges = static_cast<int>(z.edges.size());
    const bool one_piece = OnePiece(layer);
    // Each edge gets the allowance and the rounding by itself, so the sum agrees with the single
    // cuts: edges of 1000, 1000, 500 and 500 with razmer -10 and koeff 1 make 2960 before
    // rounding, not 2990.
    double along_edges = 0;
    for (const TQXZapolnEdge &edge : z.edges)
        along_edges += rounded(edge.glass_len);

    TQXCadSpecDetals &row = spec::AddPricedRow(z, msg(MsgId::Filling), object_text, line.mat, RowColor(line.color, layer));
    row.spr_vid = 2;
    switch (line.vid_rsh) {
    case 0:
        // A line with kol 2 amounts to 8 for a layer that goes round four edges, and to 2 for a
        // one-piece layer.
        row.kol = one_piece ? line.kol : edges * line.kol;
        break;
    case 1:
        row.kol = along_edges * line.kol;
        break;
    case 2:
        row.kol = rounded(z.area) * line.kol;
        break;
    default:
        break;
    }

    switch (line.mat.DUBLE_RASKR) {
    case 0:
        // Counted by total.
        if (line.vid_rsh == 0) {
            row.qty = one_piece ? 1 : edges;
        } else if (line.vid_rsh == 1) {
            row.qty = 1;
            row.w = line.kol * along_edges;
        } else if (line.vid_rsh == 2) {
            row.qty = spec::RoundCount(line.kol);
        }
        break;
    case 1:
        // Cut into pieces.
        if (line.vid_rsh == 0) {
            row.qty = edges;
        } else if (line.vid_rsh == 1) {
            // Appending moves the rows: `row` is not used after this.
            AddEdgeRows(z, row, line, element);
            return;
        } else if (line.vid_rsh == 2) {
            row.qty = spec::RoundCount(line.kol);
            row.w = rounded(z.w);
            row.h = rounded(z.h);
        }
        break;
    default:
        break;
    }
}

} // namespace

double CalcZapolnSpec(TQXZapoln &z)
{
    z.rsh_ok = true;
    // The lines' area limits are in units a million times larger than those of z.area: 1400000 is
    // compared as 1.4, the way square millimetres turn into square metres.
    const double area = z.area / 1000000;
    for (const TQXSpr_Zapoln_Cnt &layer : z.layers) {
        const TQXSpr_Zapoln_Elem *element = FindElement(layer, z);
        if (!element) {
            z.rsh_ok = false;
            continue;
        }
        // Both limits are inclusive, so an area on a limit that two lines share takes both.
        for (const TQXSpr_Zapoln_Elem_Spec &line : element->spec)
            if (line.sqrt_min <= area && area <= line.sqrt_max)
                AddLineRows(z, layer, *element, line);
    }
    return 0;
}
