/*
 * Edits one job row through plain widgets: the constructor copies the row's fields into them, and
 * FormCloseQuery copies them back when OK is pressed. A change of material refills the colour list
 * through FillColors, and a change of colour looks up both prices through CmbColorChange, so data
 * runs from material to colour to price. The row is not touched before OK, and posting it is left
 * to the caller.
 */
#include "orders/dialogs/FrmEJobDocAcc.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "model/MatPrice.h"
#include "model/QXTypesNSTR4.h"
#include "orders/dialogs/AccLineDlg.h"
#include "orders/AccSide.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/dataset/Dataset.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEJobDocAcc::TFrmEJobDocAcc(TFrmData &data, Dataset &row, const TProgramWindows &windows, QWidget *parent)
    : TMyForm(parent), cmbMat(new QComboBox(this)), cxDBCalcEdit1(new QLineEdit(this)), CmbColor(new QComboBox(this)),
      EZenaExp(new QLineEdit(this)), EZenaSeb(new QLineEdit(this)), BitBtn1(new QPushButton(QStringLiteral("OK"), this)),
      BitBtn2(new QPushButton(QStringLiteral("Отмена"), this)), m_data(data), m_row(row)
{
    setWindowTitle(QStringLiteral("Работа по счету"));
    const std::pair<QWidget *, const char *> names[] = {{cmbMat, "cmbMat"},     {cxDBCalcEdit1, "cxDBCalcEdit1"},
                                                        {CmbColor, "CmbColor"}, {EZenaExp, "EZenaExp"},
                                                        {EZenaSeb, "EZenaSeb"}, {BitBtn1, "BitBtn1"},
                                                        {BitBtn2, "BitBtn2"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QLatin1String(name));
    MakeNumberEdit(*cxDBCalcEdit1, false);
    MakeNumberEdit(*EZenaExp, false);
    // The cost price is never shown, but the hidden edit carries it from the row or the price
    // lookup to FormCloseQuery.
    EZenaSeb->hide();
    BitBtn1->setDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Материал"), MaterialChooserRow(*cmbMat, windows, Settings().AUTO_FILTER_MAT ? kTipMatJob : 0));
    form->addRow(QStringLiteral("Количество"), cxDBCalcEdit1);
    form->addRow(QStringLiteral("Цвет"), CmbColor);
    form->addRow(QStringLiteral("Цена в базовой валюте"), EZenaExp);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(EZenaSeb);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEJobDocAcc::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEJobDocAcc::reject);

    FillCombo(*cmbMat, MaterialItems(data.IBTransaction1), row.field(QStringLiteral("ID_MAT")));
    cxDBCalcEdit1->setText(NumberText(row.field(QStringLiteral("KOL"))));
    EZenaExp->setText(NumberText(row.field(QStringLiteral("ZENA_EXP"))));
    EZenaSeb->setText(NumberText(row.field(QStringLiteral("ZENA_SEB"))));
    // The material list must be filled by now, because the colours are looked up for the material
    // chosen in it.
    FillColors();
    CmbColorChange();
    // Without the right the sale price can't be typed, yet CmbColorChange still fills the disabled
    // edit and OK still writes it.
    EZenaExp->setEnabled(data.Rights[Right::JobPriceManual]);
    // Connected only after the first fill, so loading the lists doesn't run the handlers on
    // half-filled widgets. The explicit CmbColorChange brings the prices up to date even if the
    // refill leaves the colour index as it was.
    connect(cmbMat, &QComboBox::currentIndexChanged, this, [this] {
        FillColors();
        CmbColorChange();
    });
    connect(CmbColor, &QComboBox::currentIndexChanged, this, &TFrmEJobDocAcc::CmbColorChange);
    resize(420, 200);
}

void TFrmEJobDocAcc::FillColors()
{
    FillCombo(*CmbColor, PricedColorItems(m_data.IBTransaction1, CurrentComboValue(*cmbMat).toInt()),
              m_row.field(QStringLiteral("ID_COLOR")));
    if (CmbColor->currentIndex() < 0 && CmbColor->count() > 0)
        CmbColor->setCurrentIndex(0);
    CmbColor->setEnabled(CmbColor->count() > 1);
}

void TFrmEJobDocAcc::CmbColorChange()
{
    // When no price is found for the pair, both edits keep what they held, which on opening is the
    // row's own prices.
    if (const TMatPrice price = MatColorPrice(CurrentComboValue(*cmbMat).toInt(), CurrentComboValue(*CmbColor).toInt());
        price.found) {
        EZenaSeb->setText(NumberText(price.zena_seb));
        EZenaExp->setText(NumberText(price.zena_exp));
    }
}

bool TFrmEJobDocAcc::FormCloseQuery()
{
    const QVariant color = CurrentComboValue(*CmbColor);
    // Checked before the first setField, so a refusal leaves the row as it was. A material without
    // priced colours ends here, since its empty list has no value to give.
    if (color.isNull() || color.toInt() == 0) {
        ShowMessage(msg(MsgId::ChooseAccessoryColor));
        return false;
    }
    m_row.setField(QStringLiteral("ID_MAT"), CurrentComboValue(*cmbMat));
    m_row.setField(QStringLiteral("ID_COLOR"), color);
    m_row.setField(QStringLiteral("KOL"), NumberValue(cxDBCalcEdit1->text()));
    m_row.setField(QStringLiteral("ZENA_EXP"), NumberValue(EZenaExp->text()));
    m_row.setField(QStringLiteral("ZENA_SEB"), NumberValue(EZenaSeb->text()));
    return true;
}

void TFrmEJobDocAcc::accept()
{
    if (FormCloseQuery())
        TMyForm::accept();
}
