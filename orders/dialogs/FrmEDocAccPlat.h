#pragma once

#include "core/forms/MyForm.h"

class Dataset;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class TFrmData;

// "Оплата по заказу": one payment of an order, the current row of the
// caller's dataset in insert or edit state. The caller posts on OK and
// cancels otherwise.
class TFrmEDocAccPlat : public TMyForm
{
    Q_OBJECT

public:
    // idDoc: the order of a new payment; 0 for an existing one, which leaves
    // "С учетом неактивных оплат" disabled.
    TFrmEDocAccPlat(TFrmData &data, Dataset &row, int idDoc, QWidget *parent = nullptr);

    QLineEdit *EIdPlat;
    QLineEdit *EDocNum;
    QDateEdit *EDocDate;
    QDoubleSpinBox *ESyma;
    QComboBox *CmbVid;
    QLineEdit *EKomment;
    QCheckBox *ChkActive;
    QPushButton *BtnAllPlat;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    // "С учетом неактивных оплат": the order's total less all its payments,
    // counted or not.
    void BtnAllPlatClick();
    // Writes the fields into the row.
    void accept() override;

private:
    TFrmData &m_data;
    Dataset &m_row;
    int m_idDoc;
};
