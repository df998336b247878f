/*
 * Holds the SQL of the materials book: the list and its filter, the group tree, a material's
 * prices and tip-group links, and changes to many materials at once. Writes run inside a
 * TUnitOfWork that ends with Commit(); a function that returns false or throws leaves its unit
 * without it. Units nest, as when ApplyMatBulkEdit calls ResetPrices. For a bulk edit,
 * MatCommonValues finds the values the materials share, and MatBulkEdit turns changed fields into
 * the assignments that ApplyMatBulkEdit runs.
 */
#include "refbooks/SprMat.h"

#include "core/DbUtils.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

#include <QHash>
#include <QSet>

namespace {

QString joinIds(const QList<int> &ids)
{
    QStringList out;
    out.reserve(ids.size());
    for (int id : ids)
        out.append(QString::number(id));
    return out.join(QLatin1Char(','));
}

// Inserts a row keyed by the largest key plus one; when another workstation
// stored the same key first, the next is taken.
int insertWithMaxKey(fb::Transaction &tr, IdTable table, IdColumn column, const QString &sql, QVariantMap params,
                     const QString &keyParam)
{
    for (int attempt = 1;; ++attempt) {
        // Each attempt has a unit of its own and asks for the largest key again. The fourth
        // duplicate key, like any other error, goes to the caller.
        TUnitOfWork unit(tr);
        const int key = NextMaxId(tr, table, column);
        params.insert(keyParam, key);
        try {
            RunBookSql(tr, sql, params);
            unit.Commit();
            return key;
        } catch (const fb::Error &e) {
            if (e.kind() != fb::ErrorKind::UniqueKey || attempt >= 4)
                throw;
        }
    }
}

// The groups by the group above them, each list by name.
using TGroupsByUpper = QHash<int, QList<TMatGroupNode>>;

// Gives `node` the groups under it and goes down from there. A node at level kMatTreeDepth still
// gets its children, but these get none.
void placeLevel(TGroupsByUpper &byUpper, TMatGroupNode &node, int level)
{
    if (level > kMatTreeDepth)
        return;
    // A group has one upper group: each list is taken once.
    node.children = byUpper.take(node.id);
    for (TMatGroupNode &child : node.children)
        placeLevel(byUpper, child, level + 1);
}

} // namespace

// `sql` has to give the item's value in its first column and its text in the second.
ComboItems ReadComboItems(fb::Transaction &tr, const QString &sql)
{
    fb::Query q(tr, sql);
    q.execute();
    ComboItems items;
    while (q.next())
        items.append({q.toString(1), q.value(0)});
    return items;
}

const QList<int> &MatTypes()
{
    static const QList<int> types{1, 2, 3, 4, 5, 6, 7, 8, 100};
    return types;
}

// Builds the list's query; the caller sets :id, where 0 means every group. The left joins keep a
// material without a group, currency or supplier in the list.
QString MatListSql(const QList<int> &checkedTypes)
{
    QString sql = QStringLiteral(
        "select m.*, g.prc_unit, g.name group_name, v.short_name val_name, p.name pred_name from SPR_MAT m "
        "left join spr_mat_group g on m.id_group = g.id_group "
        "left join spr_val v on v.id_val = m.id_val "
        "left join spr_pred p on p.id_pred = m.id_pred "
        "where ((:id = 0) or (m.id_group = :id))");
    // Unknown and repeated types are dropped: 1, 1, 7, 55 becomes in (1,7).
    QList<int> types;
    for (int t : checkedTypes)
        if (MatTypes().contains(t) && !types.contains(t))
            types.append(t);
    // With no known type checked, or with all of them, there is no filter, and materials whose
    // tip_mat is null or not in MatTypes() are listed too.
    if (!types.isEmpty() && types.size() < MatTypes().size())
        sql += QStringLiteral(" and tip_mat in (") + joinIds(types) + QLatin1Char(')');
    return sql + QStringLiteral(" order by m.art");
}

const QStringList &MatColumns()
{
    static const QStringList columns{
        QStringLiteral("ART"),       QStringLiteral("NAME"),         QStringLiteral("TIP_MAT"),
        QStringLiteral("TYPEL"),     QStringLiteral("VID_TIP_MAT"),  QStringLiteral("ID_GROUP"),
        QStringLiteral("UNIT"),      QStringLiteral("UNIT2"),        QStringLiteral("KOEFF"),
        QStringLiteral("TIP_RAZMER"), QStringLiteral("DUBLE_RASKR"), QStringLiteral("IS_MONT"),
        QStringLiteral("ID_GROUP_COLOR"), QStringLiteral("ID_VAL"),  QStringLiteral("ID_PRED"),
        QStringLiteral("KOD_SO"),    QStringLiteral("KOMMENT"),      QStringLiteral("MASSA"),
        QStringLiteral("H_PROF"),    QStringLiteral("L"),            QStringLiteral("NAPLAV"),
        QStringLiteral("W"),         QStringLiteral("ZENA"),         QStringLiteral("ART_ARM"),
        QStringLiteral("DELTA_ARM"), QStringLiteral("ID_COLOR_DEFAULT"), QStringLiteral("ID_GOST"),
        QStringLiteral("ID_MAT_ARM"), QStringLiteral("IS_PRECISION_ARM"), QStringLiteral("NAHL_SH"),
        QStringLiteral("NAHL_SP"),   QStringLiteral("OPT_FREZA"),    QStringLiteral("OPT_KANT"),
        QStringLiteral("VID_COLOR"), QStringLiteral("ZENA_COLOR1"),  QStringLiteral("ZENA_COLOR2")};
    return columns;
}

// Does not delete price rows the material already has; ResetPrices does.
void CreateZeroPrices(fb::Transaction &tr, int idMat, int idGroupColor)
{
    TUnitOfWork unit(tr);
    TMatPrices(tr).Create(idMat, idGroupColor);
    unit.Commit();
}

// Deleting and creating share one unit, so the old prices are not given up without the new ones.
void ResetPrices(fb::Transaction &tr, int idMat, int idGroupColor)
{
    TUnitOfWork unit(tr);
    TMatPrices prices(tr);
    prices.DeleteOfMaterial(idMat);
    prices.Create(idMat, idGroupColor);
    unit.Commit();
}

// Gives `toMat` the tip-group links of `fromMat` and its prices; the row of `toMat` itself is not
// written here. With samePrices the result is what Copy() returns and idGroupColor is not used.
// Without it, prices are created for idGroupColor, `seen` is not used and the result is empty.
QList<TMatPrices::Copied> CopyMatChildren(fb::Transaction &tr, int fromMat, int toMat, bool samePrices, int idGroupColor,
                                          const QList<TSeenPrice> &seen)
{
    TUnitOfWork unit(tr);
    RunBookSql(tr,
        QStringLiteral("insert into SPR_MAT_TIP (id_mat, id_tip_group) "
                       "select :to_mat, id_tip_group from SPR_MAT_TIP where id_mat = :from_mat"),
        {{QStringLiteral("from_mat"), fromMat}, {QStringLiteral("to_mat"), toMat}});
    TMatPrices prices(tr);
    QList<TMatPrices::Copied> differing;
    if (samePrices)
        differing = prices.Copy(fromMat, toMat, seen);
    else
        prices.Create(toMat, idGroupColor);
    unit.Commit();
    return differing;
}

void DeleteMatChildren(fb::Transaction &tr, int idMat)
{
    TUnitOfWork unit(tr);
    TMatPrices(tr).DeleteOfMaterial(idMat);
    RunBookSql(tr, QStringLiteral("delete from SPR_MAT_TIP where id_mat = :id_mat"), {{QStringLiteral("id_mat"), idMat}});
    unit.Commit();
}

// Returns the ids it left alone because `unused` said no. Each of the others is deleted in a unit
// of its own, so an error at the third leaves the units of the first two committed.
QList<int> DeleteMaterials(fb::Transaction &tr, const QList<int> &ids, const std::function<bool(int)> &unused)
{
    QList<int> kept;
    for (int id : ids) {
        if (!unused(id)) {
            kept.append(id);
            continue;
        }
        TUnitOfWork unit(tr);
        DeleteMatChildren(tr, id);
        RunBookSql(tr, QStringLiteral("delete from SPR_MAT where id_mat = :id_mat"), {{QStringLiteral("id_mat"), id}});
        unit.Commit();
    }
    return kept;
}

// Returns false, with nothing written, if the tip group or a material to be marked is gone.
// Removing marks needs no such check, as a missing row has nothing to delete.
bool MarkTipGroup(fb::Transaction &tr, const QList<int> &ids, int idTipGroup, bool mark)
{
    TUnitOfWork unit(tr);
    if (mark) {
        if (!HoldBookRow(tr, QStringLiteral("SPR_TIP_GROUP_MAT"), QStringLiteral("id_tip_group"), idTipGroup))
            return false;
        for (int id : ids)
            if (!HoldBookRow(tr, QStringLiteral("SPR_MAT"), QStringLiteral("id_mat"), id))
                return false;
    }
    fb::Query has(tr, QStringLiteral("select 1 from SPR_MAT_TIP where id_mat = :id_mat and id_tip_group = :id_tip_group"));
    fb::Query write(tr, mark ? QStringLiteral("insert into SPR_MAT_TIP (id_mat, id_tip_group) values (:id_mat, :id_tip_group)")
                             : QStringLiteral("delete from SPR_MAT_TIP where id_mat = :id_mat and id_tip_group = :id_tip_group"));
    QSet<int> done;
    // Writes just the differences: a material already in the wanted state is passed over, so
    // marking does not insert a second link.
    for (int id : ids) {
        if (done.contains(id))
            continue;
        done.insert(id);
        has.setParam(QStringLiteral("id_mat"), id);
        has.setParam(QStringLiteral("id_tip_group"), idTipGroup);
        has.execute();
        const bool marked = has.next();
        has.close();
        if (marked == mark)
            continue;
        write.setParam(QStringLiteral("id_mat"), id);
        write.setParam(QStringLiteral("id_tip_group"), idTipGroup);
        write.execute();
    }
    unit.Commit();
    return true;
}

int AddTipGroup(fb::Transaction &tr, const QString &name)
{
    return insertWithMaxKey(tr, IdTable::SPR_TIP_GROUP_MAT, IdColumn::ID_TIP_GROUP,
                            QStringLiteral("insert into SPR_TIP_GROUP_MAT (id_tip_group, name) values (:id_tip_group, :name)"),
                            {{QStringLiteral("name"), name}}, QStringLiteral("id_tip_group"));
}

void RenameTipGroup(fb::Transaction &tr, int idTipGroup, const QString &name)
{
    TUnitOfWork unit(tr);
    RunBookSql(tr, QStringLiteral("update SPR_TIP_GROUP_MAT set name = :name where id_tip_group = :id_tip_group"),
        {{QStringLiteral("name"), name}, {QStringLiteral("id_tip_group"), idTipGroup}});
    unit.Commit();
}

void DeleteTipGroup(fb::Transaction &tr, int idTipGroup)
{
    TUnitOfWork unit(tr);
    const QVariantMap id{{QStringLiteral("id_tip_group"), idTipGroup}};
    // The links go before the group they point to.
    RunBookSql(tr, QStringLiteral("delete from SPR_MAT_TIP where id_tip_group = :id_tip_group"), id);
    RunBookSql(tr, QStringLiteral("delete from SPR_TIP_GROUP_MAT where id_tip_group = :id_tip_group"), id);
    unit.Commit();
}

// The root is not a stored row: it has the given name and the default id of TMatGroupNode, and the
// groups stored under that id become its children. A group whose chain of upper groups does not
// lead to the root is not in the result.
TMatGroupNode ReadMatGroupTree(fb::Transaction &tr, const QString &rootName)
{
    // One query for the whole tree: read in name order, each group joins its
    // upper group's list in that order.
    TGroupsByUpper byUpper;
    fb::Query q(tr, QStringLiteral("select id_group, id_upper, name, prc_unit from spr_mat_group "
                                   "where id_group > 0 and id_upper is not null order by name, id_group"));
    q.execute();
    while (q.next()) {
        TMatGroupNode group;
        group.id = q.toInt(0);
        group.name = q.toString(2);
        // A null markup counts as 1, the value AddMatGroup stores.
        group.prcUnit = q.isNull(3) ? 1.0 : q.toDouble(3);
        byUpper[q.toInt(1)].append(std::move(group));
    }
    q.close();
    TMatGroupNode root;
    root.name = rootName;
    placeLevel(byUpper, root, 0);
    return root;
}

int AddMatGroup(fb::Transaction &tr, const QString &name, int upper)
{
    return insertWithMaxKey(tr, IdTable::SPR_MAT_GROUP, IdColumn::ID_GROUP,
                            QStringLiteral("insert into spr_mat_group (name, id_upper, id_group, prc_unit) "
                                           "values (:name, :id_upper, :id_group, 1)"),
                            {{QStringLiteral("name"), name}, {QStringLiteral("id_upper"), upper}},
                            QStringLiteral("id_group"));
}

// prc_unit stays a QVariant so that null survives for the comparison in ModMatGroup. An empty
// result means the group is gone.
std::optional<TMatGroupRow> ReadMatGroup(fb::Transaction &tr, int idGroup)
{
    fb::Query q(tr, QStringLiteral("select name, prc_unit from spr_mat_group where id_group = :id_group"));
    q.setParam(QStringLiteral("id_group"), idGroup);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return TMatGroupRow{q.toString(0), q.value(1)};
}

// Writes only if the group still is what the caller read. If `read` has a markup of 1.2 and 1.3 is
// stored by now, it returns false and the new name is not written either; the same if the group is
// gone.
bool ModMatGroup(fb::Transaction &tr, int idGroup, const TMatGroupRow &read, const QString &name, double prcUnit)
{
    TUnitOfWork unit(tr);
    // The group as stored, locked until the write is published.
    fb::Query stored(tr, QStringLiteral("select name, prc_unit from spr_mat_group where id_group = :id_group with lock"));
    stored.setParam(QStringLiteral("id_group"), idGroup);
    stored.execute();
    // Null is compared first, since as numbers a null and a stored 0 would be equal.
    if (!stored.next() || stored.toString(0) != read.name || stored.isNull(1) != read.prcUnit.isNull() ||
        (!stored.isNull(1) && stored.toDouble(1) != read.prcUnit.toDouble()))
        return false;
    stored.close();
    RunBookSql(tr, QStringLiteral("update spr_mat_group set name = :name, prc_unit = :prc_unit where id_group = :id_group"),
        {{QStringLiteral("name"), name}, {QStringLiteral("prc_unit"), prcUnit}, {QStringLiteral("id_group"), idGroup}});
    unit.Commit();
    return true;
}

// Subgroups and materials move up one level before the group goes: if 7 lies under 3, what was in
// 7 is then in 3. A null upper group counts as 0. If the group is gone already, nothing changes.
void DelMatGroup(fb::Transaction &tr, int idGroup)
{
    TUnitOfWork unit(tr);
    fb::Query upper(tr, QStringLiteral("select id_upper from spr_mat_group where id_group = :id_group with lock"));
    upper.setParam(QStringLiteral("id_group"), idGroup);
    upper.execute();
    if (upper.next()) {
        const QVariantMap params{{QStringLiteral("id_group"), idGroup},
                                 {QStringLiteral("id_upper"), upper.isNull(0) ? 0 : upper.toInt(0)}};
        upper.close();
        RunBookSql(tr, QStringLiteral("update spr_mat_group set id_upper = :id_upper where id_upper = :id_group"), params);
        RunBookSql(tr, QStringLiteral("update spr_mat set id_group = :id_upper where id_group = :id_group"), params);
        RunBookSql(tr, QStringLiteral("delete from spr_mat_group where id_group = :id_group"), params);
    }
    unit.Commit();
}

// 0 and below stand for no stored group, so there is nothing to hold.
bool HoldMatGroup(fb::Transaction &tr, int idGroup)
{
    return idGroup <= 0 || HoldBookRow(tr, QStringLiteral("spr_mat_group"), QStringLiteral("id_group"), idGroup);
}

// Returns false if the group would go into itself or into a group below it, and throws if either
// group is gone.
bool MoveMatGroup(fb::Transaction &tr, int idGroup, int target)
{
    if (idGroup == target)
        return false;
    TUnitOfWork unit(tr);
    if (!HoldMatGroup(tr, idGroup) || !HoldMatGroup(tr, target))
        throw TBookConflict(true);
    fb::Query up(tr, QStringLiteral("select id_upper from spr_mat_group where id_group = :id_group and id_group > 0"));
    QSet<int> seen;
    // Climbs from the target, looking for the group being moved. With 3 above 7 above 9, moving 3
    // into 9 meets 7 and then 3 and is refused; moving 9 into a top-level 3 reaches 0 and is
    // allowed. `seen` stops the climb if the stored groups form a ring.
    for (int at = target; at > 0 && !seen.contains(at);) {
        seen.insert(at);
        up.setParam(QStringLiteral("id_group"), at);
        up.execute();
        if (!up.next())
            break;
        at = up.isNull(0) ? 0 : up.toInt(0);
        up.close();
        if (at == idGroup)
            return false;
    }
    RunBookSql(tr, QStringLiteral("update spr_mat_group set id_upper = :id_upper where id_group = :id_group"),
        {{QStringLiteral("id_upper"), target}, {QStringLiteral("id_group"), idGroup}});
    unit.Commit();
    return true;
}

// Has no condition, so groups that ReadMatGroupTree leaves out are changed too.
void SetMarkupAll(fb::Transaction &tr, double prcUnit)
{
    TUnitOfWork unit(tr);
    RunBookSql(tr, QStringLiteral("update spr_mat_group set prc_unit = :prc_unit"), {{QStringLiteral("prc_unit"), prcUnit}});
    unit.Commit();
}

// Neighbouring chunks share one id: 2500 ids give positions 0 to 1000, 1000 to 2000 and 2000 to
// 2499. Work done per chunk therefore has to allow for meeting an id twice. An empty list gives no
// chunks.
QList<QList<int>> MatIdChunks(const QList<int> &ids)
{
    QList<QList<int>> chunks;
    const qsizetype last = ids.size() - 1;
    for (qsizetype start = 0; start <= last; start += 1000)
        chunks.append(ids.mid(start, qMin(start + 1000, last) - start + 1));
    return chunks;
}

// `column` becomes part of the statement's text, so it must be a column name of spr_mat; the value
// is bound as a parameter.
void SetMatsColumn(fb::Transaction &tr, const QList<int> &ids, const QString &column, const QVariant &value)
{
    TUnitOfWork unit(tr);
    for (const QList<int> &chunk : MatIdChunks(ids))
        RunBookSql(tr, QStringLiteral("update spr_mat set %1 = :value where id_mat in (%2)").arg(column, joinIds(chunk)),
            {{QStringLiteral("value"), value}});
    unit.Commit();
}

// An idPred of 0 or less is written without a check, as there is no row to hold. False means the
// supplier is gone and nothing was written.
bool SetMatsPred(fb::Transaction &tr, const QList<int> &ids, int idPred)
{
    TUnitOfWork unit(tr);
    if (idPred > 0 && !HoldBookRow(tr, QStringLiteral("spr_pred"), QStringLiteral("id_pred"), idPred))
        return false;
    SetMatsColumn(tr, ids, QStringLiteral("id_pred"), idPred);
    unit.Commit();
    return true;
}

void ApplyMatBulkEdit(fb::Transaction &tr, const QList<int> &ids, const TMatBulkEdit &edit)
{
    if (edit.lines.isEmpty() || ids.isEmpty())
        return;
    // The params are keyed by the lower-case names that MatBulkEdit uses. A missing or null id
    // reads as 0, and no row is held for it.
    const bool colorGroup = edit.params.contains(QStringLiteral("id_group_color"));
    const int newGroup = edit.params.value(QStringLiteral("id_group_color")).toInt();
    TUnitOfWork unit(tr);
    // A colour group, supplier or currency given is there, and stays until
    // the materials are written.
    const int newPred = edit.params.value(QStringLiteral("id_pred")).toInt();
    const int newVal = edit.params.value(QStringLiteral("id_val")).toInt();
    if ((colorGroup && newGroup > 0 &&
         !HoldBookRow(tr, QStringLiteral("spr_color_group1"), QStringLiteral("id_group"), newGroup)) ||
        (newPred > 0 && !HoldBookRow(tr, QStringLiteral("spr_pred"), QStringLiteral("id_pred"), newPred)) ||
        (newVal > 0 && !HoldBookRow(tr, QStringLiteral("spr_val"), QStringLiteral("id_val"), newVal)))
        throw TBookConflict(true);
    QList<int> regroup;
    const QList<QList<int>> chunks = MatIdChunks(ids);
    // Read before the update, because afterwards all the materials have the new colour group. If 5
    // has group 2 and 6 has group 3, a change to 3 lists just 5. `seen` keeps an id shared by two
    // chunks from being listed twice.
    if (colorGroup) {
        QSet<int> seen;
        for (const QList<int> &chunk : chunks) {
            fb::Query q(tr, QStringLiteral("select id_mat, id_group_color from spr_mat where id_mat in (%1)").arg(joinIds(chunk)));
            q.execute();
            while (q.next())
                if (!seen.contains(q.toInt(0)) && q.toInt(1) != newGroup) {
                    seen.insert(q.toInt(0));
                    regroup.append(q.toInt(0));
                }
        }
    }
    for (const QList<int> &chunk : chunks)
        RunBookSql(tr, QStringLiteral("Update spr_mat set ") + edit.lines.join(QLatin1Char(',')) +
                           QStringLiteral(" where id_mat in(") + joinIds(chunk) + QLatin1Char(')'),
                   edit.params);
    // Prices are made anew just for the materials whose colour group changed; the others keep
    // theirs.
    for (int id : std::as_const(regroup))
        ResetPrices(tr, id, newGroup);
    unit.Commit();
}

// The order matters to MatCommonValues, which reads the query's fields by their position here.
const QStringList &MatBulkColumns()
{
    static const QStringList columns{
        QStringLiteral("UNIT"),  QStringLiteral("UNIT2"),   QStringLiteral("KOD_SO"),     QStringLiteral("DUBLE_RASKR"),
        QStringLiteral("TYPEL"), QStringLiteral("W"),       QStringLiteral("H_PROF"),     QStringLiteral("L"),
        QStringLiteral("IS_MONT"), QStringLiteral("TIP_MAT"), QStringLiteral("TIP_RAZMER"), QStringLiteral("KOEFF"),
        QStringLiteral("NAPLAV"), QStringLiteral("ID_GROUP_COLOR"), QStringLiteral("ID_VAL"), QStringLiteral("KOMMENT"),
        QStringLiteral("MASSA"), QStringLiteral("ID_PRED")};
    return columns;
}

// Gives the values that are the same in all the materials. For UNIT 1, 1, 2 there is no UNIT in
// the result, while a column that is null everywhere is there with a null value. No rows give an
// empty map.
QVariantMap MatCommonValues(fb::Transaction &tr, const QList<int> &ids)
{
    QVariantMap common;
    QSet<QString> differ;
    bool first = true;
    // This arg() fills %1 with the columns; %2 stays for the ids of each chunk.
    const QString select = QStringLiteral("select %1 from spr_mat where id_mat in (%2)").arg(MatBulkColumns().join(QLatin1Char(',')));
    for (const QList<int> &chunk : MatIdChunks(ids)) {
        fb::Query q(tr, select.arg(joinIds(chunk)));
        q.execute();
        while (q.next()) {
            for (int i = 0; i < MatBulkColumns().size(); ++i) {
                const QString &column = MatBulkColumns().at(i);
                const QVariant value = q.value(i);
                if (first)
                    common.insert(column, value);
                else if (!differ.contains(column) && common.value(column) != value)
                    differ.insert(column);
            }
            first = false;
        }
    }
    for (const QString &column : std::as_const(differ))
        common.remove(column);
    return common;
}

// Turns changed fields, keyed by upper-case column name, into assignments and their parameters:
// UNIT 3 and TYPEL 2 give unit=:unit with a parameter 3, and typel=2 without one. With no changes
// the lines are empty and ApplyMatBulkEdit does nothing.
TMatBulkEdit MatBulkEdit(const QVariantMap &changed)
{
    TMatBulkEdit edit;
    const auto param = [&](const char *column) {
        const QString key = QString::fromLatin1(column).toUpper();
        if (!changed.contains(key))
            return;
        const QString name = QLatin1String(column);
        edit.lines.append(name + QStringLiteral("=:") + name);
        edit.params.insert(name, changed.value(key));
    };
    // Writes the number into the text itself and leaves a null out; param() passes a null on,
    // which empties the column.
    const auto literal = [&](const char *column) {
        const QString key = QString::fromLatin1(column).toUpper();
        if (changed.contains(key) && !changed.value(key).isNull())
            edit.lines.append(QLatin1String(column) + QLatin1Char('=') + QString::number(changed.value(key).toInt()));
    };
    for (const char *column : {"tip_mat", "unit", "unit2", "koeff", "id_group_color", "id_val", "komment", "massa",
                               "id_pred", "kod_so", "is_mont", "tip_razmer"})
        param(column);
    literal("duble_raskr");
    literal("typel");
    for (const char *column : {"h_prof", "l", "naplav"})
        param(column);
    return edit;
}
