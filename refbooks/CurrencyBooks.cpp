/*
 * Fills two reference lists with the SQL and callbacks that tie them to the spr_val and
 * spr_val_kurs tables. The currency list is the master of the rate list, whose statements
 * therefore take :id_val from the current currency. The callbacks refer to the transaction, and
 * the rate list's key callback to this object as well, so both must outlive any use of the lists.
 * Writing a currency also keeps its rates and the base currency constant in step.
 */
#include "refbooks/CurrencyBooks.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "core/forms/RefBook.h"
#include "platform/fb/Query.h"
#include "refbooks/BookUsage.h"

#include <QDate>

namespace {

// The base currency constant names no stored currency.
bool noBaseCurrency(fb::Transaction &tr)
{
    const int base = SpConstGet(tr, QStringLiteral("VAL_BASE")).i_value;
    // Zero or a negative key names no currency; a positive one must still be looked up, as its
    // currency may be gone from spr_val.
    if (base <= 0)
        return true;
    fb::Query q(tr, QStringLiteral("select 1 from spr_val where id_val = :id_val"));
    q.setParam(QStringLiteral("id_val"), base);
    q.execute();
    return !q.next();
}

} // namespace

TCurrencyBooks::TCurrencyBooks(TFrmData &data, TRefBook &currencies, QObject *owner)
    : Currencies(currencies), Kurs(new TRefBook(data, owner))
{
    fb::Transaction &tr = data.IBTransaction1;

    // Currencies.
    Currencies.SetTable(QStringLiteral("SPR_VAL"), QStringLiteral("ID_VAL"),
                        {QStringLiteral("SHORT_NAME"), QStringLiteral("NAME")}, QStringLiteral("id_val"),
                        {QStringLiteral("KURS")});
    Currencies.EditRight = Right::CurrenciesEdit;
    Currencies.FeedsCache = true;
    Currencies.NewKey = MaxKey(Currencies, IdTable::SPR_VAL, IdColumn::ID_VAL);
    Currencies.IsUnused = [&tr](const Dataset &row) {
        return IsBookRowUnused(tr, TBookUse::Currency, row.field(QStringLiteral("ID_VAL")).toInt());
    };
    Currencies.AfterWrite = [&tr](const QVariantMap &row, TRefBook::Write what) {
        const int idVal = row.value(QStringLiteral("ID_VAL")).toInt();
        if (what == TRefBook::Write::Deleted) {
            fb::Query q(tr, QStringLiteral("delete from spr_val_kurs where id_val = :id_val"));
            q.setParam(QStringLiteral("id_val"), idVal);
            q.execute();
        } else if (noBaseCurrency(tr)) {
            // Any write but a deletion gets here, so editing an existing currency also makes it
            // the base when there is none.
            SetSprConst(tr, QStringLiteral("VAL_BASE"), QLatin1Char('I'), QString(), idVal, 0, QDateTime());
            ChangeSettings([idVal](TSettings &s) { s.VAL_BASE = idVal; });
        }
    };

    // Dated rates of the current currency.
    Kurs->List.setSelectSql(QStringLiteral("select id_val, fdate, kurs from spr_val_kurs where id_val = :id_val order by fdate"));
    Kurs->List.setInsertSql(QStringLiteral("insert into spr_val_kurs (id_val, fdate, kurs) values (:id_val, :fdate, :kurs)"));
    // The date is part of the key and can itself be edited, so the row is found by its old values:
    // moving a rate from 1 to 2 May searches for 1 May and stores 2 May.
    Kurs->List.setModifySql(QStringLiteral(
        "update spr_val_kurs set fdate = :fdate, kurs = :kurs where id_val = :old_id_val and fdate = :old_fdate"));
    Kurs->List.setDeleteSql(QStringLiteral("delete from spr_val_kurs where id_val = :old_id_val and fdate = :old_fdate"));
    Kurs->List.setRefreshSql(QStringLiteral("select id_val, fdate, kurs from spr_val_kurs where id_val = :id_val and fdate = :fdate"));
    Kurs->LockSql = QStringLiteral(
        "select id_val, fdate, kurs from spr_val_kurs where id_val = :old_id_val and fdate = :old_fdate with lock");
    Kurs->List.setMaster(&Currencies.List);
    // While this row lock is held, no other transaction can delete the currency that the rate
    // belongs to.
    Kurs->MasterSql = QStringLiteral("select id_val from spr_val where id_val = :id_val with lock");
    Kurs->KeyField = QStringLiteral("FDATE");
    Kurs->EditRight = Right::CurrenciesEditRates;
    Kurs->FeedsCache = true;
    Kurs->Defaults = [](Dataset &row) {
        row.setField(QStringLiteral("FDATE"), QDate::currentDate());
        row.setField(QStringLiteral("KURS"), 1.0);
    };
    Kurs->NewKey = [this](Dataset &row) { row.setField(QStringLiteral("ID_VAL"), Currencies.CurrentKey()); };
}
