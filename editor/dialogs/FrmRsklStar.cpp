/*
 * Lays out the form for a star of bars and carries its values between the controls and a
 * TRsklStarValues. The constructor sets ranges and starting values, SetValues loads a record and
 * Values reads one back. The ranges and decimals of the spin boxes apply to loaded values as well,
 * so a record may come back adjusted.
 */
#include "editor/dialogs/FrmRsklStar.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

TFrmRsklStar::TFrmRsklStar(QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmRsklStar"));
    setWindowTitle(QStringLiteral("Вставка элемента раскладки"));
    ECnt = new QSpinBox(this);
    ECnt->setObjectName(QStringLiteral("ECnt"));
    // setValue clamps to this range: a count of 1 given to SetValues shows, and reads back, as 2.
    ECnt->setRange(2, 360);
    ECnt->setValue(2);
    const auto coordinate = [this](const char *name) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // The range is set because a QDoubleSpinBox starts with 0 to 99.99, which would cut off
        // negative and larger coordinates.
        box->setRange(-1e6, 1e6);
        // One decimal also rounds what is loaded: 12.34 is held and returned as 12.3.
        box->setDecimals(1);
        return box;
    };
    EX = coordinate("EX");
    EY = coordinate("EY");
    EAlpMin = new QSpinBox(this);
    EAlpMin->setObjectName(QStringLiteral("EAlpMin"));
    // Two full turns are allowed, so a sector across the OX axis can be entered with its end above
    // its start, such as 300 to 420.
    EAlpMin->setRange(0, 720);
    EAlpMax = new QSpinBox(this);
    EAlpMax->setObjectName(QStringLiteral("EAlpMax"));
    EAlpMax->setRange(0, 720);
    // Must follow setRange: with the default maximum of 99 the value 360 would be clipped.
    EAlpMax->setValue(360);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Количество элементов"), ECnt);
    auto *centre = new QGroupBox(QStringLiteral("Координаты центра"), this);
    auto *centreForm = new QFormLayout(centre);
    centreForm->addRow(QStringLiteral("X"), EX);
    centreForm->addRow(QStringLiteral("Y"), EY);
    auto *sector = new QFormLayout;
    sector->addRow(QStringLiteral("Угол 1"), EAlpMin);
    sector->addRow(QStringLiteral("Угол 2"), EAlpMax);
    auto *note = new QLabel(
        QStringLiteral("Угол 1,2 - углы между осью OX и соответственно началом и окончанием сектора (против часовой "
                       "стрелки)"),
        this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(centre);
    layout->addLayout(sector);
    layout->addWidget(note);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(340, 320);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// No change signal of these controls is connected in this class, so the order of the assignments
// does not matter.
void TFrmRsklStar::SetValues(const TRsklStarValues &v)
{
    ECnt->setValue(v.cnt);
    EX->setValue(v.x);
    EY->setValue(v.y);
    EAlpMin->setValue(v.alp_min);
    EAlpMax->setValue(v.alp_max);
}

TRsklStarValues TFrmRsklStar::Values() const
{
    TRsklStarValues v;
    v.cnt = ECnt->value();
    v.x = EX->value();
    v.y = EY->value();
    v.alp_min = EAlpMin->value();
    v.alp_max = EAlpMax->value();
    return v;
}
