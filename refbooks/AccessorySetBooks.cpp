/*
 * Wires three linked lists over Firebird tables: groups, the sets of a group, and the lines of a
 * set. The constructor does no reading or writing itself; it hands SQL texts and callbacks to the
 * TRefBook objects, which use them later. Control runs down the chain: the current group row
 * narrows the sets, the current set row narrows the lines. Deletes run down too, through the
 * callbacks, in the one shared transaction. The callbacks keep references to that transaction and
 * to this object, so both must stay alive as long as the lists are used.
 */
#include "refbooks/AccessorySetBooks.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"
#include "refbooks/BookRefs.h"
#include "refbooks/BookSql.h"
#include "refbooks/ParamConditions.h"

namespace {

// The left join keeps a set whose material is not found, with null MAT_ART and MAT_NAME. The text
// ends in a space because a where clause is appended to it.
const QString kZagSelect = QStringLiteral(
    "select z.id_nabor, z.id_group, z.name, z.id_mat, z.id_color, z.stor_def, z.s_not, m.art mat_art, m.name mat_name "
    "from aks_nabor_zag z left join spr_mat m on m.id_mat = z.id_mat ");
// Used in the insert, in the lock and, split at comma and space, for the references. A new column
// also needs its placeholder in the insert, at the same position, and its assignment in the
// update.
const QString kCntColumns = QStringLiteral("id_mat, id_color, kol, razmer, koeff, step_round, vid_rsh, alp_min, alp_max");
const QString kCntSelect = QStringLiteral(
    "select c.id_nabor, c.id_str, c.id_mat, c.id_color, c.kol, c.razmer, c.koeff, c.step_round, c.vid_rsh, c.alp_min, "
    "c.alp_max, m.art mat_art, m.name mat_name from aks_nabor_cnt c left join spr_mat m on m.id_mat = c.id_mat ");
} // namespace

TAccessorySetBooks::TAccessorySetBooks(TFrmData &data, TRefBook &groups, QObject *owner)
    : Groups(groups), Zag(new TRefBook(data, owner)), Cnt(new TRefBook(data, owner))
{
    fb::Transaction &tr = data.IBTransaction1;

    // Groups.
    Groups.SetTable(QStringLiteral("AKS_NABOR_GROUP"), QStringLiteral("ID_GROUP"),
                   {QStringLiteral("ID_UPPER"), QStringLiteral("NAME"), QStringLiteral("RAZMER")}, QStringLiteral("name"));
    Groups.FeedsCache = true;
    Groups.NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_GROUP"), NextMaxId(tr, IdTable::AKS_NABOR_GROUP, IdColumn::ID_GROUP));
        row.setField(QStringLiteral("ID_UPPER"), 0);
    };
    Groups.Defaults = [](Dataset &row) { row.setField(QStringLiteral("RAZMER"), 0.0); };
    // Its sets would fall to a group made later under the same key.
    Groups.IsUnused = [&tr](const Dataset &row) {
        // Stops at the first set found; no row back means that the group may be deleted.
        fb::Query q(tr, QStringLiteral("select first 1 1 from aks_nabor_zag where id_group = :id_group"));
        q.setParam(QStringLiteral("id_group"), row.field(QStringLiteral("ID_GROUP")));
        q.execute();
        return !q.next();
    };

    // Sets of the current group.
    Zag->SetTable(QStringLiteral("AKS_NABOR_ZAG"), QStringLiteral("ID_NABOR"),
                  {QStringLiteral("ID_GROUP"), QStringLiteral("NAME"), QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"),
                   QStringLiteral("STOR_DEF"), QStringLiteral("S_NOT")},
                  QStringLiteral("name"));
    Zag->List.setSelectSql(kZagSelect + QStringLiteral("where z.id_group = :id_group order by z.name"));
    // Looks the set up by its own key without the group, so the row is still found when its
    // ID_GROUP was changed.
    Zag->List.setRefreshSql(kZagSelect + QStringLiteral("where z.id_nabor = :id_nabor"));
    Zag->List.setMaster(&Groups.List);
    Zag->Refs = NamedBookRows({QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR")});
    Zag->FeedsCache = true;
    // MAT_ART and MAT_NAME come from the join, so a changed ID_MAT needs the row read again to
    // show the matching names.
    Zag->RefreshAfterWrite = true;
    // Stored products name the sets of their accessories, where a deleted
    // set stays named: its number is never given again.
    Zag->NewKey = [this, &tr](Dataset &row) {
        row.setField(QStringLiteral("ID_NABOR"),
                     NextKeyAbove(tr, Generator::GEN_ID_NABOR, IdTable::AKS_NABOR_ZAG, IdColumn::ID_NABOR));
        // Taken when the row is made, so the set goes to the group that is current at that moment.
        row.setField(QStringLiteral("ID_GROUP"), Groups.CurrentKey());
    };
    Zag->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("STOR_DEF"), 0);
        row.setField(QStringLiteral("S_NOT"), 0);
    };
    Zag->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const int set = row.value(QStringLiteral("ID_NABOR")).toInt();
        // The zero stands where the line list passes ID_STR: here the conditions of all lines of
        // the set go at once. The lines are then deleted by plain SQL, which does not pass through
        // the AfterWrite of Cnt, so their conditions have to be removed here.
        DeleteParamConditions(tr, 0, TConditionKind::AccessorySetLine, 0, set);
        RunBookSql(tr, QStringLiteral("delete from aks_nabor_cnt where id_nabor = :id_nabor"),
            {{QStringLiteral("id_nabor"), set}});
    };

    // Lines of the current set.
    Cnt->KeyField = QStringLiteral("ID_STR");
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where c.id_nabor = :id_nabor order by c.id_str"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where c.id_nabor = :id_nabor and c.id_str = :id_str"));
    Cnt->List.setInsertSql(QStringLiteral("insert into aks_nabor_cnt (id_nabor, id_str, %1) values (:id_nabor, :id_str, "
                                          ":id_mat, :id_color, :kol, :razmer, :koeff, :step_round, :vid_rsh, :alp_min, :alp_max)")
                               .arg(kCntColumns));
    // The row is matched by the key it had before the edit. Neither key column is assigned, so an
    // edit cannot move a line to another set or renumber it.
    Cnt->List.setModifySql(QStringLiteral(
        "update aks_nabor_cnt set id_mat = :id_mat, id_color = :id_color, kol = :kol, razmer = :razmer, koeff = :koeff, "
        "step_round = :step_round, vid_rsh = :vid_rsh, alp_min = :alp_min, alp_max = :alp_max "
        "where id_nabor = :old_id_nabor and id_str = :old_id_str"));
    Cnt->List.setDeleteSql(QStringLiteral("delete from aks_nabor_cnt where id_nabor = :old_id_nabor and id_str = :old_id_str"));
    Cnt->LockSql = QStringLiteral("select id_nabor, id_str, %1 from aks_nabor_cnt where id_nabor = :old_id_nabor "
                                  "and id_str = :old_id_str with lock")
                       .arg(kCntColumns);
    Cnt->List.setMaster(&Zag->List);
    // Of these columns NamedBookRows recognises id_mat and id_color, so a line gets two
    // references; the other columns add none.
    Cnt->Refs = NamedBookRows(kCntColumns.split(QStringLiteral(", ")));
    Cnt->FeedsCache = true;
    Cnt->RefreshAfterWrite = true;
    // Holds the set's row while a line is stored, so that another workstation cannot delete the
    // set in between and leave the line without one.
    Cnt->MasterSql = QStringLiteral("select id_nabor from aks_nabor_zag where id_nabor = :id_nabor with lock");
    Cnt->NewKey = [this, &tr](Dataset &row) {
        const int set = Zag->CurrentKey().toInt();
        row.setField(QStringLiteral("ID_NABOR"), set);
        row.setField(QStringLiteral("ID_STR"),
                     NextMaxId(tr, IdTable::AKS_NABOR_CNT, IdColumn::ID_STR, {{IdColumn::ID_NABOR, set}}));
    };
    Cnt->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {{"KOL", 1},     {"RAZMER", 0.0}, {"KOEFF", 1.0},
                                                              {"STEP_ROUND", 0.0}, {"VID_RSH", 0}, {"ALP_MIN", 0},
                                                              {"ALP_MAX", 360}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    Cnt->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            DeleteParamConditions(tr, 0, TConditionKind::AccessorySetLine,
                                  row.value(QStringLiteral("ID_STR")).toInt(), row.value(QStringLiteral("ID_NABOR")).toInt());
    };
}
