/*
 * Sets up the page for the filling settings of a system, with three linked tables: the settings,
 * the extra material lines and the profiles a setting joins. The constructor describes each table
 * to the base class and attaches a dialog to its pane. The line and element dialogs also get the
 * system's id, because their profile lists depend on it. In both, the combos that depend on the
 * system or on a chosen material are filled after the base constructor has made the editors.
 */
#include "refbooks/FrameSprSysZapoln.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "refbooks/SysEntryCopy.h"
#include "core/forms/ValueLists.h"

#include <QComboBox>

namespace {

// Captions for the grid column. The line dialog has a shorter list of its own with 0, 1 and 4, so
// lines stored with 2 or 3 still show a caption here.
ComboItems consumption()
{
    return {{QStringLiteral("Всего"), 0},
            {QStringLiteral("По длине прилегания"), 1},
            {QStringLiteral("По длине артикула 1"), 2},
            {QStringLiteral("По длине артикула 2"), 3},
            {QStringLiteral("По световому проему"), 4}};
}

} // namespace

TFrameSprSysZapoln::TFrameSprSysZapoln(TFrmData &data, QWidget *parent)
    : TFrameSprSysSettings(data, TSysEntry::Zapoln, parent)
{
    // The list sorts by name; IDX is shown and edited but does not decide the order here.
    SetZag({IdTable::SPR_RSH_ZAPOLN_ZAG,
            {IdColumn::ID_SYS, IdColumn::ID_SOED_ZAPOLN},
            {"IDX", "NAME", "RAZMER", "UGOL_MIN", "UGOL_MAX", "RADIUS_MIN", "RADIUS_MAX", "W_MIN", "W_MAX"},
            {}, {}, {}, QStringLiteral("t.name")},
           {{"IDX", "Порядок", 60}, {"NAME", "Наименование", 200}, {"RAZMER", "Размер", 60},
            {"UGOL_MIN", "Угол мин.", 70}, {"UGOL_MAX", "Угол макс.", 70}, {"RADIUS_MIN", "Радиус мин.", 80},
            {"RADIUS_MAX", "Радиус макс.", 80}, {"W_MIN", "Толщ мин.", 70}, {"W_MAX", "Толщ макс.", 70}});
    Zag.Book->Defaults = [](Dataset &row) {
        // A new setting starts with the full angle range the dialog accepts, 0 to 360. The radius
        // starts at 0 to 10000, while the dialog lets it go up to 100000.
        SetFields(row, {{"IDX", 1}, {"RAZMER", 0.0}, {"UGOL_MIN", 0}, {"UGOL_MAX", 360}, {"RADIUS_MIN", 0},
                        {"RADIUS_MAX", 10000}, {"W_MIN", 0}, {"W_MAX", 0}});
    };
    Zag.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprSysZapoln>(row, this); };

    // The second join to spr_mat reads the profile a line is meant for. It is a left join, so a
    // line whose ID_MAT_PROF matches no material stays in the list with a null MAT2_NAME. With
    // setting 7 current, the condition picks the lines of 0 and of 7, and sorting by
    // id_soed_zapoln first puts the shared ones on top. A shared line is one stored row, so a
    // change made to it under setting 7 shows under the others too.
    TSysTable spec = WithMatColorNames(
        {IdTable::SPR_RSH_ZAPOLN_SPEC,
         {IdColumn::ID_SYS, IdColumn::ID_SOED_ZAPOLN, IdColumn::ID_STR},
         {"ID_MAT", "ID_COLOR", "VID_RASH", "KOL", "RAZMER", "KOEFF", "DELTA_STEP", "UGOL", "ALP_MIN", "ALP_MAX", "ID_MAT_PROF"},
         QStringLiteral(", '(' || m2.art || ') ' || m2.name mat2_name"),
         QStringLiteral("left join spr_mat m2 on m2.id_mat = t.id_mat_prof"),
         // The setting's own lines and those of every setting.
         QStringLiteral("t.id_sys = :id_sys and (t.id_soed_zapoln = 0 or t.id_soed_zapoln = :id_soed_zapoln)"),
         QStringLiteral("t.id_soed_zapoln, t.id_str"),
         TSysTable::PerSystem});
    SetSpec(QStringLiteral("Дополнительная спецификация"), spec,
            {{"MAT_ART", "Артикул", 90}, {"MAT_NAME", "Наименование", 170}, {"COLOR_NAME", "Цвет", 100},
             {"VID_RASH", "База", 120, consumption()}, {"KOL", "Кол-во", 55}, {"RAZMER", "Размер", 55},
             {"KOEFF", "Коэфф.", 55}, {"DELTA_STEP", "Шаг", 45}, {"UGOL", "Угол", 80, CutAngles()},
             {"ALP_MIN", "Угол MIN", 60}, {"ALP_MAX", "Угол MAX", 60}, {"MAT2_NAME", "Для арт.", 150}});
    AddSpecThroughMaterials([](Dataset &row, int idMat, const QString &) {
        // The angle limits start at 0 to 360, the whole range of the dialog, and ID_MAT_PROF at 0,
        // which names no profile.
        SetFields(row, {{"ID_MAT", idMat}, {"ID_COLOR", 0}, {"VID_RASH", 0}, {"KOL", 1.0}, {"RAZMER", 0.0},
                        {"KOEFF", 1.0}, {"DELTA_STEP", 0.0}, {"UGOL", 0}, {"ALP_MIN", 0}, {"ALP_MAX", 360},
                        {"ID_MAT_PROF", 0}});
    });
    // Id is read when the dialog opens, not when the callback is set, so the dialog gets the
    // system that is current at that moment.
    Spec.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprSysZapolnSpec>(Data, Id, row, this); };

    SetElem(QStringLiteral("Соединяемые элементы"),
            WithMatColorNames({IdTable::SPR_RSH_ZAPOLN_ELEM,
                               {IdColumn::ID_SYS, IdColumn::ID_SOED_ZAPOLN, IdColumn::ID_STR},
                               {"ID_MAT", "ID_COLOR"}, {}, {}, {}, QStringLiteral("t.id_str")}),
            {{"MAT_ART", "Артикул", 100}, {"MAT_NAME", "Наименование", 200}, {"COLOR_NAME", "Цвет", 120}});
    // Material 0 means none chosen; the element dialog will not close with OK until it is
    // replaced.
    Elem.Book->Defaults = [](Dataset &row) { SetFields(row, {{"ID_MAT", 0}, {"ID_COLOR", 0}}); };
    Elem.Pane->Edit = [this](Dataset &row, bool isNew) {
        // An element belongs to a setting, so with no settings a new one is refused before the
        // dialog opens.
        return !(isNew && Zag.Book->IsEmpty()) && RunDialog<TFrmESprSysZapolnElem>(Data, Id, row, this);
    };
    SetPrim();
    EnableCopyPaste(TSpecKind::Filling);
    CopyEntriesBy(CopySysZapolnZag);
}

TFrmESprSysZapoln::TFrmESprSysZapoln(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Заполнение для профильной системы"),
                  {{"IDX", "Порядок", TEditField::Int, {}, {}, {}, 1},
                   {"NAME", "Наименование"},
                   {"RAZMER", "Размер", TEditField::Float},
                   {"UGOL_MIN", "Угол наклона от", TEditField::Int, {}, {}, {}, 0, 360},
                   {"UGOL_MAX", "до", TEditField::Int, {}, {}, {}, 0, 360},
                   {"RADIUS_MIN", "Радиус от", TEditField::Int, {}, {}, {}, 0, 100000},
                   {"RADIUS_MAX", "до ", TEditField::Int, {}, {}, {}, 0, 100000},
                   {"W_MIN", "Толщина составного пакета от", TEditField::Int, {}, {}, {}, 0, 10000},
                   {"W_MAX", "до  ", TEditField::Int, {}, {}, {}, 0, 10000}},
                  parent)
{
}

TFrmESprSysZapolnElem::TFrmESprSysZapolnElem(TFrmData &data, int idSys, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элементы соединения"),
                  {{"ID_MAT", "Артикул профиля", TEditField::Combo}, {"ID_COLOR", "Цвет профиля", TEditField::Combo}},
                  parent)
{
    fb::Transaction &tr = data.IBTransaction1;
    FillSysProfilsCombo(tr, idSys, *ComboOf(*this, QStringLiteral("ID_MAT")), false);
    // The combo had no items while the base constructor ran, so the row's profile is set again now
    // that its item can be found.
    SetEditorValue(QStringLiteral("ID_MAT"), row.field(QStringLiteral("ID_MAT")));
    // Colours are refilled for the profile passed in. The callback outlives this constructor: tr
    // refers to the transaction inside data, which must live as long as the dialog, while idSys is
    // a parameter and has to be copied.
    FollowMaterial(*this, QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"), [&tr, idSys](QComboBox &c, const QVariant &mat) {
        FillRshSysMatColorCombo(tr, idSys, c, mat, {0});
    });
    CanClose = [this] {
        // toInt gives 0 for a null value as well, so an empty choice is refused just like a stored
        // 0.
        if (EditorValue(QStringLiteral("ID_MAT")).toInt() != 0)
            return true;
        ShowMessage(msg(MsgId::ChooseMaterial));
        return false;
    };
}

TFrmESprSysZapolnSpec::TFrmESprSysZapolnSpec(TFrmData &data, int idSys, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Спецификация"),
                  {{"ID_MAT", "Артикул", TEditField::Combo, AllMaterials(data.IBTransaction1)},
                   {"ID_COLOR", "Цвет", TEditField::Combo},
                   {"VID_RASH", "Вид расхода", TEditField::Combo,
                    {{QStringLiteral("Всего"), 0}, {QStringLiteral("По длине прилегания"), 1}, {QStringLiteral("По световому проему"), 4}}},
                   {"KOL", "Количество", TEditField::Float},
                   {"RAZMER", "Размер", TEditField::Float},
                   {"KOEFF", "Коэффициент", TEditField::Float},
                   {"UGOL", "Угол", TEditField::Combo, CutAngles()},
                   {"ALP_MIN", "Угол MIN", TEditField::Int, {}, {}, {}, 0, 360},
                   {"ALP_MAX", "Угол MAX", TEditField::Int, {}, {}, {}, 0, 360},
                   {"ID_MAT_PROF", "Для артикула", TEditField::Combo},
                   {"DELTA_STEP", "Шаг", TEditField::Float}},
                  parent)
{
    fb::Transaction &tr = data.IBTransaction1;
    // As in the element dialog, the profile list is filled first and the row's value is set
    // afterwards.
    FillSysProfilsCombo(tr, idSys, *ComboOf(*this, QStringLiteral("ID_MAT_PROF")), true);
    SetEditorValue(QStringLiteral("ID_MAT_PROF"), row.field(QStringLiteral("ID_MAT_PROF")));
    FollowMaterial(*this, QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"), [&tr](QComboBox &c, const QVariant &mat) {
        // The system passed here is 0, not idSys as in the element dialog, so the colour list of a
        // line is not asked for by the current system.
        FillRshSysMatColorCombo(tr, 0, c, mat, {-22, -12, -2});
    });
}
