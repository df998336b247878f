/*
 * Sets up the page for a system's joints: the joint entries, the elements that meet in each and
 * the material lines it adds, with a dialog for each table. The joint type TIP steers much of the
 * rest. It decides which special colours a stored line may take and is handed to the element
 * dialog, and the types on offer depend in turn on the kind of system. Both are read when a dialog
 * opens, so they follow the current selection.
 */
#include "refbooks/FrameSprSysSoed.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/RefBook.h"
#include "refbooks/SysEntryCopy.h"
#include "core/forms/ValueLists.h"

#include <QComboBox>
#include <QFormLayout>

namespace {

// Codes stored in IDX_ART.
ComboItems articles()
{
    return {{QStringLiteral("Артикул 1"), 1}, {QStringLiteral("Артикул 2"), 2}};
}

ComboItems soedConsumption()
{
    return {{QStringLiteral("Всего"), 0}, {QStringLiteral("По длине соединения"), 1}};
}

} // namespace

// The full list of types, which the grid uses to show any stored TIP. The dialog offers the
// narrower list below.
ComboItems TFrameSprSysSoed::JointKinds()
{
    return {{QStringLiteral("Окончание"), 10},        {QStringLiteral("Сварной угол"), 11},
            {QStringLiteral("Стык вертикальный"), 12}, {QStringLiteral("Стык горизонтальный"), 13},
            {QStringLiteral("Примыкание"), 14},        {QStringLiteral("Соединение раскладки"), 15},
            {QStringLiteral("Деление стойки"), 16},    {QStringLiteral("Крест слева"), 17},
            {QStringLiteral("Крест справа"), 18}};
}

// Kind 1 gets types 10, 14 and 15; any other kind gets the remaining view of the list, which is
// the full nine without 15, so eight. Types 10 and 14 are available in both.
ComboItems TFrameSprSysSoed::JointKinds(int sysVid)
{
    ComboItems kinds;
    for (const ComboItem &k : JointKinds()) {
        const int tip = k.value.toInt();
        if (sysVid == 1 ? (tip == 10 || tip == 14 || tip == 15) : tip != 15)
            kinds.append(k);
    }
    return kinds;
}

// Special colour codes a stored material line may use, by joint type. Type 10 has three of them
// and types 12, 13, 14, 17 and 18 have six. Types 11, 15 and 16 fall through to an empty list, as
// does 0, which an unset TIP turns into.
QList<int> TFrameSprSysSoed::SpecialColors(int tip)
{
    if (tip == 10)
        return {-1, -21, -11};
    if (QList<int>{12, 13, 14, 17, 18}.contains(tip))
        return {-1, -2, -11, -12, -21, -22};
    return {};
}

TFrameSprSysSoed::TFrameSprSysSoed(TFrmData &data, QWidget *parent) : TFrameSprSysSettings(data, TSysEntry::Soed, parent)
{
    SetZag({IdTable::SPR_RSH_SOED_ZAG, {IdColumn::ID_SYS, IdColumn::ID_SOED},
            {"IS_ACT", "TIP", "IDX", "NAME", "DELTA_W_DEFAULT", "W_MIN", "W_MAX", "ALP_MIN", "ALP_MAX", "CNT_ELEM_MIN",
             "CNT_ELEM_MAX"},
            {}, {}, {}, {}, TSysTable::WholeTable},
           {{"IS_ACT", "Используется", 90, {{QStringLiteral("✔"), "T"}}}, {"TIP", "Вид соединения", 150, JointKinds()},
            {"IDX", "Порядок", 60}, {"NAME", "Наименование", 200}, {"DELTA_W_DEFAULT", "Размер", 60},
            {"W_MIN", "Размер MIN", 75}, {"W_MAX", "Размер MAX", 75}, {"ALP_MIN", "Угол MIN", 65},
            {"ALP_MAX", "Угол MAX", 65}});
    // TIP is left out on purpose of the check in TFrmESprSoed, which will not close without a
    // type. The order number is looked up among the joints of this system only, with Id read when
    // the row is added, not when the page is built.
    Zag.Book->Defaults = [this](Dataset &row) {
        SetFields(row, {{"IS_ACT", "T"}, {"DELTA_W_DEFAULT", 0.0}, {"W_MIN", 0}, {"W_MAX", 1000},
                        {"IDX", NextMaxId(Data.IBTransaction1, IdTable::SPR_RSH_SOED_ZAG, IdColumn::IDX, {{IdColumn::ID_SYS, Id}})}});
    };
    // Vid is that of the system shown at the time of editing and selects the types the dialog
    // offers.
    Zag.Pane->Edit = [this](Dataset &row, bool) { return RunDialog<TFrmESprSoed>(Vid, row, this); };

    SetElem(QStringLiteral("Элементы соединения"),
            WithMatColorNames({IdTable::SPR_RSH_SOED_CNT, {IdColumn::ID_SYS, IdColumn::ID_SOED, IdColumn::ID_STR},
                               {"IDX_ART", "ID_MAT", "ID_COLOR", "DELTA_W", "IS_VERT", "UGOL"}}),
            {{"IDX_ART", "№ Арт", 80, articles()}, {"MAT_ART", "Артикул", 100}, {"MAT_NAME", "Наименование", 180},
             {"COLOR_NAME", "Цвет", 110}, {"DELTA_W", "Размер", 60}, {"IS_VERT", "Вертикаль", 70, {{QStringLiteral("✔"), "T"}}},
             {"UGOL", "Угол", 80, CutAngles()}});
    // No material is set, so the choice is left to the dialog; the article defaults to 1.
    Elem.Book->Defaults = [](Dataset &row) {
        SetFields(row, {{"IS_VERT", "F"}, {"UGOL", 45}, {"IDX_ART", 1}, {"DELTA_W", 0.0}});
    };
    // New elements need a joint to belong to. Its TIP goes along because the dialog's article
    // field depends on it.
    Elem.Pane->Edit = [this](Dataset &row, bool isNew) {
        return !(isNew && Zag.Book->IsEmpty()) &&
               RunDialog<TFrmESprSoedCnt>(Data, Id, Zag.Book->List.field(QStringLiteral("TIP")).toInt(), row, this);
    };

    SetSpec(QStringLiteral("Спецификация"),
            WithMatColorNames({IdTable::SPR_RSH_SOED_SPEC, {IdColumn::ID_SYS, IdColumn::ID_SOED, IdColumn::ID_OPER},
                               {"ID_MAT", "ID_COLOR", "VID_RASH", "KOL", "RAZMER", "KOEFF", "UGOL"}}),
            {{"MAT_ART", "Артикул", 90}, {"MAT_NAME", "Наименование", 180}, {"COLOR_NAME", "Цвет", 110},
             {"VID_RASH", "База", 130, soedConsumption()}, {"KOL", "Кол", 50}, {"RAZMER", "Размер", 55},
             {"KOEFF", "Коэфф", 55}, {"UGOL", "Угол", 80, CutAngles()}});
    // A new line counts as a total (VID_RASH 0), whereas a new adjacency line starts with the
    // length-based calculation.
    AddSpecThroughMaterials([](Dataset &row, int idMat, const QString &) {
        SetFields(row, {{"ID_MAT", idMat}, {"ID_COLOR", 0}, {"VID_RASH", 0}, {"KOL", 1.0}, {"RAZMER", 0.0},
                        {"KOEFF", 1.0}, {"UGOL", 45}});
    });
    // A new line offers no special colours; a stored one those of its joint.
    Spec.Pane->Edit = [this](Dataset &row, bool isNew) {
        const QList<int> special = isNew ? QList<int>{} : SpecialColors(Zag.Book->List.field(QStringLiteral("TIP")).toInt());
        return RunDialog<TFrmESprSoedSpec>(Data, special, row, this);
    };
    SetPrim();
    EnableCopyPaste(TSpecKind::Joint);
    CopyEntriesBy(CopySysSoedZag);
}

// The three "до" captions differ only in trailing spaces, which keeps them distinct as strings;
// preserve the spaces when editing them. The type list is already cut down to the system's kind.
TFrmESprSoed::TFrmESprSoed(int sysVid, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Соединение"),
                  {{"TIP", "Тип соединения", TEditField::Combo, TFrameSprSysSoed::JointKinds(sysVid)},
                   {"NAME", "Наименование"},
                   {"IDX", "Порядок", TEditField::Int},
                   {"DELTA_W_DEFAULT", "Размер", TEditField::Float},
                   {"W_MIN", "Ограничение на размер соединения от", TEditField::Int, {}, {}, {}, 0, 100000},
                   {"W_MAX", "до", TEditField::Int, {}, {}, {}, 0, 100000},
                   {"CNT_ELEM_MIN", "Элементов с", TEditField::Int, {}, {}, {}, 0, 1000},
                   {"CNT_ELEM_MAX", "до ", TEditField::Int, {}, {}, {}, 0, 1000},
                   {"ALP_MIN", "Ограничение на угол соединения от", TEditField::Int, {}, {}, {}, 0, 360},
                   {"ALP_MAX", "до  ", TEditField::Int, {}, {}, {}, 0, 360},
                   {"IS_ACT", "Используется", TEditField::Check, {{QString(), "T"}, {QString(), "F"}}}},
                  parent)
{
    // The element-count limits belong to glazing-bar systems.
    for (QFormLayout *form : findChildren<QFormLayout *>())
        for (const char *field : {"CNT_ELEM_MIN", "CNT_ELEM_MAX"})
            if (form->indexOf(Editor(QLatin1String(field))) >= 0)
                form->setRowVisible(Editor(QLatin1String(field)), sysVid == 1);
    // An index below 0 means no type is chosen, as can happen with a new joint, whose defaults set
    // none. Returning false after the message keeps the dialog open.
    CanClose = [this] {
        if (ComboOf(*this, QStringLiteral("TIP"))->currentIndex() >= 0)
            return true;
        ShowMessage(msg(MsgId::JointNoVariant));
        return false;
    };
}

// The article number's last flag is false for types 10, 15 and 16 and true for the others. The
// material and colour lists are empty at first because they depend on the system.
TFrmESprSoedCnt::TFrmESprSoedCnt(TFrmData &data, int idSys, int tip, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Стыкуемый элемент"),
                  {{"ID_MAT", "Артикул", TEditField::Combo, {}, {}, QStringLiteral("Материал")},
                   {"ID_COLOR", "Цвет", TEditField::Combo, {}, {}, QStringLiteral("Материал")},
                   {"DELTA_W", "Размер, мм", TEditField::Float},
                   {"UGOL", "Угол", TEditField::Combo, CutAngles()},
                   {"IDX_ART", "Артикул", TEditField::Combo, articles(), {}, {}, 0, 0, tip != 10 && tip != 15 && tip != 16},
                   {"IS_VERT", "Только вертикальный", TEditField::Check, {{QString(), "T"}, {QString(), "F"}}}},
                  parent)
{
    fb::Transaction &tr = data.IBTransaction1;
    FillSysProfilsCombo(tr, idSys, *ComboOf(*this, QStringLiteral("ID_MAT")), false);
    // Selected again after filling, because the base constructor ran while the list was still
    // empty.
    SetEditorValue(QStringLiteral("ID_MAT"), row.field(QStringLiteral("ID_MAT")));
    // The colour list is rebuilt from the system and the chosen material. idSys is copied into the
    // callback, which can outlive this constructor's parameters.
    FollowMaterial(
        *this, QStringLiteral("ID_MAT"), QStringLiteral("ID_COLOR"),
        [&tr, idSys](QComboBox &c, const QVariant &mat) { FillRshSysMatColorCombo(tr, idSys, c, mat, {0}); }, true);
}

// The caller works out the special colours, so this dialog needs no knowledge of joint types; an
// empty list adds none.
TFrmESprSoedSpec::TFrmESprSoedSpec(TFrmData &data, const QList<int> &specialColors, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Спецификация"), MaterialLineFields(data.IBTransaction1, soedConsumption()), parent)
{
    ColorsOfMaterial(*this, data.IBTransaction1, specialColors);
}
