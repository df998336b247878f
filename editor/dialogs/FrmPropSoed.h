#pragma once

// The property dialog of a joint ("Соединение"): a corner or T joint, an
// element-filling joint, a contour-to-contour joint or a glazing-bar joint.
// It shows the joint's position, length, angle and specification rows and
// lets the user choose another applicable setting.

#include "core/forms/MyForm.h"
#include "model/InspLists.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TCadObject;
class TEditorCtl;

class TPropSoedEdit
{
public:
    // Which setting list the joint chooses from.
    enum Mode { ModeSoed, ModeZapoln, ModePril, ModeRskl };

    explicit TPropSoedEdit(TEditorCtl &ctl) : m_ctl(ctl) {}

    // Fills for the joint; false when the id is no joint of that family.
    bool Open(Mode mode, int id);

    Mode mode = ModeSoed;
    QString label1;  // Label1
    QString x, y;    // EX, EY
    QString length;  // LDlinaSoed
    QString angle;   // LAlpSoed; shown only for corner and T joints
    bool show_angle = false;
    TCmbItemList vars;
    int var_index = -1;

    TCadObject *Joint() const;
    // OK: the chosen setting into the joint when the choice changed, then
    // recalculation and snapshot (and for a contour-to-contour joint its
    // two elements selected).
    void Apply();

private:
    TEditorCtl &m_ctl;
    int m_id = 0;
    int m_opened_index = -1;
};

class TFrmPropSoed : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmPropSoed(TPropSoedEdit &edit, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *EX;
    QLineEdit *EY;
    QComboBox *CmbVar;
    QLabel *LDlinaSoed;
    QLabel *LAlpSoed;
    QTabWidget *PageControl;
    QTableView *grd2;
    QStandardItemModel *grd2Model;

protected:
    void FormShow() override;

private:
    TPropSoedEdit &m_edit;
};
