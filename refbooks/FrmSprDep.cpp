/*
 * Sets up the book of departments, whose key DEPNO is typed by the user instead of being hidden.
 * The number passes three points: Defaults proposes it, the dialog's CanClose refuses to change
 * one in use, and WriteFailed answers a store that the database rejects. When the window is shown,
 * the settings version is put into the information line by DepVersionLine.
 */
#include "refbooks/FrmSprDep.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "refbooks/BookUsage.h"
#include "core/forms/RefBook.h"

#include <QLabel>

namespace {

// The column stores the letters F, T and C. The grid and the dialog share this list, so a letter
// added here appears in both.
ComboItems recalcItems()
{
    return {{msg(MsgId::NoRecalculation), QStringLiteral("F")},
            {msg(MsgId::RecalcPrice), QStringLiteral("T")},
            {msg(MsgId::RecalcProducts), QStringLiteral("C")}};
}

} // namespace

// Gives an empty string for a version of 0 or less, for an invalid moment and for one at or before
// the start of the epoch, which counts as not set. The message has a printf-style mark, so the
// number is put in by replacing it: version 12 turns "%d" into "12", and the moment is added at
// the end.
QString DepVersionLine(int version, const QDateTime &moment)
{
    if (version <= 0 || !moment.isValid() || moment.toMSecsSinceEpoch() <= 0)
        return QString();
    return QString(msg(MsgId::DepartmentActualSettings)).replace(QLatin1String("%d"), QString::number(version)) +
           moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

TFrmSprDep::TFrmSprDep(TFrmData &data, QWidget *parent) : TFrmRefBook(data, parent)
{
    setWindowTitle(QStringLiteral("Справочник отделов"));
    SetSelectAction(QStringLiteral("AOk"), QStringLiteral("Выбрать"));
    SetCloseAction(QStringLiteral("ACancel"), QStringLiteral("Отмена"));
    Book->SetTable(QStringLiteral("SPR_DEPS"), QStringLiteral("DEPNO"),
                   {QStringLiteral("NAME"), QStringLiteral("FULL_NAME"), QStringLiteral("ADRES"), QStringLiteral("PHONE"),
                    QStringLiteral("MAIL"), QStringLiteral("IS_RECALC_ZENA"), QStringLiteral("IS_IGNORE_PRED"),
                    QStringLiteral("KOEFF_PRICE"), QStringLiteral("KOEFF_SEB"), QStringLiteral("KOEFF_EXP"),
                    QStringLiteral("CLOUD_PHONE"), QStringLiteral("CLOUD_IS_ACT"), QStringLiteral("ID"),
                    QStringLiteral("ID_KEY"), QStringLiteral("STR_GUID")},
                   QStringLiteral("depno"), {QStringLiteral("NSTR_DATETIME"), QStringLiteral("NSTR_VER")});
    Book->EditRight = Right::DepartmentsEdit;
    // The number is taken before the dialog opens, and the user may change it.
    Book->Defaults = [this](Dataset &row) {
        // NextMaxId is asked inside Defaults, and there is no NewKey as in the neighbouring books:
        // the number must already be in the row for the dialog to show it.
        row.setField(QStringLiteral("DEPNO"), NextMaxId(Data.IBTransaction1, IdTable::SPR_DEPS, IdColumn::DEPNO));
        row.setField(QStringLiteral("IS_IGNORE_PRED"), 0);
        row.setField(QStringLiteral("KOEFF_PRICE"), 0);
        row.setField(QStringLiteral("CLOUD_IS_ACT"), 0);
    };
    Book->IsUnused = [this](const Dataset &row) {
        return IsBookRowUnused(Data.IBTransaction1, TBookUse::Department, row.field(QStringLiteral("DEPNO")).toInt());
    };
    // The exception is not examined: whatever the cause, the user gets the same message about
    // numbers. Reading the list again replaces what was being entered with what is stored.
    Book->WriteFailed = [this](const std::exception &) {
        ShowMessage(msg(MsgId::DepartmentNumbersDiffer));
        Book->List.reopen();
        return true;
    };
    Pane->SetColumns({{QStringLiteral("DEPNO"), QStringLiteral("№"), 50},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), 180},
                      {QStringLiteral("FULL_NAME"), QStringLiteral("Полное наименование"), 220},
                      {QStringLiteral("IS_RECALC_ZENA"), QStringLiteral("Пересчет при загрузке"), 150, recalcItems()}});
    // The dialog needs Data as well as the row, since its check on OK queries the database.
    Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprDep>(Data, row, this); };
    resize(700, 420);
}

// An empty line is hidden rather than shown blank. It is worked out at showing, not in the
// constructor, so it follows the settings held at that time.
void TFrmSprDep::FormShow()
{
    TFrmRefBook::FormShow();
    LInfo->setText(DepVersionLine(Settings().NSTR_VER, Settings().NSTR_DATETIME));
    LInfo->setVisible(!LInfo->text().isEmpty());
}

TFrmESprDep::TFrmESprDep(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Отдел"),
                  {{QStringLiteral("DEPNO"), QStringLiteral("Номер отдела"), TEditField::Int, {}, QStringLiteral("Основные"), {}, 0},
                   {QStringLiteral("NAME"), QStringLiteral("Наименование"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("FULL_NAME"), QStringLiteral("Полное наименование"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("ADRES"), QStringLiteral("Адрес"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("PHONE"), QStringLiteral("Телефон"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("MAIL"), QStringLiteral("Электронная почта"), TEditField::Text, {}, QStringLiteral("Основные")},
                   {QStringLiteral("IS_IGNORE_PRED"), QStringLiteral("Не загружать клиентов"), TEditField::Check,
                    {{QString(), 1}, {QString(), 0}}, QStringLiteral("Обмен")},
                   {QStringLiteral("IS_RECALC_ZENA"), QStringLiteral("Пересчет при загрузке"), TEditField::Combo, recalcItems(),
                    QStringLiteral("Обмен")}},
                  parent)
{
    // Orders keep their department's number: a used number stays as it is.
    const QVariant old = row.state() == Dataset::Edit ? row.field(QStringLiteral("DEPNO")) : QVariant();
    // The tests go from cheap to costly. A new department has no old number and passes; 7 left as
    // 7 passes without a query; 7 changed to 9 asks whether 7 is in use, and if so the dialog
    // stays open. It is the old number that is looked up, as the rows that refer to the department
    // carry that one.
    CanClose = [this, &data, old] {
        if (old.isNull() || EditorValue(QStringLiteral("DEPNO")).toInt() == old.toInt() ||
            IsBookRowUnused(data.IBTransaction1, TBookUse::Department, old.toInt()))
            return true;
        ShowMessage(msg(MsgId::DepartmentNumberInUse));
        return false;
    };
    resize(420, 320);
}
