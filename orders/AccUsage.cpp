/*
 * Answers whether a reference row may be deleted, or a colour stored, by looking for rows that
 * hold its id. The checks build small statements from a table name and a map of column values;
 * most need only to know that one row exists, and the colour check needs a count. What counts as
 * use is fixed by two lists of tables plus a few columns named in the checks themselves. Nothing
 * is locked or written, so an answer describes only what the given transaction sees at that
 * moment.
 */
#include "orders/AccUsage.h"

#include "core/Messages.h"
#include "core/MsgBox.h"

#include "platform/fb/Query.h"

#include <QVariantMap>

namespace {

// Rows of the table whose columns hold the values. Table and column names
// come only from the lists below; the values go in as parameters.
int countRows(fb::Transaction &transaction, const char *table, const QVariantMap &where)
{
    // Each column name doubles as its parameter name: id_group and id_color give "id_color =
    // :id_color and id_group = :id_group", as QVariantMap goes in key order. The map must not be
    // empty, or the statement would end in a bare where.
    QStringList conditions;
    for (auto it = where.begin(); it != where.end(); ++it)
        conditions << QStringLiteral("%1 = :%1").arg(it.key());
    fb::Query q(transaction, QStringLiteral("select count(*) from %1 where %2")
                                 .arg(QLatin1String(table), conditions.join(QStringLiteral(" and "))));
    for (auto it = where.begin(); it != where.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    return q.next() ? q.value(0).toInt() : 0;
}

bool used(fb::Transaction &transaction, const char *table, const QVariantMap &where)
{
    QStringList conditions;
    for (auto it = where.begin(); it != where.end(); ++it)
        conditions << QStringLiteral("%1 = :%1").arg(it.key());
    // Asks for one row at most, so the server can stop at the first match instead of counting all
    // of them as countRows does.
    fb::Query q(transaction, QStringLiteral("select first 1 1 from %1 where %2")
                                 .arg(QLatin1String(table), conditions.join(QStringLiteral(" and "))));
    for (auto it = where.begin(); it != where.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    return q.next();
}

// Each table here is searched by its id_mat column. A new table that refers to materials has to be
// added, or a material used only there would be reported as free to delete.
const char *const kMatTables[] = {
    "DOC_ACC_CNT_DETALS",   "DOC_ACC_CNT_AKS",     "DOC_ACC_JOB",          "RSH_STR_FURNS",
    "RSH_STR_FURNS_ELEMS",  "SPR_RSH_KOMPL_CNT",   "SPR_JAL_CNT",          "SPR_MOSK_CNT",
    "SPR_PR_SYS_PROFILS",   "SPR_SYSPROFILS_SPEC", "SPR_PR_SYS_VST_SPEC",  "SPR_RSH_PRIL_MAT",
    "SPR_RSH_PRIL_CNT",     "SPR_RSH_SOED_CNT",    "SPR_RSH_SOED_SPEC",    "SPR_RSH_ZAPOLN_ELEM",
    "SPR_RSH_ZAPOLN_SPEC",  "SPR_RSKL_CNT",        "SPR_ZAPOLN_CNT",       "SPR_ZAPOLN_ELEM",
    "SPR_ZAPOLN_ELEM_SPEC", "AKS_NABOR_ZAG",       "AKS_NABOR_CNT",        "SPR_RSH_SYS_MONT_SPEC",
};

// The tables whose rows are conditions on a parameter value.
const char *const kParamTables[] = {
    "RSH_STR_FURNS_PARAMS", "RSH_SYS_SPEC_PRIM",        "SPR_JAL_CNT_PRIM",   "SPR_PR_SYS_PARAMS",
    "SPR_RSH_KOMPL_CNT_PARAMS", "SPR_RSH_PARAM_PRIM",
};

} // namespace

bool IsPredUnused(fb::Transaction &transaction, int idPred)
{
    return !used(transaction, "DOC_ACC_ZAG", {{QStringLiteral("id_pred"), idPred}});
}

bool IsMatUnused(fb::Transaction &transaction, int idMat)
{
    for (const char *table : kMatTables) {
        if (used(transaction, table, {{QStringLiteral("id_mat"), idMat}}))
            return false;
    }
    // This table refers to materials through a second column as well. The loop has searched only
    // its id_mat, so a material named just in id_mat_prof would otherwise be missed.
    return !used(transaction, "SPR_RSH_ZAPOLN_SPEC", {{QStringLiteral("id_mat_prof"), idMat}});
}

bool IsParamNameUnused(fb::Transaction &transaction, int idParamName)
{
    // The variants name the parameter in a differently named column, so this table cannot be part
    // of kParamTables.
    if (used(transaction, "RSH_SPR_TIP_FURN_VAR", {{QStringLiteral("id_param_name_side"), idParamName}}))
        return false;
    for (const char *table : kParamTables) {
        if (used(transaction, table, {{QStringLiteral("id_param_name"), idParamName}}))
            return false;
    }
    return true;
}

bool IsParamValueUnused(fb::Transaction &transaction, int idParamName, int idParamValue)
{
    const QString side = QStringLiteral("id_param_name_side");
    // Left and right need separate searches because the conditions of one search are joined with
    // "and": together they would find only variants with this value on both sides.
    if (used(transaction, "RSH_SPR_TIP_FURN_VAR", {{side, idParamName}, {QStringLiteral("id_param_value_left"), idParamValue}})
        || used(transaction, "RSH_SPR_TIP_FURN_VAR",
                {{side, idParamName}, {QStringLiteral("id_param_value_right"), idParamValue}}))
        return false;
    for (const char *table : kParamTables) {
        // The name and the value must match in the same row; a row with the same parameter but
        // another value does not count as use.
        if (used(transaction, table,
                 {{QStringLiteral("id_param_name"), idParamName}, {QStringLiteral("id_param_value"), idParamValue}}))
            return false;
    }
    return true;
}

bool IsFurnVarUnused(fb::Transaction &transaction, int idTipFurn, int idVar)
{
    // The variant is looked up by type and variant together, so a system using the same id_var
    // under another type does not block it.
    return !used(transaction, "SPR_SYS_FURNS", {{QStringLiteral("id_tip_furn"), idTipFurn}, {QStringLiteral("id_var"), idVar}});
}

// A type counts as used through its variants: each one goes through IsFurnVarUnused, and the first
// used one decides. A type without variants is therefore unused.
bool IsTipFurnUnused(fb::Transaction &transaction, int idTipFurn)
{
    fb::Query q(transaction, QStringLiteral("select id_var from rsh_spr_tip_furn_var where id_tip_furn = :id_tip_furn"));
    q.setParam(QStringLiteral("id_tip_furn"), idTipFurn);
    q.execute();
    // The ids are gathered first, so the list is read to its end before further statements run for
    // each variant.
    QList<int> variants;
    while (q.next())
        variants << q.value(0).toInt();
    for (int idVar : std::as_const(variants)) {
        if (!IsFurnVarUnused(transaction, idTipFurn, idVar))
            return false;
    }
    return true;
}

bool CanDeleteSysGroup(fb::Transaction &transaction, int idGroup)
{
    if (used(transaction, "SPR_PR_SYS_GROUP", {{QStringLiteral("id_upper"), idGroup}})
        || used(transaction, "SPR_PR_SYS", {{QStringLiteral("id_group"), idGroup}})) {
        ShowMessage(msg(MsgId::SystemGroupNotEmpty));
        return false;
    }
    return true;
}

bool IsColorGroup3Unique(fb::Transaction &transaction, int idGroup, int idColor, TColorGroup3Edit state)
{
    if (state == TColorGroup3Edit::Other)
        return true;
    const int rows =
        countRows(transaction, "SPR_COLOR_GROUP3", {{QStringLiteral("id_group"), idGroup}, {QStringLiteral("id_color"), idColor}});
    // A row being inserted is expected not to be in the table yet, so one match already means a
    // duplicate. A row being edited may itself be the one match; two matches mean that another row
    // has the colour.
    return state == TColorGroup3Edit::Inserting ? rows == 0 : rows <= 1;
}
