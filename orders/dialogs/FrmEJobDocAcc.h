#pragma once

#include "core/forms/MyForm.h"

class Dataset;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFrmData;
struct TProgramWindows;

// "Работа по счету": one job row of an order (the current row of the
// caller's dataset, in insert or edit state): the job, its count, its colour
// and price. The caller posts on OK and cancels otherwise.
class TFrmEJobDocAcc : public TMyForm
{
    Q_OBJECT

public:
    // The material's "..." chooses in the materials book of `windows`, which
    // outlives the dialog.
    TFrmEJobDocAcc(TFrmData &data, Dataset &row, const TProgramWindows &windows, QWidget *parent = nullptr);

    QComboBox *cmbMat;
    QLineEdit *cxDBCalcEdit1;
    QComboBox *CmbColor;
    QLineEdit *EZenaExp;
    QLineEdit *EZenaSeb;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // The material's priced colours: the row's colour chosen, else the first;
    // the list is enabled only with more than one.
    void FillColors();
    // The chosen colour's cost and sale price.
    void CmbColorChange();
    bool FormCloseQuery();
    void accept() override;

private:
    TFrmData &m_data;
    Dataset &m_row;
};
