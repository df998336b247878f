/*
 * Keeps the counterparties, their groups and their requisites. Rows of the two lists are edited
 * through TRefBook, which calls the rules installed by the constructor; groups have no list here
 * and are changed by SQL, each operation in its own unit of work on the same transaction. The
 * group shown is not a separate field: it lives in the ID parameter of the counterparty list,
 * where the filter, the defaults for new rows and the move between groups all find it. Zero there
 * means all groups.
 */
#include "refbooks/CounterpartyBooks.h"

#include "core/DbUtils.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "orders/AccUsage.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"

namespace {

// The counterparties of all groups, or of one (not of its sub-groups). Both
// read in the order of an index, so that the first screen comes without
// sorting every counterparty.
const QString kAllSql = QStringLiteral("select * from spr_pred order by name");
const QString kGroupSql = QStringLiteral("select * from spr_pred where id_group = :id order by name");

// Columns are read by position, so `sql` must select the group's key, its parent and its name in
// that order.
QList<TPredGroupRow> readGroups(fb::Transaction &tr, const QString &sql)
{
    fb::Query q(tr, sql);
    q.execute();
    QList<TPredGroupRow> groups;
    while (q.next())
        groups.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return groups;
}

} // namespace

TCounterpartyBooks::TCounterpartyBooks(TFrmData &data, TRefBook &preds, QObject *owner)
    : Preds(preds), Rekv(new TRefBook(data, owner)), m_data(data)
{
    fb::Transaction &tr = data.IBTransaction1;

    // Counterparties of the group shown.
    Preds.SetTable(QStringLiteral("SPR_PRED"), QStringLiteral("ID_PRED"),
                   {QStringLiteral("ID_GROUP"), QStringLiteral("NAME"), QStringLiteral("ADRES"), QStringLiteral("PHONE"),
                    QStringLiteral("INN"), QStringLiteral("PASSPORT"), QStringLiteral("S_ACC_PRC"), QStringLiteral("S_IZD_PRC"),
                    QStringLiteral("S_AKS_PRC"), QStringLiteral("S_JOB_PRC"), QStringLiteral("COD_PRED"), QStringLiteral("DEPNO"),
                    QStringLiteral("OGRN"), QStringLiteral("RS"), QStringLiteral("KS"), QStringLiteral("BANK"), QStringLiteral("BIK")},
                   QStringLiteral("name"));
    Preds.List.setSelectSql(kAllSql);
    // The select for all groups has no such parameter; it is set so that ShownGroup has 0 to read
    // from the start.
    Preds.List.setParam(QStringLiteral("ID"), 0);
    Preds.EditRight = Right::CounterpartiesEdit;
    Preds.NewKey = MaxKey(Preds, IdTable::SPR_PRED, IdColumn::ID_PRED);
    Preds.Defaults = [this](Dataset &row) {
        row.setField(QStringLiteral("NAME"), msg(MsgId::CounterpartyNew));
        // While all groups are shown this is 0, so the new counterparty belongs to no group.
        row.setField(QStringLiteral("ID_GROUP"), ShownGroup());
        for (const char *field : {"S_ACC_PRC", "S_IZD_PRC", "S_AKS_PRC", "S_JOB_PRC"})
            row.setField(QLatin1String(field), 0);
    };
    // A counterparty is not stored in a group another workstation deleted
    // meanwhile; "Все" (0) is none.
    Preds.Refs = {{QStringLiteral("ID_GROUP"),
                   QStringLiteral("select id_group from spr_pred_group where id_group = :id_group with lock")}};
    // The usage test first, then the question.
    Preds.UsageTestFirst = true;
    Preds.IsUnused = [&tr](const Dataset &row) { return IsPredUnused(tr, row.field(QStringLiteral("ID_PRED")).toInt()); };
    // Its requisite values go with it.
    Preds.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        if (what == TRefBook::Write::Deleted)
            RunBookSql(tr, QStringLiteral("delete from spr_pred_rekv_value where id_pred = :id_pred"),
                       {{QStringLiteral("id_pred"), row.value(QStringLiteral("ID_PRED"))}});
    };

    // Requisites of the current counterparty: every name, with its value.
    const QString rekvSelect = QStringLiteral(
        "select n.id_rekv id_rekv_name, n.name, v.fvalue, cast(:id_pred as integer) id_pred from spr_pred_rekv_name n "
        "left join spr_pred_rekv_value v on v.id_rekv_name = n.id_rekv and v.id_pred = :id_pred ");
    // Names stand on the left of the join, so a requisite without a value for this counterparty is
    // still listed, with a null FVALUE. The cast puts the counterparty's key into each row, where
    // the storing statement takes it as :id_pred.
    Rekv->List.setSelectSql(rekvSelect + QStringLiteral("order by n.name"));
    // A value another workstation stored since the list was read is not
    // written over.
    Rekv->List.setRefreshSql(rekvSelect + QStringLiteral("where n.id_rekv = :id_rekv_name"));
    // One statement serves both insert and modify: filling in a requisite that was listed without
    // a value is a modify for the list, yet the value table has no row to update.
    const QString storeValue = QStringLiteral(
        "update or insert into spr_pred_rekv_value (id_pred, id_rekv_name, fvalue) values (:id_pred, :id_rekv_name, :fvalue) "
        "matching (id_pred, id_rekv_name)");
    Rekv->List.setInsertSql(storeValue);
    Rekv->List.setModifySql(storeValue);
    Rekv->List.setMaster(&Preds.List);
    // A value is written only for a counterparty and a requisite that are
    // still there; "update or insert" would store it under a gone one.
    Rekv->MasterSql = QStringLiteral("select id_pred from spr_pred where id_pred = :id_pred with lock");
    // A modify can create a value row, as said above, so the counterparty has to be held then too,
    // not just on insert.
    Rekv->MasterOnModify = true;
    // Locks the name, not the value, because the name's row exists even where the counterparty has
    // no value yet.
    Rekv->LockSql = QStringLiteral("select id_rekv id_rekv_name, name from spr_pred_rekv_name "
                                   "where id_rekv = :old_id_rekv_name with lock");
    Rekv->KeyField = QStringLiteral("ID_REKV_NAME");
    Rekv->NewKey = [this, &tr](Dataset &row) {
        // The key is that of a new name, so it is taken over the table of names, while the value
        // stored with it belongs to the current counterparty.
        row.setField(QStringLiteral("ID_REKV_NAME"), NextMaxId(tr, IdTable::SPR_PRED_REKV_NAME, IdColumn::ID_REKV));
        row.setField(QStringLiteral("ID_PRED"), Preds.CurrentKey());
    };
    // The name is every counterparty's.
    Rekv->AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        // The list's own statement stores the value alone; the name goes to its table here. A
        // write other than an insert takes the update branch, and renaming a requisite changes it
        // for all counterparties. Requisites are removed by DeleteRequisite instead.
        const QVariantMap params{{QStringLiteral("id_rekv"), row.value(QStringLiteral("ID_REKV_NAME"))},
                                 {QStringLiteral("name"), row.value(QStringLiteral("NAME")).toString().trimmed()}};
        RunBookSql(tr,
                   what == TRefBook::Write::Inserted
                       ? QStringLiteral("insert into spr_pred_rekv_name (id_rekv, name) values (:id_rekv, :name)")
                       : QStringLiteral("update spr_pred_rekv_name set name = :name where id_rekv = :id_rekv"),
                   params);
    };
}

int TCounterpartyBooks::ShownGroup() const
{
    return Preds.List.param(QStringLiteral("ID")).toInt();
}

void TCounterpartyBooks::ShowGroup(int group)
{
    if (ShownGroup() == group)
        return;
    // Set for 0 as well, though kAllSql does not use it, since ShownGroup reads the group back
    // from here.
    Preds.List.setParam(QStringLiteral("ID"), group);
    Preds.List.setSelectSql(group == 0 ? kAllSql : kGroupSql);
    // A list not yet open just remembers the group and the select, and reads them when it is
    // opened.
    if (Preds.List.isActive())
        Preds.List.reopen();
}

QList<TPredGroupRow> TCounterpartyBooks::Groups() const
{
    // Parents come before their children for groups kept by these methods: AddGroup gives a key
    // above the parent's, and DeleteGroup moves children to a parent with a smaller key. Group 4
    // under 1 and group 6 under 4 thus come as 1, 4, 6.
    return readGroups(m_data.IBTransaction1,
                      QStringLiteral("select id_group, id_upper, name from spr_pred_group order by id_upper, id_group"));
}

QList<TPredGroupRow> TCounterpartyBooks::GroupsByName() const
{
    return readGroups(m_data.IBTransaction1,
                      QStringLiteral("select id_group, id_upper, name from spr_pred_group order by name"));
}

int TCounterpartyBooks::AddGroup(int parent, const QString &name)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    for (int attempt = 1;; ++attempt) {
        // Each attempt has its own unit: after a duplicate key it ends without a commit, and the
        // next one holds the parent again and reads a new maximum. A parent of 0 is the top level
        // and has no row to hold.
        TUnitOfWork unit(tr);
        // The parent is held until the group is stored under it.
        if (parent > 0 && !HoldBookRow(tr, QStringLiteral("spr_pred_group"), QStringLiteral("id_group"), parent))
            throw TBookConflict(true);
        const int key = NextMaxId(tr, IdTable::SPR_PRED_GROUP, IdColumn::ID_GROUP);
        try {
            RunBookSql(tr, QStringLiteral("insert into spr_pred_group (id_group, id_upper, name) values (:id_group, :id_upper, :name)"),
                       {{QStringLiteral("id_group"), key}, {QStringLiteral("id_upper"), parent}, {QStringLiteral("name"), name}});
            unit.Commit();
            return key;
        } catch (const fb::Error &e) {
            // Another workstation took the key: the next one.
            if (e.kind() != fb::ErrorKind::UniqueKey || attempt >= 4)
                throw;
        }
    }
}

void TCounterpartyBooks::RenameGroup(int group, const QString &name)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    TUnitOfWork unit(tr);
    // Without this test, renaming a group that is already gone would change no row and still look
    // like a success.
    if (!HoldBookRow(tr, QStringLiteral("spr_pred_group"), QStringLiteral("id_group"), group))
        throw TBookConflict(true);
    RunBookSql(tr, QStringLiteral("update spr_pred_group set name = :name where id_group = :id_group"),
               {{QStringLiteral("name"), name}, {QStringLiteral("id_group"), group}});
    unit.Commit();
}

bool TCounterpartyBooks::DeleteGroup(int group)
{
    fb::Transaction &tr = m_data.IBTransaction1;
    TUnitOfWork unit(tr);
    // Locked as it is read, so that the parent to which the contents move cannot change before
    // they do.
    fb::Query upper(tr, QStringLiteral("select id_upper from spr_pred_group where id_group = :id_group with lock"));
    upper.setParam(QStringLiteral("id_group"), group);
    upper.execute();
    // The group is already gone: there is nothing to move, and the caller learns it from false,
    // not from an exception.
    if (!upper.next()) {
        upper.close();
        unit.Commit();
        return false;
    }
    // The parent's key is copied out before the query is closed. For group 5 under 2, its
    // sub-groups get parent 2 and its counterparties group 2; for a top-level group the parent is
    // 0, which leaves the counterparties in no group.
    const QVariantMap params{{QStringLiteral("id_group"), group}, {QStringLiteral("id_upper"), upper.value(0).toInt()}};
    upper.close();
    // What the group held moves up a level, so that a group stored later
    // under the same key does not take it over.
    RunBookSql(tr, QStringLiteral("update spr_pred_group set id_upper = :id_upper where id_upper = :id_group"), params);
    RunBookSql(tr, QStringLiteral("update spr_pred set id_group = :id_upper where id_group = :id_group"), params);
    RunBookSql(tr, QStringLiteral("delete from spr_pred_group where id_group = :id_group"), params);
    unit.Commit();
    return true;
}

void TCounterpartyBooks::DeleteRequisite()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    const QVariantMap params{{QStringLiteral("id_rekv"), Rekv->List.field(QStringLiteral("ID_REKV_NAME"))}};
    TUnitOfWork unit(tr);
    // Removes the values of all counterparties, not just the current one, since the name is
    // shared. Both deletes are in one unit, so values and name go together or not at all.
    RunBookSql(tr, QStringLiteral("delete from spr_pred_rekv_value where id_rekv_name = :id_rekv"), params);
    RunBookSql(tr, QStringLiteral("delete from spr_pred_rekv_name where id_rekv = :id_rekv"), params);
    unit.Commit();
    // The deletes went past the list, which would otherwise still show the requisite.
    Rekv->List.reopen();
}

// Returns false when there is no current counterparty or the change was not stored.
bool TCounterpartyBooks::MovePred(int group)
{
    if (Preds.IsEmpty())
        return false;
    const QVariant key = Preds.CurrentKey();
    // Goes through the list's own edit, so that the reference on ID_GROUP is checked and the
    // target group is held while the row is stored.
    if (!Preds.Modify([group](Dataset &row) {
            row.setField(QStringLiteral("ID_GROUP"), group);
            return true;
        }))
        return false;
    // Moved out of the group shown, it leaves the list.
    if (ShownGroup() > 0) {
        Preds.List.reopen();
        // A row still found, as when the target is the group shown, becomes current again.
        // Otherwise the last row does: with 9 rows left that is index 8. An emptied list has no
        // row to select.
        if (!Preds.Locate(key) && !Preds.IsEmpty())
            Preds.List.setCurrentRow(Preds.List.rowCount() - 1);
    }
    return true;
}
