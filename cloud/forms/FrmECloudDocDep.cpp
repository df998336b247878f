/*
 * Edits one department of the web's list in a modal dialog. EditCloudDep is the short way through
 * it: the dialog is filled from the caller's record, works on its editors alone, and the record is
 * replaced as a whole only after OK. On any other ending the record is untouched.
 */
#include "cloud/forms/FrmECloudDocDep.h"

#include "cloud/forms/CloudFormParts.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmECloudDocDep::TFrmECloudDocDep(const TCloudDep &dep, QWidget *parent)
    : TMyForm(parent), EIsAct(new QCheckBox(QStringLiteral("Активен"), this)), EDepno(NewCloudDepnoEdit(this)),
      EUserName(new QLineEdit(this)), EName(new QLineEdit(this)), EUserCode(new QLineEdit(this)),
      EKoeffPrice(NewCloudKoeffEdit(this))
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
    EUserName->setMaxLength(100);
    EName->setMaxLength(250);
    EUserCode->setMaxLength(100);

    EIsAct->setChecked(dep.is_act);
    EDepno->setValue(dep.depno);
    // A text longer than the limit set above is cut on the way in, so Dep returns the shortened
    // one.
    EUserName->setText(dep.user_name);
    EName->setText(dep.name);
    EKoeffPrice->setValue(dep.koeff_price);
    EUserCode->setText(dep.user_code);

    auto *form = new QFormLayout;
    // The empty caption puts the check box into the column of the editors instead of across both
    // columns.
    form->addRow(QString(), EIsAct);
    form->addRow(CloudCaption(QStringLiteral("№ отдела"), EDepno), EDepno);
    form->addRow(CloudCaption(QStringLiteral("Телефон"), EUserName), EUserName);
    form->addRow(CloudCaption(QStringLiteral("Наименование"), EName), EName);
    form->addRow(CloudCaption(QStringLiteral("Коэффициент"), EKoeffPrice), EKoeffPrice);
    form->addRow(CloudCaption(QStringLiteral("Код"), EUserCode), EUserCode);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    AddCloudDialogButtons(this, layout);
    resize(380, 250);
}

TCloudDep TFrmECloudDocDep::Dep() const
{
    // Filled by position, so the order must match the fields of TCloudDep. Spaces around the phone
    // and the code are dropped, while the name is returned as typed.
    return {EUserName->text().trimmed(), EDepno->value(), EName->text(), EKoeffPrice->value(), EIsAct->isChecked(),
            EUserCode->text().trimmed()};
}

bool EditCloudDep(QWidget *parent, TCloudDep &dep)
{
    TFrmECloudDocDep dialog(dep, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read while the dialog is still alive, since the result exists only in its editors.
    dep = dialog.Dep();
    return true;
}
