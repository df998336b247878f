/*
 * Shows one user of an exchange scheme in a dialog and gives it back as edited. The constructor
 * makes the editors and fills them from the given user, to which it keeps no reference. User puts
 * a new record together from what the editors hold at that moment, so the caller has to ask for it
 * while the dialog still exists, and decides itself whether to use it.
 */
#include "cloud/forms/FrmECloud2DepsDB.h"

#include "cloud/forms/CloudFormParts.h"
#include "cloud/forms/CloudPhoneEdit.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmECloud2DepsDB::TFrmECloud2DepsDB(const TCloud2SchemeUser &user, QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmECloud2DepsDB"));
    setWindowTitle(QStringLiteral("Пользователь"));
    resize(380, 260);

    // Qt's default tab order follows the order of creation, which here matches the order of the
    // form's rows.
    ChkAct = new QCheckBox(QStringLiteral("Пользователь активен"), this);
    ChkAct->setObjectName(QStringLiteral("ChkAct"));
    EUserName = new TCloudPhoneEdit(QLatin1String(TCloudPhoneEdit::AnyCountry), this);
    EUserName->setObjectName(QStringLiteral("EUserName"));
    ChkNstr = new QCheckBox(QStringLiteral("Отправлять настройки"), this);
    ChkNstr->setObjectName(QStringLiteral("ChkNstr"));
    EKoeff = NewCloudKoeffEdit(this);
    EKoeff->setObjectName(QStringLiteral("EKoeff"));
    ChkPack = new QCheckBox(QStringLiteral("Принимать пакеты"), this);
    ChkPack->setObjectName(QStringLiteral("ChkPack"));
    EDepnoOld = NewCloudDepnoEdit(this);
    EDepnoOld->setObjectName(QStringLiteral("EDepnoOld"));
    EDepnoNew = NewCloudDepnoEdit(this);
    EDepnoNew->setObjectName(QStringLiteral("EDepnoNew"));

    ChkAct->setChecked(user.is_act);
    EUserName->setPhone(user.user_name);
    ChkNstr->setChecked(user.is_nstr);
    // A spin box fits a value to its range and decimals, so User can return a number that differs
    // from the given one without any editing.
    EKoeff->setValue(user.koeff);
    ChkPack->setChecked(user.is_pack);
    EDepnoOld->setValue(user.depno_old);
    EDepnoNew->setValue(user.depno_new);

    auto *form = new QFormLayout;
    form->addRow(ChkAct);
    form->addRow(CloudCaption(QStringLiteral("Имя пользователя"), EUserName), EUserName);
    form->addRow(ChkNstr);
    form->addRow(CloudCaption(QStringLiteral("Коэффициент прайс-листа"), EKoeff), EKoeff);
    form->addRow(ChkPack);
    form->addRow(CloudCaption(QStringLiteral("Принимать только с отдела"), EDepnoOld), EDepnoOld);
    form->addRow(CloudCaption(QStringLiteral("Заменять в счетах отдел на"), EDepnoNew), EDepnoNew);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    AddCloudDialogButtons(this, layout);
}

TCloud2SchemeUser TFrmECloud2DepsDB::User() const
{
    // The values go by position and must follow the field order of the record; the two department
    // numbers, both integers, would change places without a compiler error.
    return {ChkAct->isChecked(), EUserName->phone(), ChkNstr->isChecked(), EKoeff->value(),
            ChkPack->isChecked(), EDepnoOld->value(), EDepnoNew->value()};
}
