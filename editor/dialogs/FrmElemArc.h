#pragma once

// The property dialog of a profile bar ("Элемент"): an element of a contour,
// one glazing bar, or several glazing bars of one material at once. It shows
// the bar's material, colour, profile variant, ends, cuts and lengths, lets
// the user change material, colour and variant and bend the bar into an arc
// by radius or arc height, and shows the bar's specification rows.

#include "core/forms/MyForm.h"
#include "model/InspLists.h"
#include "model/QXTypesNSTR4.h"

#include <QList>
#include <QMap>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTableWidget;
class TCadObject;
class TEditorCtl;

// The arc controls: radius and height texts and the two check boxes.
struct TArcFields
{
    QString r;
    QString h;
    bool over180 = false;
    bool anticlock = false;

    bool operator==(const TArcFields &) const = default;
};

// What the exit and click handlers make of the arc controls; c2 is the
// squared chord of the bar.
void ArcHeightEntered(TArcFields &f, double c2);
void ArcRadiusEntered(TArcFields &f, double c2);
void ArcOver180Clicked(TArcFields &f, double c2);
void ArcAntiClockClicked(TArcFields &f);

// The dialog's decisions, without widgets.
class TElemArcEdit
{
public:
    enum Mode { ModeElem, ModeRskl, ModeRsklGroup };

    explicit TElemArcEdit(TEditorCtl &ctl) : m_ctl(ctl) {}

    // Fill for one element (the values go to every selected element), for
    // one glazing bar, or for the selected glazing bars. False, after its
    // message, when the dialog must not open.
    bool OpenElem(int id);
    bool OpenRskl(int id);
    bool OpenRsklGroup();

    Mode mode = ModeElem;
    // Texts and states of the controls.
    QString info, x1, y1, x2, y2, alp1, alp2, l1, l2, mat_len, ugol, stor;
    TArcFields arc;
    bool arc_enabled = true;    // ER, ERH
    bool checks_enabled = true; // Chk180, ChkAntiClock
    bool show_points = true;    // EX1..EY2
    bool show_cuts = true;      // EAlp1, EAlp2
    bool show_stor = true;      // LStorName
    bool show_arc = true;       // ER, ERH and the check boxes
    bool show_sizes = true;     // EL1, EL2, LMatL, LUgol
    TCmbItemList mats;
    TCmbItemList colors;
    TCmbItemList vars;
    int mat_index = -1;
    int color_index = -1;
    int var_index = -1;

    // The edited bar (the first of a glazing-bar group).
    TCadObject *Edited() const;
    // The bars whose specification rows the dialog shows.
    QList<TCadObject *> SpecObjects() const;
    double ChordSquared() const;

    // The material chosen at this index: a preview on the edited bar.
    void ChangeMaterial(int index);
    // The refusal of OK ("Не выбран материал", "Не выбран цвет"); empty
    // when the dialog may close.
    QString CheckOk() const;
    // OK: the values into the model, recalculation, snapshot, geometry check.
    void Apply();
    // Cancel: the materials as the dialog found them.
    void Cancel();

private:
    void FillCommon(TCadObject *bar);
    void FillVariants(TCadObject *bar, bool first_when_none);
    QList<TCadObject *> Targets() const;
    void SetMat(TCadObject *bar, const TQXSpr_Mat &mat);

    TEditorCtl &m_ctl;
    int m_edited = 0;
    QList<int> m_targets;
    QMap<int, TQXSpr_Mat> m_opened_mats;
    int m_opened_mat = 0;
    int m_opened_color = 0;
    int m_opened_var = -1;
};

class TFrmElemArc : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmElemArc(TElemArcEdit &edit, QWidget *parent = nullptr);

    // Puts the edit's state into the controls.
    void Load();

    QLabel *LInfo;
    QComboBox *CmbMat;
    QComboBox *CmbColor;
    QComboBox *CmbVar;
    QLineEdit *EX1, *EY1, *EX2, *EY2;
    QLineEdit *EAlp1, *EAlp2, *EL1, *EL2;
    QLineEdit *ER, *ERH;
    QCheckBox *Chk180, *ChkAntiClock;
    QLabel *LMatL, *LUgol, *LStorName;
    QTableWidget *GrdPos;
    QTabWidget *PageControl;
    QTableView *grd2;
    QStandardItemModel *grd2Model;

    // OK (1) runs the dialog's check first.
    void done(int result) override;

protected:
    void FormShow() override;

private:
    void CmbMatPropertiesChange();
    void ERExit();
    void ERHExit();
    void Chk180Click();
    void ChkAntiClockClick();
    void ReadArc();
    void ShowArc();
    void LoadColorsAndVars();

    TElemArcEdit &m_edit;
    // Set from creation until the dialog shows, and while a handler changes
    // the other controls.
    bool m_guard = true;
    QList<QWidget *> m_pointEdits;
    QList<QWidget *> m_cutWidgets;
    QList<QWidget *> m_arcWidgets;
    QList<QWidget *> m_sizeWidgets;
};
