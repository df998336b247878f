/*
 * Shows the login window and hands the user's choice back as an answer, without checking the login
 * password itself. EnterPassWindow returns a function that builds a new window on each call, runs
 * it modally and translates its closing code. Users are identified by position in the list, so the
 * names passed in must follow the row order of QSprSotr. A password change is stored at once,
 * while the login window stays open.
 */
#include "core/forms/EnterPass.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/ReplacePass.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmEnterPass::TFrmEnterPass(TFrmData &data, QWidget *parent) : TMyForm(parent), m_data(data)
{
    setObjectName(QStringLiteral("FrmEnterPass"));
    setWindowTitle(QStringLiteral("Авторизация"));

    CmbUser = new QComboBox(this);
    CmbUser->setObjectName(QStringLiteral("CmbUser"));
    CmbUser->setMinimumWidth(260);
    EPass = new QLineEdit(this);
    EPass->setObjectName(QStringLiteral("EPass"));
    EPass->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Пользователь:"), this), CmbUser);
    form->addRow(new QLabel(QStringLiteral("Пароль:"), this), EPass);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnChangeDatabase = new QPushButton(QStringLiteral("Сменить базу данных"), this);
    btnChangeDatabase->setObjectName(QStringLiteral("btnChangeDatabase"));
    btnChangePass = new QPushButton(QStringLiteral("Сменить пароль"), this);
    btnChangePass->setObjectName(QStringLiteral("btnChangePass"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeDatabase);
    buttons->addWidget(btnChangePass);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closes with 2, which differs from Rejected (0) and Accepted (1), so the caller of exec() can
    // tell this button apart.
    connect(btnChangeDatabase, &QPushButton::clicked, this, [this] { done(ResultChangeDatabase); });
    connect(btnChangePass, &QPushButton::clicked, this, &TFrmEnterPass::AChangePassExecute);
}

void TFrmEnterPass::AChangePassExecute()
{
    // The entry chosen is the staff row at the same position: a full name
    // may be shared, and then only the position tells the users apart.
    const int row = CmbUser->currentIndex();
    // The index is -1 when nothing is chosen; the upper bound covers a list longer than the staff
    // rows.
    if (row < 0 || row >= m_data.QSprSotr.RecordCount())
        return;
    const int idSotr = m_data.QSprSotr.Key(row);
    QString fullName;
    QString storedPass;
    // The name and stored password are read by key here, and the change stops when that read
    // fails.
    if (!ReadStaffPassword(m_data, idSotr, fullName, storedPass))
        return;
    TFrmReplacePass change(fullName, storedPass, this);
    if (change.exec() != QDialog::Accepted)
        return;
    // Stored before the field is filled, so pressing OK afterwards submits the password that is
    // now in force. Cancelling the login later doesn't undo the change.
    SetStaffPassword(m_data, idSotr, change.NewPassword());
    EPass->setText(change.NewPassword());
    ShowMessage(msg(MsgId::PasswordChanged));
}

TEnterPassWindow EnterPassWindow(TFrmData &data)
{
    // The data module is captured by reference, so it must outlive the returned function.
    return [&data](const QStringList &fullNames, int selected, bool showChangeDatabase) {
        TFrmEnterPass window(data);
        window.CmbUser->addItems(fullNames);
        window.CmbUser->setCurrentIndex(selected);
        window.btnChangeDatabase->setVisible(showChangeDatabase);
        window.EPass->setFocus();
        TEnterPassAnswer answer;
        switch (window.exec()) {
        case QDialog::Accepted:
            answer.result = TEnterPassAnswer::Ok;
            break;
        case QDialog::Rejected:
            answer.result = TEnterPassAnswer::Cancel;
            break;
        case TFrmEnterPass::ResultChangeDatabase:
            answer.result = TEnterPassAnswer::ChangeDatabase;
            break;
        // A dialog can close with any integer, so other codes get their own result instead of
        // passing for a login or a cancel.
        default:
            answer.result = TEnterPassAnswer::Other;
            break;
        }
        // Index and password are filled in for every result, Cancel included, so a caller must
        // look at the result first. The index is -1 when no user is selected.
        answer.index = window.CmbUser->currentIndex();
        answer.password = window.EPass->text();
        // Cleared only after the text has been copied into the answer.
        window.EPass->clear();
        return answer;
    };
}
