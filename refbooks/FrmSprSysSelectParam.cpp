/*
 * Fills two dependent combo boxes from the database and hands the picked ids to the caller's row.
 * The constructor loads the parameter names, selects the row's present one, lets fillValues read
 * the values of that name and then selects the present value; the order matters, because each step
 * works on the selection left by the one before. OK goes through the checks in accept to store.
 */
#include "refbooks/FrmSprSysSelectParam.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

TFrmSprSysSelectParam::TFrmSprSysSelectParam(TFrmData &data, Dataset &row, QWidget *parent)
    : TMyForm(parent), cmbParamName(new QComboBox(this)), cmbParamValue(new QComboBox(this)), m_data(data), m_row(row)
{
    setWindowTitle(QStringLiteral("Выбор параметра"));
    cmbParamName->setObjectName(QStringLiteral("cmbParamName"));
    cmbParamValue->setObjectName(QStringLiteral("cmbParamValue"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Параметр"), cmbParamName);
    form->addRow(QStringLiteral("Значение"), cmbParamValue);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmSprSysSelectParam::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    fb::Query names(data.IBTransaction1, QStringLiteral("select id_param_name, name from rsh_param_name order by name"));
    names.execute();
    while (names.next())
        cmbParamName->addItem(names.value(1).toString().trimmed(), names.value(0));
    // Adding the first item to an empty combo box selects it, so the index is set even when
    // findData returns -1; a row without a parameter then opens blank.
    cmbParamName->setCurrentIndex(cmbParamName->findData(row.field(QStringLiteral("ID_PARAM_NAME"))));
    fillValues();
    cmbParamValue->setCurrentIndex(cmbParamValue->findData(row.field(QStringLiteral("ID_PARAM_VALUE"))));
    // Connected after the row's own choices are in place, so that filling and restoring the name
    // does not set it off. The index of -1 undoes the automatic selection of the first value that
    // fillValues adds.
    connect(cmbParamName, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        fillValues();
        cmbParamValue->setCurrentIndex(-1);
    });
    resize(360, 130);
}

void TFrmSprSysSelectParam::fillValues()
{
    cmbParamValue->clear();
    // Without a parameter there is no id to bind, so the value list stays empty.
    if (cmbParamName->currentIndex() < 0)
        return;
    fb::Query values(m_data.IBTransaction1, QStringLiteral("select id_param_value, fvalue from rsh_param_value "
                                                           "where id_param_name = :id_param_name order by fvalue"));
    values.setParam(QStringLiteral("id_param_name"), cmbParamName->currentData());
    values.execute();
    while (values.next())
        cmbParamValue->addItem(values.value(1).toString().trimmed(), values.value(0));
}

void TFrmSprSysSelectParam::accept()
{
    if (cmbParamName->currentIndex() < 0) {
        ShowMessage(msg(MsgId::SelectParamNone));
        return;
    }
    if (cmbParamValue->currentIndex() < 0) {
        ShowMessage(msg(MsgId::SelectParamNoValue));
        return;
    }
    store();
}

void TFrmSprSysSelectParam::store()
{
    m_row.setField(QStringLiteral("ID_PARAM_NAME"), cmbParamName->currentData());
    m_row.setField(QStringLiteral("ID_PARAM_VALUE"), cmbParamValue->currentData());
    // Calls the base version by name, because a plain accept() would run the override above and
    // come back here without end.
    TMyForm::accept();
}

TFrmSprSysSelectParam_ImgCmb::TFrmSprSysSelectParam_ImgCmb(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmSprSysSelectParam(data, row, parent)
{
    setWindowTitle(QStringLiteral("Применимость по параметру"));
}
