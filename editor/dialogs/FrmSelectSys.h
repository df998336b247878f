#pragma once

// The profile-system dialog: the product moves to another profile system,
// with the new system's parameters and optional new filling, colour, insert
// and mounting. The lists and the change to the product are functions of
// their own; the window shows the lists and collects the choice.

#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"
#include "platform/grid/ParamGrid.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQXIzd;
struct TLastImpost;
struct TQXSpr_Sys;

namespace fb {
class Transaction;
}

// A node of the system tree: the root, a group or a system.
struct TSysNode
{
    QString name;
    int id = 0;
    bool is_sys = false;
    QList<TSysNode> children;
};

// The root "Профильные системы" with the groups (under their upper group)
// and the systems that are not hidden (under their group, or the root
// without one); every level sorted by name.
TSysNode LoadSysTree(fb::Transaction &transaction);

// The defaults of a system as its row holds them; found is false without a row.
struct TSysDefaults
{
    bool found = false;
    int id_zapoln = 0;
    int id_color_group = 0;
    int id_color = 0;
};
TSysDefaults LoadSysDefaults(fb::Transaction &transaction, int id_sys);

// "Не менять" (0), then the filling types whose thickness the system takes,
// by name.
ComboItems SysZapolnItems(fb::Transaction &transaction, const TQXSpr_Sys &sys);
// "Не менять" (0), then the colours of the colour group, by name.
ComboItems SysColorItems(fb::Transaction &transaction, int id_color_group);
// The parameters of the system's inserts and parameter conditions with the
// system's default values; for the product's own system the values are the
// product's (empty where the product has no such parameter).
QList<ParamRow> SysParamRows(fb::Transaction &transaction, int id_sys, const TQXIzd &izd);

// Which side's frame or sash material a bar at this angle (degrees) takes:
// 45..134 side 2, 135..224 side 1, 225..315 side 4, otherwise side 3.
int SysSideOfAngle(int angle);

// What the dialog hands back on OK.
struct TSelectSysResult
{
    int id_sys = 0;
    int id_color = 0;  // 0: the colours stay
    int id_zapoln = 0; // 0: the fillings stay
    int id_vst = 0;
    int id_mont = 0;
    QStringList params; // "name=value", in grid order
};

// Moves the product to the system (without recalculating it): system record,
// colour, parameters, every bar's material by its side (sash materials in a
// sash, the impost material for bars that do not start at a corner), reset
// bars and joints, fillings, the system's locked parameters in the sashes'
// fittings parameters, insert and mounting; lastImpost takes the new impost
// material and the product's colour for the next impost insertion.
void ApplySelectSys(TQXIzd &izd, const TSelectSysResult &result, TLastImpost &lastImpost);

class TFrmSelectSys : public TMyForm
{
    Q_OBJECT

public:
    TFrmSelectSys(fb::Transaction &transaction, const TQXIzd &izd, int id_sys, QWidget *parent = nullptr);

    QTreeWidget *TVSys;
    ParamGrid *GrdParams;
    QComboBox *CMBZapoln;
    QPushButton *BtnZapolnDefault;
    QComboBox *CMBColor;
    QPushButton *BtnColorDefault;
    QComboBox *cmbVst;
    QComboBox *cmbMont;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // Builds the tree and selects the chosen system's node (also when the
    // window is made).
    void TVRequery();
    // Loads the system of the tree's current node; groups are ignored.
    void TVSysChange();
    // Makes the node of the system current (as a click would).
    bool SelectSys(int id_sys);
    // The OK check: every parameter value set, else "Задайте все параметры".
    bool CloseQueryOk();
    int ChosenSys() const { return m_id_sys; }
    TSelectSysResult Result() const;

protected:
    void done(int result) override;

private:
    void ARefresh();
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const TSysNode &node);

    fb::Transaction &m_tr;
    const TQXIzd &m_izd;
    int m_id_sys = 0;
    bool m_chosen = false;
    TSysDefaults m_defaults;
};
