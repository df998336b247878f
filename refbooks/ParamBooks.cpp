/*
 * Sets up two linked lists, the parameters and the values of the current one. The constructor
 * gives each its SQL, editing right and the handlers for numbering and for the check before
 * deletion. The value list has the parameter list as its master and takes the owner key of a new
 * value from it.
 */
#include "refbooks/ParamBooks.h"

#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "orders/AccUsage.h"
#include "platform/fb/Query.h"
#include "refbooks/BookKeys.h"

TParamBooks::TParamBooks(TFrmData &data, TRefBook &names, QObject *owner) : Names(names), Val(new TRefBook(data, owner))
{
    // The handlers below keep a reference to this transaction, and the value list's numbering also
    // keeps `this`, so both must outlive the last call of a handler.
    fb::Transaction &tr = data.IBTransaction1;

    // Parameters.
    Names.SetTable(QStringLiteral("RSH_PARAM_NAME"), QStringLiteral("ID_PARAM_NAME"),
                   {QStringLiteral("NAME"), QStringLiteral("IS_HIDE")}, QStringLiteral("name"));
    Names.EditRight = Right::TechBooksEdit;
    Names.FeedsCache = true;
    // Values left by a parameter deleted before would fall to a new one.
    Names.NewKey = [&tr](Dataset &row) {
        // Both tables count: with parameters up to 5 and leftover values under 8, the new key lies
        // above 8, not at 6.
        row.setField(QStringLiteral("ID_PARAM_NAME"),
                     NextFreeKey(tr, {{"RSH_PARAM_NAME", "ID_PARAM_NAME"}, {"RSH_PARAM_VALUE", "ID_PARAM_NAME"}}));
    };
    Names.IsUnused = [&tr](const Dataset &row) {
        return IsParamNameUnused(tr, row.field(QStringLiteral("ID_PARAM_NAME")).toInt());
    };
    Names.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        // An insert or a change leaves the values alone; only a deleted parameter takes them
        // along.
        if (what != TRefBook::Write::Deleted)
            return;
        fb::Query q(tr, QStringLiteral("delete from rsh_param_value where id_param_name = :id_param_name"));
        q.setParam(QStringLiteral("id_param_name"), row.value(QStringLiteral("ID_PARAM_NAME")));
        q.execute();
    };

    // Values of the current parameter.
    Val->SetTable(QStringLiteral("RSH_PARAM_VALUE"), QStringLiteral("ID_PARAM_VALUE"),
                  {QStringLiteral("ID_PARAM_NAME"), QStringLiteral("FVALUE")}, QStringLiteral("id_param_value"));
    Val->List.setSelectSql(QStringLiteral("select id_param_value, id_param_name, fvalue from rsh_param_value "
                                          "where id_param_name = :id_param_name order by id_param_value"));
    Val->List.setMaster(&Names.List);
    // The lock keeps other transactions from changing or deleting the parameter's row until this
    // one ends; no row back means the parameter is gone.
    Val->MasterSql = QStringLiteral("select id_param_name from rsh_param_name where id_param_name = :id_param_name with lock");
    Val->EditRight = Right::TechBooksEdit;
    Val->FeedsCache = true;
    // Value ids run over the whole table, so two parameters never share one.
    Val->NewKey = [this, &tr](Dataset &row) {
        row.setField(QStringLiteral("ID_PARAM_VALUE"), NextMaxId(tr, IdTable::RSH_PARAM_VALUE, IdColumn::ID_PARAM_VALUE));
        row.setField(QStringLiteral("ID_PARAM_NAME"), Names.CurrentKey());
    };
    Val->IsUnused = [&tr](const Dataset &row) {
        return IsParamValueUnused(tr, row.field(QStringLiteral("ID_PARAM_NAME")).toInt(),
                                  row.field(QStringLiteral("ID_PARAM_VALUE")).toInt());
    };
}
