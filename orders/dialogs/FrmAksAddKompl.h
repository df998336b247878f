#pragma once

#include "core/forms/MyForm.h"

#include <QStringList>

#include <functional>

class ParamGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TFrmData;
struct TEventScriptHooks;

// "Вставка комплекта аксессуаров": what putting an accessory set into an
// order needs: the set, the product line it goes with, its length, width,
// count, side and colour, the no-discount flag and the values of the
// parameters that the set's lines test.
class TFrmAksAddKompl : public TMyForm
{
    Q_OBJECT

public:
    // idStr: the line chosen at first (0: none).
    TFrmAksAddKompl(TFrmData &data, int idDoc, int idStr, QWidget *parent = nullptr);

    QComboBox *cxNabor;
    QComboBox *cmbIzd;
    QLineEdit *EW;
    QLineEdit *EH;
    QSpinBox *EKol;
    QComboBox *cmbStor;
    QComboBox *CmbColor;
    QCheckBox *chkS_Not;
    QGroupBox *GroupParams;
    ParamGrid *GrdParams;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // A set chosen: its parameters (empty), its no-discount flag, its
    // colours with the first chosen, its default size, and the values the
    // chosen line's system has for its parameters.
    void AGetParamsExecute();
    // The chosen line's system values for the parameters of the same names.
    void cmbIzdChange();
    // The OK test; false (with its message) keeps the dialog open.
    bool FormCloseQuery();
    void accept() override;

    // The result, read after OK.
    int IdNabor() const;
    int IdStr() const;
    int IdColor() const;
    int Alp() const;
    QStringList Params() const;

private:
    TFrmData &m_data;
    int m_idDoc;
};

// "Комплект" of the order's accessories: the may-edit test, the order's
// lock, the dialog (by `show` in tests, else modally); on OK the set goes
// into the order at the order's rate and the order's totals are recomputed,
// published together (a set refused for a missing price writes no rows).
// The event scripts of both call `events`. True when the dialog was confirmed.
bool AAksAddKomplExecute(TFrmData &data, const TEventScriptHooks &events, int idDoc, int idStr, QWidget *parent,
                         const std::function<int(TFrmAksAddKompl &)> &show = {});
