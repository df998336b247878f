#include "cloud/forms/FrmECloudDocDep.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmECloudDocDep::TFrmECloudDocDep(const TCloudDep &dep, QWidget *parent)
    : TMyForm(parent), EIsAct(new QCheckBox(QStringLiteral("Активен"), this)), EDepno(new QSpinBox(this)),
      EUserName(new QLineEdit(this)), EName(new QLineEdit(this)), EUserCode(new QLineEdit(this)),
      EKoeffPrice(new QDoubleSpinBox(this))
{
    setObjectName(QStringLiteral("FrmECloudDocDep"));
    setWindowTitle(QStringLiteral("Отдел / дилер"));
    EIsAct->setObjectName(QStringLiteral("EIsAct"));
    EDepno->setObjectName(QStringLiteral("EDepno"));
    EUserName->setObjectName(QStringLiteral("EUserName"));
    EName->setObjectName(QStringLiteral("EName"));
    EUserCode->setObjectName(QStringLiteral("EUserCode"));
    EKoeffPrice->setObjectName(QStringLiteral("EKoeffPrice"));
    // The editors take only what the web's list can hold.
    EDepno->setRange(0, 999999);
    EKoeffPrice->setRange(0, 1000000);
    EKoeffPrice->setDecimals(4);
    EUserName->setMaxLength(100);
    EName->setMaxLength(250);
    EUserCode->setMaxLength(100);

    EIsAct->setChecked(dep.is_act);
    EDepno->setValue(dep.depno);
    EUserName->setText(dep.user_name);
    EName->setText(dep.name);
    EKoeffPrice->setValue(dep.koeff_price);
    EUserCode->setText(dep.user_code);

    auto *form = new QFormLayout;
    form->addRow(QString(), EIsAct);
    form->addRow(QStringLiteral("№ отдела"), EDepno);
    form->addRow(QStringLiteral("Телефон"), EUserName);
    form->addRow(QStringLiteral("Наименование"), EName);
    form->addRow(QStringLiteral("Коэффициент"), EKoeffPrice);
    form->addRow(QStringLiteral("Код"), EUserCode);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(380, 250);
}

TCloudDep TFrmECloudDocDep::Dep() const
{
    return {EUserName->text().trimmed(), EDepno->value(), EName->text(), EKoeffPrice->value(), EIsAct->isChecked(),
            EUserCode->text().trimmed()};
}

bool EditCloudDep(QWidget *parent, TCloudDep &dep)
{
    TFrmECloudDocDep dialog(dep, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dep = dialog.Dep();
    return true;
}
