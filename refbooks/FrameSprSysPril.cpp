/*
 * Sets up the page where a system's adjacencies are edited, together with the dialogs for one row
 * of each of its three tables. The constructor describes an entry table, its material lines and
 * its two-sided profile elements, then hooks up defaults and edit callbacks. Lines and elements
 * carry the entry's key ID_SYS, ID_PRIL in front of their own number, so they need an entry to
 * belong to. The value lists at the top serve both the grids and the dialogs, which keeps a code's
 * text the same in both.
 */
#include "refbooks/FrameSprSysPril.h"

#include "core/FrmData.h"
#include "core/forms/RefBook.h"
#include "refbooks/SysEntryCopy.h"
#include "core/forms/ValueLists.h"

#include <QComboBox>

namespace {

ComboItems prilKinds()
{
    return {{QStringLiteral("Створочное"), 1}, {QStringLiteral("Межконтурное"), 2}};
}

// Codes for VID of an element row. The entry table has a VID too, but that one takes its codes
// from prilKinds.
ComboItems articles()
{
    return {{QStringLiteral("Артикул 1"), 1}, {QStringLiteral("Артикул 2"), 2}};
}

// The numbers are the values stored in VID_RASH and jump from 1 to 4, so they must not be
// renumbered by position.
ComboItems prilConsumption()
{
    return {{QStringLiteral("Всего"), 0},
            {QStringLiteral("По длине прилегания"), 1},
            {QStringLiteral("По длине артикула 1"), 4},
            {QStringLiteral("По длине артикула 2"), 5}};
}

} // namespace

TFrameSprSysPril::TFrameSprSysPril(TFrmData &data, QWidget *parent) : TFrameSprSysSettings(data, TSysEntry::Pril, parent)
{
    // Entries sort by IDX first and by ID_PRIL among equals. New entries start with IDX 1, so
    // without the second key several untouched ones would have no fixed order.
    SetZag({IdTable::SPR_RSH_PRIL_ZAG, {IdColumn::ID_SYS, IdColumn::ID_PRIL},
            {"VID", "IDX", "NAME", "DELTA_W", "DELTA_H", "IS_ONE_PL"}, {}, {}, {}, QStringLiteral("t.idx, t.id_pril"),
            TSysTable::WholeTable},
           {{"VID", "Вид", 110, prilKinds()}, {"IDX", "Порядок", 60}, {"NAME", "Наименование", 220},
            {"DELTA_W", "dW", 60}, {"DELTA_H", "dH", 60}, {"IS_ONE_PL", "Одна плоскость", 100, {{QStringLiteral("✔"), "T"}}}});
    Zag.Book->Defaults = [](Dataset &row) {
        SetFields(row, {{"VID", 1}, {"IDX", 1}, {"DELTA_W", 0.0}, {"DELTA_H", 0.0}, {"IS_ONE_PL", "T"}});
    };
    Zag.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprPrilZag>(row, this); };

    SetSpec(QStringLiteral("Дополнительная спецификация"),
            WithMatColorNames({IdTable::SPR_RSH_PRIL_CNT, {IdColumn::ID_SYS, IdColumn::ID_PRIL, IdColumn::ID_STR},
                               {"ID_MAT", "ID_COLOR", "VID_RASH", "KOL", "RAZMER", "KOEFF", "UGOL"}}),
            {{"MAT_ART", "Артикул", 90}, {"MAT_NAME", "Наименование", 180}, {"COLOR_NAME", "Цвет", 110},
             {"VID_RASH", "База", 130, prilConsumption()}, {"KOL", "Кол-во", 55}, {"RAZMER", "Размер", 55},
             {"KOEFF", "Коэфф.", 55}, {"UGOL", "Угол", 80, CutAngles()}});
    // A material picked in the book becomes a line of one piece counted by the adjacency's length
    // (VID_RASH 1), with colour 0 and a 45 cut. The material's name is passed in but not needed
    // here.
    AddSpecThroughMaterials([](Dataset &row, int idMat, const QString &) {
        SetFields(row, {{"ID_MAT", idMat}, {"ID_COLOR", 0}, {"VID_RASH", 1}, {"KOL", 1.0}, {"RAZMER", 0.0},
                        {"KOEFF", 1.0}, {"UGOL", 45}});
    });
    // Without an entry the dialog is not even built, for a new line or a stored one; the element
    // callback below refuses only new rows.
    Spec.Pane->Edit = [this](Dataset &row, bool) { return !Zag.Book->IsEmpty() && RunDialog<TFrmESprPril>(Data, row, this); };

    // Sorting by VID keeps the elements of article 1 ahead of those of article 2, each group in
    // order of ID.
    SetElem(QStringLiteral("Элементы прилегания"),
            WithMatColorNames({IdTable::SPR_RSH_PRIL_MAT, {IdColumn::ID_SYS, IdColumn::ID_PRIL, IdColumn::ID},
                               {"VID", "ID_MAT", "ID_COLOR"}, {}, {}, {}, QStringLiteral("t.vid, t.id")}),
            {{"VID", "№", 80, articles()}, {"MAT_ART", "Артикул", 100}, {"MAT_NAME", "Наименование", 200},
             {"COLOR_NAME", "Цвет", 120}});
    Elem.Book->Defaults = [](Dataset &row) { SetFields(row, {{"VID", 1}, {"ID_MAT", 0}}); };
    Elem.Pane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Zag.Book->IsEmpty()) && RunDialog<TFrmEPrilMat>(Data, Id, row, this);
    };
    SetPrim();
    EnableCopyPaste(TSpecKind::Adjacency);
    CopyEntriesBy(CopySysPrilZag);
}

TFrmESprPrilZag::TFrmESprPrilZag(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Прилегание"),
                  {{"VID", "Вид прилегания", TEditField::Combo, prilKinds()},
                   {"IDX", "Порядок", TEditField::Int},
                   {"NAME", "Наименование"},
                   {"DELTA_W", "Нахлест по горизонтали, мм ( dW )", TEditField::Float},
                   {"DELTA_H", "Высота наплава с уплотнителем, мм ( dH ) (Шпальтмасс)", TEditField::Float},
                   {"IS_ONE_PL", "Элементы находятся в одной плоскости", TEditField::Check,
                    {{QString(), "T"}, {QString(), "F"}}}},
                  parent)
{
}

// Material and colour are declared without items because their lists depend on the system, which
// the base constructor is not given; the body fills them.
TFrmEPrilMat::TFrmEPrilMat(TFrmData &data, int idSys, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элемент прилегания"),
                  {{"VID", "Артикул", TEditField::Combo, articles()},
                   {"ID_MAT", "Материал", TEditField::Combo},
                   {"ID_COLOR", "Цвет", TEditField::Combo}},
                  parent)
{
    fb::Transaction &tr = data.IBTransaction1;
    FillSysProfilsCombo(tr, idSys, *ComboOf(*this, QStringLiteral("ID_MAT")), false);
    // The base was built while this combo was still empty, so the row's material has to be set
    // again now that the list exists.
    SetEditorValue(QStringLiteral("ID_MAT"), row.field(QStringLiteral("ID_MAT")));
    // The callback can run after the constructor has returned, so idSys is captured by value,
    // while tr refers to the transaction owned by data.
    FollowMaterial(
        *this, QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"),
        [&tr, idSys](QComboBox &c, const QVariant &mat) { FillRshSysMatColorCombo(tr, idSys, c, mat, {0}); }, true);
}

TFrmESprPril::TFrmESprPril(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Расход материала"), MaterialLineFields(data.IBTransaction1, prilConsumption()), parent)
{
    // The same six codes are offered for joint lines of types 12, 13, 14, 17 and 18 in
    // SpecialColors of the joints page.
    ColorsOfMaterial(*this, data.IBTransaction1, {-1, -2, -11, -12, -21, -22});
}
