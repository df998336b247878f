/*
 * Decides whether a reference line applies to a list of "name=value" lines, and picks the colour a
 * material can be priced in. Six of the matchers share MatchConditions, which looks each condition
 * up through FindParam. Kit lines, sash nets and separately sold nets have their own matching,
 * because they treat letter case, repeated names and missing parameters differently. Nothing is
 * kept between calls and the list is not changed; names and values are compared as views into the
 * caller's strings.
 */
#include "engine/SpecParams.h"

#include "model/QXElem.h"
#include "model/QXSoed.h"

#include "core/Messages.h"

#include <algorithm>

namespace {

QStringView NameOf(const QString &line)
{
    // A line without "=" is all name. The view points into the line, so it must not outlive it.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QStringView(line) : QStringView(line).left(eq);
}

// The text after the first "="; a line without one has no value.
QStringView ValueOf(const QString &line)
{
    // Only the first "=" splits, so "a=b=c" has the value "b=c". A missing value compares equal to
    // an empty one, so a condition with an empty value is met by the bare name.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QStringView() : QStringView(line).mid(eq + 1);
}

// The line of the name (case-blind) that a lookup over the lines in
// case-blind sorted order finds: the first of them in that order, the earlier
// of equal ones. Found without sorting a copy of the lines for every line of
// a specification.
const QString *FindParam(const QStringList &params, QStringView name)
{
    const QString *found = nullptr;
    for (const QString &line : params) {
        // Names are mostly written alike: told by their units before they
        // are folded.
        const QStringView line_name = NameOf(line);
        if (line_name != name && line_name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The whole line is compared, so among repeated names the value decides: of "Kind=b" and
        // "kind=a" the second is taken. The strict comparison keeps the earlier of equal lines.
        if (!found || QString::compare(line, *found, Qt::CaseInsensitive) < 0)
            found = &line;
    }
    return found;
}

template <typename Condition>
bool MatchConditions(const QStringList &params, const QList<Condition> &conditions)
{
    // A line without conditions applies to any list. Only the condition's texts are trimmed, so a
    // space around a name or value in the list prevents a match.
    bool met = true;
    for (const Condition &c : conditions) {
        const QStringView name = QStringView(c.param_name).trimmed();
        const QStringView value = QStringView(c.param_value).trimmed();
        if (name.isEmpty())
            continue;
        const QString *found = FindParam(params, name);
        if (!found || ValueOf(*found) != value)
            met = false;
    }
    return met;
}

} // namespace

bool MatchVstParams(const QStringList &params, const TQXSpr_Sys_Vst_Spec &line)
{
    return MatchConditions(params, line.params);
}

bool MatchFurnParams(const QStringList &params, const TQXSpr_Rsh_Str_Furns &line)
{
    return MatchConditions(params, line.params);
}

bool MatchZapolnParams(const QStringList &params, const TQXSpr_Rsh_Zapoln_Spec &line)
{
    return MatchConditions(params, line.params);
}

bool MatchSoedParams(const QStringList &params, const TQXSpr_Rsh_Soed_Spec &line)
{
    return MatchConditions(params, line.params);
}

bool MatchSysProfilParams(const QStringList &params, const TQXSpr_SysPprofils_Spec &line)
{
    return MatchConditions(params, line.params);
}

bool MatchPrilParams(const QStringList &params, const TQXSpr_Rsh_Pril_Cnt &line)
{
    return MatchConditions(params, line.params);
}

bool MatchKomplParams(const QStringList &params, const TQXKompl_Cnt &line)
{
    bool met = true;
    for (const TQXKompl_Param &c : line.params) {
        const QString name = c.param_name.trimmed();
        if (name.isEmpty())
            continue;
        const QString *found = nullptr;
        // The loop runs on after a match so that the last one wins: with "Kind=1" and then
        // "Kind=2", a condition asking for 2 is met and one asking for 1 is not. List names are
        // trimmed here, list values are not.
        for (const QString &p : params)
            if (NameOf(p).trimmed() == QStringView(name))
                found = &p;
        if (!found || ValueOf(*found) != QStringView(c.param_value).trimmed())
            met = false;
    }
    return met;
}

TQXSpr_Color GetMatColor(const TQXSpr_Mat &mat, const TQXSpr_Color &color)
{
    if (mat.prices.isEmpty()) {
        TQXSpr_Color none;
        none.name = msg(MsgId::Undefined);
        return none;
    }
    // Colours are matched by id alone. Each price must have its colour set, as the pointer is
    // followed without a check.
    const bool priced = std::any_of(mat.prices.cbegin(), mat.prices.cend(), [&](const TQXSpr_Mat_Zena &z) {
        return z.color->id_color == color.id_color;
    });
    return priced ? color : *mat.prices.first().color;
}

bool ZapolnSpecFitsProfile(const TQXSpr_Rsh_Zapoln_Spec &line, const TQXSoed &soed)
{
    // Material id 0 means the line names no profile. A line that does name one fails when the
    // joint has no second element.
    return line.mat_prof.id_mat == 0 || (soed.elem2 && line.mat_prof.id_mat == soed.elem2->mat->id_mat);
}

bool IsZapolnCalcOk()
{
    return true;
}

bool ParamLineListed(const QStringList &params, const QString &name, const QString &value)
{
    // The value is compared without regard to letter case too, and nothing is trimmed. An empty
    // name is not skipped: it asks for a line "=value".
    return params.contains(name + QLatin1Char('=') + value, Qt::CaseInsensitive);
}

bool MatchMoskParams(const QStringList &params, const TQXSpr_mosk_cnt &line)
{
    return std::all_of(line.params.cbegin(), line.params.cend(), [&](const TQXSpr_Mosk_Cnt_Params &condition) {
        return ParamLineListed(params, condition.param_name, condition.param_value);
    });
}

bool NetLineParamsMet(const QStringList &params, const TQXSpr_mosk_cnt &line)
{
    return std::none_of(line.params.cbegin(), line.params.cend(), [&](const TQXSpr_Mosk_Cnt_Params &condition) {
        // One conflicting entry is enough to drop the line, even beside a matching one: with
        // "Kind=a" and "Kind=b" listed, a condition Kind=a fails on the second. Entries without
        // "=" and conditions without a name are ignored.
        return !condition.param_name.isEmpty() && std::any_of(params.cbegin(), params.cend(), [&](const QString &entry) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            return eq >= 0 && QStringView(entry).left(eq) == condition.param_name &&
                   QStringView(entry).mid(eq + 1) != condition.param_value;
        });
    });
}
