#pragma once

#include "cloud/Cloud2Client.h"
#include "core/forms/MyForm.h"
#include "platform/grid/ComboItems.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class TCloudPhoneEdit;

// The kinds of request a rule applies to.
ComboItems CloudConditionKinds();
// A rule's access.
ComboItems CloudConditionAccess();

// "Правило обработки запроса": which requests a rule takes (sender, base,
// department) and what it does with them (receiver, price coefficient,
// department, base, access).
class TFrmCloud2DepsCondition : public TMyForm
{
    Q_OBJECT

public:
    // `bases`: the company's bases, after an empty choice standing for any.
    TFrmCloud2DepsCondition(const TQXCloud2_Condition &rule, const ComboItems &bases, QWidget *parent = nullptr);

    // The rule as edited; a telephone left blank names anybody.
    TQXCloud2_Condition Condition() const;

    TCloudPhoneEdit *EFilterCompany;
    QComboBox *CmbFilterDB;
    QSpinBox *EFilterDepno;
    QComboBox *CmbVid;
    QSpinBox *EIdx;
    QCheckBox *ChkAct;
    QLineEdit *EName;
    TCloudPhoneEdit *EModCompany;
    QDoubleSpinBox *EModKoeff;
    QSpinBox *EModDepno;
    QComboBox *CmbModDB;
    QComboBox *CmbAccept;

private:
    TQXCloud2_Condition m_rule;
};
