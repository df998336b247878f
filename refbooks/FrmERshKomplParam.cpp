/*
 * Gives the parameter condition dialog its own title and labels for kits, and an OK without
 * checks.
 */
#include "refbooks/FrmERshKomplParam.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

#include <utility>

TFrmERshKomplParam::TFrmERshKomplParam(TFrmData &data, Dataset &row, QWidget *parent)
    : TFrmSprSysSelectParam(data, row, parent)
{
    setWindowTitle(QStringLiteral("Параметр"));
    auto *form = findChild<QFormLayout *>();
    for (const auto &[field, text] : {std::pair<QWidget *, QString>{cmbParamName, QStringLiteral("Параметр:")},
                                      std::pair<QWidget *, QString>{cmbParamValue, QStringLiteral("Значение:")}})
        if (auto *label = qobject_cast<QLabel *>(form->labelForField(field)))
            label->setText(text);
}

// Calls store() directly and not the base accept(), so any check made there does not apply.
void TFrmERshKomplParam::accept()
{
    store();
}
