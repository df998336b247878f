/*
 * Prompts for one size in millimetres and lets OK close the dialog only on a readable number of 0
 * or more. On OK, accept passes the typed text to RazmerRefusal, which answers with the message to
 * show or with an empty string. The number itself is not kept: the accepted value stays as text in
 * ERazmer.
 */
#include "editor/dialogs/FrmEnterRazmer.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/DlgNumber.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString RazmerRefusal(const QString &text)
{
    double v = 0;
    // The sign is tested only after a successful read, so a text read as -5 gets the negative
    // message, and 0 passes.
    if (!ReadDlgNumber(text, v))
        return msg(MsgId::SizeBadValue);
    if (v < 0)
        return msg(MsgId::SizeNegative);
    return {};
}

TFrmEnterRazmer::TFrmEnterRazmer(QWidget *parent) : TMyForm(parent), ERazmer(new QLineEdit(this))
{
    setObjectName(QStringLiteral("FrmEnterRazmer"));
    setWindowTitle(QStringLiteral("Ввод размера"));
    ERazmer->setObjectName(QStringLiteral("ERazmer"));
    auto *label = new QLabel(QStringLiteral("Введите размер, мм"), this);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    ok->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(ERazmer);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmEnterRazmer::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(260, 110);
}

void TFrmEnterRazmer::FormShow()
{
    TMyForm::FormShow();
    ERazmer->setFocus();
    // With the old text selected, the first key typed replaces it.
    ERazmer->selectAll();
}

void TFrmEnterRazmer::accept()
{
    const QString refusal = RazmerRefusal(ERazmer->text());
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        // Returning before the base accept keeps the dialog open with the typed text intact.
        return;
    }
    TMyForm::accept();
}
