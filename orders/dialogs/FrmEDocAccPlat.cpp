/*
 * Edits one payment row of an order: the constructor loads the row into the widgets, and accept
 * copies them back and closes. There is no check on OK, so the limits on input are those set on
 * the widgets in the constructor. The button beside the sum can replace it with a debt read from
 * the database, which reaches the row only through OK. The row is held by reference and must stay
 * current while the dialog is open; posting it is left to the caller.
 */
#include "orders/dialogs/FrmEDocAccPlat.h"

#include "core/FrmData.h"
#include "core/QXUserLawRights.h"
#include "orders/AccSide.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/grid/ComboItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

TFrmEDocAccPlat::TFrmEDocAccPlat(TFrmData &data, Dataset &row, int idDoc, QWidget *parent)
    : TMyForm(parent), EIdPlat(new QLineEdit(this)), EDocNum(new QLineEdit(this)), EDocDate(new QDateEdit(this)),
      ESyma(new QDoubleSpinBox(this)), CmbVid(new QComboBox(this)), EKomment(new QLineEdit(this)),
      ChkActive(new QCheckBox(QStringLiteral("Активна"), this)),
      BtnAllPlat(new QPushButton(QStringLiteral("С учетом неактивных оплат"), this)),
      BitBtn1(new QPushButton(QStringLiteral("OK"), this)), BitBtn2(new QPushButton(QStringLiteral("Отмена"), this)),
      m_data(data), m_row(row), m_idDoc(idDoc)
{
    setWindowTitle(QStringLiteral("Оплата по заказу"));
    const std::pair<QWidget *, const char *> names[] = {
        {EIdPlat, "EIdPlat"},   {EDocNum, "EDocNum"},     {EDocDate, "EDocDate"},     {ESyma, "ESyma"},
        {CmbVid, "CmbVid"},     {EKomment, "EKomment"},   {ChkActive, "ChkActive"},   {BtnAllPlat, "BtnAllPlat"},
        {BitBtn1, "BitBtn1"},   {BitBtn2, "BitBtn2"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QLatin1String(name));

    EIdPlat->setReadOnly(true);
    // Keeps typed numbers between 0 and 2147483647, so the toInt in accept does not overflow on
    // them.
    EDocNum->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), EDocNum));
    EDocDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    EDocDate->setCalendarPopup(true);
    // Precision and range must be set before the sum is loaded. Qt's default maximum of 99.99
    // would turn a payment of 1500 into 99.99. Negative sums are accepted, and values are rounded
    // to two decimals, so 12.346 becomes 12.35.
    ESyma->setDecimals(2);
    ESyma->setRange(-1e12, 1e12);
    ESyma->setGroupSeparatorShown(true);
    EKomment->setMaxLength(250);
    BitBtn1->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Номер документа"), EIdPlat);
    form->addRow(QStringLiteral("Номер документа входящий"), EDocNum);
    form->addRow(QStringLiteral("Дата оплаты"), EDocDate);
    auto *symaRow = new QHBoxLayout;
    symaRow->addWidget(ESyma, 1);
    symaRow->addWidget(BtnAllPlat);
    form->addRow(QStringLiteral("Сумма"), symaRow);
    form->addRow(QStringLiteral("Вид оплаты"), CmbVid);
    form->addRow(QStringLiteral("Комментарий"), EKomment);
    form->addRow(QString(), ChkActive);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmEDocAccPlat::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmEDocAccPlat::reject);
    connect(BtnAllPlat, &QPushButton::clicked, this, &TFrmEDocAccPlat::BtnAllPlatClick);

    ComboItems kinds;
    fb::Query q(data.IBTransaction1, QStringLiteral("select id_tip_plat, name from spr_tip_plat order by name"));
    q.execute();
    while (q.next())
        kinds.append({q.value(1).toString(), q.value(0).toInt()});
    setComboItems(*CmbVid, kinds);
    // The list stores its keys as int, hence the conversion before the search; a null VID is
    // searched as 0. If no item matches, findData returns -1 and no kind is selected.
    CmbVid->setCurrentIndex(CmbVid->findData(row.field(QStringLiteral("VID")).toInt()));

    const QVariant idPlat = row.field(QStringLiteral("ID_PLAT"));
    EIdPlat->setText(idPlat.isNull() ? QString() : idPlat.toString());
    const QVariant docnum = row.field(QStringLiteral("DOCNUM"));
    EDocNum->setText(docnum.isNull() ? QString() : docnum.toString());
    const QDate date = row.field(QStringLiteral("DOCDATE")).toDate();
    // A row without a valid date gets today's, which accept then stores.
    EDocDate->setDate(date.isValid() ? date : QDate::currentDate());
    // Without this right the user cannot change the date, so the payment keeps its stored date or
    // takes today's.
    EDocDate->setEnabled(data.Rights[Right::AnyPaymentDate]);
    ESyma->setValue(row.field(QStringLiteral("SYMA")).toDouble());
    EKomment->setText(row.field(QStringLiteral("KOMMENT")).toString());
    // The box shows the opposite of the field: NOT_ACT 0 is ticked. A null also converts to 0, so
    // such a row opens as active. accept reverses it in the same way.
    ChkActive->setChecked(row.field(QStringLiteral("NOT_ACT")).toInt() == 0);
    // With order number 0 there is no order whose debt could be read; BtnAllPlatClick repeats the
    // test for direct calls.
    BtnAllPlat->setEnabled(idDoc != 0);
}

// Overwrites whatever sum was entered, and the user can still change it before OK.
void TFrmEDocAccPlat::BtnAllPlatClick()
{
    if (m_idDoc != 0)
        ESyma->setValue(AccDebtWithInactive(m_data.IBTransaction1, m_idDoc));
}

// Copies the editable fields; ID_PLAT is only displayed and is not written.
void TFrmEDocAccPlat::accept()
{
    // An empty number is stored as null, because toInt would turn it into 0, which is itself a
    // number that can be typed.
    m_row.setField(QStringLiteral("DOCNUM"), EDocNum->text().isEmpty() ? QVariant() : QVariant(EDocNum->text().toInt()));
    m_row.setField(QStringLiteral("DOCDATE"), EDocDate->date());
    m_row.setField(QStringLiteral("SYMA"), ESyma->value());
    // With no kind selected the row receives 0 and not null.
    m_row.setField(QStringLiteral("VID"), CmbVid->currentIndex() >= 0 ? CmbVid->currentData() : QVariant(0));
    m_row.setField(QStringLiteral("KOMMENT"), EKomment->text());
    m_row.setField(QStringLiteral("NOT_ACT"), ChkActive->isChecked() ? 0 : 1);
    // Comes last, so the row is complete by the time the dialog reports Accepted to its caller.
    TMyForm::accept();
}
