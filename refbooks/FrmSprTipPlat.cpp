/*
 * Configures the payment types book: its table, key and single text column, the right needed for
 * editing, the source of new keys, the check for rows in use and a one-line name editor in place
 * of a dialog class.
 */
#include "refbooks/FrmSprTipPlat.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

TFrmSprTipPlat::TFrmSprTipPlat(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Справочник типов оплаты"));
    // The list is sorted by key and not by name, so the types stand in the order of their numbers.
    Book->SetTable(QStringLiteral("SPR_TIP_PLAT"), QStringLiteral("ID_TIP_PLAT"), {QStringLiteral("NAME")},
                   QStringLiteral("id_tip_plat"));
    Book->EditRight = Right::PaymentTypesEdit;
    Book->NewKey = MaxKey(*Book, IdTable::SPR_TIP_PLAT, IdColumn::ID_TIP_PLAT);
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::PaymentType, row.field(QStringLiteral("ID_TIP_PLAT")).toInt());
    };
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 300}});
    Pane->Edit = [this](Dataset &row, bool isNew) {
        return EditNameLine(row, QStringLiteral("NAME"), msg(MsgId::PaymentTypeCaption), msg(MsgId::PaymentTypeNew), isNew, this);
    };
    resize(420, 360);
}
