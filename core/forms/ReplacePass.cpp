/*
 * Asks for a password change and checks the input, but stores nothing itself. The OK button runs
 * CheckInput() against the stored password given to the constructor, and the dialog is accepted
 * only if that passes. The caller then reads the result from NewPassword() and does the saving.
 */
#include "core/forms/ReplacePass.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/PasswordHash.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object name is set from a Latin-1 literal, and the typed text is masked.
QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

TFrmReplacePass::TFrmReplacePass(const QString &fullName, const QString &storedPass, QWidget *parent)
    : TMyForm(parent), m_storedPass(storedPass)
{
    setObjectName(QStringLiteral("FrmReplacePass"));
    setWindowTitle(QStringLiteral("Смена пароля для пользователя"));

    LName = new QLabel(fullName, this);
    LName->setObjectName(QStringLiteral("LName"));
    EPass_Old = passwordBox(this, "EPass_Old");
    EPass_New1 = passwordBox(this, "EPass_New1");
    EPass_New2 = passwordBox(this, "EPass_New2");

    // The form and button layouts have no parent until they are added to the main layout below,
    // which belongs to the dialog.
    auto *form = new QFormLayout;
    form->addRow(LName);
    form->addRow(new QLabel(QStringLiteral("Старый пароль"), this), EPass_Old);
    form->addRow(new QLabel(QStringLiteral("Новый пароль"), this), EPass_New1);
    form->addRow(new QLabel(QStringLiteral("Повтор пароля"), this), EPass_New2);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Only this path runs the checks; Cancel rejects without looking at the boxes.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (CheckInput())
            accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrmReplacePass::CheckInput()
{
    // The old password is tested first, so a user with both mistakes hears of this one alone. Only
    // the result Wrong refuses; other results of CheckPassword() pass.
    if (CheckPassword(EPass_Old->text(), m_storedPass) == PasswordCheck::Wrong) {
        ShowMessage(msg(MsgId::OldPasswordWrong));
        return false;
    }
    // The comparison is exact, so case and spaces count.
    if (EPass_New1->text() != EPass_New2->text()) {
        ShowMessage(msg(MsgId::NewPasswordsDiffer));
        return false;
    }
    return true;
}

// Returns whatever the first box holds, checked or not, so it is meaningful only after the dialog
// was accepted.
QString TFrmReplacePass::NewPassword() const
{
    return EPass_New1->text();
}
