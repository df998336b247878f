/*
 * Defines the dialogs that edit a fittings variant, a calculation group or row, and the details of
 * a row. Each constructor describes its fields to the base dialog, which builds an editor for
 * each; the constructor body then adds what a description cannot express. That is mostly one
 * editor driving another: the material fills the colours, the direction parameter fills its
 * values, and a chosen side is tested against those already used. Lists come from queries in the
 * data module's IBTransaction1, some built while the base constructor's arguments are evaluated.
 * In the bodies, stored values are put in before signals are connected, so that loading does not
 * count as a user's change.
 */
#include "refbooks/FrmERshFurnsDialogs.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/ComboValues.h"
#include "core/forms/ValueLists.h"
#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "refbooks/BookSql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

namespace {

// The three direction fields share this title and so land in one group box, which the constructor
// finds again as the parent of one of their combos.
const QString kNapr = QStringLiteral(" Направление открывания ");

// Returns the list by value, so that it can be written inside a field description in a
// constructor's initializer.
ComboItems fixingItems()
{
    ComboItems items;
    FillFurnVidRshCombo(items);
    return items;
}

// An item pairs the shown text with the stored value: the trimmed kit name and the kit's id.
ComboItems kitItems(fb::Transaction &tr)
{
    ComboItems items;
    fb::Query q(tr, QStringLiteral("select id_kompl, name from spr_rsh_kompl_zag order by name"));
    q.execute();
    while (q.next())
        items.append({q.toString(1).trimmed(), q.value(0)});
    return items;
}

// The sides 1 .. the variant's side count.
ComboItems sideItems(fb::Transaction &tr, int idFurn, int idVar)
{
    // When no such variant exists the null result converts to 0, so the list is empty. A count of
    // 4 gives the sides 1, 2, 3 and 4.
    const int count = SqlValue(tr,
                               QStringLiteral("select cnt_stor from rsh_spr_tip_furn_var where id_tip_furn = :id_furn "
                                              "and id_var = :id_var"),
                               {{QStringLiteral("id_furn"), idFurn}, {QStringLiteral("id_var"), idVar}})
                          .toInt();
    ComboItems items;
    for (int side = 1; side <= count; ++side)
        items.append({QString::number(side), side});
    return items;
}

// Gives null when the field has no combo editor. The callers use the result unchecked, so the
// field must be described as TEditField::Combo under exactly this name.
QComboBox *combo(TFrmRefEdit &dialog, const QString &field)
{
    return qobject_cast<QComboBox *>(dialog.Editor(field));
}

// The colour editor lists the colours priced for the material chosen.
void followMaterial(TFrmRefEdit &dialog, TFrmData &data, const Dataset &row)
{
    // Both fields are looked up by these names, so a dialog that calls this must describe ID_MAT
    // and ID_COLOR as combos.
    QComboBox *material = combo(dialog, QStringLiteral("ID_MAT"));
    QComboBox *color = combo(dialog, QStringLiteral("ID_COLOR"));
    // The lambda keeps a reference to the data module, which therefore has to outlive the dialog.
    // The combos are captured as pointers, by value.
    const auto refill = [&data, material, color] {
        FillMatColorCombo(data.IBTransaction1, material->currentData().toInt(), *color, false);
    };
    // The list is filled before the stored colour is set, so that the colour has an item to
    // select. A row without a material starts with no colours listed.
    if (!row.field(QStringLiteral("ID_MAT")).isNull()) {
        refill();
        dialog.SetEditorValue(QStringLiteral("ID_COLOR"), row.field(QStringLiteral("ID_COLOR")));
    }
    // Connected after the first fill. Later refills do not bring the stored colour back, because
    // it belonged to the earlier material. With the colour combo as context, the connection ends
    // when that combo is destroyed.
    QObject::connect(material, qOverload<int>(&QComboBox::currentIndexChanged), color, refill);
}

} // namespace

// A check field's two items hold its stored values, T and F. A variant has at least one side,
// while the handle side may also be 0. The direction combos get no items here, because their lists
// depend on the row's parameter and are filled in the body.
TFrmERshFurnVar::TFrmERshFurnVar(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Вариант комплектации"),
                  {{QStringLiteral("NAME"), QStringLiteral("Наименование")},
                   {QStringLiteral("CNT_STOR"), QStringLiteral("Количество сторон"), TEditField::Int, {}, {}, {}, 1, 99},
                   {QStringLiteral("STOR_RUCH"), QStringLiteral("Сторона ручки"), TEditField::Int, {}, {}, {}, 0, 99},
                   {QStringLiteral("IS_LEFT_RIGHT"), QStringLiteral("Левая и правая"), TEditField::Check,
                    {{QString(), QStringLiteral("T")}, {QString(), QStringLiteral("F")}}},
                   {QStringLiteral("IS_SLIDING"), QStringLiteral("Раздвижка"), TEditField::Check,
                    {{QString(), QStringLiteral("T")}, {QString(), QStringLiteral("F")}}},
                   {QStringLiteral("ID_PARAM_NAME_SIDE"), QStringLiteral("Параметр"), TEditField::Combo, {}, {}, kNapr},
                   {QStringLiteral("ID_PARAM_VALUE_LEFT"), QStringLiteral("Левое"), TEditField::Combo, {}, {}, kNapr},
                   {QStringLiteral("ID_PARAM_VALUE_RIGHT"), QStringLiteral("Правое"), TEditField::Combo, {}, {}, kNapr}},
                  parent)
{
    fb::Transaction &tr = data.IBTransaction1;
    cmbNaprParam = combo(*this, QStringLiteral("ID_PARAM_NAME_SIDE"));
    cmbNaprLeft = combo(*this, QStringLiteral("ID_PARAM_VALUE_LEFT"));
    cmbNaprRight = combo(*this, QStringLiteral("ID_PARAM_VALUE_RIGHT"));
    GBNapr = qobject_cast<QGroupBox *>(cmbNaprParam->parentWidget());
    GBNapr->setObjectName(QStringLiteral("GBNapr"));
    // The right value is kept as stored but not offered.
    auto *form = static_cast<QFormLayout *>(GBNapr->layout());
    form->labelForField(cmbNaprRight)->hide();
    cmbNaprRight->hide();

    // Both value lists are filled for the stored parameter first, then the three stored values are
    // selected. Doing this before the connection below matters: its handler empties the value
    // boxes and would lose the stored left and right values.
    const QVariant param = row.field(QStringLiteral("ID_PARAM_NAME_SIDE"));
    for (QComboBox *values : {cmbNaprLeft, cmbNaprRight})
        FillParamValueCombo(tr, *values, param);
    FillParamNameCombo(tr, *cmbNaprParam);
    SetEditorValue(QStringLiteral("ID_PARAM_NAME_SIDE"), param);
    SetEditorValue(QStringLiteral("ID_PARAM_VALUE_LEFT"), row.field(QStringLiteral("ID_PARAM_VALUE_LEFT")));
    SetEditorValue(QStringLiteral("ID_PARAM_VALUE_RIGHT"), row.field(QStringLiteral("ID_PARAM_VALUE_RIGHT")));
    connect(cmbNaprParam, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, &data] {
        // The hidden right box is treated like the left one, so that it cannot keep a value of the
        // previous parameter.
        for (QComboBox *values : {cmbNaprLeft, cmbNaprRight}) {
            values->clear();
            // Without a parameter both lists stay empty.
            if (cmbNaprParam->currentIndex() >= 0)
                FillParamValueCombo(data.IBTransaction1, *values, cmbNaprParam->currentData());
            // A QComboBox selects the first item added to it when it was empty. Dropping the
            // selection leaves the choice of a value to the user.
            values->setCurrentIndex(-1);
        }
    });

    chkNapr = qobject_cast<QCheckBox *>(Editor(QStringLiteral("IS_LEFT_RIGHT")));
    // The toggled signal comes only on a change, so the first visibility is taken from the row.
    // Hiding the box later leaves the selections in it as they are.
    GBNapr->setVisible(row.field(QStringLiteral("IS_LEFT_RIGHT")) == QStringLiteral("T"));
    connect(chkNapr, &QCheckBox::toggled, GBNapr, &QWidget::setVisible);
}

// The descriptions are all this dialog needs. The side is entered as a number from 0 to 99, not
// picked from a list as in the applicability dialog.
TFrmEStrFurnGroup::TFrmEStrFurnGroup(Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Группа расчета фурнитуры"),
                  {{QStringLiteral("GROUP_NAME"), QStringLiteral("Наименование группы")},
                   {QStringLiteral("ID_ELEM"), QStringLiteral("Сторона"), TEditField::Int, {}, {}, {}, 0, 99}},
                  parent)
{
}

// The colour is described without items because followMaterial fills it. The quantity is a whole
// number here, unlike that of extra materials and kits.
TFrmEStrFurnElem::TFrmEStrFurnElem(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Элемент"),
                  {{QStringLiteral("L_MIN"), QStringLiteral("Диапазон применимости от"), TEditField::Int, {}, {}, {}, 0, 100000},
                   {QStringLiteral("L_MAX"), QStringLiteral("до"), TEditField::Int, {}, {}, {}, 0, 100000},
                   {QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("KOL"), QStringLiteral("Количество"), TEditField::Int, {}, {}, {}, 0, 9999},
                   {QStringLiteral("VID_RSH"), QStringLiteral("Вариант крепления"), TEditField::Combo, fixingItems()}},
                  parent)
{
    followMaterial(*this, data, row);
}

// The side decides the mode: 3 edits the applicability of side 3, and -1 starts a new one. The
// remaining numbers are kept to form the key that sideTaken searches by.
TFrmERshFurnsPrim::TFrmERshFurnsPrim(TFrmData &data, Dataset &row, int idFurn, int idVar, int idx, int ownSide,
                                     int side, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("FrmERshFurnsPrim"),
                  {{QStringLiteral("N_STOR"), QStringLiteral("Сторона"), TEditField::Combo,
                    sideItems(data.IBTransaction1, idFurn, idVar)},
                   {QStringLiteral("W_MIN"), QStringLiteral("Длина MIN"), TEditField::Int, {}, {}, {}, 0, 100000},
                   {QStringLiteral("W_MAX"), QStringLiteral("Длина MAX"), TEditField::Int, {}, {}, {}, 0, 100000},
                   {QStringLiteral("ALP_MIN"), QStringLiteral("Угол MIN"), TEditField::Int, {}, {}, {}, 0, 360},
                   {QStringLiteral("ALP_MAX"), QStringLiteral("Угол MAX"), TEditField::Int, {}, {}, {}, 0, 360},
                   {QStringLiteral("R_MIN"), QStringLiteral("Радиус MIN"), TEditField::Int, {}, {}, {}, 0, 100000},
                   {QStringLiteral("R_MAX"), QStringLiteral("Радиус MAX"), TEditField::Int, {}, {}, {}, 0, 100000}},
                  parent),
      cmbSide(combo(*this, QStringLiteral("N_STOR"))), m_data(data), m_idFurn(idFurn), m_idVar(idVar), m_idx(idx),
      m_ownSide(ownSide), m_edit(side > 0)
{
    if (m_edit) {
        // The side is part of the key that sideTaken searches by, so it is fixed for an existing
        // row.
        SetEditorValue(QStringLiteral("N_STOR"), side);
        cmbSide->setEnabled(false);
    } else {
        // With nothing selected at the start, picking any side, the first included, changes the
        // index and so runs sideChanged.
        cmbSide->setCurrentIndex(-1);
    }
    connect(cmbSide, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFrmERshFurnsPrim::sideChanged);
    // A missing side refuses the close silently, a used one with a message. When editing, the
    // used-side test is left out because the query would find the row being edited.
    CanClose = [this] {
        if (cmbSide->currentIndex() < 0)
            return false;
        if (!m_edit && sideTaken(cmbSide->currentData().toInt())) {
            ShowMessage(msg(MsgId::FittingsSideApplicabilityExists));
            return false;
        }
        return true;
    };
}

// The row's own side counts as taken without a query. For a row on side 2 with applicability
// stored for 1 and 3, the sides 1, 2 and 3 are taken and 4 is free. The query yields 1 or no row,
// and a null result means free.
bool TFrmERshFurnsPrim::sideTaken(int side) const
{
    return side == m_ownSide ||
           !SqlValue(m_data.IBTransaction1,
                     QStringLiteral("select first 1 1 from rsh_str_furns_prim where id_furn = :id_furn and "
                                    "id_furn_var = :id_var and idx = :idx and n_stor = :n_stor"),
                     {{QStringLiteral("id_furn"), m_idFurn},
                      {QStringLiteral("id_var"), m_idVar},
                      {QStringLiteral("idx"), m_idx},
                      {QStringLiteral("n_stor"), side}})
                .isNull();
}

void TFrmERshFurnsPrim::sideChanged()
{
    // An existing row keeps its stored limits, and a cleared selection has no side to test.
    if (m_edit || cmbSide->currentIndex() < 0)
        return;
    // This only tells the user at the moment of choice; CanClose does the refusing.
    if (sideTaken(cmbSide->currentData().toInt()))
        ShowMessage(msg(MsgId::FittingsSideApplicabilityExists));
    // These limits replace whatever was typed, each time another side is chosen for a new row.
    const std::pair<const char *, int> widest[] = {{"W_MIN", 0},   {"W_MAX", 10000}, {"ALP_MIN", 0},
                                                   {"ALP_MAX", 360}, {"R_MIN", 0},   {"R_MAX", 10000}};
    for (const auto &[field, value] : widest)
        SetEditorValue(QLatin1String(field), value);
}

// The quantity may be fractional. ID_MAT and ID_COLOR must keep these names for followMaterial to
// find their combos.
TFrmERshFurnsElems::TFrmERshFurnsElems(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Материал"),
                  {{QStringLiteral("ID_MAT"), QStringLiteral("Материал"), TEditField::Combo, MaterialItems(data.IBTransaction1)},
                   {QStringLiteral("ID_COLOR"), QStringLiteral("Цвет"), TEditField::Combo},
                   {QStringLiteral("KOL"), QStringLiteral("Количество"), TEditField::Float, {}, {}, {}, 0, 9999}},
                  parent)
{
    followMaterial(*this, data, row);
}

// The kits are read once, while the dialog is being built.
TFrmERshFurnsKompl::TFrmERshFurnsKompl(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmRefEdit(row, QStringLiteral("Комплект"),
                  {{QStringLiteral("ID_KOMPL"), QStringLiteral("Комплект"), TEditField::Combo, kitItems(data.IBTransaction1)},
                   {QStringLiteral("KOL"), QStringLiteral("Количество"), TEditField::Float, {}, {}, {}, 0, 9999}},
                  parent)
{
}

// Only the window title differs from the base dialog, which supplies the editors and the storing.
TFrmERshFurnsParam::TFrmERshFurnsParam(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmSprSysSelectParam(data, row, parent)
{
    setWindowTitle(QStringLiteral("Параметр"));
}
