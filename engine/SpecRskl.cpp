#include "engine/SpecRskl.h"

#include "engine/SpecCalc.h"
#include "engine/SpecParams.h"

#include "model/Geometry.h"
#include "model/QXIzd.h"
#include "model/QXRsklElem.h"
#include "model/QXRsklSoed.h"
#include "model/QXZapoln.h"

#include "core/Messages.h"

namespace {

const QString &GroupText(const TQXZapoln *zapoln)
{
    thread_local spec::RowText text(MsgId::GlazingBars, QStringLiteral(": "));
    return text(zapoln ? zapoln->rskl_sys.name : QString());
}

bool LineFits(const TQXSpr_SysPprofils_Spec &line, const TQXRsklElem &bar, double r,
              const QStringList &params)
{
    return line.r_min <= r && r <= line.r_max && line.alp_min <= bar.alp_gor &&
           bar.alp_gor <= line.alp_max &&
           (line.color_prof.id_color == 0 || line.color_prof.id_color == bar.color.id_color) &&
           MatchSysProfilParams(params, line);
}

// The line's colour or what its code stands for (see spec::BarLineColor).
TQXSpr_Color BarRowColor(const TQXSpr_Color &line_color, const TQXRsklElem &bar)
{
    return spec::BarLineColor(line_color, bar.color, bar.izd ? bar.izd->color : TQXSpr_Color{});
}

// The line's colour, or for the article codes the colour of the joint's
// first bar (-1, -11 outer, -21 inner) or, at a crossing, of the bar it lies
// on (-2, -12, -22). A node resolves no code, and a code whose bar is
// missing keeps the line's colour.
TQXSpr_Color JointRowColor(const TQXSpr_Color &line_color, const TQXRsklSoed &soed)
{
    const int code = line_color.id_color;
    const TQXRsklElem *bar = nullptr;
    if (soed.tip_soed == TQXRsklSoed::TipEdge || soed.tip_soed == TQXRsklSoed::TipCross) {
        if (code == -1 || code == -11 || code == -21)
            bar = soed.elem1;
        else if (soed.tip_soed == TQXRsklSoed::TipCross && (code == -2 || code == -12 || code == -22))
            bar = soed.elem2;
    }
    if (!bar)
        return line_color;
    if (code == -1 || code == -2)
        return bar->color;
    return spec::SideColor(bar->color, code == -21 || code == -22, line_color);
}

} // namespace

double CalcRsklElemSpec(TQXRsklElem &bar)
{
    if (!bar.izd)
        return 0;
    const double r = bar.Radius();
    // The texts are held where they are kept (nothing here names another
    // bar or joint until the rows are built): no count taken per bar.
    thread_local spec::RowText profile_text(MsgId::SpecUsedProfiles, QStringLiteral(": "));
    const QString &group_text = GroupText(bar.zapoln);
    const QString &object_text = profile_text(bar.sys_profil->name);
    for (const TQXSpr_SysPprofils_Spec &line : bar.sys_profil->spec) {
        if (!LineFits(line, bar, r, bar.izd->params))
            continue;
        TQXCadSpecDetals &row =
            spec::AddPricedRow(bar, group_text, object_text, line.mat, BarRowColor(line.color, bar));
        // A glazing bar's ends are square whatever a 45 line says. Neither
        // counted nor cut: the row keeps its amount and no kind.
        if (!spec::SetProfileLineAmount(row, line, bar.length, r))
            continue;
        row.spr_vid = 4;
    }
    return 0;
}

double CalcRsklSoedSpec(TQXRsklSoed &soed)
{
    if (!soed.izd || soed.tip_soed < TQXRsklSoed::TipEdge || soed.tip_soed > TQXRsklSoed::TipCross)
        return 0;
    const TQXSpr_Rsh_Soed_Zag &zag = soed.SprRshSoedZag;
    thread_local spec::RowText setting_text(MsgId::Joint, QStringLiteral(": "));
    const QString &group_text = GroupText(soed.zapoln);
    const QString &object_text = setting_text(zag.name);
    for (const TQXSpr_Rsh_Soed_Spec &line : zag.spec) {
        if (!MatchSoedParams(soed.izd->params, line))
            continue;
        TQXCadSpecDetals &row =
            spec::AddPricedRow(soed, group_text, object_text, line.mat, JointRowColor(line.color, soed));
        // A joint has no length of its own: a line by length counts its razmer.
        const double piece = line.razmer * line.koeff;
        if (line.vid_rash == 0)
            row.kol = line.kol * line.koeff;
        else if (line.vid_rash == 1)
            row.kol = line.kol * piece;
        switch (line.mat.DUBLE_RASKR) {
        case 0:
            if (line.vid_rash == 0) {
                row.qty = spec::RoundCount(line.kol);
            } else if (line.vid_rash == 1) {
                row.qty = 1;
                row.w = piece * line.kol;
            }
            break;
        case 1:
            row.qty = spec::RoundCount(line.kol);
            if (line.vid_rash == 1)
                row.w = piece;
            row.alp1 = line.ugol;
            row.alp2 = line.ugol;
            break;
        default:
            break;
        }
        row.spr_vid = 0;
    }
    return 0;
}
