#pragma once

// The product dialog: the product's whole specification, and its insert,
// mounting and calculation parameters to change. The lists and the change to
// the product are functions of their own; the window shows them and collects
// the choice.

#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"
#include "platform/grid/ParamGrid.h"

#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TQXIzd;

// The rows of the product's parameter list that are not blank.
QList<ParamRow> PropIzdParams(const TQXIzd &izd);
// "Без вставки" (0) and the system's inserts; "Без монтажа" (0) and its
// mounting variants.
ComboItems PropIzdVstItems(const TQXIzd &izd);
ComboItems PropIzdMontItems(const TQXIzd &izd);
// OK: the parameter list from the grid rows, the insert and the mounting
// variant of the product's system (without recalculating).
void ApplyPropIzd(TQXIzd &izd, const QStringList &params, int id_vst, int id_mont);

class TFrmPropIzd : public TMyForm
{
    Q_OBJECT

public:
    TFrmPropIzd(const TQXIzd &izd, const ParamGrid::ValueSource &values, QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QComboBox *cmbVst;
    QComboBox *cmbMont;
    ParamGrid *GrdParams;
    QTableView *grd2;
    QStandardItemModel *grd2Model;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

    // Column setup of the specification: which columns show.
    void ANstrExecute();
    // Shows the column setup modally; empty: QDialog::exec. The editor's
    // dialog runner (TEditorCtl::run_dialog) when it opens this one.
    std::function<int(QDialog &dialog)> RunSetup;

protected:
    void FormShow() override;
};
