/*
 * Links three lists of the kits book into a chain by giving each its SQL, key numbering and write
 * hooks. The current row of Kits selects the lines in Cnt, and the current row of Cnt selects the
 * conditions in Params. Deletion runs down the same chain: the AfterWrite hooks remove the rows
 * below a deleted one. The hooks share one transaction of the data object, which therefore has to
 * outlive the lists.
 */
#include "refbooks/KitBooks.h"

#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "refbooks/BookKeys.h"
#include "refbooks/BookSql.h"
#include "refbooks/BookRefs.h"

namespace {

// Left joins keep a line in the list when its material or colour has no row in its book; the
// joined names are then null. The trailing space matters, because a where clause is appended
// directly.
const QString kCntSelect = QStringLiteral(
    "select k.id_kompl, k.id_kompl_cnt, k.id_mat, k.id_color, k.norma, k.vid_rsh, m.name mat_name, m.art mat_art, "
    "m.unit mat_unit, c.name color_name from spr_rsh_kompl_cnt k left join spr_mat m on m.id_mat = k.id_mat "
    "left join spr_color c on c.id_color = k.id_color ");
// Both parts are needed: line numbers restart in every kit, so id_kompl_cnt alone would also hit
// lines of other kits.
const QString kCntKey = QStringLiteral("id_kompl = :old_id_kompl and id_kompl_cnt = :old_id_kompl_cnt");
// The value is joined by its own id and by the parameter's id, so a value that belongs to a
// different parameter shows as null instead of a misleading text.
const QString kParamsSelect = QStringLiteral(
    "select p.id_kompl, p.id_kompl_cnt, p.id_kompl_str, p.id_param_name, p.id_param_value, pn.name param_name, "
    "pv.fvalue param_value from spr_rsh_kompl_cnt_params p left join rsh_param_name pn on pn.id_param_name = "
    "p.id_param_name left join rsh_param_value pv on pv.id_param_value = p.id_param_value "
    "and pv.id_param_name = p.id_param_name ");
// Has to stay below kCntKey: constants of one file are initialised in the order they are defined.
const QString kParamsKey = kCntKey + QStringLiteral(" and id_kompl_str = :old_id_kompl_str");

} // namespace

// Kits is only referenced, and the two new lists belong to `owner`, so nothing is deleted here.
// The NewKey functions of Cnt and Params capture `this`; the object must exist as long as those
// lists can add rows.
TKitBooks::TKitBooks(TFrmData &data, TRefBook &kits, QObject *owner)
    : Kits(kits), Cnt(new TRefBook(data, owner)), Params(new TRefBook(data, owner))
{
    // Refers to a member of `data`, not to a local copy, so the functions below may keep using it
    // after the constructor returns.
    fb::Transaction &tr = data.IBTransaction1;

    // Kits.
    Kits.SetTable(QStringLiteral("SPR_RSH_KOMPL_ZAG"), QStringLiteral("ID_KOMPL"), {QStringLiteral("NAME")},
                   QStringLiteral("id_kompl"));
    Kits.FeedsCache = true;
    Kits.EditRight = Right::TechBooksEdit;
    // The child tables are searched as well as the headers. If the last kit is 7 but a leftover
    // line still holds 9, the new key lies above 9; taking 8 and later 9 would give a new kit
    // someone else's lines.
    Kits.NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_KOMPL"), NextFreeKey(tr, {{"SPR_RSH_KOMPL_ZAG", "ID_KOMPL"},
                                                                  {"SPR_RSH_KOMPL_CNT", "ID_KOMPL"},
                                                                  {"SPR_RSH_KOMPL_CNT_PARAMS", "ID_KOMPL"},
                                                                  {"RSH_STR_FURNS_KOMPL", "ID_KOMPL"}}));
    };
    // Fittings lines that bring the kit in.
    Kits.IsUnused = [&tr](const Dataset &row) {
        // "first 1 1" yields a 1 as soon as one fittings line names the kit and no row otherwise,
        // so a null result means the kit is unused.
        return SqlValue(tr, QStringLiteral("select first 1 1 from rsh_str_furns_kompl where id_kompl = :id"),
                        {{QStringLiteral("id"), row.field(QStringLiteral("ID_KOMPL"))}})
            .isNull();
    };
    // Inserts and updates leave the child rows alone. After a delete the kit's key is still taken
    // from the row passed in, and one key clears both child tables.
    Kits.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const QVariantMap key{{QStringLiteral("id"), row.value(QStringLiteral("ID_KOMPL"))}};
        RunSql(tr, QStringLiteral("delete from spr_rsh_kompl_cnt_params where id_kompl = :id"), key);
        RunSql(tr, QStringLiteral("delete from spr_rsh_kompl_cnt where id_kompl = :id"), key);
    };

    // Lines of the current kit.
    Cnt->KeyField = QStringLiteral("ID_KOMPL_CNT");
    Cnt->List.setSelectSql(kCntSelect + QStringLiteral("where k.id_kompl = :id_kompl order by k.id_kompl_cnt"));
    Cnt->List.setRefreshSql(kCntSelect + QStringLiteral("where k.id_kompl = :id_kompl and k.id_kompl_cnt = :id_kompl_cnt"));
    Cnt->List.setInsertSql(QStringLiteral("insert into spr_rsh_kompl_cnt (id_kompl, id_kompl_cnt, id_mat, id_color, norma, "
                                          "vid_rsh) values (:id_kompl, :id_kompl_cnt, :id_mat, :id_color, :norma, :vid_rsh)"));
    // The key columns are not updated, so a line cannot move to another kit or number and its
    // conditions keep pointing at it.
    Cnt->List.setModifySql(QStringLiteral("update spr_rsh_kompl_cnt set id_mat = :id_mat, id_color = :id_color, "
                                          "norma = :norma, vid_rsh = :vid_rsh where ") + kCntKey);
    Cnt->List.setDeleteSql(QStringLiteral("delete from spr_rsh_kompl_cnt where ") + kCntKey);
    // Reads the same four columns that the update writes; a new editable column belongs in both
    // statements.
    Cnt->LockSql = QStringLiteral("select id_mat, id_color, norma, vid_rsh from spr_rsh_kompl_cnt where %1 with lock")
                       .arg(kCntKey);
    Cnt->List.setMaster(&Kits.List);
    Cnt->Refs = NamedBookRows({QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR")});
    // The insert and update carry only ids, so the joined names have to be read again through the
    // refresh query.
    Cnt->RefreshAfterWrite = true;
    Cnt->FeedsCache = true;
    Cnt->EditRight = Right::TechBooksEdit;
    // The lock on the header row keeps another transaction from deleting the kit while a line is
    // being written under it.
    Cnt->MasterSql = QStringLiteral("select id_kompl from spr_rsh_kompl_zag where id_kompl = :id_kompl with lock");
    Cnt->NewKey = [this, &tr](Dataset &row) {
        const int kit = Kits.CurrentKey().toInt();
        row.setField(QStringLiteral("ID_KOMPL"), kit);
        row.setField(QStringLiteral("ID_KOMPL_CNT"),
                     NextMaxId(tr, IdTable::SPR_RSH_KOMPL_CNT, IdColumn::ID_KOMPL_CNT, {{IdColumn::ID_KOMPL, kit}}));
    };
    Cnt->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("NORMA"), 1.0);
        row.setField(QStringLiteral("VID_RSH"), 1);
    };
    Cnt->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunSql(tr, QStringLiteral("delete from spr_rsh_kompl_cnt_params where id_kompl = :kit and id_kompl_cnt = :line"),
                   {{QStringLiteral("kit"), row.value(QStringLiteral("ID_KOMPL"))},
                    {QStringLiteral("line"), row.value(QStringLiteral("ID_KOMPL_CNT"))}});
    };

    // Conditions of the current line.
    Params->KeyField = QStringLiteral("ID_KOMPL_STR");
    Params->List.setSelectSql(kParamsSelect + QStringLiteral("where p.id_kompl = :id_kompl and p.id_kompl_cnt = "
                                                             ":id_kompl_cnt order by p.id_kompl_str"));
    Params->List.setRefreshSql(kParamsSelect + QStringLiteral("where p.id_kompl = :id_kompl and p.id_kompl_cnt = "
                                                              ":id_kompl_cnt and p.id_kompl_str = :id_kompl_str"));
    Params->List.setInsertSql(QStringLiteral(
        "insert into spr_rsh_kompl_cnt_params (id_kompl, id_kompl_cnt, id_kompl_str, id_param_name, id_param_value) "
        "values (:id_kompl, :id_kompl_cnt, :id_kompl_str, :id_param_name, :id_param_value)"));
    Params->List.setModifySql(QStringLiteral("update spr_rsh_kompl_cnt_params set id_param_name = :id_param_name, "
                                             "id_param_value = :id_param_value where ") + kParamsKey);
    Params->List.setDeleteSql(QStringLiteral("delete from spr_rsh_kompl_cnt_params where ") + kParamsKey);
    Params->LockSql = QStringLiteral("select id_param_name, id_param_value from spr_rsh_kompl_cnt_params where %1 with lock")
                          .arg(kParamsKey);
    Params->List.setMaster(&Cnt->List);
    // Locks the parent line, as the line list does with the kit header, so that a condition cannot
    // be left without its line.
    Params->MasterSql = QStringLiteral("select id_kompl_cnt from spr_rsh_kompl_cnt where id_kompl = :id_kompl and "
                                       "id_kompl_cnt = :id_kompl_cnt with lock");
    Params->Refs = NamedBookRows({QStringLiteral("ID_PARAM_NAME"), QStringLiteral("ID_PARAM_VALUE")});
    Params->RefreshAfterWrite = true;
    Params->FeedsCache = true;
    Params->EditRight = Right::TechBooksEdit;
    // Kit and line both come from the current row of Cnt, so the condition lands on the line whose
    // conditions are shown; its number is counted within that pair.
    Params->NewKey = [this, &tr](Dataset &row) {
        const int kit = Cnt->List.field(QStringLiteral("ID_KOMPL")).toInt();
        const int line = Cnt->List.field(QStringLiteral("ID_KOMPL_CNT")).toInt();
        row.setField(QStringLiteral("ID_KOMPL"), kit);
        row.setField(QStringLiteral("ID_KOMPL_CNT"), line);
        row.setField(QStringLiteral("ID_KOMPL_STR"),
                     NextMaxId(tr, IdTable::SPR_RSH_KOMPL_CNT_PARAMS, IdColumn::ID_KOMPL_STR,
                               {{IdColumn::ID_KOMPL, kit}, {IdColumn::ID_KOMPL_CNT, line}}));
    };
}
