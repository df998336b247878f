/*
 * Sets up the list of statuses on the table SPR_STATUS and the dialog that edits one. The base
 * class does the reading, writing and deleting; the code here supplies the key, the order, the
 * right, the check before a delete and the columns.
 */
#include "refbooks/FrmSprStatus.h"

#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

#include <QColor>

TFrmSprStatus::TFrmSprStatus(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Справочник статусов"));
    Book->SetTable(QStringLiteral("SPR_STATUS"), QStringLiteral("ID_STATUS"),
                   {QStringLiteral("IDX"), QStringLiteral("NAME"), QStringLiteral("COLOR")}, QStringLiteral("idx"));
    Book->EditRight = Right::StatusesEdit;
    // The list is ordered by IDX, so reading it again after a write puts a row with a changed IDX
    // in its new place.
    Book->RefreshAfterWrite = true;
    Book->NewKey = MaxKey(*Book, IdTable::SPR_STATUS, IdColumn::ID_STATUS);
    // Asks the database whether the status is in use, by the key of the row given and not of the
    // current one.
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::Status, row.field(QStringLiteral("ID_STATUS")).toInt());
    };
    // The colour shows as a swatch of block characters in that colour.
    Pane->SetColumns({{QStringLiteral("ID_STATUS"), QStringLiteral("Код"), 60},
                      {QStringLiteral("IDX"), QStringLiteral("Порядок"), 70},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 220},
                      {QStringLiteral("COLOR"), QStringLiteral("Цвет"), 80, {},
                       [](const QVariant &v) { return v.isNull() ? QString() : QStringLiteral("██████"); },
                       [](const QVariant &v) { return v.isNull() ? QVariant() : QVariant(WinColorToQColor(v.toInt())); }}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprStatus>(row, this); };
}

// The key is shown in the grid but is not offered here, because NewKey supplies it.
TFrmESprStatus::TFrmESprStatus(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Статус"),
                  {{QStringLiteral("IDX"), QStringLiteral("Порядок"), TEditField::Int},
                   {QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("COLOR"), QStringLiteral("Цвет"), TEditField::Color}},
                  parent)
{
}
