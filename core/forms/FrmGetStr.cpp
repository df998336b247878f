/*
 * Builds a small modal dialog for one line of text, which the caller fills before exec() and reads
 * afterwards through the public widgets. FormShow keeps the caller's prompt and prepares the input
 * for typing.
 */
#include "core/forms/FrmGetStr.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFrmGetStr::TFrmGetStr(QWidget *parent)
    : TMyForm(parent), LStr(new QLabel(this)), EStr(new QLineEdit(this)),
      HideCheckBox(new QCheckBox(QStringLiteral("Скрывать этот параметр"), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Ввод строки"));
    LStr->setObjectName(QStringLiteral("LStr"));
    EStr->setObjectName(QStringLiteral("EStr"));
    HideCheckBox->setObjectName(QStringLiteral("HideCheckBox"));
    QFont bold = LStr->font();
    bold.setBold(true);
    LStr->setFont(bold);
    LStr->setAlignment(Qt::AlignCenter);
    LStr->setWordWrap(true);
    HideCheckBox->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LStr);
    layout->addWidget(EStr);
    layout->addWidget(HideCheckBox);
    layout->addStretch();
    layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 150);
}

void TFrmGetStr::FormShow()
{
    // The base's FormShow may replace the label's text, so the prompt is saved before it and put
    // back after it.
    const QString prompt = LStr->text();
    TMyForm::FormShow();
    LStr->setText(prompt);
    EStr->setFocus();
    // With the initial text selected, the first key typed replaces it.
    EStr->selectAll();
}
