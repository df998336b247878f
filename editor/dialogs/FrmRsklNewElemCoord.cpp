/*
 * Builds a small dialog with one combo box that offers a product's fillings. The constructor
 * leaves the list empty; SetProduct fills it from RsklFillingItems and has to run before there is
 * anything to choose.
 */
#include "editor/dialogs/FrmRsklNewElemCoord.h"

#include "model/QXIzd.h"
#include "model/QXKontur.h"
#include "model/QXZapoln.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

// Walks the contours in order and the fillings within each, so an item's index counts across the
// whole product: with two fillings in the first contour, index 2 is the first filling of the next
// one.
QStringList RsklFillingItems(const TQXIzd &izd)
{
    QStringList out;
    for (const auto &k : izd.konturs)
        for (const auto &z : k->zapolns)
            out.append(QString::number(z->id) + QStringLiteral(" - ") + z->zapoln_zag.name);
    return out;
}

TFrmRsklNewElemCoord::TFrmRsklNewElemCoord(QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmRsklNewElemCoord"));
    setWindowTitle(QStringLiteral("Раскладка. Новый объект"));
    CmbZapoln = new QComboBox(this);
    CmbZapoln->setObjectName(QStringLiteral("CmbZapoln"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Заполнение"), CmbZapoln);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    resize(360, 120);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TFrmRsklNewElemCoord::SetProduct(const TQXIzd &izd)
{
    CmbZapoln->clear();
    CmbZapoln->addItems(RsklFillingItems(izd));
    // An empty list disables the box too; a later product with two or more fillings enables it
    // again.
    CmbZapoln->setEnabled(CmbZapoln->count() > 1);
}
