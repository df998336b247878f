#pragma once

// The property dialog of an accessory ("Аксессуар"): its set, width, the
// two length extensions, the side, the colour and the set's calculation
// parameters.

#include "core/forms/MyForm.h"
#include "model/InspLists.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QDoubleSpinBox;
class TCadObject;
class TEditorCtl;
class ParamGrid;

namespace fb {
class Transaction;
}

// One row of the parameter grid.
struct TAksParamRow
{
    QString name;
    QString value;
    int id_param_name = 0;

    bool operator==(const TAksParamRow &) const = default;
};

class TPropAksEdit
{
public:
    // The set and colour lists come from the database through `transaction`;
    // without one they stay empty.
    TPropAksEdit(TEditorCtl &ctl, fb::Transaction *transaction) : m_ctl(ctl), m_tr(transaction) {}

    fb::Transaction *transaction() const { return m_tr; }

    // Fills for the accessory; false when the id is no accessory.
    bool Open(int id);

    // QSprNabor: every set, by group name and set name.
    TCmbItemList nabors;
    int id_nabor = 0;
    // QSprColor: the colours priced for the set's material.
    TCmbItemList colors;
    int id_color = 0;
    double width = 0; // EW_Mat_X
    double l1 = 0;    // EL1
    double l2 = 0;    // EL2
    int stor_index = 0; // ChkStor: 0 "Снаружи", 1 "Внутри"
    QString angle;    // LAlpGor
    QList<TAksParamRow> params;
    bool grid_enabled = false;
    // The dialog's own parameter list, lines name=value.
    QStringList own_params;

    // A set chosen (AGetParamsExecute): its parameter rows, its material's
    // width and its colours.
    void ChooseNabor(int id);
    // "В размер": no extensions.
    void ToSize();
    // The refusals of OK in the order shown ("Не все параметры заполнены",
    // "Выберите цвет!"); with every value filled the dialog's parameter list
    // is rebuilt from the rows.
    QStringList CheckOk();
    // OK: the values into the accessory, recalculation and snapshot.
    void Apply();

private:
    void LoadColors(int id_mat);

    TEditorCtl &m_ctl;
    fb::Transaction *m_tr;
    int m_id = 0;
};

class TFrmEPropAks : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmEPropAks(TPropAksEdit &edit, QWidget *parent = nullptr);

    QComboBox *cmbNabor;
    QDoubleSpinBox *EW_Mat_X;
    QDoubleSpinBox *EL1;
    QDoubleSpinBox *EL2;
    QSpinBox *ECNT;
    QComboBox *ChkStor;
    QLabel *LAlpGor;
    QComboBox *CmbColor;
    QPushButton *BtnVRazmer;
    ParamGrid *GrdParams;

    // OK (1) runs the dialog's check first.
    void done(int result) override;

protected:
    void FormShow() override;

    // The grid and the controls into the edit.
    void Read();

private:
    void Load();
    void AGetParamsExecute();

    TPropAksEdit &m_edit;
};
