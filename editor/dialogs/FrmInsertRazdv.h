#pragma once

// "Вставка раздвижки": the number of sliding sashes, one sliding fittings
// pair of the product's system and, per sash, its plane number and fittings
// parameters. The grid is rebuilt (and what was typed is lost) whenever the
// number of sashes or the pair changes.

#include "core/forms/MyForm.h"
#include "editor/CmdObjectDialogs.h"
#include "editor/dialogs/ObjectDialogLists.h"
#include "model/QXTypesNSTR4.h"
#include "platform/grid/ParamGrid.h"

namespace fb {
class Transaction;
}
class QComboBox;
class QPushButton;
class QSpinBox;

class TFrmInsertRazdv : public TMyForm
{
    Q_OBJECT

public:
    TFrmInsertRazdv(fb::Transaction &transaction, const TQXSpr_Sys &sys, const ParamGrid::ValueSource &values,
                    QWidget *parent = nullptr);

    QSpinBox *Ekol;
    QComboBox *cmbFurn;
    ParamGrid *GrdFurns;
    QPushButton *BitBtn3;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void ARefreshExecute();
    // OK: refused with its message while no pair is chosen.
    void accept() override;
    // What the caller reads after OK.
    TRazdvAnswer Answer() const;

private:
    fb::Transaction &m_transaction;
    TQXSpr_Sys m_sys;
    QList<TFurnPair> m_pairs;
};
