#pragma once

#include "core/forms/MyForm.h"

class Dataset;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFrmData;
struct TProgramWindows;

// "Аксессуар": one accessory row of an order (the current row of the
// caller's dataset, in insert or edit state). The sizes it asks for follow
// the material's size kind, the prices the chosen colour; OK counts the
// quantity. The caller posts on OK and cancels otherwise.
class TFrmEDocAccCntAks : public TMyForm
{
    Q_OBJECT

public:
    // The accessory's "..." chooses in the materials book of `windows`, which
    // outlives the dialog.
    TFrmEDocAccCntAks(TFrmData &data, Dataset &row, int idDoc, const TProgramWindows &windows,
                      QWidget *parent = nullptr);

    QComboBox *CmbMat;
    QComboBox *CmbColor;
    QLineEdit *EW;
    QLineEdit *EH;
    QLineEdit *ECNT;
    QComboBox *CmbStr;
    QLineEdit *EZenaExp;
    QLineEdit *EKoeff;
    QLineEdit *EZenaSeb;
    QCheckBox *cxDBCheckBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void CmbMatChange();
    // The chosen colour's prices and the material's coefficient.
    void CmbColorChange();
    // Writes the fields into the row and counts it; false (with its message)
    // keeps the dialog open.
    bool FormCloseQuery();
    void accept() override;

    // The material's size kind (0 piece, 1 length, 2 area).
    int TipRazmer() const { return m_tipRazmer; }

private:
    TFrmData &m_data;
    Dataset &m_row;
    int m_tipRazmer = 0;
};
