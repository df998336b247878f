#include "engine/SpecElem.h"

#include "engine/SpecCalc.h"
#include "engine/SpecParams.h"

#include "model/Geometry.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXSoed.h"

#include "core/Messages.h"

#include <algorithm>
#include <vector>

namespace {

// A length of bar that gets rows: the whole bar or a piece between division
// points, with its cut angles at its two ends.
struct Piece
{
    double length = 0;
    double alp_start = 0;
    double alp_end = 0;
};

bool ColorFits(int line_color, int color)
{
    return line_color == 0 || line_color == color;
}

bool LineFits(const TQXSpr_SysPprofils_Spec &line, const TQXElem &e, const QStringList &params)
{
    return line.r_min <= e.r && e.r <= line.r_max && line.alp_min <= e.alp_gor &&
           e.alp_gor <= line.alp_max && ColorFits(line.color_prof.id_color, e.color.id_color) &&
           MatchSysProfilParams(params, line);
}

// The line's colour or what its code stands for (see spec::BarLineColor).
TQXSpr_Color RowColor(const TQXSpr_Color &line_color, const TQXElem &e)
{
    return spec::BarLineColor(line_color, e.color, e.izd ? e.izd->color : TQXSpr_Color{});
}

// delta_w of the first content line of the joint's header that describes
// the bar as its idx_art-th element in a colour that fits.
double EndAllowance(const TQXSoed &soed, const TQXElem &e, int idx_art, int color)
{
    for (const TQXSpr_Rsh_Soed_Cnt &line : soed.SprRshSoedZag.cnt)
        if (line.idx_art == idx_art && line.mat.id_mat == e.mat->id_mat &&
            ColorFits(line.color.id_color, color))
            return line.delta_w;
    return 0;
}

// What the joints at the bar's ends add to a row of the given colour.
double JointAllowance(const TQXElem &e, int color)
{
    double d = 0;
    for (const TQXSoed *soed : {e.soed1, e.soed2}) {
        if (!soed)
            continue;
        if (soed->elem1 == &e)
            d += EndAllowance(*soed, e, 1, color);
        if (soed->elem2 == &e)
            d += EndAllowance(*soed, e, 2, color);
    }
    return d;
}

// How a division point changes the pieces that meet at it: half its
// header's default width off, the delta_w of its header's line for the bar on.
double PointAllowance(const TQXSoed &point, const TQXElem &e)
{
    const TQXSpr_Rsh_Soed_Zag &zag = point.SprRshSoedZag;
    double d = -zag.delta_w_default / 2;
    for (const TQXSpr_Rsh_Soed_Cnt &line : zag.cnt) {
        if (line.mat.id_mat == e.mat->id_mat && ColorFits(line.color.id_color, e.color.id_color)) {
            d += line.delta_w;
            break;
        }
    }
    return d;
}

// One row of a line for a piece of `length` mm.
void AddLineRow(TQXElem &e, const TQXSpr_SysPprofils_Spec &line, const QString &group_text,
                const QString &object_text, const Piece &piece, bool whole)
{
    TQXCadSpecDetals &row = spec::AddPricedRow(e, group_text, object_text, line.mat, RowColor(line.color, e));

    // The whole bar's allowances follow the row's colour; a piece has its
    // own already.
    const double length = whole ? piece.length + JointAllowance(e, row.color.id_color) : piece.length;
    // A material that is neither counted nor cut gets no pieces; its amount
    // still counts as the bar's.
    if (spec::SetProfileLineAmount(row, line, length, e.r) && line.mat.DUBLE_RASKR == 1 && line.vid_rsh == 1 &&
        line.ugol == 45) {
        row.alp1 = piece.alp_start;
        row.alp2 = piece.alp_end;
    }
    row.spr_vid = 1;
}

void AddProfileRows(TQXElem &e, const TQXSpr_Pr_Sys_Profils &profil, const Piece &piece, bool whole)
{
    thread_local spec::RowText profile_text(MsgId::SpecUsedProfiles, QStringLiteral(": "));
    const QString group_text = spec::GroupText(e.izd);
    const QString object_text = profile_text(profil.name);
    const QStringList &params = e.izd->params;
    for (const TQXSpr_SysPprofils_Spec &line : profil.spec)
        if (LineFits(line, e, params))
            AddLineRow(e, line, group_text, object_text, piece, whole);
}

void CalcWhole(TQXElem &e)
{
    const int id = e.sys_profil->ID_SYS_STR;
    if (id == 0)
        return;
    const QList<TQXSpr_Pr_Sys_Profils> &profils = e.izd->sys.profils;
    const auto found = std::find_if(profils.cbegin(), profils.cend(),
                                    [id](const TQXSpr_Pr_Sys_Profils &p) { return p.ID_SYS_STR == id; });
    if (found == profils.cend())
        return;
    AddProfileRows(e, *found, Piece{e.length, e.alp1, e.alp2}, true);
}

void CalcPieces(TQXElem &e, const std::vector<const TQXSoed *> &points)
{
    if (!e.soed1 || !e.soed2)
        return;
    // The bar runs up from its lower end; a level bar from its end joint.
    const bool up = e.soed1->y < e.soed2->y;
    const TQXSoed *lower = up ? e.soed1 : e.soed2;
    const TQXSoed *upper = up ? e.soed2 : e.soed1;
    const double lower_add = up ? e.l1 + e.allowance1 : e.l2 + e.allowance2;
    const double upper_add = up ? e.l2 + e.allowance2 : e.l1 + e.allowance1;
    const double lower_alp = up ? e.alp1 : e.alp2;
    const double upper_alp = up ? e.alp2 : e.alp1;

    const std::size_t n = points.size();
    for (std::size_t i = 0; i <= n; ++i) {
        const TQXSoed *from = i == 0 ? lower : points[i - 1];
        const TQXSoed *to = i == n ? upper : points[i];
        Piece piece;
        piece.length = DistanceXY(from->Point(), to->Point());
        piece.length += i == 0 ? lower_add : PointAllowance(*from, e);
        piece.length += i == n ? upper_add : PointAllowance(*to, e);
        piece.alp_start = i == 0 ? lower_alp : 90;
        piece.alp_end = i == n ? upper_alp : 90;
        AddProfileRows(e, e.sys_profil, piece, false);
    }
}

} // namespace

double CalcElemSpec(TQXElem &e)
{
    if (!e.izd)
        return 0;
    std::vector<const TQXSoed *> points;
    if (e.kontur)
        for (const auto &soed : e.kontur->soeds)
            if (soed->tip_soed == TQXSoed::TipPoint && soed->elem1 == &e)
                points.push_back(soed.get());
    // Bottom to top; points at one height keep the contour's order.
    std::stable_sort(points.begin(), points.end(),
                     [](const TQXSoed *a, const TQXSoed *b) { return a->y < b->y; });
    if (points.empty())
        CalcWhole(e);
    else
        CalcPieces(e, points);
    return 0;
}
