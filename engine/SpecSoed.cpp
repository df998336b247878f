#include "engine/SpecSoed.h"

#include "engine/SpecCalc.h"
#include "engine/SpecParams.h"

#include "model/ElemEnds.h"
#include "model/Geometry.h"
#include "model/QXElem.h"
#include "model/QXIzd.h"
#include "model/QXSoed.h"

#include "core/Messages.h"

#include <optional>

using elemends::AsElem;

namespace {

// The bars that the colour codes of a line refer to: the first article
// (-1, -11, -21) and the second (-2, -12, -22). A code without its bar keeps
// the line's own colour.
struct Articles
{
    const TQXElem *first = nullptr;
    const TQXElem *second = nullptr;
};

TQXSpr_Color RowColor(const TQXSpr_Color &line_color, const Articles &a)
{
    const int code = line_color.id_color;
    const TQXElem *e = nullptr;
    if (code == -1 || code == -11 || code == -21)
        e = a.first;
    else if (code == -2 || code == -12 || code == -22)
        e = a.second;
    if (!e)
        return line_color;
    if (code == -1 || code == -2)
        return e->color;
    return spec::SideColor(e->color, code == -21 || code == -22, line_color);
}

// What a line amounts to in one kind of header: the base length its
// vid_rash counts along (none for a fixed amount or an unknown vid_rash),
// the amount of a fixed line, and whether a counted material takes its
// pieces from the length.
struct Amount
{
    std::optional<double> base;
    double fixed = 0;
    bool counted_by_length = true;
};

template <typename Line>
void AddRow(TQXSoed &s, const QString &group_text, const QString &object_text, const Line &line,
            const TQXSpr_Color &color, const Amount &amount, double step)
{
    TQXCadSpecDetals &row = spec::AddPricedRow(s, group_text, object_text, line.mat, color);

    double cut = 0;
    if (line.vid_rash == 0) {
        row.kol = amount.fixed;
    } else if (amount.base) {
        cut = RoundToStep((*amount.base + line.razmer) * line.koeff, step);
        row.kol = line.kol * cut;
    }

    switch (line.mat.DUBLE_RASKR) {
    case 0:
        if (line.vid_rash == 0) {
            row.qty = spec::RoundCount(line.kol);
        } else if (amount.base && amount.counted_by_length) {
            row.qty = 1;
            row.w = cut * line.kol;
        }
        break;
    case 1:
        row.qty = spec::RoundCount(line.kol);
        if (line.vid_rash != 0 && amount.base)
            row.w = cut;
        row.alp1 = line.ugol;
        row.alp2 = line.ugol;
        break;
    default:
        break;
    }
    row.spr_vid = 0;
}

// Corners, T-joints, free ends and division points.
void CalcJointHeader(TQXSoed &s)
{
    const TQXSpr_Rsh_Soed_Zag &zag = s.SprRshSoedZag;
    thread_local spec::RowText joint_text(MsgId::Joint, QStringLiteral(": "));
    const QString group_text = spec::GroupText(s.izd);
    const QString object_text = joint_text(zag.name);
    const TQXElem *e1 = AsElem(s.elem1);
    // A division point has one bar, which every code refers to.
    const Articles articles =
        s.tip_soed == TQXSoed::TipPoint ? Articles{e1, e1} : Articles{e1, s.elem2};
    for (const TQXSpr_Rsh_Soed_Spec &line : zag.spec) {
        if (!MatchSoedParams(s.izd->params, line))
            continue;
        Amount amount;
        amount.fixed = line.kol * line.koeff;
        if (line.vid_rash == 1)
            amount.base = s.len;
        AddRow(s, group_text, object_text, line, RowColor(line.color, articles), amount, line.step_round);
    }
}

// An element-filling joint: elem2 is the bar along the filling's edge.
void CalcFillingHeader(TQXSoed &s)
{
    const TQXSpr_Rsh_Zapoln_Zag &zag = s.SprRshZapolnZag;
    thread_local spec::RowText filling_text(MsgId::Filling, QStringLiteral(": "));
    const QString group_text = spec::GroupText(s.izd);
    const QString object_text = filling_text(zag.name);
    const Articles articles{nullptr, s.elem2};
    for (const TQXSpr_Rsh_Zapoln_Spec &line : zag.spec) {
        if (s.dir_angle < line.alp_min || s.dir_angle > line.alp_max ||
            !ZapolnSpecFitsProfile(line, s) || !MatchZapolnParams(s.izd->params, line))
            continue;
        Amount amount;
        amount.fixed = RoundToStep(line.kol * line.koeff, line.delta_step);
        if (line.vid_rash == 1)
            amount.base = s.len;
        else if (line.vid_rash == 4)
            amount.base = s.len2;
        AddRow(s, group_text, object_text, line, RowColor(line.color, articles), amount, line.delta_step);
    }
}

// A contour-to-contour joint: elem1 of the inner contour, elem2 of the other.
void CalcAdjacencyHeader(TQXSoed &s)
{
    const TQXSpr_Rsh_Pril_Zag &zag = s.SprRshPrilZag;
    thread_local spec::RowText adjacency_text(MsgId::SpecProfileAdjacency, QStringLiteral(": "));
    const QString group_text = spec::GroupText(s.izd);
    const QString object_text = adjacency_text(zag.name);
    const TQXElem *e1 = AsElem(s.elem1);
    const TQXElem *e2 = s.elem2;
    const Articles articles{e1, e2};
    for (const TQXSpr_Rsh_Pril_Cnt &line : zag.cnt) {
        if (!MatchPrilParams(s.izd->params, line))
            continue;
        Amount amount;
        amount.fixed = line.kol;
        if (line.vid_rash == 1)
            amount.base = s.len;
        else if (line.vid_rash == 4 && e1)
            amount.base = e1->length;
        else if (line.vid_rash == 5 && e2)
            amount.base = e2->length;
        // Along a bar's length a counted material gets its amount but no pieces.
        amount.counted_by_length = line.vid_rash == 1;
        AddRow(s, group_text, object_text, line, RowColor(line.color, articles), amount, line.step_round);
    }
}

} // namespace

double CalcSoedSpec(TQXSoed &s)
{
    if (!s.izd)
        return 0;
    switch (s.tip_soed) {
    case TQXSoed::TipFree:
    case TQXSoed::TipCorner:
    case TQXSoed::TipT:
    case TQXSoed::TipPoint:
        CalcJointHeader(s);
        break;
    case TQXSoed::TipZapoln:
        CalcFillingHeader(s);
        break;
    case TQXSoed::TipKontur:
        CalcAdjacencyHeader(s);
        break;
    default:
        break;
    }
    return 0;
}
