#pragma once

// Parameter conditions of specification lines and the colour choice of a
// material. A parameter list holds lines "name=value"; a line of a reference
// book applies when every condition it carries is met by the list.

#include "model/QXTypesNSTR4.h"

#include <QStringList>

class TQXSoed;

// Each condition with a name needs a list line of that name (any letter
// case; of several, the first in case-blind text order) whose value equals
// the condition's value exactly. Conditions with an empty name are met. The
// caller's list is left as it is.
bool MatchVstParams(const QStringList &params, const TQXSpr_Sys_Vst_Spec &line);
bool MatchZapolnParams(const QStringList &params, const TQXSpr_Rsh_Zapoln_Spec &line);
bool MatchSoedParams(const QStringList &params, const TQXSpr_Rsh_Soed_Spec &line);
bool MatchSysProfilParams(const QStringList &params, const TQXSpr_SysPprofils_Spec &line);
bool MatchPrilParams(const QStringList &params, const TQXSpr_Rsh_Pril_Cnt &line);
bool MatchFurnParams(const QStringList &params, const TQXSpr_Rsh_Str_Furns &line);
// The same for a kit line, where the last list line whose name equals the
// condition's exactly (letter case included) is the one compared.
bool MatchKomplParams(const QStringList &params, const TQXKompl_Cnt &line);

// The mounting lines and the nets of a sash ask more: each condition, as its
// whole text "name=value", must be a line of the list, letter case aside. A
// parameter the list lacks fails the line, so a net whose kind is left blank
// gets the parts of neither kind.
bool ParamLineListed(const QStringList &params, const QString &name, const QString &value);
bool MatchMoskParams(const QStringList &params, const TQXSpr_mosk_cnt &line);

// A net sold as an order line asks less: a content line is left out only
// when one of its conditions names a parameter that the list gives another
// value. Names and values are compared exactly, letter case included, so a
// parameter the list lacks (or names in other letters) leaves the line in.
bool NetLineParamsMet(const QStringList &params, const TQXSpr_mosk_cnt &line);

// The colour a new bar of the material takes: the requested one when the
// material is priced in it, else the material's first priced colour; colour
// 0 "не определен" for a material without prices.
TQXSpr_Color GetMatColor(const TQXSpr_Mat &mat, const TQXSpr_Color &color);

// The filling-header line names no profile material, or the one of the
// joint's bar.
bool ZapolnSpecFitsProfile(const TQXSpr_Rsh_Zapoln_Spec &line, const TQXSoed &soed);

// The filling calculator records this answer in the filling.
bool IsZapolnCalcOk();
