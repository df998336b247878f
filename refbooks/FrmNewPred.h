#pragma once

#include "core/forms/MyForm.h"
#include "orders/AccZagEdit.h"

#include <QList>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLineEdit;
class QTableWidget;
class QTabWidget;
class TFrmData;

// "Новый клиент": one customer's data as the order header adds or changes
// it. The dialog reads and writes no counterparty: it shows the values it is
// given and, after OK, Values() holds what the user entered (texts trimmed,
// requisites with a value only).
class TFrmNewPred : public TMyForm
{
    Q_OBJECT

public:
    // Without `withRequisites` the requisites page is hidden.
    TFrmNewPred(TFrmData &data, const TPredValues &values, bool withRequisites, QWidget *parent = nullptr);

    TPredValues Values() const;

    QTabWidget *PageControl;
    QLineEdit *cxEName;
    QLineEdit *cxEAdres;
    QLineEdit *cxEPhone;
    QComboBox *cxGroup;
    QLineEdit *cxINN;
    QLineEdit *cxPassport;
    QDoubleSpinBox *EAccPrc;
    QDoubleSpinBox *EIzdPrc;
    QDoubleSpinBox *EAksPrc;
    QDoubleSpinBox *EJobPrc;
    QTableWidget *Grd;
    QDialogButtonBox *Buttons;

protected:
    void FormShow() override;

private:
    // The requisite key of each grid row.
    QList<int> m_rekvIds;
};
