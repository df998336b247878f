/*
 * Sets up a chain of linked editable lists for fittings: types, the variants of a type, the side
 * limits and calculation rows of a variant, and the details of a calculation row. Each level is
 * the master of the next, so moving the current row above decides what is read below. The setup
 * methods give the books their SQL, locking queries and hooks for keys, defaults, usage tests and
 * follow-up writes, and these hooks work in the one transaction IBTransaction1. The adding and
 * copying methods then go through the books' Add, some of them changing a hook or query for the
 * length of one call. Content written past the lists is shown by reopening or refreshing them.
 */
#include "refbooks/FurnBooks.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/DbUtils.h"
#include "core/forms/RefBook.h"
#include "orders/AccUsage.h"
#include "platform/fb/Query.h"
#include "refbooks/BookRefs.h"

#include <QObject>

#include <utility>

namespace {

// The insert, update and lock statements are built from this list by splitting it at a comma with
// one space, so the separators must keep that exact form. The two key columns are part of it, so
// an update writes them too.
const QString kVarColumns = QStringLiteral("id_tip_furn, id_var, name, cnt_stor, stor_ruch, is_sliding, is_left_right, "
                                           "id_param_name_side, id_param_value_left, id_param_value_right, kol_side");
// The :old_ parameters are separate from :id_tip_furn and :id_var, because an update sets the key
// columns in the same statement that looks the row up by them.
const QString kVarKey = QStringLiteral("id_tip_furn = :old_id_tip_furn and id_var = :old_id_var");

// Only the select and the lock are built from this list. The update in setupSides names the same
// columns by hand, so a column added here has to be added there as well.
const QString kSideColumns = QStringLiteral("w_min, w_max, alp_min, alp_max, r_min, r_max, is_rotate");
const QString kSideKey = QStringLiteral("id_furn = :old_id_furn and id_var = :old_id_var and n_stor = :old_n_stor");

// The row's own columns without its key. The insert in setupRows adds id_furn, id_furn_var and idx
// by hand, and the update leaves them alone, so a stored row keeps its key.
const QString kStrColumns = QStringLiteral("id_group, id_upper, group_name, id_elem, l_min, l_max, kol, id_mat, id_color, "
                                           "vid_rsh");
const QString kStrKey = QStringLiteral("id_furn = :old_id_furn and id_furn_var = :old_id_furn_var and idx = :old_idx");
// Header rows show their group's name, other rows their length range and
// material; each row the number of its extra materials, kits and conditions.
const QString kStrSelect = QStringLiteral(
    "select s.id_furn, s.id_furn_var, s.idx, s.id_group, s.id_upper, s.group_name, s.id_elem, s.l_min, s.l_max, s.kol, "
    "s.id_mat, s.id_color, s.vid_rsh, "
    "iif(s.id_upper = 0, s.group_name, 'от ' || coalesce(s.l_min, 0) || ' до ' || coalesce(s.l_max, 0)) x_name, "
    "iif(s.id_upper = 0, null, m.art) mat_art, iif(s.id_upper = 0, null, m.name) mat_name, "
    "iif(s.id_upper = 0, null, c.name) color_name, "
    "(select count(*) from rsh_str_furns_elems d where d.id_furn = s.id_furn and d.id_furn_var = s.id_furn_var "
    "and d.idx = s.idx) cnt_m, "
    "(select count(*) from rsh_str_furns_kompl d where d.id_furn = s.id_furn and d.id_furn_var = s.id_furn_var "
    "and d.idx = s.idx) cnt_k, "
    "(select count(*) from rsh_str_furns_params d where d.id_furn = s.id_furn and d.id_furn_var = s.id_furn_var "
    "and d.idx = s.idx) cnt_p "
    "from rsh_str_furns s left join spr_mat m on m.id_mat = s.id_mat left join spr_color c on c.id_color = s.id_color ");

// The row that a detail or a group's material row is stored under.
const QString kRowMaster = QStringLiteral("select idx from rsh_str_furns where id_furn = :id_furn and "
                                          "id_furn_var = :id_furn_var and idx = :%1 with lock");
// The parameters carry the names of a calculation row's fields, id_furn and id_furn_var, although
// the variant's table calls the same values id_tip_furn and id_var.
const QString kVarMaster = QStringLiteral("select id_var from rsh_spr_tip_furn_var where id_tip_furn = :id_furn and "
                                          "id_var = :id_furn_var with lock");

const QString kRowOf = QStringLiteral("id_furn = :id_furn and id_furn_var = :id_furn_var and idx = :idx");
// Serves the details numbered by id. Prim is keyed by n_stor and passes a condition of its own.
const QString kDetailKey =
    QStringLiteral("id_furn = :old_id_furn and id_furn_var = :old_id_furn_var and idx = :old_idx and id = :old_id");

// A detail list of the current calculation row, keyed by `key` within it:
// its select (with names joined), its own columns and the key's condition.
void setDetail(TRefBook &book, Dataset &master, const QString &table, const QString &select, const QString &columns,
               const QString &key, const QString &oldKey, const QString &order)
{
    // The SQL here is in lower case, but fields are addressed in upper case, the form Firebird
    // gives to unquoted names.
    book.KeyField = key.toUpper();
    const QString all = QStringLiteral("id_furn, id_furn_var, idx, ") + key + QStringLiteral(", ") + columns;
    QStringList params, sets;
    // For Elems the list is id_furn, id_furn_var, idx, id, id_mat, id_color, kol. The last of them
    // gives ":kol" for the insert and "kol = :kol" for the update.
    for (QString c : all.split(QStringLiteral(", "))) {
        params.append(QLatin1Char(':') + c);
        sets.append(c + QStringLiteral(" = :") + c);
    }
    // The condition is appended to the caller's select, which therefore has to name the detail
    // table d and must not bring a "where" or "order by" of its own.
    book.List.setSelectSql(select + QStringLiteral(" where d.id_furn = :id_furn and d.id_furn_var = :id_furn_var and "
                                                   "d.idx = :idx order by ") +
                           order);
    // Reads a single detail by its key through the same select, so the joined names come back
    // along with the stored columns.
    book.List.setRefreshSql(select + QStringLiteral(" where d.id_furn = :id_furn and d.id_furn_var = :id_furn_var and "
                                                    "d.idx = :idx and d.") +
                            key + QStringLiteral(" = :") + key);
    book.List.setInsertSql(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, all, params.join(QStringLiteral(", "))));
    book.List.setModifySql(QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), oldKey));
    book.List.setDeleteSql(QStringLiteral("delete from %1 where %2").arg(table, oldKey));
    book.LockSql = QStringLiteral("select %1 from %2 where %3 with lock").arg(all, table, oldKey);
    book.List.setMaster(&master);
    // A detail holds its parent's number in idx itself, so the placeholder becomes "idx".
    // AddMaterialRow fills the same query with "id_upper" to lock a group's header instead.
    book.MasterSql = kRowMaster.arg(QStringLiteral("idx"));
    // Made from the detail's own columns only; the key columns are not in `columns` and so give no
    // references.
    book.Refs = NamedBookRows(columns.split(QStringLiteral(", ")));
    book.FeedsCache = true;
    book.RefreshAfterWrite = true;
}

// Reads a fittings variant "with lock", so that it stays until the
// transaction ends; false when another workstation deleted it.
bool holdVariant(fb::Transaction &tr, int idTipFurn, int idVar)
{
    // Firebird keeps the lock of a row read "with lock" until the transaction ends. No row
    // returned means there is nothing left to hold, which is the false result.
    fb::Query q(tr, QStringLiteral("select id_var from rsh_spr_tip_furn_var where id_tip_furn = :id_tip_furn "
                                   "and id_var = :id_var with lock"));
    q.setParam(QStringLiteral("id_tip_furn"), idTipFurn);
    q.setParam(QStringLiteral("id_var"), idVar);
    q.execute();
    return q.next();
}

} // namespace

// `types` is kept by reference and has to outlive this object. The connections end with `owner`,
// but their lambdas and several hooks hold `this`, so the object must stay at its address for as
// long as the books can store or emit.
TFurnBooks::TFurnBooks(TFrmData &data, TRefBook &types, QObject *owner)
    : Types(types), Var(new TRefBook(data, owner)), Side(new TRefBook(data, owner)), Str(new TRefBook(data, owner)),
      Elems(new TRefBook(data, owner)), Kompl(new TRefBook(data, owner)), Params(new TRefBook(data, owner)),
      Prim(new TRefBook(data, owner)), m_data(data)
{
    setupTypes();
    setupVariants();
    setupSides();
    setupRows();
    setupDetails();
    // The side limits and rows follow a stored variant (its side count, a copy).
    QObject::connect(Var, &TRefBook::Stored, owner, [this] {
        // The side rows, and the content of a copy, are written straight to the database by Var's
        // AfterWrite. The two lists do not see them until they are read again.
        Side->List.reopen();
        Str->List.reopen();
    });
    // The counts of the rows follow their details.
    for (TRefBook *book : {Elems, Kompl, Params, Prim})
        QObject::connect(book, &TRefBook::Stored, owner, [this] { m_rowsStale = true; });
}

void TFurnBooks::setupTypes()
{
    Types.SetTable(QStringLiteral("RSH_SPR_TIP_FURN"), QStringLiteral("ID_TIP_FURN"), {QStringLiteral("NAME")},
                   QStringLiteral("name"));
    fb::Transaction &tr = m_data.IBTransaction1;
    // Stored products name their sashes' type, where a deleted type stays
    // named: its number is never given again.
    Types.NewKey = [&tr](Dataset &row) {
        row.setField(QStringLiteral("ID_TIP_FURN"),
                     NextKeyAbove(tr, Generator::GEN_ID_TIP_FURN, IdTable::RSH_SPR_TIP_FURN, IdColumn::ID_TIP_FURN));
    };
    Types.FeedsCache = true;
    // IsUnused below shows its own text when it refuses, so the book's message is turned off.
    Types.UsageMessage = false;
    Types.UsageTestFirst = true;
    // The question comes after the usage test: the type's variants stay
    // locked until the delete is stored, so no system is given one meanwhile.
    Types.IsUnused = [&tr](const Dataset &row) {
        fb::Query held(tr, QStringLiteral("select id_var from rsh_spr_tip_furn_var where id_tip_furn = :id_tip_furn with lock"));
        held.setParam(QStringLiteral("id_tip_furn"), row.field(QStringLiteral("ID_TIP_FURN")));
        held.execute();
        // The empty loop does the locking: Firebird locks the rows of such a select as they are
        // fetched, so stopping early would leave later variants unlocked. A type without variants
        // locks nothing here.
        while (held.next()) {
        }
        if (IsTipFurnUnused(tr, row.field(QStringLiteral("ID_TIP_FURN")).toInt()))
            return true;
        ShowMessage(msg(MsgId::FittingsInUse));
        return false;
    };
    // A type made later under the same key starts empty.
    Types.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            DeleteTipFurnContent(tr, row.value(QStringLiteral("ID_TIP_FURN")).toInt());
    };
}

void TFurnBooks::setupVariants()
{
    Var->KeyField = QStringLiteral("ID_VAR");
    // The list reads every column of the table, but the statements below write only those in
    // kVarColumns.
    const QString select = QStringLiteral("select * from rsh_spr_tip_furn_var ");
    Var->List.setSelectSql(select + QStringLiteral("where id_tip_furn = :id_tip_furn order by id_var"));
    Var->List.setRefreshSql(select + QStringLiteral("where id_tip_furn = :id_tip_furn and id_var = :id_var"));
    QStringList params, sets;
    for (const QString &c : kVarColumns.split(QStringLiteral(", "))) {
        params.append(QLatin1Char(':') + c);
        sets.append(c + QStringLiteral(" = :") + c);
    }
    Var->List.setInsertSql(QStringLiteral("insert into rsh_spr_tip_furn_var (%1) values (%2)")
                               .arg(kVarColumns, params.join(QStringLiteral(", "))));
    Var->List.setModifySql(QStringLiteral("update rsh_spr_tip_furn_var set %1 where %2")
                               .arg(sets.join(QStringLiteral(", ")), kVarKey));
    Var->List.setDeleteSql(QStringLiteral("delete from rsh_spr_tip_furn_var where ") + kVarKey);
    Var->LockSql = QStringLiteral("select %1 from rsh_spr_tip_furn_var where %2 with lock").arg(kVarColumns, kVarKey);
    Var->List.setMaster(&Types.List);
    // Locks the type that the variant belongs to, so that it cannot be deleted by another
    // transaction while a variant is being stored under it.
    Var->MasterSql = QStringLiteral("select id_tip_furn from rsh_spr_tip_furn where id_tip_furn = :id_tip_furn with lock");
    Var->Refs = ParamRefs(QStringLiteral("ID_PARAM_NAME_SIDE"),
                          {QStringLiteral("ID_PARAM_VALUE_LEFT"), QStringLiteral("ID_PARAM_VALUE_RIGHT")});
    Var->FeedsCache = true;
    Var->RefreshAfterWrite = true;
    fb::Transaction &tr = m_data.IBTransaction1;
    Var->NewKey = [this, &tr](Dataset &row) {
        const int type = Types.CurrentKey().toInt();
        row.setField(QStringLiteral("ID_TIP_FURN"), type);
        // Variant numbers are looked up within one type, so the same ID_VAR may occur under
        // several types. Only the pair with ID_TIP_FURN names a variant, which is why the pair is
        // passed around as TFurnVarKey.
        row.setField(QStringLiteral("ID_VAR"),
                     NextMaxId(tr, IdTable::RSH_SPR_TIP_FURN_VAR, IdColumn::ID_VAR, {{IdColumn::ID_TIP_FURN, type}}));
    };
    // Used for a plain new variant; CopyVariant puts another function here while it adds. The
    // flags are the texts "T" and "F", not booleans, and CNT_STOR is the count that AfterWrite
    // hands to SyncFurnVarSides.
    Var->Defaults = [](Dataset &row) {
        const std::pair<const char *, QVariant> defaults[] = {
            {"CNT_STOR", 4},           {"STOR_RUCH", 0},           {"IS_SLIDING", QStringLiteral("F")},
            {"IS_LEFT_RIGHT", QStringLiteral("T")}, {"ID_PARAM_NAME_SIDE", 0}, {"ID_PARAM_VALUE_LEFT", 0},
            {"ID_PARAM_VALUE_RIGHT", 0}};
        for (const auto &[field, value] : defaults)
            row.setField(QLatin1String(field), value);
    };
    Var->UsageMessage = false;
    Var->UsageTestFirst = true;
    // As for types: the variant stays locked until the delete is stored.
    Var->IsUnused = [&tr](const Dataset &row) {
        // Called for its lock alone. It has to come before the usage test, or the variant could be
        // taken into use between the test and the delete.
        holdVariant(tr, row.field(QStringLiteral("ID_TIP_FURN")).toInt(), row.field(QStringLiteral("ID_VAR")).toInt());
        if (IsFurnVarUnused(tr, row.field(QStringLiteral("ID_TIP_FURN")).toInt(), row.field(QStringLiteral("ID_VAR")).toInt()))
            return true;
        ShowMessage(msg(MsgId::FittingsKitInUse));
        return false;
    };
    // The side rows follow the side count in the same unit of work; a copy
    // brings the source's content, then its sides follow the copy's count.
    Var->AfterWrite = [this, &tr](const QVariantMap &row, TRefBook::Write what) {
        const TFurnVarKey var{row.value(QStringLiteral("ID_TIP_FURN")).toInt(), row.value(QStringLiteral("ID_VAR")).toInt()};
        // A deleted variant must leave here, before the side rows are brought in line with a
        // count, as that step is for variants that still exist.
        if (what == TRefBook::Write::Deleted) {
            DeleteFurnVarContent(tr, var);
            return;
        }
        // The source is set only while CopyVariant runs. A plain insert finds idVar 0 and copies
        // nothing, and an update does not copy in either case.
        if (what == TRefBook::Write::Inserted && m_copySource.idVar != 0) {
            // A source deleted elsewhere while the dialog was open would
            // give an empty copy; the lock keeps it until the copy is stored.
            if (!holdVariant(tr, m_copySource.idTipFurn, m_copySource.idVar))
                throw TBookConflict(true);
            // One type number serves both source and copy: the list holds the variants of the
            // current type only, so a copy is made within the type of its source.
            CopyFurnVarContent(tr, var.idTipFurn, m_copySource.idVar, var.idVar);
        }
        // Comes after the copying, because the count stored with the copy decides. If the source
        // has 4 sides and the dialog was left with 3, the sides are synchronised to 3.
        SyncFurnVarSides(tr, var, row.value(QStringLiteral("CNT_STOR")).toInt());
    };
}

void TFurnBooks::setupSides()
{
    // This list gets no insert or delete statement, since side rows come and go with the variant's
    // side count through SyncFurnVarSides. The user changes only their limits.
    Side->KeyField = QStringLiteral("N_STOR");
    const QString select = QStringLiteral("select id_furn, id_var, n_stor, %1 from rsh_spr_tip_furn_elem ").arg(kSideColumns);
    // The parameters are named after the master's fields, id_tip_furn and id_var, while this table
    // calls the type id_furn. The rows in setupRows are joined to the variant in the same way.
    Side->List.setSelectSql(select + QStringLiteral("where id_furn = :id_tip_furn and id_var = :id_var order by n_stor"));
    Side->List.setModifySql(QStringLiteral("update rsh_spr_tip_furn_elem set w_min = :w_min, w_max = :w_max, "
                                           "alp_min = :alp_min, alp_max = :alp_max, r_min = :r_min, r_max = :r_max, "
                                           "is_rotate = :is_rotate where ") +
                            kSideKey);
    Side->LockSql = QStringLiteral("select %1 from rsh_spr_tip_furn_elem where %2 with lock").arg(kSideColumns, kSideKey);
    Side->List.setMaster(&Var->List);
    Side->FeedsCache = true;
}

void TFurnBooks::setupRows()
{
    Str->KeyField = QStringLiteral("IDX");
    // A header has id_upper 0, so it sorts before the material rows of its group, which follow by
    // their lower length limit. For group 2 with header idx 5, the row with id_upper 0 comes
    // first, then those with id_upper 5, say from 0 and from 600.
    Str->List.setSelectSql(kStrSelect + QStringLiteral("where s.id_furn = :id_tip_furn and s.id_furn_var = :id_var "
                                                       "order by s.id_group, s.id_upper, s.l_min"));
    // The tree needs every row of the variant at once.
    Str->List.setFetchBlock(1000000);
    QStringList params, sets;
    for (const QString &c : kStrColumns.split(QStringLiteral(", "))) {
        params.append(QLatin1Char(':') + c);
        sets.append(c + QStringLiteral(" = :") + c);
    }
    Str->List.setInsertSql(QStringLiteral("insert into rsh_str_furns (id_furn, id_furn_var, idx, %1) values (:id_furn, "
                                          ":id_furn_var, :idx, %2)")
                               .arg(kStrColumns, params.join(QStringLiteral(", "))));
    Str->List.setModifySql(QStringLiteral("update rsh_str_furns set %1 where %2").arg(sets.join(QStringLiteral(", ")), kStrKey));
    Str->List.setDeleteSql(QStringLiteral("delete from rsh_str_furns where ") + kStrKey);
    Str->LockSql = QStringLiteral("select id_furn, id_furn_var, idx, %1 from rsh_str_furns where %2 with lock")
                       .arg(kStrColumns, kStrKey);
    Str->List.setMaster(&Var->List);
    // A group's header is stored under the variant; its material rows under
    // the header (AddMaterialRow).
    Str->MasterSql = kVarMaster;
    Str->Refs = NamedBookRows(kStrColumns.split(QStringLiteral(", ")));
    Str->FeedsCache = true;
    fb::Transaction &tr = m_data.IBTransaction1;
    Str->NewKey = [this, &tr](Dataset &row) {
        const TFurnVarKey var = CurrentVar();
        const std::initializer_list<IdFilter> inVar{{IdColumn::ID_FURN, var.idTipFurn},
                                                    {IdColumn::ID_FURN_VAR, var.idVar}};
        row.setField(QStringLiteral("ID_FURN"), var.idTipFurn);
        row.setField(QStringLiteral("ID_FURN_VAR"), var.idVar);
        row.setField(QStringLiteral("IDX"), NextMaxId(tr, IdTable::RSH_STR_FURNS, IdColumn::IDX, inVar));
        // A header opens a new group and gets the next group number in the variant; a null
        // ID_UPPER counts as 0 here too. A material row has its header's group from
        // AddMaterialRow.
        if (row.field(QStringLiteral("ID_UPPER")).toInt() == 0)
            row.setField(QStringLiteral("ID_GROUP"), NextMaxId(tr, IdTable::RSH_STR_FURNS, IdColumn::ID_GROUP, inVar));
    };
    // A deleted row takes what hangs on it; a deleted header its group's rows.
    Str->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what != TRefBook::Write::Deleted)
            return;
        const TFurnVarKey var{row.value(QStringLiteral("ID_FURN")).toInt(), row.value(QStringLiteral("ID_FURN_VAR")).toInt()};
        if (row.value(QStringLiteral("ID_UPPER")).toInt() == 0)
            DeleteFurnGroupRows(tr, var, row.value(QStringLiteral("ID_GROUP")).toInt());
        // Done for a header as well as for a material row, after the group's rows have gone. The
        // values come from the map because the row itself is already deleted.
        DeleteFurnRowDetails(tr, var, row.value(QStringLiteral("IDX")).toInt());
    };
}

void TFurnBooks::setupDetails()
{
    setDetail(*Elems, Str->List, QStringLiteral("rsh_str_furns_elems"),
              QStringLiteral("select d.*, m.art mat_art, m.name mat_name, c.name color_name from rsh_str_furns_elems d "
                             "left join spr_mat m on m.id_mat = d.id_mat left join spr_color c on c.id_color = d.id_color"),
              QStringLiteral("id_mat, id_color, kol"), QStringLiteral("id"), kDetailKey, QStringLiteral("d.id"));
    setDetail(*Kompl, Str->List, QStringLiteral("rsh_str_furns_kompl"),
              QStringLiteral("select d.*, k.name kompl_name from rsh_str_furns_kompl d left join spr_rsh_kompl_zag k "
                             "on k.id_kompl = d.id_kompl"),
              QStringLiteral("id_kompl, kol"), QStringLiteral("id"), kDetailKey, QStringLiteral("d.id"));
    setDetail(*Params, Str->List, QStringLiteral("rsh_str_furns_params"),
              QStringLiteral("select d.*, n.name param_name, v.fvalue param_value from rsh_str_furns_params d "
                             "left join rsh_param_name n on n.id_param_name = d.id_param_name "
                             "left join rsh_param_value v on v.id_param_value = d.id_param_value"),
              QStringLiteral("id_param_name, id_param_value"), QStringLiteral("id"), kDetailKey, QStringLiteral("d.id"));
    // The key is n_stor instead of a running id, so a calculation row can hold its limits once per
    // n_stor. There are no names to join.
    setDetail(*Prim, Str->List, QStringLiteral("rsh_str_furns_prim"), QStringLiteral("select d.* from rsh_str_furns_prim d"),
              QStringLiteral("w_min, w_max, alp_min, alp_max, r_min, r_max"), QStringLiteral("n_stor"),
              QStringLiteral("id_furn = :old_id_furn and id_furn_var = :old_id_furn_var and idx = :old_idx and "
                             "n_stor = :old_n_stor"),
              QStringLiteral("d.n_stor"));
    // A new detail takes its parent's key from the current calculation row, so Str must stand on
    // the intended row when a detail is added.
    const auto rowKey = [this](Dataset &row) {
        row.setField(QStringLiteral("ID_FURN"), Str->List.field(QStringLiteral("ID_FURN")));
        row.setField(QStringLiteral("ID_FURN_VAR"), Str->List.field(QStringLiteral("ID_FURN_VAR")));
        row.setField(QStringLiteral("IDX"), Str->List.field(QStringLiteral("IDX")));
    };
    fb::Transaction &tr = m_data.IBTransaction1;
    for (TRefBook *book : {Elems, Kompl, Params}) {
        const IdTable table = book == Elems   ? IdTable::RSH_STR_FURNS_ELEMS
                              : book == Kompl ? IdTable::RSH_STR_FURNS_KOMPL
                                              : IdTable::RSH_STR_FURNS_PARAMS;
        book->NewKey = [&tr, rowKey, table](Dataset &row) {
            // Has to run first: the next ID is looked up among the details of the calculation row
            // whose three key fields are set here.
            rowKey(row);
            row.setField(QStringLiteral("ID"), NextMaxId(tr, table, IdColumn::ID,
                                                         {{IdColumn::ID_FURN, row.field(QStringLiteral("ID_FURN")).toInt()},
                                                          {IdColumn::ID_FURN_VAR, row.field(QStringLiteral("ID_FURN_VAR")).toInt()},
                                                          {IdColumn::IDX, row.field(QStringLiteral("IDX")).toInt()}}));
        };
    }
    // Only the parent's key is filled in. N_STOR is not numbered here and must be set by whoever
    // fills the row.
    Prim->NewKey = rowKey;
    Kompl->Defaults = [](Dataset &row) { row.setField(QStringLiteral("KOL"), 1.0); };
    // Appended after setDetail, which assigns Refs anew and would drop anything added before it.
    Kompl->Refs.append(KitRef(QStringLiteral("ID_KOMPL")));
    Params->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("ID_PARAM_NAME"), -1);
        row.setField(QStringLiteral("ID_PARAM_VALUE"), -1);
    };
}

TFurnVarKey TFurnBooks::CurrentVar() const
{
    // Without a current row the result is the empty key, the same value that CopyVariant uses for
    // "no source".
    if (Var->List.currentRow() < 0)
        return {};
    return {Var->List.field(QStringLiteral("ID_TIP_FURN")).toInt(), Var->List.field(QStringLiteral("ID_VAR")).toInt()};
}

bool TFurnBooks::StrIsHeader() const
{
    // ID_UPPER 0 marks a header. With no current row the answer is false, so CopyGroupTo does
    // nothing on an empty list.
    return Str->List.currentRow() >= 0 && Str->List.field(QStringLiteral("ID_UPPER")).toInt() == 0;
}

bool TFurnBooks::CopyVariant(const std::function<bool(Dataset &row)> &edit)
{
    if (Var->IsEmpty())
        return false;
    // Taken before Add brings a new row into the list, after which the current row need no longer
    // be the source.
    const QVariantMap source = RowValues(Var->List);
    m_copySource = CurrentVar();
    const auto defaults = Var->Defaults;
    // The copy's dialog shows every value of the source; its insert stores
    // the variant's own columns.
    Var->Defaults = [&source](Dataset &row) {
        // The two key fields are left out because NewKey gives the copy its own. NAME is copied
        // with the rest and then replaced by the source's name, a space and the copy text.
        for (auto it = source.begin(); it != source.end(); ++it)
            if (it.key() != QStringLiteral("ID_TIP_FURN") && it.key() != QStringLiteral("ID_VAR"))
                row.setField(it.key(), it.value());
        row.setField(QStringLiteral("NAME"),
                     source.value(QStringLiteral("NAME")).toString() + QLatin1Char(' ') + msg(MsgId::FittingsCopy));
    };
    const bool added = Var->Add(edit);
    Var->Defaults = defaults;
    // Back to plain adding: with a source left here, AfterWrite would fill the next new variant
    // with the copied content.
    m_copySource = {};
    return added;
}

bool TFurnBooks::AddGroup(const std::function<bool(Dataset &row)> &edit)
{
    if (Var->IsEmpty())
        return false;
    return Str->Add([&](Dataset &row) {
        // Set before the dialog's function runs, so it sees zeros, not nulls. ID_UPPER 0 is what
        // makes the row a header.
        for (const char *field : {"ID_UPPER", "ID_ELEM", "L_MIN", "L_MAX", "KOL", "ID_MAT", "ID_COLOR", "VID_RSH"})
            row.setField(QLatin1String(field), 0);
        return edit(row);
    });
}

bool TFurnBooks::AddMaterialRow(int idMat, const std::function<bool(Dataset &row)> &edit)
{
    if (Str->IsEmpty())
        return false;
    const int group = Str->List.field(QStringLiteral("ID_GROUP")).toInt();
    // The new row goes under the header of the current group, whichever of its rows is current. On
    // the header with idx 5 the result is its own 5; on a material row with idx 8 and id_upper 5
    // it is again 5. Groups therefore stay one level deep.
    const int upper = StrIsHeader() ? Str->List.field(QStringLiteral("IDX")).toInt()
                                    : Str->List.field(QStringLiteral("ID_UPPER")).toInt();
    // For this one Add the locked parent is the header named by the new row's id_upper, not the
    // variant. Without it a row could be stored under a header that was deleted meanwhile.
    Str->MasterSql = kRowMaster.arg(QStringLiteral("id_upper"));
    const bool added = Str->Add([&](Dataset &row) {
        const std::pair<const char *, QVariant> values[] = {
            {"ID_MAT", idMat}, {"ID_GROUP", group}, {"ID_UPPER", upper}, {"ID_ELEM", 0}, {"L_MIN", 0},
            {"L_MAX", 0},      {"KOL", 1},          {"VID_RSH", 0}};
        for (const auto &[field, value] : values)
            row.setField(QLatin1String(field), value);
        return edit(row);
    });
    // Headers are stored through the same book, so AddGroup needs the variant's query back in
    // place.
    Str->MasterSql = kVarMaster;
    return added;
}

bool TFurnBooks::AddDetailMaterial(int idMat, const std::function<bool(Dataset &row)> &edit)
{
    if (Str->IsEmpty())
        return false;
    // The material and an amount of 1 are only the starting values; `edit` runs after them and may
    // change both. The key comes from the Elems book's NewKey.
    return Elems->Add([&](Dataset &row) {
        row.setField(QStringLiteral("ID_MAT"), idMat);
        row.setField(QStringLiteral("KOL"), 1.0);
        return edit(row);
    });
}

QList<TFurnCopyTarget> TFurnBooks::CopyTargets() const
{
    return FurnCopyTargets(m_data.IBTransaction1);
}

void TFurnBooks::CopyGroupTo(TFurnVarKey target)
{
    // Only whole groups are copied, so the call is ignored on a material row and without a current
    // row.
    if (!StrIsHeader())
        return;
    ::CopyGroupTo(m_data.IBTransaction1, CurrentVar(), Str->List.field(QStringLiteral("ID_GROUP")).toInt(), target);
    // The free function writes past the Str book, so the flag makes Changed report the copy. It is
    // not cleared here, and Changed stays true from then on.
    m_copied = true;
    // Only a copy into the variant on screen adds rows to the shown list; another variant's rows
    // are read when it becomes current.
    if (target == CurrentVar())
        Str->Refresh();
}

bool TFurnBooks::TakeRowsStale()
{
    // Reading the flag also clears it, so one stored detail is reported once, however many details
    // were stored before the call. A caller that gets true has to refresh the rows itself, as
    // their counts cnt_m, cnt_k and cnt_p come from subqueries in the select.
    return std::exchange(m_rowsStale, false);
}

bool TFurnBooks::Changed() const
{
    return m_copied || Side->Changed() || Str->Changed();
}
