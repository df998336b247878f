/*
 * Appends the rows that belong to a product as a whole, from two directory tables. For the insert,
 * the header with the product's id is found, the product's parts are counted, and each line that
 * meets its parameters turns perimeter, area or a count into one priced row, or one per frame. For
 * the mounting, each line measures frames, outer bars or area and then fills its row by the
 * material's kind of size. Both read the contours, perimeter, area and extents of the product, so
 * those must be up to date before the call.
 */
#include "engine/SpecVstMont.h"

#include "engine/SpecCalc.h"
#include "engine/SpecParams.h"

#include "model/Geometry.h"
#include "model/MatPrice.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"
#include "model/QXZapoln.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include "core/Messages.h"

#include <algorithm>
#include <cmath>

namespace {

// What the insert counts over the product: fillings (F), arc bars (A),
// frames with three corners (T) and frames with four corners and a slanted
// bar starting at a corner (Q).
struct InsertCounts
{
    int fillings = 0;
    int arcs = 0;
    int triangles = 0;
    int slanted = 0;
};

InsertCounts CountParts(const TQXIzd &izd)
{
    InsertCounts n;
    for (const auto &kontur : izd.konturs) {
        n.fillings += int(kontur->zapolns.size());
        for (const auto &elem : kontur->elems)
            if (elem->h != 0)
                ++n.arcs;
        // Nested contours have added their fillings and arcs above; only a frame, a contour
        // without a parent, is also judged by its shape.
        if (kontur->parent_kontur)
            continue;
        int corners = 0;
        for (const auto &soed : kontur->soeds)
            if (soed->tip_soed == TQXSoed::TipCorner)
                ++corners;
        bool slant = false;
        // Both coordinates must differ, so a bar that runs straight across or straight up does not
        // count. Only the joint at the bar's start has to be a corner, and the coordinates are
        // compared without tolerance.
        for (const auto &elem : kontur->elems)
            if (elem->soed1 && elem->soed2 && elem->soed1->tip_soed == TQXSoed::TipCorner &&
                elem->soed1->x != elem->soed2->x && elem->soed1->y != elem->soed2->y)
                slant = true;
        if (corners == 3)
            ++n.triangles;
        if (corners == 4 && slant)
            ++n.slanted;
    }
    return n;
}

// The line's colour, or the product's colour or one of its sides for the
// codes -41, -42 and -43. A side of a colour that is neither plain nor
// two-sided is no colour.
TQXSpr_Color InsertColor(const TQXSpr_Color &line_color, const TQXSpr_Color &product)
{
    int id = line_color.id_color;
    if (id == -41) {
        id = product.id_color;
    } else if (id == -42 || id == -43) {
        // A plain colour is the same on both sides, so -42 and -43 give the colour itself; a
        // two-sided one has its own id for the outside and the inside.
        if (product.vid == 0)
            id = product.id_color;
        else if (product.vid == 1)
            id = id == -42 ? product.id_color_out : product.id_color_in;
        else
            return TQXSpr_Color{};
    }
    return GetSprColorById(id);
}

bool FitsMontLine(const TQXSpr_Sys_Mont_Spec &line, const TQXElem &elem)
{
    // The angle limits are inclusive, and a material or colour id below 1 in the line sets no
    // condition.
    return elem.is_outer && elem.alp_gor >= line.alp_min && elem.alp_gor <= line.alp_max &&
        (line.prim_mat.id_mat < 1 || elem.mat->id_mat == line.prim_mat.id_mat) &&
        (line.prim_color.id_color < 1 || elem.color.id_color == line.prim_color.id_color);
}

bool MontConditionsMet(const TQXSpr_Sys_Mont_Spec &line, const QStringList &params)
{
    // A line without conditions applies to every product, as all_of is true for an empty list.
    return std::all_of(line.params.cbegin(), line.params.cend(), [&](const TQXSpr_Sys_Mont_Params &condition) {
        return ParamLineListed(params, condition.param_name, condition.param_value);
    });
}

// The sale and cost prices of the material in the colour; 0 without an
// entry, and the colour stays as it is.
void SetMontPrice(TQXCadSpecDetals &row)
{
    const TMatPrice price = MatColorPrice(row.mat->id_mat, row.color.id_color);
    row.zena_seb = price.zena_seb;
    row.zena_exp = price.zena_exp;
}

// A cut material along the perimeter comes in one piece per frame, each as
// long as that frame's own perimeter: the line's row serves the first frame,
// copies of it the others.
void SplitByFrames(TQXIzd &izd, TQXCadSpecDetals &row, const TQXSpr_Sys_Vst_Spec &line)
{
    // Copied before the row gets its frame's sizes, so that each further frame starts from the
    // line's common values. The first row is not touched again once a copy has been appended,
    // since appending can move the rows.
    const TQXCadSpecDetals pattern = row;
    TQXCadSpecDetals *next = &row;
    for (const auto &kontur : izd.konturs) {
        if (kontur->parent_kontur)
            continue;
        if (!next)
            next = &spec::AddRowCopy(izd, pattern);
        TQXCadSpecDetals &piece = *next;
        next = nullptr;
        // With a perimeter of 6000, razmer 100, koeff 1 and kol 2, and leaving rounding aside, w
        // is 6100, kol 12200 and qty 2.
        piece.w = RoundToStep((kontur->perimeter + line.razmer) * line.koeff, line.delta_step);
        piece.kol = piece.w * line.kol;
        piece.qty = line.kol;
    }
}

} // namespace

void CalcIzdVstSpec(TQXIzd &izd, const QStringList &params, const TQXSpr_Sys &sys)
{
    const TQXSpr_Sys_Vst_Zag *zag = nullptr;
    for (const TQXSpr_Sys_Vst_Zag &candidate : sys.vst)
        if (candidate.id_vst == izd.vst.id_vst) {
            zag = &candidate;
            break;
        }
    if (!zag)
        return;

    const InsertCounts counts = CountParts(izd);
    for (const TQXSpr_Sys_Vst_Spec &line : zag->spec) {
        if (!MatchVstParams(params, line))
            continue;
        const double along = RoundToStep((izd.perimeter + line.razmer) * line.koeff, line.delta_step);
        int per_line = 0; // F, A, T or Q for rules 3 to 6
        double amount = 0;
        switch (line.vid_rsh) {
        case 0:
            amount = line.kol;
            break;
        case 1:
            amount = along * line.kol;
            break;
        case 2:
            amount = RoundToStep(line.koeff * (line.razmer + izd.area), line.delta_step) * line.kol;
            break;
        case 3:
            per_line = counts.fillings;
            break;
        case 4:
            per_line = counts.arcs;
            break;
        case 5:
            per_line = counts.triangles;
            break;
        case 6:
            per_line = counts.slanted;
            break;
        default:
            break;
        }
        if (line.vid_rsh >= 3 && line.vid_rsh <= 6)
            amount = double(per_line) * line.kol;
        // No row for a count that found nothing, such as arcs in a product without them, nor for
        // an unknown vid_rsh.
        if (amount == 0)
            continue;

        thread_local spec::ArticleText element_text(MsgId::SpecElement, QStringLiteral(": ("));
        const QString object_text = element_text(line.mat);
        TQXCadSpecDetals &row = spec::AddPricedRow(izd, msg(MsgId::SpecProductInsert), object_text, line.mat,
                                                   InsertColor(line.color, izd.color));
        row.kol = amount;
        row.spr_vid = 9;
        const int cut = line.mat.DUBLE_RASKR;
        if (cut != 0 && cut != 1)
            continue;
        const bool counted = line.vid_rsh >= 3 && line.vid_rsh <= 6;
        // For a line with kol 4 in a product with two three-cornered frames, rule 5 gives 8 both
        // as amount and as pieces; the other rules take the line's own kol as the number of
        // pieces.
        row.qty = counted ? per_line * line.kol : line.kol;
        // Has to stay last: SplitByFrames may append rows, after which the reference to this one
        // can no longer be relied on. A material with cut 0 keeps its single row with the length
        // of the whole perimeter.
        if (line.vid_rsh == 1) {
            row.w = along;
            if (cut == 1)
                SplitByFrames(izd, row, line);
        }
    }
}

void CalcIzdMontSpec(TQXIzd &izd)
{
    if (izd.mont.id_mont == 0)
        return;
    int frames = 0;
    for (const auto &kontur : izd.konturs)
        if (!kontur->parent_kontur)
            ++frames;
    thread_local spec::RowText mounting_text(MsgId::Mounting, QStringLiteral(": "));
    const QString object_text = mounting_text(izd.mont.name);

    for (const TQXSpr_Sys_Mont_Spec &line : izd.mont.spec) {
        if (!MontConditionsMet(line, izd.params))
            continue;
        // S is the measured base: 1, a number of bars, a length or an area. f and g become the
        // row's width and height and stay 0 where a rule has none.
        double S = 0;
        double f = 0;
        double g = 0;
        int n = line.kol;
        switch (line.vid_rsh) {
        case -2:
            S = 1;
            n = spec::RoundCount(double(line.kol) * frames);
            break;
        case -1:
            S = 1;
            break;
        case 0:
            for (const auto &kontur : izd.konturs)
                for (const auto &elem : kontur->elems)
                    if (FitsMontLine(line, *elem))
                        S += 1;
            break;
        case 1:
            for (const auto &kontur : izd.konturs)
                for (const auto &elem : kontur->elems)
                    if (FitsMontLine(line, *elem))
                        S += elem->GetSegmentsLength(line.vid_prim);
            f = RoundToStep((S + line.razmer) * line.koeff, line.delta_step);
            break;
        case 2:
            S = izd.area;
            f = izd.maxX - izd.minX;
            g = izd.maxY - izd.minY;
            break;
        default:
            break;
        }
        if (S == 0 && line.vid_rsh == 1)
            continue;

        TQXCadSpecDetals &row = spec::AddRow(izd, spec::GroupText(&izd), object_text, line.mat);
        // The colour has to be set first, as SetMontPrice looks the price up by the row's material
        // and colour.
        row.color = line.color;
        SetMontPrice(row);
        switch (line.mat.tip_razmer) {
        case 1:
            row.w = f;
            row.qty = n;
            row.kol = n * f * line.koeff;
            break;
        case 2:
            row.w = f;
            row.h = g;
            row.qty = n;
            row.kol = n * S * line.koeff;
            break;
        // With kol 2, three frames and koeff 1, rule -2 has n = 6 and S = 1, so the amount before
        // rounding is 6.
        default:
            row.kol = RoundToStep(n * line.koeff * S, line.delta_step);
            break;
        }
        row.spr_vid = 11;
    }
}
