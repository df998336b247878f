/*
 * Sets up the page for the named inserts of a system: a list of inserts, the material lines of the
 * current insert and the dialog for each of the two. The constructor only declares tables,
 * columns, starting values and edit callbacks on top of the base settings class, whose books and
 * panes then use them. Both dialogs edit the row handed to them, and the list of bases is shared
 * by the grid and the line dialog, so a stored base reads the same in both.
 */
#include "refbooks/FrameSprSysVst.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/forms/RefBook.h"

ComboItems TFrameSprSysVst::Bases()
{
    // VID_RSH holds the number, not the position in the list: area is 2 although it stands second,
    // perimeter is 1. Reordering is harmless, renumbering would change the meaning of stored
    // lines.
    return {{QStringLiteral("Всего"), 0},
            {QStringLiteral("По площади изделия"), 2},
            {QStringLiteral("По периметру изделия"), 1},
            {QStringLiteral("По количеству заполнений"), 3},
            {QStringLiteral("По количеству арочных элементов"), 4},
            {QStringLiteral("По количеству треугольных рамных контуров"), 5},
            {QStringLiteral("По количеству трапецевидных рамных контуров"), 6}};
}

TFrameSprSysVst::TFrameSprSysVst(TFrmData &data, QWidget *parent) : TFrameSprSysSettings(data, TSysEntry::Vst, parent)
{
    // Inserts sort by ID_POR alone, so those with an equal priority have no fixed order among
    // themselves.
    SetZag({IdTable::SPR_PR_SYS_VST_ZAG, {IdColumn::ID_SYS, IdColumn::ID_VST}, {"ID_POR", "NAME"}, {}, {}, {},
            QStringLiteral("t.id_por"), TSysTable::Kept, Generator::GEN_ID_VST},
           {{"ID_POR", "Порядок", 70}, {"NAME", "Наименование", 300}});
    Zag.Book->Defaults = [](Dataset &row) { SetFields(row, {{"ID_POR", 1}, {"NAME", msg(MsgId::SystemNewInsert)}}); };
    Zag.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESysVstZag>(row, this); };

    SetSpec(QStringLiteral("Спецификация"),
            WithMatColorNames({IdTable::SPR_PR_SYS_VST_SPEC, {IdColumn::ID_SYS, IdColumn::ID_VST, IdColumn::ID_STR},
                               {"ID_MAT", "ID_COLOR", "VID_RSH", "KOL", "RAZMER", "KOEFF", "DELTA_STEP", "UGOL"}}),
            {{"MAT_ART", "Артикул", 90}, {"MAT_NAME", "Наименование", 180}, {"COLOR_NAME", "Цвет", 110},
             {"VID_RSH", "База", 200, Bases()}, {"KOL", "Количество", 70}, {"RAZMER", "Размер", 55},
             {"KOEFF", "Коэфф.", 55}, {"DELTA_STEP", "Шаг", 45}});
    // A line without a quantity would count nothing; it starts at one.
    AddSpecThroughMaterials([](Dataset &row, int idMat, const QString &) {
        SetFields(row, {{"ID_MAT", idMat}, {"VID_RSH", 0}, {"KOL", 1}, {"KOEFF", 1.0}, {"DELTA_STEP", 0.0}, {"RAZMER", 0.0}});
    });
    Spec.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESysVstSpec>(Data, row, this); };
    SetPrim();
    SelectSingleRows();
}

TFrmESysVstZag::TFrmESysVstZag(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Вставка"),
                  {{"ID_POR", "Приоритет", TEditField::Int}, {"NAME", "Наименование"}}, parent)
{
}

TFrmESysVstSpec::TFrmESysVstSpec(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Расход материала"),
                  {{"ID_MAT", "Материал", TEditField::Combo, AllMaterials(data.IBTransaction1)},
                   {"ID_COLOR", "Цвет", TEditField::Combo},
                   {"VID_RSH", "База", TEditField::Combo, TFrameSprSysVst::Bases()},
                   {"KOL", "Количество", TEditField::Int, {}, {}, {}, 0, 100000},
                   {"RAZMER", "Размер", TEditField::Float},
                   {"KOEFF", "Коэффициент", TEditField::Float},
                   {"DELTA_STEP", "Шаг округления", TEditField::Float}},
                  parent)
{
    // The colour combo is declared without items and depends on the material, so this has to
    // follow the base constructor, which makes the editors.
    ColorsOfMaterial(*this, data.IBTransaction1, {-41, -42, -43});
}
