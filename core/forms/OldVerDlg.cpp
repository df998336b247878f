/*
 * Asks the user what to do when the database structure and the program differ in version, and
 * returns the answer as a number from 0 to 3. ShowOldVerDlg gathers the facts into a TOldVerInfo,
 * which the dialog copies and reads on showing to build its message and enable its buttons. A
 * click goes through ButtonClick, which stores the choice before closing, so it can be read once
 * exec() returns.
 */
#include "core/forms/OldVerDlg.h"

#include "core/FrmData.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/Versions.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmOldVerDlg::TFrmOldVerDlg(const TOldVerInfo &info, QWidget *parent)
    : TMyForm(parent), m_info(info)
{
    setObjectName(QStringLiteral("FrmOldVerDlg"));
    setWindowTitle(QStringLiteral("Обратите внимание"));
    setMinimumSize(500, 300);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    setFont(font);

    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);

    const auto makeButton = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setEnabled(false);
        // Keeps btn3 the default button: an auto-default button would take that role over on
        // getting the focus.
        b->setAutoDefault(false);
        return b;
    };
    btn0 = makeButton("btn0", QStringLiteral("Закрыть программу"));
    btn1 = makeButton("btn1", QStringLiteral("Выбрать другую базу данных"));
    btn2 = makeButton("btn2", QStringLiteral("Обновить программу из базы данных"));
    btn3 = makeButton("btn3", QStringLiteral("Обновить базу данных"));
    // Stays disabled and is connected to nothing; it only takes up the last row of the layout.
    QPushButton *filler = makeButton("btnFiller", QString());
    btn3->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage, 1);
    for (QPushButton *b : {btn3, btn2, btn1, btn0, filler})
        layout->addWidget(b);

    for (int choice = 0; choice <= 3; ++choice)
        connect(button(choice), &QPushButton::clicked, this, [this, choice] { ButtonClick(choice); });
}

QPushButton *TFrmOldVerDlg::button(int choice) const
{
    switch (choice) {
    case 0:
        return btn0;
    case 1:
        return btn1;
    case 2:
        return btn2;
    default:
        return btn3;
    }
}

void TFrmOldVerDlg::FormShow()
{
    // Must come first: it translates the components' texts and could otherwise replace the message
    // set below.
    TMyForm::FormShow();
    QString text = m_info.databaseName + QLatin1Char('\n');
    const QString basa = NumberToVersion(m_info.basaVersion);
    const QString program = NumberToVersion(m_info.expectedVersion);
    if (m_info.basaVersion > m_info.expectedVersion)
        text += msgFormat(MsgId::DbStructureNewerThanProgram, basa, program);
    else if (m_info.basaVersion < m_info.expectedVersion)
        text += msgFormat(MsgId::DbStructureOlderThanProgram, basa, program);
    lblMessage->setText(text);

    btn0->setEnabled(true);
    btn1->setEnabled(true);
    // At most one of btn2 and btn3 is enabled: with database 5 and program 4 only btn2 can be, and
    // with equal versions neither.
    btn2->setEnabled(m_info.basaVersion > m_info.expectedVersion && m_info.distrStored);
    // Without an upgrade to run, updating the database is not offered.
    btn3->setEnabled(m_info.basaVersion < m_info.expectedVersion && m_info.canUpdate);
}

void TFrmOldVerDlg::ButtonClick(int choice)
{
    // The question is built from the button's current text, so a translated caption appears in it,
    // in lower case.
    const QString caption = button(choice)->text().toLower();
    if (AskQuestion(QStringLiteral("Вы уверены, что хотите ") + caption + QLatin1Char('?'), MsgButtons::YesNo,
                    msg(MsgId::ConfirmationRequired)) != MsgAnswer::Yes)
        return;
    m_choice = choice;
    accept();
}

void TFrmOldVerDlg::keyPressEvent(QKeyEvent *event)
{
    // Escape is the "close the program" button, question included.
    if (event->key() == Qt::Key_Escape) {
        ButtonClick(0);
        return;
    }
    TMyForm::keyPressEvent(event);
}

int ShowOldVerDlg(TFrmData &data)
{
    TOldVerInfo info;
    info.databaseName = data.DatabaseName();
    info.basaVersion = data.BasaVersion;
    info.expectedVersion = data.ExpectedVersion;
    // The database is asked for an installer only when it is the newer side; otherwise && stops
    // before the call.
    info.distrStored = info.basaVersion > info.expectedVersion &&
                       !GetDbVersionWithDistr(data.IBTransaction1).isEmpty();
    info.canUpdate = data.CanUpdateBasaStructure();
    TFrmOldVerDlg dialog(info);
    // Closing by the title bar rejects the dialog, which gives 0 without a question, the same
    // result as btn0.
    return dialog.exec() == QDialog::Accepted ? dialog.Choice() : 0;
}
