/*
 * Configures the common settings frame for mounting: kits of a system as headers, the material
 * lines of each kit below, and parameter conditions for the current line. The constructor hands
 * over tables, columns, defaults and dialogs, and the base class does the loading and storing.
 * There is no elements page, so Elem stays empty. The value lists at the top serve both the grid
 * columns and the line dialog, so a stored code reads the same in both places.
 */
#include "refbooks/FrameSprSysMont.h"

#include "core/FrmData.h"
#include "core/forms/RefBook.h"
#include "refbooks/SysEntryCopy.h"
#include "core/forms/ValueLists.h"

#include <QComboBox>

namespace {

ComboItems elements()
{
    return {{QStringLiteral("Все"), 0}, {QStringLiteral("Глухие"), 1}, {QStringLiteral("Не глухие"), 2}};
}

// The numbers are what VID_RSH stores, and they are signed and not in list order: a stored 2 shows
// as "По площади", a stored -2 as "По кол. рамных контуров". Items may be moved freely, but
// changing a number changes the meaning of lines already stored.
ComboItems montBases()
{
    return {{QStringLiteral("Всего на элемент"), 0},
            {QStringLiteral("По периметру"), 1},
            {QStringLiteral("Всего на изделие"), -1},
            {QStringLiteral("По площади"), 2},
            {QStringLiteral("По кол. рамных контуров"), -2}};
}

} // namespace

TFrameSprSysMont::TFrameSprSysMont(TFrmData &data, QWidget *parent) : TFrameSprSysSettings(data, TSysEntry::Mont, parent)
{
    // ID_MONT is drawn from its own generator, so the number of a deleted kit does not come back
    // for a new one.
    SetZag({IdTable::SPR_RSH_SYS_MONT, {IdColumn::ID_SYS, IdColumn::ID_MONT}, {"IDX", "NAME"}, {}, {}, {},
            QStringLiteral("t.idx"), TSysTable::Kept, Generator::GEN_ID_MONT},
           {{"IDX", "Порядок", 70}, {"NAME", "Наименование", 300}});
    Zag.Book->Defaults = [](Dataset &row) { SetFields(row, {{"IDX", 1}}); };
    Zag.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprSysMontZag>(row, this); };

    // Lines are numbered within their kit: if the highest ID_STR of a kit is 3, its next line gets
    // 4, whatever other kits hold. WithMatColorNames supplies the names for ID_MAT and ID_COLOR;
    // the joins mp and cp add those for the PRIM_ pair. As left joins they keep a line whose
    // PRIM_ID_MAT is 0 even if no material has that number.
    SetSpec(QStringLiteral("Спецификация"),
            WithMatColorNames({IdTable::SPR_RSH_SYS_MONT_SPEC, {IdColumn::ID_SYS, IdColumn::ID_MONT, IdColumn::ID_STR},
                               {"PRIM_ID_MAT", "PRIM_ID_COLOR", "ID_MAT", "ID_COLOR", "VID_PRIM", "KOL", "VID_RSH", "RAZMER",
                                "KOEFF", "DELTA_STEP", "ALP_MIN", "ALP_MAX"},
                               QStringLiteral(", mp.art mat_art_prim, mp.name mat_name_prim, cp.name prim_color_name"),
                               QStringLiteral("left join spr_mat mp on mp.id_mat = t.prim_id_mat "
                                              "left join view_colors_rsh cp on cp.id_color = t.prim_id_color")}),
            {{"MAT_ART_PRIM", "Прим. арт.", 80}, {"MAT_NAME_PRIM", "Прим. наим.", 130}, {"PRIM_COLOR_NAME", "Прим. цвет", 90},
             {"MAT_ART", "Артикул", 80}, {"MAT_NAME", "Наименование", 150}, {"COLOR_NAME", "Цвет", 90},
             {"VID_PRIM", "Расчет", 80, elements()}, {"KOL", "Кол.", 45}, {"VID_RSH", "Вид расчета", 130, montBases()},
             {"RAZMER", "Размер", 55}, {"KOEFF", "Коэфф.", 55}, {"DELTA_STEP", "Шаг", 45}, {"ALP_MIN", "Угол MIN", 60},
             {"ALP_MAX", "Угол MAX", 60}});
    // A new line starts unrestricted: "Все" for the elements, angles from 0 to 360, and one piece
    // per element with coefficient 1.
    Spec.Book->Defaults = [](Dataset &row) {
        SetFields(row, {{"PRIM_ID_MAT", 0}, {"PRIM_ID_COLOR", 0}, {"VID_PRIM", 0}, {"KOL", 1}, {"VID_RSH", 0},
                        {"RAZMER", 0.0}, {"KOEFF", 1.0}, {"DELTA_STEP", 0.0}, {"ALP_MIN", 0}, {"ALP_MAX", 360}});
    };
    // A new line needs a kit to belong to, so with no headers the dialog does not open and the
    // edit counts as cancelled. Existing lines skip that check.
    Spec.Pane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Zag.Book->IsEmpty()) && RunDialog<TFrmESprSysMontSpec>(Data, Id, row, this);
    };
    SetPrim(true);
    EnableCopyPaste(TSpecKind::Mounting);
    CopyEntriesBy(CopySysMont);
}

// Both fields are plain editors, so the field list is enough and the body has nothing to fill.
TFrmESprSysMontZag::TFrmESprSysMontZag(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Вариант монтажа"),
                  {{"IDX", "Порядок", TEditField::Int}, {"NAME", "Наименование комплекта"}}, parent)
{
}

// The combos given without items here are filled in the body, since their contents depend on the
// system or on another editor. The limits keep the quantity within 0 to 100000 and both angles
// within 0 to 360.
TFrmESprSysMontSpec::TFrmESprSysMontSpec(TFrmData &data, int idSys, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Расчет спецификации на монтаж"),
                  {{"ID_MAT", "Материал", TEditField::Combo, AllMaterials(data.IBTransaction1), {}, QStringLiteral(" Расчет ")},
                   {"ID_COLOR", "Цвет", TEditField::Combo, {}, {}, QStringLiteral(" Расчет ")},
                   {"VID_PRIM", "Расчет", TEditField::Combo, elements(), {}, QStringLiteral(" Расчет ")},
                   {"KOL", "Количество", TEditField::Int, {}, {}, QStringLiteral(" Расчет "), 0, 100000},
                   {"VID_RSH", "Вид расчета", TEditField::Combo, montBases(), {}, QStringLiteral(" Расчет ")},
                   {"RAZMER", "Размер", TEditField::Float, {}, {}, QStringLiteral(" Расчет ")},
                   {"KOEFF", "Коэффициент", TEditField::Float, {}, {}, QStringLiteral(" Расчет ")},
                   {"DELTA_STEP", "Шаг округления", TEditField::Float, {}, {}, QStringLiteral(" Расчет ")},
                   {"ALP_MIN", "Угол MIN", TEditField::Int, {}, {}, QStringLiteral(" Применимость "), 0, 360},
                   {"ALP_MAX", "Угол MAX", TEditField::Int, {}, {}, QStringLiteral(" Применимость "), 0, 360},
                   {"PRIM_ID_MAT", "Материал", TEditField::Combo, {}, {}, QStringLiteral(" Применимость ")},
                   {"PRIM_ID_COLOR", "Цвет", TEditField::Combo, {}, {}, QStringLiteral(" Применимость ")}},
                  parent)
{
    fb::Transaction &tr = data.IBTransaction1;
    // The applicability material is filled for this system, unlike ID_MAT, which offers every
    // material. The row's value is selected after the fill, and before the colours below are read
    // for it.
    FillSysProfilsCombo(tr, idSys, *ComboOf(*this, QStringLiteral("PRIM_ID_MAT")), true);
    SetEditorValue(QStringLiteral("PRIM_ID_MAT"), row.field(QStringLiteral("PRIM_ID_MAT")));
    ColorsOfMaterial(*this, tr, {});
    // Code 0 is offered besides the priced colours because it is the default of PRIM_ID_COLOR; the
    // line's own colour above gets no such extra item.
    ColorsOfMaterial(*this, tr, {0}, QStringLiteral("PRIM_ID_MAT"), QStringLiteral("PRIM_ID_COLOR"));
}
