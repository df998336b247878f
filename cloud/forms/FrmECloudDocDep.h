#pragma once

#include "cloud/OrdersPayloadPublish.h"
#include "core/forms/MyForm.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

// "Отдел / дилер": one department of the web's list. The caller keeps the
// edited department (Dep) on OK and drops it otherwise.
class TFrmECloudDocDep : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmECloudDocDep(const TCloudDep &dep, QWidget *parent = nullptr);

    TCloudDep Dep() const;

    QCheckBox *EIsAct;
    QSpinBox *EDepno;
    QLineEdit *EUserName, *EName, *EUserCode;
    QDoubleSpinBox *EKoeffPrice;
};

// Shows the dialog over `parent`; true (and `dep` changed) on OK.
bool EditCloudDep(QWidget *parent, TCloudDep &dep);
