/*
 * Sets up the book of crew movement kinds over SPR_BRIG_MOVES: the base window gets its table,
 * columns and callbacks here, and the dialog is a list of fields that the base turns into editors.
 */
#include "refbooks/FrmSprBrigMoves.h"

#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

TFrmSprBrigMoves::TFrmSprBrigMoves(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Виды движения бригад"));
    // CLOUD_ID_TASK is passed apart from the other fields: the grid shows it, but the dialog has
    // no editor for it.
    Book->SetTable(QStringLiteral("SPR_BRIG_MOVES"), QStringLiteral("ID_MOVE"),
                   {QStringLiteral("NAME"), QStringLiteral("SHOW_IN_GRID_DATE"), QStringLiteral("SHOW_IN_GRID_BRIG"),
                    QStringLiteral("NAME_HEAD_DATE"), QStringLiteral("NAME_HEAD_BRIG")},
                   QStringLiteral("name"), {QStringLiteral("CLOUD_ID_TASK")});
    Book->EditRight = Right::BrigadeMovesEdit;
    Book->NewKey = MaxKey(*Book, IdTable::SPR_BRIG_MOVES, IdColumn::ID_MOVE);
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::MoveKind, row.field(QStringLiteral("ID_MOVE")).toInt());
    };
    // The cloud task shows as a mark, not as its number: 17 gives the tick, while null and 0 both
    // give an empty cell.
    Pane->SetColumns({{QStringLiteral("NAME"), QStringLiteral("Наименование"), 260},
                      {QStringLiteral("CLOUD_ID_TASK"), QStringLiteral("Задача из облака"), 120, {},
                       [](const QVariant &v) { return !v.isNull() && v.toInt() != 0 ? QStringLiteral("✔") : QString(); }}});
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprBrigMoves>(row, this); };
}

// The two flags are stored as the letters T and F, so each check editor is given both values. The
// captions are the same in both halves, and the last argument, the date or the crew heading, tells
// the user which column a flag and its name belong to.
TFrmESprBrigMoves::TFrmESprBrigMoves(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Вид движения"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("SHOW_IN_GRID_DATE"), QStringLiteral("Показывать в журнале счетов"), TEditField::Check,
                    {{QString(), QStringLiteral("T")}, {QString(), QStringLiteral("F")}}, {}, QStringLiteral("Дата")},
                   {QStringLiteral("NAME_HEAD_DATE"), QStringLiteral("название колонки"), TEditField::Text, {}, {},
                    QStringLiteral("Дата")},
                   {QStringLiteral("SHOW_IN_GRID_BRIG"), QStringLiteral("Показывать в журнале счетов"), TEditField::Check,
                    {{QString(), QStringLiteral("T")}, {QString(), QStringLiteral("F")}}, {}, QStringLiteral("Бригада")},
                   {QStringLiteral("NAME_HEAD_BRIG"), QStringLiteral("название колонки"), TEditField::Text, {}, {},
                    QStringLiteral("Бригада")}},
                  parent)
{
}
