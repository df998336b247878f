/*
 * Sets up the book of crews over SPR_BRIG by handing the base window a table, columns and
 * callbacks for the next key, the in-use check and the edit dialog, which the base builds from two
 * text fields.
 */
#include "refbooks/FrmSprBrig.h"

#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

TFrmSprBrig::TFrmSprBrig(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Справочник бригад"));
    SetSelectAction(QStringLiteral("AOk"), QStringLiteral("ОК"));
    SetCloseAction(QStringLiteral("ACancel"), QStringLiteral("Отмена"));
    SelectNeedsRow = true;
    Book->SetTable(QStringLiteral("SPR_BRIG"), QStringLiteral("ID_BRIG"), {QStringLiteral("NAME"), QStringLiteral("KOMMENT")},
                   QStringLiteral("name"));
    Book->EditRight = Right::BrigadesEdit;
    // ID_BRIG is neither a grid column nor a dialog field, so a new crew's key comes from here and
    // not from the user.
    Book->NewKey = MaxKey(*Book, IdTable::SPR_BRIG, IdColumn::ID_BRIG);
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::Brigade, row.field(QStringLiteral("ID_BRIG")).toInt());
    };
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 220},
                      {QStringLiteral("KOMMENT"), QStringLiteral("Комментарий"), 260}});
    // Whether the row is new is ignored: adding and changing use the same dialog.
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprBrig>(row, this); };
}

TFrmESprBrig::TFrmESprBrig(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Бригада"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("KOMMENT"), QStringLiteral("Комментарий")}},
                  parent)
{
}
