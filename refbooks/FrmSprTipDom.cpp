/*
 * Configures a reference book window over SPR_TIP_DOMS, in which VID separates two kinds of entry.
 * The grid, the usage check and the dialog's list must agree on its numbers: 1 is a readiness
 * kind, 0 a house type.
 */
#include "refbooks/FrmSprTipDom.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/QXUserLawRights.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

namespace {

ComboItems vidItems()
{
    return {{msg(MsgId::HouseTypeCaption), 0}, {msg(MsgId::ReadinessKindCaption), 1}};
}

} // namespace

TFrmSprTipDom::TFrmSprTipDom(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Справочник типов домов, видов готовности"));
    // Ordering by vid before name keeps the entries of one kind together, sorted by name within
    // it.
    Book->SetTable(QStringLiteral("SPR_TIP_DOMS"), QStringLiteral("ID_TIP"), {QStringLiteral("NAME"), QStringLiteral("VID")},
                   QStringLiteral("vid, name"));
    Book->EditRight = Right::HouseTypesEdit;
    Book->NewKey = MaxKey(*Book, IdTable::SPR_TIP_DOMS, IdColumn::ID_TIP);
    Book->Defaults = [](Dataset &row) { row.setField(QStringLiteral("VID"), 0); };
    Book->IsUnused = [this](const Dataset &row) {
        // The kind decides which use of the key is looked up. A null VID reads as 0 through toInt,
        // so such a row is checked as a house type, just as the grid captions it.
        const TBookUse use = row.field(QStringLiteral("VID")).toInt() == 1 ? TBookUse::ReadinessKind : TBookUse::HouseType;
        return IsBookRowUnused(Data.IBTransaction1, use, row.field(QStringLiteral("ID_TIP")).toInt());
    };
    Pane->SetColumns({{QStringLiteral("VID"), QStringLiteral("Вид"), 140, {},
                       [](const QVariant &v) { return v.toInt() == 1 ? msg(MsgId::ReadinessKindCaption) : msg(MsgId::HouseTypeCaption); }},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 300}});
    Pane->Edit = [this](Dataset &row, bool) {
        // Defaults already covers new rows; this is for stored rows with an empty kind, for which
        // the dialog's list has no item.
        if (row.field(QStringLiteral("VID")).isNull())
            row.setField(QStringLiteral("VID"), 0);
        return RunDialog<TFrmESprTipDom>(row, this);
    };
}

TFrmESprTipDom::TFrmESprTipDom(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элемент справочника"),
                  {{QStringLiteral("VID"), QStringLiteral("Вид элемента"), TEditField::Combo, vidItems()},
                   {QStringLiteral("NAME"), QStringLiteral("Наименование")}},
                  parent)
{
}
