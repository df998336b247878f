/*
 * SQL on the settings of fittings variants, run in the caller's transaction: it fits side rows to
 * a side count, copies a variant's content or a single group, deletes content by row, group,
 * variant or type, and lists the variants to copy into. Details hang on a calculation row by type,
 * variant and idx, and a group's rows name their header's idx in id_upper. Copies must therefore
 * keep or renumber these together, and deletes must take the details along. The delete functions
 * open no unit of work of their own, so the caller has to group them with the deletion of the
 * owner.
 */
#include "refbooks/FurnSettings.h"

#include "core/DbUtils.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"
#include "refbooks/BookSql.h"

#include <memory>
#include <vector>

namespace {

// The tables that hang on a calculation row by (type, variant, row).
const char *const kRowDetails[] = {"rsh_str_furns_elems", "rsh_str_furns_kompl", "rsh_str_furns_params",
                                   "rsh_str_furns_prim"};

// The variant's column is id_var in the side and variant tables but id_furn_var in the row tables;
// the parameter is mostly :id_var for both, so this map fits either.
QVariantMap varParams(TFurnVarKey var)
{
    return {{QStringLiteral("id_furn"), var.idTipFurn}, {QStringLiteral("id_var"), var.idVar}};
}

// The row details of every row of the variant that `rows` selects (a
// condition on the row table aliased s).
void deleteDetails(fb::Transaction &tr, TFurnVarKey var, const QString &rows, QVariantMap params)
{
    // `params` is the function's own copy, so the caller's map does not gain the variant's keys.
    // The values for the `rows` condition have to be in it already.
    params.insert(varParams(var));
    for (const char *table : kRowDetails)
        RunSql(tr,
               QStringLiteral("delete from %1 d where d.id_furn = :id_furn and d.id_furn_var = :id_var and exists "
                              "(select 1 from rsh_str_furns s where s.id_furn = d.id_furn and s.id_furn_var = "
                              "d.id_furn_var and s.idx = d.idx and %2)")
                   .arg(QLatin1String(table), rows),
               params);
}

} // namespace

void SyncFurnVarSides(fb::Transaction &tr, TFurnVarKey var, int cntStor)
{
    // An error thrown along the way skips Commit, so the sides are not left half adjusted by a
    // committed unit.
    TUnitOfWork unit(tr);
    QVariantMap params = varParams(var);
    // Sides are taken to be numbered from 1 without gaps, so the highest number is also the count,
    // and 0 when there are none. With 4 sides stored, a count of 6 adds 5 and 6, a count of 3
    // deletes side 4, and a count of 4 changes nothing.
    const int last = SqlValue(tr,
                              QStringLiteral("select coalesce(max(n_stor), 0) from rsh_spr_tip_furn_elem "
                                             "where id_furn = :id_furn and id_var = :id_var"),
                              params)
                         .toInt();
    if (last < cntStor) {
        // Only missing sides get these starting limits; the sides already stored keep theirs. The
        // statement is made once and only n_stor changes between runs.
        fb::Query insert(tr, QStringLiteral("insert into rsh_spr_tip_furn_elem (id_furn, id_var, n_stor, w_min, w_max, "
                                            "alp_min, alp_max, r_min, r_max, is_rotate) values (:id_furn, :id_var, "
                                            ":n_stor, 0, 10000, 90, 90, 0, 0, 'F')"));
        insert.setParam(QStringLiteral("id_furn"), var.idTipFurn);
        insert.setParam(QStringLiteral("id_var"), var.idVar);
        for (int side = last + 1; side <= cntStor; ++side) {
            insert.setParam(QStringLiteral("n_stor"), side);
            insert.execute();
        }
    } else if (cntStor < last) {
        params.insert(QStringLiteral("n_stor"), cntStor);
        RunSql(tr,
               QStringLiteral("delete from rsh_spr_tip_furn_elem where id_furn = :id_furn and id_var = :id_var "
                              "and n_stor > :n_stor"),
               params);
    }
    unit.Commit();
}

void CopyFurnVarContent(fb::Transaction &tr, int idTipFurn, int source, int target)
{
    // Both variants belong to one type and must differ: the first statement clears the target's
    // sides, which would otherwise be the source's.
    TUnitOfWork unit(tr);
    const QVariantMap params{{QStringLiteral("id_furn"), idTipFurn},
                             {QStringLiteral("src"), source},
                             {QStringLiteral("tgt"), target}};
    // The target may already have side rows made for its side count by SyncFurnVarSides, and the
    // copy would repeat their numbers. The other tables are not cleared, so the target is expected
    // to have no calculation rows yet.
    RunSql(tr, QStringLiteral("delete from rsh_spr_tip_furn_elem where id_furn = :id_furn and id_var = :tgt"),
           {{QStringLiteral("id_furn"), idTipFurn}, {QStringLiteral("tgt"), target}});
    RunSql(tr,
           QStringLiteral("insert into rsh_spr_tip_furn_elem (id_furn, id_var, n_stor, w_min, w_max, alp_min, alp_max, "
                          "r_min, r_max, is_rotate) select id_furn, :tgt, n_stor, w_min, w_max, alp_min, alp_max, r_min, "
                          "r_max, is_rotate from rsh_spr_tip_furn_elem where id_furn = :id_furn and id_var = :src"),
           params);
    // Rows and their details keep their numbers, so the details find their
    // rows and the rows their group headers.
    const std::pair<const char *, const char *> tables[] = {
        {"rsh_str_furns", "idx, id_elem, group_name, l_min, l_max, kol, id_mat, vid_rsh, id_color, id_group, id_upper"},
        {"rsh_str_furns_prim", "idx, n_stor, w_min, w_max, alp_min, alp_max, r_min, r_max"},
        {"rsh_str_furns_elems", "idx, id, id_mat, id_color, kol"},
        {"rsh_str_furns_kompl", "idx, id, id_kompl, kol"},
        {"rsh_str_furns_params", "idx, id, id_param_name, id_param_value"}};
    // The column list stands in both the insert and the select, so the values cannot shift against
    // their columns. Only id_furn_var changes: a source row with idx 7 and id_upper 3 arrives as
    // idx 7 under header 3. A column added to one of these tables has to be added to its list.
    for (const auto &[table, columns] : tables)
        RunSql(tr,
               QStringLiteral("insert into %1 (id_furn, id_furn_var, %2) select id_furn, :tgt, %2 from %1 "
                              "where id_furn = :id_furn and id_furn_var = :src")
                   .arg(QLatin1String(table), QLatin1String(columns)),
               params);
    unit.Commit();
}

int CopyGroupTo(fb::Transaction &tr, TFurnVarKey source, int idGroup, TFurnVarKey target)
{
    // A header has id_upper 0, so this order brings it first and its rows after it by number. The
    // numbering below depends on that.
    fb::Query read(tr, QStringLiteral("select idx, id_upper from rsh_str_furns where id_furn = :id_furn and "
                                      "id_furn_var = :id_var and id_group = :id_group order by id_upper, idx"));
    read.setParam(QStringLiteral("id_furn"), source.idTipFurn);
    read.setParam(QStringLiteral("id_var"), source.idVar);
    read.setParam(QStringLiteral("id_group"), idGroup);
    read.execute();
    QList<std::pair<int, bool>> rows; // number, header
    while (read.next())
        rows.append({read.toInt(0), read.toInt(1) == 0});
    read.close();
    // An empty group gives 0 and leaves the target untouched; otherwise the result is the group's
    // number in the target.
    if (rows.isEmpty())
        return 0;

    int group = 0;
    // The new numbers are worked out inside the body, together with the inserts that use them, so
    // each run of the body starts from fresh ones. `group` is declared outside only to be
    // returned.
    WithNewKey(tr, [&] {
        // The target variant is there, and stays until the copy is stored.
        fb::Query var(tr, QStringLiteral("select id_var from rsh_spr_tip_furn_var where id_tip_furn = :id_furn and "
                                         "id_var = :id_var with lock"));
        var.setParam(QStringLiteral("id_furn"), target.idTipFurn);
        var.setParam(QStringLiteral("id_var"), target.idVar);
        var.execute();
        // A missing target variant ends the copy by an exception before anything is inserted.
        if (!var.next())
            throw TBookConflict(true);
        var.close();
        const std::initializer_list<IdFilter> inTarget{{IdColumn::ID_FURN, target.idTipFurn},
                                                       {IdColumn::ID_FURN_VAR, target.idVar}};
        // Row and group numbers count within one variant, so the filter is the target's and the
        // source's numbers cannot be carried over.
        const int first = NextMaxId(tr, IdTable::RSH_STR_FURNS, IdColumn::IDX, inTarget);
        group = NextMaxId(tr, IdTable::RSH_STR_FURNS, IdColumn::ID_GROUP, inTarget);
        // The row's place, number, group and header come from parameters; the remaining columns
        // are taken from the source row.
        fb::Query row(tr, QStringLiteral("insert into rsh_str_furns (id_furn, id_furn_var, idx, id_group, id_upper, "
                                         "group_name, id_elem, l_min, l_max, kol, id_mat, id_color, vid_rsh) select "
                                         ":tgt_furn, :tgt_var, :new, :group, :upper, group_name, id_elem, l_min, l_max, "
                                         "kol, id_mat, id_color, vid_rsh from rsh_str_furns where id_furn = :id_furn and "
                                         "id_furn_var = :id_var and idx = :idx"));
        // Three of the four detail tables are copied. Rows of rsh_str_furns_prim, which refer to
        // sides by n_stor, do not go along with a group.
        const std::pair<const char *, const char *> details[] = {{"rsh_str_furns_elems", "id, id_mat, id_color, kol"},
                                                                 {"rsh_str_furns_kompl", "id, id_kompl, kol"},
                                                                 {"rsh_str_furns_params", "id, id_param_name, id_param_value"}};
        std::vector<std::unique_ptr<fb::Query>> detailCopies;
        for (const auto &[table, columns] : details)
            detailCopies.push_back(std::make_unique<fb::Query>(
                tr, QStringLiteral("insert into %1 (id_furn, id_furn_var, idx, %2) select :tgt_furn, :tgt_var, :new, %2 "
                                   "from %1 where id_furn = :id_furn and id_furn_var = :id_var and idx = :idx")
                        .arg(QLatin1String(table), QLatin1String(columns))));
        // Rows are renumbered without gaps in the order read. If the source has header 4 with rows
        // 5 and 9, and the target gives first 12 and group 3, then 4 becomes 12 with id_upper 0,
        // and 5 and 9 become 13 and 14 with id_upper 12, all with id_group 3.
        int idx = first;
        for (const auto &[old, header] : std::as_const(rows)) {
            const QVariantMap params{{QStringLiteral("tgt_furn"), target.idTipFurn},
                                     {QStringLiteral("tgt_var"), target.idVar},
                                     {QStringLiteral("id_furn"), source.idTipFurn},
                                     {QStringLiteral("id_var"), source.idVar},
                                     {QStringLiteral("new"), idx},
                                     {QStringLiteral("idx"), old}};
            for (auto it = params.begin(); it != params.end(); ++it)
                row.setParam(it.key(), it.value());
            // These two are set apart from the shared map because the detail statements have no
            // such parameters.
            row.setParam(QStringLiteral("group"), group);
            // `first` is the copied header's number, as the header is the first row inserted.
            row.setParam(QStringLiteral("upper"), header ? 0 : first);
            row.execute();
            for (const auto &copy : detailCopies) {
                for (auto it = params.begin(); it != params.end(); ++it)
                    copy->setParam(it.key(), it.value());
                copy->execute();
            }
            ++idx;
        }
    });
    return group;
}

void DeleteFurnRowDetails(fb::Transaction &tr, TFurnVarKey var, int idx)
{
    // The row itself may be gone already.
    QVariantMap params = varParams(var);
    params.insert(QStringLiteral("idx"), idx);
    // Details are matched by number alone, not through the row table as in deleteDetails, so this
    // works before or after the row's own deletion.
    for (const char *table : kRowDetails)
        RunSql(tr,
               QStringLiteral("delete from %1 where id_furn = :id_furn and id_furn_var = :id_var and idx = :idx")
                   .arg(QLatin1String(table)),
               params);
}

void DeleteFurnGroupRows(fb::Transaction &tr, TFurnVarKey var, int idGroup)
{
    // Headers have id_upper 0 and are left for the caller to delete. The text is used in both
    // statements, so each has to alias the row table as s.
    const QString rows = QStringLiteral("s.id_group = :id_group and s.id_upper > 0");
    QVariantMap params{{QStringLiteral("id_group"), idGroup}};
    // Details go first: they are found through their rows, and once the rows are deleted nothing
    // would match.
    deleteDetails(tr, var, rows, params);
    params.insert(varParams(var));
    RunSql(tr,
           QStringLiteral("delete from rsh_str_furns s where s.id_furn = :id_furn and s.id_furn_var = :id_var and ") + rows,
           params);
}

void DeleteFurnVarContent(fb::Transaction &tr, TFurnVarKey var)
{
    const QVariantMap params = varParams(var);
    // No row condition is needed here, so the order of tables does not decide what is found. The
    // variant's own row stays. A new detail table added to kRowDetails is covered by every delete
    // here, but the copy functions keep their own lists.
    for (const char *table : kRowDetails)
        RunSql(tr, QStringLiteral("delete from %1 where id_furn = :id_furn and id_furn_var = :id_var").arg(QLatin1String(table)),
               params);
    RunSql(tr, QStringLiteral("delete from rsh_str_furns where id_furn = :id_furn and id_furn_var = :id_var"), params);
    RunSql(tr, QStringLiteral("delete from rsh_spr_tip_furn_elem where id_furn = :id_furn and id_var = :id_var"), params);
}

void DeleteTipFurnContent(fb::Transaction &tr, int idTipFurn)
{
    const QVariantMap params{{QStringLiteral("id_furn"), idTipFurn}};
    for (const char *table : kRowDetails)
        RunSql(tr, QStringLiteral("delete from %1 where id_furn = :id_furn").arg(QLatin1String(table)), params);
    RunSql(tr, QStringLiteral("delete from rsh_str_furns where id_furn = :id_furn"), params);
    RunSql(tr, QStringLiteral("delete from rsh_spr_tip_furn_elem where id_furn = :id_furn"), params);
    // The variants go with the type's content, but the type's own row is left to the caller. This
    // table names the type id_tip_furn.
    RunSql(tr, QStringLiteral("delete from rsh_spr_tip_furn_var where id_tip_furn = :id_furn"), params);
}

// Every variant is listed, whatever its type, with no filter on the one being copied from.
QList<TFurnCopyTarget> FurnCopyTargets(fb::Transaction &tr)
{
    // The variant's own type: a variant left without its type row still
    // names the type it belongs to.
    fb::Query q(tr, QStringLiteral("select v.id_tip, v.id_tip_furn, v.id_var, coalesce(t.name, '') || ' - ' || "
                                   "coalesce(v.name, '') name from rsh_spr_tip_furn_var v left join rsh_spr_tip_furn t "
                                   "on v.id_tip_furn = t.id_tip_furn order by t.name, v.name"));
    q.execute();
    QList<TFurnCopyTarget> targets;
    // Columns are read by position: 1 and 2 make the key, 0 is the variant's id_tip, 3 the joined
    // name. Type "A" with variant "B" gives "... в A - B"; coalesce keeps the caption when either
    // name is null, since joining with null would give null.
    while (q.next())
        targets.append({{q.toInt(1), q.toInt(2)}, q.toInt(0), QStringLiteral("... в ") + q.toString(3)});
    return targets;
}
