/*
 * Asks for the exact offset of a moved element, either as two relative shifts or as distances from
 * the overall edges. SetData stores the starting numbers and fills the edits. Typing a distance
 * recomputes the matching shift from those stored numbers and writes it into Ex or Ey. OK reads
 * only Ex and Ey, so a distance takes effect through the shift it produced. The window stays open
 * until both shifts are numbers.
 */
#include "editor/dialogs/FrmEMove.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/DlgNumber.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Rounds to one decimal and drops a trailing ".0": 12.34 gives "12.3" and 5 gives "5". A tiny
// negative such as -0.04 rounds to minus zero, which is shown as "0".
QString Num(double v)
{
    QString s = QString::number(std::nearbyint(v * 10) / 10, 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

} // namespace

// The result is worked out from the stored data, not from the current text of Ex or Ey, so
// repeated typing does not add up. With dx 10 and gl 100, typing 120 on the left gives 10 - (100 -
// 120) = 30. On the right the sign turns: with gr 50, typing 40 gives 10 + (50 - 40) = 20.
bool MoveGaugeShift(const TMoveDlgData &data, TMoveGauge gauge, const QString &text, QString &shift)
{
    double v = 0;
    if (!ReadDlgNumber(text, v))
        return false;
    switch (gauge) {
    case TMoveGauge::Left:
        shift = Num(data.dx - (data.gl - v));
        break;
    case TMoveGauge::Right:
        shift = Num(data.dx + (data.gr - v));
        break;
    case TMoveGauge::Bottom:
        shift = Num(data.dy - (data.gb - v));
        break;
    case TMoveGauge::Top:
        shift = Num(data.dy + (data.gt - v));
        break;
    }
    return true;
}

// The second text is not read when the first one fails, so dx and dy count only after a true
// result.
bool MoveShifts(const QString &ex, const QString &ey, double &dx, double &dy)
{
    if (ReadDlgNumber(ex, dx) && ReadDlgNumber(ey, dy))
        return true;
    ShowMessage(msg(MsgId::MoveBadValues));
    return false;
}

TFrmEMove::TFrmEMove(QWidget *parent)
    : TMyForm(parent), Ex(new QLineEdit(this)), Ey(new QLineEdit(this)), EGL(new QLineEdit(this)),
      EGR(new QLineEdit(this)), EGB(new QLineEdit(this)), EGT(new QLineEdit(this))
{
    setObjectName(QStringLiteral("FrmEMove"));
    setWindowTitle(QStringLiteral("Смещение"));
    Ex->setObjectName(QStringLiteral("Ex"));
    Ey->setObjectName(QStringLiteral("Ey"));
    EGL->setObjectName(QStringLiteral("EGL"));
    EGR->setObjectName(QStringLiteral("EGR"));
    EGB->setObjectName(QStringLiteral("EGB"));
    EGT->setObjectName(QStringLiteral("EGT"));

    auto *relative = new QGroupBox(QStringLiteral(" Относительное смещение элемента "), this);
    auto *rel = new QFormLayout(relative);
    rel->addRow(QStringLiteral("По горизонтали:"), Ex);
    rel->addRow(QStringLiteral("По вертикали:"), Ey);
    auto *absolute = new QGroupBox(QStringLiteral(" Абсолютное смещение элемента "), this);
    auto *abs = new QFormLayout(absolute);
    abs->addRow(QStringLiteral("от левого габарита"), EGL);
    abs->addRow(QStringLiteral("от правого габарита"), EGR);
    abs->addRow(QStringLiteral("от нижнего габарита"), EGB);
    abs->addRow(QStringLiteral("от верхнего габарита"), EGT);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(relative);
    layout->addWidget(absolute);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmEMove::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // textEdited fires for typing but not for setText, so filling the edits in SetData does not
    // recompute the shifts.
    connect(EGL, &QLineEdit::textEdited, this, [this](const QString &t) { GaugeChanged(TMoveGauge::Left, t); });
    connect(EGR, &QLineEdit::textEdited, this, [this](const QString &t) { GaugeChanged(TMoveGauge::Right, t); });
    connect(EGB, &QLineEdit::textEdited, this, [this](const QString &t) { GaugeChanged(TMoveGauge::Bottom, t); });
    connect(EGT, &QLineEdit::textEdited, this, [this](const QString &t) { GaugeChanged(TMoveGauge::Top, t); });
    resize(320, 260);
}

void TFrmEMove::SetData(const TMoveDlgData &data)
{
    m_data = data;
    const std::pair<QLineEdit *, QString> texts[] = {{Ex, data.ex},   {Ey, data.ey},   {EGL, data.egl},
                                                     {EGR, data.egr}, {EGB, data.egb}, {EGT, data.egt}};
    for (const auto &[edit, text] : texts) {
        edit->setText(text);
        // The test is on the exact text, so "0.0" would leave the edit enabled.
        edit->setEnabled(text != QLatin1String("0"));
    }
}

void TFrmEMove::GaugeChanged(TMoveGauge gauge, const QString &text)
{
    QString shift;
    // Half-typed text such as a lone minus sign leaves the last good shift in place, without a
    // message.
    if (!MoveGaugeShift(m_data, gauge, text, shift))
        return;
    (gauge == TMoveGauge::Left || gauge == TMoveGauge::Right ? Ex : Ey)->setText(shift);
}

void TFrmEMove::FormShow()
{
    // The focus depends on the texts, so SetData has to run before the window is shown. If both
    // shifts are "0", both edits are disabled and the focus is left alone.
    TMyForm::FormShow();
    if (Ex->text() != QLatin1String("0"))
        Ex->setFocus();
    else if (Ey->text() != QLatin1String("0"))
        Ey->setFocus();
}

void TFrmEMove::accept()
{
    if (!MoveShifts(Ex->text(), Ey->text(), dx, dy))
        return;
    TMyForm::accept();
}
