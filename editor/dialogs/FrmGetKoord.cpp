/*
 * Edits the two end points of a line as four numbers laid out in a two-by-two grid. SetPoints
 * fills the edits with rounded values, and Points reads them back. On OK, accept runs Points
 * merely as a test, so the numbers have to be fetched through Points again once the dialog has
 * closed.
 */
#include "editor/dialogs/FrmGetKoord.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/DlgNumber.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

TFrmGetKoord::TFrmGetKoord(QWidget *parent)
    : TMyForm(parent), EX1(new QLineEdit(this)), EY1(new QLineEdit(this)), EX2(new QLineEdit(this)),
      EY2(new QLineEdit(this))
{
    setObjectName(QStringLiteral("FrmGetKoord"));
    setWindowTitle(QStringLiteral("Координаты"));
    auto *grid = new QGridLayout;
    const std::pair<QLineEdit *, const char *> edits[] = {
        {EX1, "EX1"}, {EY1, "EY1"}, {EX2, "EX2"}, {EY2, "EY2"}};
    const char *captions[] = {"X1:", "Y1:", "X2:", "Y2:"};
    // Captions and edits are paired by index: i = 3 puts "Y2:" in row 1, column 2 and EY2 in
    // column 3.
    for (int i = 0; i < 4; ++i) {
        edits[i].first->setObjectName(QLatin1String(edits[i].second));
        grid->addWidget(new QLabel(QLatin1String(captions[i]), this), i / 2, (i % 2) * 2);
        grid->addWidget(edits[i].first, i / 2, (i % 2) * 2 + 1);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmGetKoord::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(300, 120);
}

void TFrmGetKoord::SetPoints(double x1, double y1, double x2, double y2)
{
    // The fraction is dropped here: under the default rounding mode halves go to the even number,
    // so 2.5 shows as 2, and an untouched preset reads back as 2.
    EX1->setText(QString::number(std::nearbyint(x1), 'f', 0));
    EY1->setText(QString::number(std::nearbyint(y1), 'f', 0));
    EX2->setText(QString::number(std::nearbyint(x2), 'f', 0));
    EY2->setText(QString::number(std::nearbyint(y2), 'f', 0));
}

bool TFrmGetKoord::Points(double &x1, double &y1, double &x2, double &y2) const
{
    // Reading stops at the first bad text and leaves the later outputs unread, so none of the four
    // may be used after false.
    return ReadDlgNumber(EX1->text(), x1) && ReadDlgNumber(EY1->text(), y1) &&
           ReadDlgNumber(EX2->text(), x2) && ReadDlgNumber(EY2->text(), y2);
}

void TFrmGetKoord::accept()
{
    double x1, y1, x2, y2;
    if (!Points(x1, y1, x2, y2)) {
        ShowMessage(msg(MsgId::SizeBadValue));
        return;
    }
    TMyForm::accept();
}
