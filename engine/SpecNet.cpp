#include "engine/SpecNet.h"

#include "engine/SpecCalc.h"
#include "engine/SpecParams.h"

#include "model/QXKontur.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"

#include "core/Messages.h"

namespace {

// The row's colour id: a side code of a two-sided colour record becomes that
// side's colour id; on a plain record the code itself stays (and finds no
// price). Any other id is taken as it is, the object's own code included.
int RowColorId(const TQXSpr_Color &line_color)
{
    const int code = line_color.id_color;
    if (code != -31 && code != -32)
        return code;
    if (line_color.vid == 0)
        return code;
    if (line_color.vid == 1) {
        const TQXSpr_Color cached = GetSprColorById(code);
        return code == -31 ? cached.id_color_in : cached.id_color_out;
    }
    return 0;
}

// Pieces of `size` mm: round(size) / step, or one when there is no step.
int Cells(double size, int step)
{
    return step < 1 ? 1 : spec::RoundCount(size) / step;
}

void AddLineRows(TQXKontur &k, const TQXSpr_mosk_cnt &line, double W, double H)
{
    const int C = Cells(W, line.step_w) * Cells(H, line.step_h);

    thread_local spec::ArticleText element_text(MsgId::SpecElement, QStringLiteral(": ("));
    const QString object_text = element_text(line.mat);
    TQXCadSpecDetals &row = spec::AddRow(k, msg(MsgId::MosquitoNet), object_text, line.mat);
    // Only the colour's id is set: a priced row has no colour name.
    TQXSpr_Color color;
    color.id_color = RowColorId(line.color);
    spec::SetColorAndPrice(row, color);

    int n = 1;
    if (line.is_step && line.delta_step > 0) {
        // Pieces across the run: along the height for a width piece and
        // along the width for a height piece.
        if (line.vid_rash == 1)
            n = spec::RoundCount(H) / line.delta_step;
        else if (line.vid_rash == 0)
            n = spec::RoundCount(W) / line.delta_step;
    }
    n *= C;

    const double norma = line.norma;
    const double koeff = line.koeff;
    const double wide = W + line.w;
    const double high = H + line.w;
    switch (line.vid_rash) {
    case 0:
        row.kol = n * norma * high * koeff;
        break;
    case 1:
        row.kol = n * norma * wide * koeff;
        break;
    case 2:
        row.kol = (wide + high) * 2 * norma * koeff;
        break;
    case 3:
        // The length is added to the area as the reference books have it.
        row.kol = (W * H + line.w) * norma * koeff;
        break;
    case 100:
        row.kol = C * norma;
        break;
    default:
        break;
    }

    switch (line.mat.DUBLE_RASKR) {
    case 0:
        // Counted by total.
        switch (line.vid_rash) {
        case 0:
            row.qty = n;
            row.w = high * norma * koeff;
            break;
        case 1:
            row.qty = n;
            row.w = wide * norma * koeff;
            break;
        case 2:
            row.qty = 1;
            row.w = (wide + high) * 2 * norma * koeff;
            break;
        case 3:
            row.qty = spec::RoundCount(norma * koeff);
            break;
        case 100:
            row.qty = spec::RoundCount(norma * koeff * C);
            break;
        default:
            break;
        }
        break;
    case 1:
        // Cut into pieces.
        switch (line.vid_rash) {
        case 0:
            row.qty = n * spec::RoundCount(norma);
            row.w = high * koeff;
            row.alp1 = row.alp2 = 90;
            break;
        case 1:
            row.qty = n * spec::RoundCount(norma);
            row.w = wide * koeff;
            row.alp1 = row.alp2 = 90;
            break;
        case 2: {
            // The net's frame: two pieces across and two along, the first
            // pair per cell.
            row.alp1 = row.alp2 = 90;
            row.spr_vid = 3;
            const TQXCadSpecDetals first = row;
            const struct
            {
                double length;
                int qty;
            } pieces[] = {{wide, spec::RoundCount(C * norma)},
                          {high, spec::RoundCount(C * norma)},
                          {wide, spec::RoundCount(norma)},
                          {high, spec::RoundCount(norma)}};
            for (std::size_t i = 0; i < std::size(pieces); ++i) {
                // Appending moves the rows: `row` is not used after this.
                TQXCadSpecDetals &piece = i == 0 ? row : spec::AddRowCopy(k, first);
                piece.kol = pieces[i].length * norma * koeff;
                piece.qty = pieces[i].qty;
                piece.w = pieces[i].length * koeff;
            }
            return;
        }
        case 3:
            row.qty = spec::RoundCount(norma);
            row.w = wide * koeff;
            row.h = high;
            break;
        case 100:
            row.qty = spec::RoundCount(norma * koeff * C);
            break;
        default:
            break;
        }
        break;
    default:
        // A material that is neither counted nor cut gets no pieces; its
        // amount still counts as the net's.
        break;
    }
    row.spr_vid = 3;
}

} // namespace

void CalcKonturMoskSpec(TQXKontur &k)
{
    if (!k.is_stv || k.id_mosk < 1)
        return;
    const TQXSpr_mosk_zag *zag = SprCache::current().findMoskZag(k.id_mosk);
    if (!zag)
        return;
    const double W = k.stv_w + zag->delta_w;
    const double H = k.stv_h + zag->delta_h;
    const double area = (W / 1000) * (H / 1000);
    for (const TQXSpr_mosk_cnt &line : zag->lines) {
        if (area < line.sqrt_min || area > line.sqrt_max || !MatchMoskParams(k.mosk_params, line))
            continue;
        AddLineRows(k, line, W, H);
    }
}
