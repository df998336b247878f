#pragma once

// The fittings dialog of a sash: the fittings variants of the product's
// system that fit the sash's shape, each with a small picture, the sash's
// size at the rebate, the plane of a sliding sash and the parameters the
// chosen variant's fittings use. The lists and the change to the sash are
// functions of their own; the window shows them and collects the choice.

#include "core/forms/MyForm.h"
#include "model/QXTypesNSTR4.h"
#include "platform/grid/ParamGrid.h"

#include <QLineF>
#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;
class TQXIzd;
class TQXKontur;

// Modal result of "Без фурнитуры".
constexpr int ResultNoFurn = 5;

// The sash the dialog is for: the last contour, in product order, that holds
// a filling and is selected or holds a selected filling; null when there is
// none or it has no parent contour.
TQXKontur *FindFurnSash(const TQXIzd &izd);

// One variant the sash may take.
struct TFurnRow
{
    int id_sys = 0;
    int id_tip_furn = 0;
    int id_var = 0;
    int id_tip = 0;
    QString furn_name;
    QString var_name;
};

// The variants of the system, in its order, with the sash's number of sides
// whose side limits the sash meets.
QList<TFurnRow> FurnRows(const TQXSpr_Sys &sys, const TQXKontur &sash);

// The lines of a variant's picture in a 200 x 200 square: its sides on a
// circle of radius 100 around the centre, and for a side the sash turns on
// two lines from its ends to the point opposite its midpoint. Nothing for a
// variant of fewer than two sides.
QList<QLineF> FurnVarPictureLines(const TQXRsh_Spr_Tip_Furn_Var &var);

// The parameters the variant's fittings use (its content lines, the kits on
// them, its side parameter), once each, with the system's defaults and the
// variant's own side value; for the sash's own variant the values it stored,
// except for locked parameters; sorted by name.
QList<ParamRow> FurnParams(const TQXSpr_Sys &sys, const TQXRsh_Spr_Tip_Furn_Var &var, const TQXKontur &sash);

// The sash's size at the rebate: the extent of its corners less twice the
// first bar's rebate offset, in whole millimetres.
void SashRebateSize(const TQXKontur &sash, int &width, int &height);

// OK: the sash takes the variant, the parameters and the plane.
void ApplyFurn(TQXKontur &sash, const TFurnRow &row, const QStringList &params, int n_pl);
// "Без фурнитуры": the sash keeps no fittings, parameters or marks.
void ClearFurn(TQXKontur &sash);

class TFrmGetRshUser : public TMyForm
{
    Q_OBJECT

public:
    // The dialog works on a copy of the system and reads the sash only.
    TFrmGetRshUser(const TQXSpr_Sys &sys, const TQXKontur &sash, QWidget *parent = nullptr);

    QTableWidget *cxGrid1DBTableView1;
    ParamGrid *GrdParams;
    QWidget *PnlRazmer;
    QLineEdit *ESSF;
    QLineEdit *EVS;
    QWidget *PnlRazdv;
    QSpinBox *EPl;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

    const QList<TFurnRow> &Rows() const { return m_rows; }
    // The row the result takes; -1 when the list is empty.
    int CurrentRow() const;
    // Makes the row current and loads its parameters.
    void SetCurrentRow(int row);
    // Fills the parameter grid for the current row.
    void ALoadParams();
    // The OK check: a variant, then every parameter value.
    bool CloseQueryOk();

protected:
    void done(int result) override;

private:
    TQXSpr_Sys m_sys;
    const TQXKontur &m_sash;
    QList<TFurnRow> m_rows;
    int m_current = -1;
    bool m_shown = false;
};
