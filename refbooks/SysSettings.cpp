/*
 * Deletes the settings rows of a profile system, either those under one entry or those of the
 * whole system. Both routines build their SQL from one table list, so a row table added there is
 * covered by both. They run in the caller's transaction and do not commit.
 */
#include "refbooks/SysSettings.h"

#include "refbooks/BookSql.h"
#include "refbooks/ParamConditions.h"

#include <QString>
#include <QStringList>

namespace {

struct EntryTables
{
    TSysEntry entry;
    // Read only by the whole-system delete; the single-entry delete leaves this row to its caller.
    const char *header;
    const char *key;
    QStringList rows; // tables keyed by (ID_SYS, key, ...)
};

const QList<EntryTables> &entryTables()
{
    static const QList<EntryTables> tables = {
        {TSysEntry::Zapoln, "SPR_RSH_ZAPOLN_ZAG", "ID_SOED_ZAPOLN", {"SPR_RSH_ZAPOLN_ELEM", "SPR_RSH_ZAPOLN_SPEC"}},
        {TSysEntry::Pril, "SPR_RSH_PRIL_ZAG", "ID_PRIL", {"SPR_RSH_PRIL_MAT", "SPR_RSH_PRIL_CNT"}},
        {TSysEntry::Soed, "SPR_RSH_SOED_ZAG", "ID_SOED", {"SPR_RSH_SOED_CNT", "SPR_RSH_SOED_SPEC"}},
        {TSysEntry::Vst, "SPR_PR_SYS_VST_ZAG", "ID_VST", {"SPR_PR_SYS_VST_SPEC", "SPR_PR_SYS_VST_PARAMS"}},
        {TSysEntry::Mont, "SPR_RSH_SYS_MONT", "ID_MONT", {"SPR_RSH_SYS_MONT_SPEC"}},
        {TSysEntry::Profil, "SPR_PR_SYS_PROFILS", "ID_SYS_STR", {"SPR_SYSPROFILS_SPEC"}},
    };
    return tables;
}

const EntryTables &tablesOf(TSysEntry entry)
{
    for (const EntryTables &t : entryTables())
        if (t.entry == entry)
            return t;
    return entryTables().first();
}

} // namespace

void DeleteSysEntryRows(fb::Transaction &transaction, TSysEntry entry, int idSys, int key)
{
    const EntryTables &t = tablesOf(entry);
    // The cast works because the enum's values are the condition owner kinds, so renumbering them
    // would hit other entries' conditions.
    DeleteParamConditions(transaction, idSys, TConditionKind(int(entry)), 0, key);
    // SQL cannot bind table or column names, so these are put into the text: Pril gives
    // SPR_RSH_PRIL_MAT, then SPR_RSH_PRIL_CNT, both filtered by ID_PRIL.
    for (const QString &table : t.rows)
        RunSql(transaction, QStringLiteral("delete from %1 where id_sys = :id_sys and %2 = :zag").arg(table, QLatin1String(t.key)),
               {{QStringLiteral("id_sys"), idSys}, {QStringLiteral("zag"), key}});
}

void DeleteSysSettings(fb::Transaction &transaction, int idSys)
{
    QStringList tables;
    for (const EntryTables &t : entryTables()) {
        // Rows go in ahead of their header, and the deletes below keep that order.
        tables += t.rows;
        tables.append(QLatin1String(t.header));
        RunSql(transaction, QStringLiteral("delete from spr_rsh_param_prim where id_sys = :id_sys and vid = :vid"),
               {{QStringLiteral("id_sys"), idSys}, {QStringLiteral("vid"), int(t.entry)}});
    }
    tables << QStringLiteral("SPR_SYS_FURNS") << QStringLiteral("SPR_PR_SYS_PARAMS");
    for (const QString &table : std::as_const(tables))
        RunSql(transaction, QStringLiteral("delete from %1 where id_sys = :id_sys").arg(table), {{QStringLiteral("id_sys"), idSys}});
}
