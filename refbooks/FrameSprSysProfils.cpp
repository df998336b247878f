/*
 * Sets up the page for a system's profile entries and the material lines that hang on each, plus
 * one edit dialog for either table. Entries are created through the materials book, while lines
 * start from defaults and are completed in their dialog. The line dialog also receives the
 * material of the current entry, because a line can be tied to a colour of that profile. Both
 * tables carry limits on radius and angle, and new rows start with these wide open.
 */
#include "refbooks/FrameSprSysProfils.h"

#include "core/FrmData.h"
#include "core/forms/RefBook.h"
#include "refbooks/SysEntryCopy.h"
#include "core/forms/ValueLists.h"

#include <QComboBox>

namespace {

// Used by the grid and by the line dialog for VID_RSH, so a code added here appears in both.
ComboItems byLength()
{
    return {{QStringLiteral("Всего"), 0}, {QStringLiteral("По длине"), 1}};
}

} // namespace

TFrameSprSysProfils::TFrameSprSysProfils(TFrmData &data, QWidget *parent)
    : TFrameSprSysSettings(data, TSysEntry::Profil, parent)
{
    // Entry numbers are drawn from a generator, not from the highest number in the table. If
    // entries 5, 6 and 7 exist and 7 is deleted, the highest number plus one would give 7 again,
    // whereas a Firebird generator moves on and is not set back by a rollback.
    SetZag(WithMatColorNames({IdTable::SPR_PR_SYS_PROFILS, {IdColumn::ID_SYS, IdColumn::ID_SYS_STR},
                              {"IDX", "NAME", "ID_MAT", "ID_COLOR", "W_MIN", "W_MAX", "R_MIN", "R_MAX", "ALP_MIN", "ALP_MAX"},
                              {}, {}, {}, {}, TSysTable::Kept, Generator::GEN_ID_SYS_STR}),
           {{"IDX", "Порядок", 60}, {"NAME", "Комплект", 170}, {"MAT_ART", "Материал", 90},
            {"MAT_NAME", "Наименование", 170}, {"COLOR_NAME", "Цвет", 100}, {"W_MIN", "Длина MIN", 70},
            {"W_MAX", "Длина MAX", 70}, {"R_MIN", "Радиус MIN", 70}, {"R_MAX", "Радиус MAX", 70},
            {"ALP_MIN", "Угол MIN", 60}, {"ALP_MAX", "Угол MAX", 60}});
    // The limits equal the full ranges the dialog accepts, 0 to 10000 for length and radius and 0
    // to 360 for the angle, so a new entry is unrestricted until someone narrows it. Each new
    // entry gets IDX 1, whatever the others have.
    AddZagThroughMaterials([](Dataset &row, int idMat, const QString &name) {
        SetFields(row, {{"ID_MAT", idMat}, {"NAME", name}, {"IDX", 1}, {"ID_COLOR", 0}, {"W_MIN", 0}, {"W_MAX", 10000},
                        {"R_MIN", 0}, {"R_MAX", 10000}, {"ALP_MIN", 0}, {"ALP_MAX", 360}});
    });
    Zag.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprSysProfils>(Data, row, this); };

    // The extra join reads spr_color under its own alias c_p, since a line has two colours: its
    // own and the profile colour it is meant for. It is a left join so that a line with
    // ID_COLOR_PROF 0, the default, stays in the list even when no colour has that number.
    SetSpec(QStringLiteral("Спецификация"),
            WithMatColorNames({IdTable::SPR_SYSPROFILS_SPEC, {IdColumn::ID_SYS, IdColumn::ID_SYS_STR, IdColumn::ID_OPER},
                               {"ID_MAT", "ID_COLOR", "ID_COLOR_PROF", "KOL", "VID_RSH", "RAZMER", "KOEFF", "STEP_ROUND",
                                "R_MIN", "R_MAX", "UGOL", "ALP_MIN", "ALP_MAX"},
                               QStringLiteral(", c_p.name color_prof_name"),
                               QStringLiteral("left join spr_color c_p on c_p.id_color = t.id_color_prof")}),
            {{"MAT_ART", "Артикул", 90}, {"MAT_NAME", "Наименование", 170}, {"COLOR_NAME", "Цвет", 100},
             {"COLOR_PROF_NAME", "Для цвета", 100}, {"KOL", "Кол.", 50}, {"VID_RSH", "Вид расчета", 90, byLength()},
             {"RAZMER", "Размер", 55}, {"KOEFF", "Коэфф", 55}, {"STEP_ROUND", "Шаг", 45}, {"R_MIN", "R MIN", 55},
             {"R_MAX", "R MAX", 55}, {"UGOL", "Угол", 80, CutAngles()}, {"ALP_MIN", "Угол MIN", 60},
             {"ALP_MAX", "Угол MAX", 60}});
    // Material, colour, calculation kind and cut angle get no default here and are left to the
    // dialog. The radius and angle limits span the dialog's whole range.
    Spec.Book->Defaults = [](Dataset &row) {
        SetFields(row, {{"ID_COLOR_PROF", 0}, {"KOL", 1.0}, {"RAZMER", 0.0}, {"KOEFF", 1.0}, {"STEP_ROUND", 0.0},
                        {"R_MIN", 0.0}, {"R_MAX", 10000.0}, {"ALP_MIN", 0.0}, {"ALP_MAX", 360.0}});
    };
    // A new line is refused while there is no entry, before the dialog is built. The entry's
    // ID_MAT is read at the moment of editing, so it belongs to the entry selected then.
    Spec.Pane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Zag.Book->IsEmpty()) &&
               RunDialog<TFrmESprSysProfSpec>(Data, Zag.Book->List.field(QStringLiteral("ID_MAT")).toInt(), row, this);
    };
    SetPrim();
    EnableCopyPaste(TSpecKind::Profile);
    CopyEntriesBy(CopySysProfil);
}

// The last two numbers of a limit field are its lowest and highest value; the empty braces only
// hold the places before them. The defaults for new entries use the same bounds, so change both
// together.
TFrmESprSysProfils::TFrmESprSysProfils(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Основной профиль"),
                  {{"IDX", "Порядок", TEditField::Int},
                   {"NAME", "Наименование"},
                   {"ID_MAT", "Материал", TEditField::Combo, AllMaterials(data.IBTransaction1)},
                   {"ID_COLOR", "Цвет", TEditField::Combo},
                   {"W_MIN", "Длина MIN", TEditField::Int, {}, {}, {}, 0, 10000},
                   {"W_MAX", "Длина MAX", TEditField::Int, {}, {}, {}, 0, 10000},
                   {"R_MIN", "Радиус MIN", TEditField::Int, {}, {}, {}, 0, 10000},
                   {"R_MAX", "Радиус MAX", TEditField::Int, {}, {}, {}, 0, 10000},
                   {"ALP_MIN", "Угол MIN", TEditField::Int, {}, {}, {}, 0, 360},
                   {"ALP_MAX", "Угол MAX", TEditField::Int, {}, {}, {}, 0, 360}},
                  parent)
{
    // The colour list depends on the material chosen in this dialog, which is why ID_COLOR is
    // declared without items. Code 0 is the one extra choice here.
    ColorsOfMaterial(*this, data.IBTransaction1, {0});
}

// Two different materials are at work: ID_MAT is what the line adds, while idMatProf is the
// profile the line belongs to and only serves the colour condition.
TFrmESprSysProfSpec::TFrmESprSysProfSpec(TFrmData &data, int idMatProf, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Спецификация на профиль"),
                  {{"ID_MAT", "Материал", TEditField::Combo, AllMaterials(data.IBTransaction1)},
                   {"ID_COLOR", "Цвет", TEditField::Combo},
                   {"ID_COLOR_PROF", "По цвету профиля", TEditField::Combo},
                   {"KOL", "Количество", TEditField::Float},
                   {"VID_RSH", "Вид расчета", TEditField::Combo, byLength()},
                   {"RAZMER", "Размер", TEditField::Float},
                   {"KOEFF", "Коэффициент", TEditField::Float},
                   {"STEP_ROUND", "Шаг округления", TEditField::Float},
                   {"R_MIN", "Радиус MIN", TEditField::Float, {}, {}, {}, 0, 10000},
                   {"R_MAX", "Радиус MAX", TEditField::Float, {}, {}, {}, 0, 10000},
                   {"UGOL", "Угол", TEditField::Combo, CutAngles()},
                   {"ALP_MIN", "Угол MIN", TEditField::Float, {}, {}, {}, 0, 360},
                   {"ALP_MAX", "Угол MAX", TEditField::Float, {}, {}, {}, 0, 360}},
                  parent)
{
    fb::Transaction &tr = data.IBTransaction1;
    // This list comes from the entry's material and is filled once, since that material cannot
    // change while the dialog is open.
    FillRshMatColorCombo(tr, *ComboOf(*this, QStringLiteral("ID_COLOR_PROF")), idMatProf, {0});
    // The base constructor ran before the list was filled, so the stored colour is selected again
    // here.
    SetEditorValue(QStringLiteral("ID_COLOR_PROF"), row.field(QStringLiteral("ID_COLOR_PROF")));
    // Unlike the profile colour above, ID_COLOR is tied to the line's own material.
    ColorsOfMaterial(*this, tr, {-30, -32, -31, -41, -43, -42});
}
