/*
 * Edits one accessory row in which the material decides the colours offered and the sizes that can
 * be typed, while material and colour together give the prices. CmbMatChange therefore has to run
 * before CmbColorChange, both on opening and when another material is chosen. The constructor
 * loads the row and calls both by hand before it connects the signals. On OK the widgets are
 * copied into the row, and CheckAndCountAksRow then decides whether the dialog may close.
 */
#include "orders/dialogs/FrmEDocAccCntAks.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "model/MatPrice.h"
#include "model/SprLookups.h"
#include "orders/dialogs/AccLineDlg.h"
#include "orders/dialogs/IzdSpec.h"
#include "orders/AccSide.h"
#include "orders/dialogs/OrderDlgLists.h"

#include "platform/dataset/Dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEDocAccCntAks::TFrmEDocAccCntAks(TFrmData &data, Dataset &row, int idDoc, const TProgramWindows &windows,
                                     QWidget *parent)
    : TMyForm(parent), CmbMat(new QComboBox(this)), CmbColor(new QComboBox(this)), EW(new QLineEdit(this)),
      EH(new QLineEdit(this)), ECNT(new QLineEdit(this)), CmbStr(new QComboBox(this)), EZenaExp(new QLineEdit(this)),
      EKoeff(new QLineEdit(this)), EZenaSeb(new QLineEdit(this)),
      cxDBCheckBox1(new QCheckBox(QStringLiteral("без скидки"), this)),
      BitBtn1(new QPushButton(QStringLiteral("OK"), this)), BitBtn2(new QPushButton(QStringLiteral("Отмена"), this)),
      m_data(data), m_row(row)
{
    setWindowTitle(QStringLiteral("Аксессуар"));
    const std::pair<QWidget *, const char *> names[] = {
        {CmbMat, "CmbMat"}, {CmbColor, "CmbColor"}, {EW, "EW"}, {EH, "EH"}, {ECNT, "ECNT"}, {CmbStr, "CmbStr"},
        {EZenaExp, "EZenaExp"}, {EKoeff, "EKoeff"}, {EZenaSeb, "EZenaSeb"}, {cxDBCheckBox1, "cxDBCheckBox1"},
        {BitBtn1, "BitBtn1"}, {BitBtn2, "BitBtn2"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QLatin1String(name));
    MakeNumberEdit(*EW, false);
    MakeNumberEdit(*EH, false);
    MakeNumberEdit(*ECNT, false);
    MakeNumberEdit(*EZenaExp, false);
    EKoeff->setReadOnly(true);
    // Never shown, yet it has a job: it carries the ZENA_SEB price from the row or from
    // CmbColorChange to FormCloseQuery, which writes it back.
    EZenaSeb->hide();
    BitBtn1->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Аксессуар"), MaterialChooserRow(*CmbMat, windows, Settings().AUTO_FILTER_MAT ? kTipMatAks : 0));
    form->addRow(QStringLiteral("Цвет"), CmbColor);
    form->addRow(QStringLiteral("Длина"), EW);
    form->addRow(QStringLiteral("Ширина"), EH);
    form->addRow(QStringLiteral("Количество"), ECNT);
    form->addRow(QStringLiteral("К изделию"), CmbStr);
    form->addRow(QStringLiteral("Цена в базовой валюте"), EZenaExp);
    form->addRow(QStringLiteral("Коэффициент"), EKoeff);
    form->addRow(QString(), cxDBCheckBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(EZenaSeb);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEDocAccCntAks::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEDocAccCntAks::reject);

    fb::Transaction &tr = data.IBTransaction1;
    FillCombo(*CmbMat, MaterialItems(tr), row.field(QStringLiteral("ID_MAT")));
    // A null ID_STR is looked up as 0, the value under which a row without a product is searched
    // in the list.
    FillCombo(*CmbStr, OrderLineItems(tr, idDoc), row.field(QStringLiteral("ID_STR")).isNull() ? QVariant(0)
                                                                                              : row.field(QStringLiteral("ID_STR")));
    EW->setText(NumberText(row.field(QStringLiteral("W"))));
    EH->setText(NumberText(row.field(QStringLiteral("H"))));
    EZenaExp->setText(NumberText(row.field(QStringLiteral("ZENA_EXP"))));
    EZenaSeb->setText(NumberText(row.field(QStringLiteral("ZENA_SEB"))));
    EKoeff->setText(NumberText(row.field(QStringLiteral("KOEFF"))));
    cxDBCheckBox1->setChecked(row.field(QStringLiteral("S_NOT")).toInt() == 1);
    // Has to follow the choice of the material and precede the next lines: it sets m_tipRazmer,
    // which tells where the count is stored, and fills the colour list from which the row's colour
    // is selected.
    CmbMatChange();
    // The count lives in KOL for piece goods and in CNT for length and area materials;
    // FormCloseQuery uses the same split, so the two must change together.
    ECNT->setText(NumberText(row.field(m_tipRazmer == TipRazmerPiece ? QStringLiteral("KOL") : QStringLiteral("CNT"))));
    SelectComboValue(*CmbColor, row.field(QStringLiteral("ID_COLOR")));
    // A row being inserted starts with the first colour offered. If the material has none, the
    // index is left alone.
    if (row.state() == Dataset::Insert && CmbColor->count() > 0)
        CmbColor->setCurrentIndex(0);
    // Called directly because the signals are connected only below. Prices found for the colour
    // replace the texts loaded from the row.
    CmbColorChange();
    EZenaExp->setEnabled(data.Rights[Right::AccessoryPriceManual]);
    // Another material takes its own prices in the colour, not the last one's.
    connect(CmbMat, &QComboBox::currentIndexChanged, this, [this] {
        // The colour handler is called explicitly, since the refilled list may end on the same
        // index as before and then give no signal, leaving the previous material's prices in
        // place.
        CmbMatChange();
        CmbColorChange();
    });
    connect(CmbColor, &QComboBox::currentIndexChanged, this, &TFrmEDocAccCntAks::CmbColorChange);
    (EW->isEnabled() ? EW : ECNT)->setFocus();
    resize(440, 330);
}

// The current colour is read as an argument before FillCombo rebuilds the list, so it can be
// selected again among the new material's colours.
void TFrmEDocAccCntAks::CmbMatChange()
{
    fb::Transaction &tr = m_data.IBTransaction1;
    const int idMat = CurrentComboValue(*CmbMat).toInt();
    FillCombo(*CmbColor, PricedColorItems(tr, idMat), CurrentComboValue(*CmbColor));
    m_tipRazmer = MatTipRazmer(tr, idMat);
    // Kind 0 closes both sizes, kind 1 opens only EW and kind 2 opens both. A closed field keeps
    // its text, and FormCloseQuery still writes it.
    EW->setEnabled(m_tipRazmer == TipRazmerLength || m_tipRazmer == TipRazmerArea);
    EH->setEnabled(m_tipRazmer == TipRazmerArea);
}

void TFrmEDocAccCntAks::CmbColorChange()
{
    const int idMat = CurrentComboValue(*CmbMat).toInt();
    // When no price is found for this material and colour, both price texts stay as they are,
    // including one typed by hand.
    if (const TMatPrice price = MatColorPrice(idMat, CurrentComboValue(*CmbColor).toInt()); price.found) {
        EZenaExp->setText(NumberText(price.zena_exp));
        EZenaSeb->setText(NumberText(price.zena_seb));
    }
    // The coefficient depends on the material alone, so it is refreshed even when the colour has
    // no price.
    EKoeff->setText(NumberText(GetSprMatById(idMat).koeff));
}

// Fills the row first, because CheckAndCountAksRow works on the row and not on the widgets. After
// a refusal the row already holds the new values, so on Cancel the caller must cancel the edit to
// drop them.
bool TFrmEDocAccCntAks::FormCloseQuery()
{
    m_row.setField(QStringLiteral("ID_MAT"), CurrentComboValue(*CmbMat));
    m_row.setField(QStringLiteral("ID_COLOR"), CurrentComboValue(*CmbColor));
    m_row.setField(QStringLiteral("ID_STR"), CurrentComboValue(*CmbStr));
    m_row.setField(QStringLiteral("W"), NumberValue(EW->text()));
    m_row.setField(QStringLiteral("H"), NumberValue(EH->text()));
    m_row.setField(QStringLiteral("ZENA_EXP"), NumberValue(EZenaExp->text()));
    m_row.setField(QStringLiteral("ZENA_SEB"), NumberValue(EZenaSeb->text()));
    m_row.setField(QStringLiteral("S_NOT"), cxDBCheckBox1->isChecked() ? 1 : 0);
    const QVariant count = NumberValue(ECNT->text());
    // Only the field that belongs to the size kind is written. CNT takes a whole number and the
    // cast cuts the fraction, so 12.7 becomes 12; a missing count stays null rather than turning
    // into 0.
    if (m_tipRazmer == TipRazmerPiece)
        m_row.setField(QStringLiteral("KOL"), count);
    else
        m_row.setField(QStringLiteral("CNT"), count.isNull() ? QVariant() : QVariant(int(count.toDouble())));
    return CheckAndCountAksRow(m_row, m_tipRazmer);
}

void TFrmEDocAccCntAks::accept()
{
    if (FormCloseQuery())
        TMyForm::accept();
}
