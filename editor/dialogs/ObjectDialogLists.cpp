/*
 * Builds the lists, parameter rows, OK checks and results behind the accessory, sliding insert and
 * net dialogs, with no window of its own. Choices come from the database through the caller's
 * transaction, from the reference cache, or from the system passed in. Parameter rows start from
 * the system's default values, and a value left empty is what the accessory and net checks refuse.
 * Chosen parameters travel as "name=value" lines: MoskRows reads and rewrites such a list, while
 * AksCheckOk and MoskResult produce one.
 */
#include "editor/dialogs/ObjectDialogLists.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "model/QXIzd.h"
#include "model/SprCache.h"
#include "model/SprLookups.h"
#include "platform/fb/Query.h"

namespace {

// The value of a parameter in a list of "name=value" lines: the first line
// of that name, as a string list's Values[] finds it.
bool LineValue(const QStringList &lines, const QString &name, QString &value)
{
    // The "=" belongs to the prefix, so looking for "A" does not stop at "AB=1". A line "A="
    // counts as found, with an empty value.
    const QString prefix = name + u'=';
    for (const QString &line : lines)
        if (line.startsWith(prefix)) {
            value = line.mid(prefix.size());
            return true;
        }
    return false;
}

void SortLines(QStringList &lines)
{
    // Whole lines are compared without regard to case, and the stable sort keeps lines that differ
    // only in case in their earlier order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

// Shared tail of the colour queries: a colour qualifies through the material's colour group and
// price group together. It starts with a space and ends in "and", so the caller puts the select
// list before it and must add one more condition after it.
const QString ColorSelect = QStringLiteral(
    " from spr_color c, spr_mat_zena mz, spr_color_group3 g3 where mz.id_mat = :id_mat and g3.id_group = "
    "mz.id_group_color and g3.id_group_zena = mz.id_group_zena and g3.id_color = c.id_color and ");

} // namespace

QList<TAksGroupRow> AksGroups(fb::Transaction &transaction)
{
    fb::Query q(transaction, QStringLiteral("select * from AKS_NABOR_GROUP order by NAME"));
    q.execute();
    QList<TAksGroupRow> out;
    while (q.next())
        out.append({q.value(QStringLiteral("ID_GROUP")).toInt(), q.value(QStringLiteral("NAME")).toString(),
                    q.value(QStringLiteral("RAZMER")).toDouble()});
    return out;
}

QList<TIdName> AksSets(fb::Transaction &transaction, int id_group)
{
    fb::Query q(transaction, QStringLiteral("select * from AKS_NABOR_ZAG where id_group = :id_group order by name"));
    q.setParam(QStringLiteral("id_group"), id_group);
    q.execute();
    QList<TIdName> out;
    while (q.next())
        out.append({q.value(QStringLiteral("ID_NABOR")).toInt(), q.value(QStringLiteral("NAME")).toString()});
    return out;
}

QList<TIdName> AksColors(fb::Transaction &transaction, int id_mat, int id_color)
{
    fb::Query q(transaction, QStringLiteral("select c.id_color, c.name") + ColorSelect +
                                 QStringLiteral("((:id_color = 0) or (:id_color = c.id_color)) order by c.name"));
    q.setParam(QStringLiteral("id_mat"), id_mat);
    q.setParam(QStringLiteral("id_color"), id_color);
    q.execute();
    QList<TIdName> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

TAksSetDefaults AksSetDefaults(fb::Transaction &transaction, const TQXAks_Nabor_Zag &set, double group_razmer)
{
    TAksSetDefaults d;
    d.chk_stor = set.stor_def == 1;
    // The group size is split evenly: 100 gives 50 and 50.
    d.el1 = d.el2 = group_razmer / 2;
    d.w_mat_x = set.mat.h_prof;
    // A set colour other than 0 is taken only if it is priced for the material; with 0 the first
    // priced colour by name is taken. When no row comes back, id_color stays 0, which AksCheckOk
    // refuses.
    fb::Query q(transaction, QStringLiteral("select first 1 c.id_color") + ColorSelect +
                                 QStringLiteral("((c.id_color = :id_color) or (:id_color = 0)) order by c.name"));
    q.setParam(QStringLiteral("id_mat"), set.mat.id_mat);
    q.setParam(QStringLiteral("id_color"), set.color.id_color);
    q.execute();
    if (q.next())
        d.id_color = q.value(0).toInt();
    return d;
}

QList<TDlgParam> AksParams(const TQXAks_Nabor_Zag &set, const TQXIzd *izd)
{
    QList<TDlgParam> out;
    for (const TQXAks_Nabor_Cnt &line : set.lines)
        for (const TQXAks_Nabor_Cnt_Params &p : line.params) {
            if (std::any_of(out.cbegin(), out.cend(), [&](const TDlgParam &r) { return r.name == p.name; }))
                continue;
            TDlgParam row{p.name, {}};
            // The loop does not stop at a match, so the last default of that name wins. Without a
            // product or a default the value stays empty and the user has to fill it in.
            if (izd)
                for (const TQXSpr_Sys_Params &def : izd->sys.params)
                    if (def.param_name.name == p.name)
                        row.value = def.param_value.fvalue;
            out.append(row);
        }
    return out;
}

// Both problems are reported in one go, parameters first and then colour. `lines` is rewritten as
// soon as every parameter has a value, even if the missing colour then makes the result false, so
// callers must go by the result. A set without parameters passes the first check and leaves
// `lines` empty. Values are trimmed only for the test and stored as typed.
bool AksCheckOk(bool has_set, const QList<TDlgParam> &params, int id_color, QStringList &lines)
{
    if (!has_set)
        return false;
    bool ok = true;
    if (std::any_of(params.cbegin(), params.cend(), [](const TDlgParam &p) { return p.value.trimmed().isEmpty(); })) {
        ShowMessage(msg(MsgId::SelectAccessoryParamsNotChosen));
        ok = false;
    } else {
        lines.clear();
        for (const TDlgParam &p : params)
            lines.append(p.name + u'=' + p.value);
    }
    if (id_color == 0) {
        ShowMessage(msg(MsgId::ChooseColor));
        ok = false;
    }
    return ok;
}

QList<TFurnPair> SlidingPairs(const TQXSpr_Sys &sys)
{
    QList<TFurnPair> out;
    for (const TQXRsh_Spr_Tip_Furn_Var &v : sys.furns)
        if (v.IS_SLIDING)
            out.append({v.id_tip_furn, v.id_var, v.tip_name + QStringLiteral(" - ") + v.name});
    return out;
}

QList<QStringList> RazdvGrid(fb::Transaction &transaction, const TQXSpr_Sys &sys, int id_furn, int id_var, int n)
{
    QList<QStringList> grid;
    // Column 0 holds the captions and columns 1 to n the sashes. For n = 2 the rows begin as
    // caption, "1", "2" and caption, "1", "1".
    QStringList sashes{msg(MsgId::SlidingSashNumber)};
    QStringList planes{msg(MsgId::SlidingPlaneNumber)};
    for (int k = 1; k <= n; ++k) {
        sashes.append(QString::number(k));
        planes.append(QStringLiteral("1"));
    }
    grid << sashes << planes;

    // The union merges a parameter that occurs both in the content lines and in the kits into one
    // row, and "order by 2" sorts by its name.
    fb::Query params(transaction,
                     QStringLiteral(
                         "select p.id_param_name, n.name from rsh_str_furns_params p "
                         "join rsh_spr_tip_furn_var v on v.id_tip_furn = p.id_furn and v.id_var = p.id_furn_var "
                         "join rsh_param_name n on n.id_param_name = p.id_param_name "
                         "where p.id_furn = :id_furn and p.id_furn_var = :id_furn_var "
                         "union "
                         "select kp.id_param_name, n.name from rsh_str_furns_kompl k "
                         "join spr_rsh_kompl_cnt_params kp on kp.id_kompl = k.id_kompl "
                         "join rsh_param_name n on n.id_param_name = kp.id_param_name "
                         "where k.id_furn = :id_furn and k.id_furn_var = :id_furn_var "
                         "order by 2"));
    params.setParam(QStringLiteral("id_furn"), id_furn);
    params.setParam(QStringLiteral("id_furn_var"), id_var);
    params.execute();
    fb::Query def(transaction, QStringLiteral("select sp.*, pv.fvalue param_value from spr_pr_sys_params sp left join "
                                              "rsh_param_value pv on sp.id_param_name = pv.id_param_name and "
                                              "sp.id_param_value = pv.id_param_value where sp.id_sys = :id_sys and "
                                              "sp.id_param_name = :id_param_name"));
    // The default is looked up by a second query while this one is still being read. A parameter
    // without a default for the system still gets its row, with empty cells.
    while (params.next()) {
        def.setParam(QStringLiteral("id_sys"), sys.id_sys);
        def.setParam(QStringLiteral("id_param_name"), params.value(0).toInt());
        def.execute();
        QString value;
        if (def.next())
            value = def.value(QStringLiteral("PARAM_VALUE")).toString().trimmed();
        // The same query is executed again for the next parameter, so its cursor is closed first,
        // whether or not it gave a row.
        def.close();
        QStringList row{params.value(1).toString()};
        for (int k = 1; k <= n; ++k)
            row.append(value);
        grid.append(row);
    }
    return grid;
}

QStringList RazdvPlaneValues()
{
    return {QStringLiteral("1"), QStringLiteral("2")};
}

QString RazdvCheckOk(bool has_pair)
{
    return has_pair ? QString() : msg(MsgId::SlidingChooseFittings);
}

QList<TIdName> MoskChoices()
{
    // The entry with id 0 comes first; MoskRows and MoskResult take it as no net and give back
    // empty lists.
    QList<TIdName> out{{0, msg(MsgId::MosquitoNone)}};
    for (const TQXSpr_mosk_zag &m : SprCache::current().books().moskZags)
        out.append({m.id_mosk, m.name});
    return out;
}

QList<TDlgParam> MoskRows(int id_mosk, const TQXIzd *izd, QStringList &list)
{
    // Sorting comes before the lookups and so decides which of several lines with one name counts:
    // "a=2", "a=1" becomes "a=1", "a=2", and LineValue takes 1.
    SortLines(list);
    QList<TDlgParam> rows;
    if (id_mosk > 0) {
        const TQXSpr_mosk_zag net = GetSprMoskZagById(id_mosk);
        for (const TQXSpr_mosk_cnt &line : net.lines)
            for (const TQXSpr_Mosk_Cnt_Params &p : line.params)
                if (!std::any_of(rows.cbegin(), rows.cend(), [&](const TDlgParam &r) { return r.name == p.param_name; }))
                    rows.append({p.param_name, {}});
        // Later sources override earlier ones, even with an empty value: default 5, product line
        // "w=7" and list line "w=" leave the row empty, and MoskCheckOk then asks for it.
        for (TDlgParam &row : rows) {
            if (izd)
                for (const TQXSpr_Sys_Params &def : izd->sys.params)
                    if (def.param_name.name == row.name)
                        row.value = def.param_value.fvalue;
            QString value;
            if (izd && LineValue(izd->params, row.name, value))
                row.value = value;
            if (LineValue(list, row.name, value))
                row.value = value;
        }
    }
    // The list is rebuilt from the rows, so lines for parameters this net does not use are
    // dropped; without a net it ends up empty.
    list.clear();
    for (const TDlgParam &row : rows)
        list.append(row.name + u'=' + row.value);
    SortLines(list);
    return rows;
}

QString MoskCheckOk(const QList<TDlgParam> &rows)
{
    // A net without parameter rows passes, since there is nothing to fill in.
    for (const TDlgParam &row : rows)
        if (row.value.trimmed().isEmpty())
            return msg(MsgId::MosquitoParamsMissing);
    return {};
}

QStringList MoskResult(int id_mosk, const QList<TDlgParam> &rows)
{
    QStringList out;
    if (id_mosk > 0)
        for (const TDlgParam &row : rows) {
            const QString line = (row.name + u'=' + row.value).trimmed();
            // A row with neither name nor value gives just "=" and is left out, while "a=" has two
            // characters and is kept.
            if (line.size() > 1)
                out.append(line);
        }
    SortLines(out);
    return out;
}
