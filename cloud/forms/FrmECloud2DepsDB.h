#pragma once

#include "cloud/Cloud2Scheme.h"
#include "core/forms/MyForm.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class TCloudPhoneEdit;

// "Пользователь": one listed user of a supplying base's exchange scheme.
class TFrmECloud2DepsDB : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmECloud2DepsDB(const TCloud2SchemeUser &user, QWidget *parent = nullptr);

    // The user as edited.
    TCloud2SchemeUser User() const;

    QCheckBox *ChkAct;
    TCloudPhoneEdit *EUserName;
    QCheckBox *ChkNstr;
    QDoubleSpinBox *EKoeff;
    QCheckBox *ChkPack;
    QSpinBox *EDepnoOld;
    QSpinBox *EDepnoNew;
};
