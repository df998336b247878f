#pragma once

// "Выбор аксессуара": a group and a set of accessories, its colour, width,
// side of installation, two size increments and the values of the
// parameters its lines test. The command lays one accessory per selected
// element from what the dialog holds after OK.

#include "core/forms/MyForm.h"
#include "editor/CmdObjectDialogs.h"
#include "editor/dialogs/ObjectDialogLists.h"
#include "platform/grid/ParamGrid.h"

namespace fb {
class Transaction;
}
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

class TFrmSelectAks : public TMyForm
{
    Q_OBJECT

public:
    TFrmSelectAks(fb::Transaction &transaction, const TQXIzd *izd, const ParamGrid::ValueSource &values,
                  QWidget *parent = nullptr);

    QTableWidget *cxGrid1DBTableView1; // groups
    QTableWidget *cxGrid2DBTableView1; // sets of the current group
    QComboBox *CmbColor;
    QDoubleSpinBox *EW_Mat_X;
    QTabWidget *PCParams;
    ParamGrid *GrdParams;
    QComboBox *ChkStor;
    QDoubleSpinBox *EL1;
    QDoubleSpinBox *EL2;
    QPushButton *BtnVRazmer;
    QSpinBox *ECNT;
    QPushButton *BitBtn2;
    QPushButton *BitBtn1;

    // The set in the current row; 0 when the group has none.
    int CurrentSet() const;
    void QSprElemAfterScroll();
    void AGetParamsExecute();
    void BtnVRazmerClick();
    void accept() override;
    // What the caller reads after OK.
    TSelectAksAnswer Answer() const;

protected:
    void FormShow() override;

private:
    void OpenSets();

    fb::Transaction &m_transaction;
    const TQXIzd *m_izd;
    QList<TAksGroupRow> m_groups;
    QList<TIdName> m_sets;
    QStringList m_lines;
};
