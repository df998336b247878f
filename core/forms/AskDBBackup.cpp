/*
 * Reminds about a backup after a login and keeps the date the reminder counts from. That date
 * lives in one stored constant: its date part holds the day, and its integer part is 1 for a
 * starting date and 0 for a real backup. BackupReminder writes the first kind, SetLastBackupDate
 * the second, and LastBackupDate tells them apart, so the three must agree on the mark.
 */
#include "core/forms/AskDBBackup.h"

#include "core/Consts.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TFrmAskDBBackup::TFrmAskDBBackup(QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmAskDBBackup"));
    setWindowTitle(QStringLiteral("Резервное копирование базы"));
    LInfo = new QLabel(this);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    LInfo->setWordWrap(true);
    chkNotAsk = new QCheckBox(QStringLiteral("Больше не спрашивать"), this);
    chkNotAsk->setObjectName(QStringLiteral("chkNotAsk"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LInfo, 1);
    layout->addWidget(chkNotAsk);
    layout->addWidget(buttons);
    resize(420, 160);
}

namespace {

const QString kLastBackup = QStringLiteral("DATE_LAST_BACKUP");
constexpr int kReminderStart = 1;

bool isDate(const QDateTime &value)
{
    return value.isValid() && value.date().year() > 1900;
}

} // namespace

QDate LastBackupDate(TFrmData &data)
{
    const QDateTime last = GetSprConstDate(data.IBTransaction1, kLastBackup);
    if (!isDate(last) || GetSprConstInt(data.IBTransaction1, kLastBackup) == kReminderStart)
        return {};
    return last.date();
}

void SetLastBackupDate(TFrmData &data, const QDate &today)
{
    // The integer 0 overwrites a starting mark, so LastBackupDate reports the date from now on.
    SetSprConst(data.IBTransaction1, kLastBackup, QLatin1Char('D'), QString(), 0, 0, QDateTime(today, QTime(0, 0)));
}

void BackupReminder(TFrmData &data, bool backupAllowed, const std::function<void()> &runBackup, const QDate &today)
{
    fb::Transaction &tr = data.IBTransaction1;
    const QDateTime last = GetSprConstDate(tr, kLastBackup);
    if (!isDate(last)) {
        SetSprConst(tr, kLastBackup, QLatin1Char('D'), QString(), kReminderStart, 0, QDateTime(today, QTime(0, 0)));
        return;
    }
    int period = GetSprConstInt(tr, QStringLiteral("ADMIN_PERIOD_BACKUP"));
    if (period == 0)
        period = 7;
    // With a period of 7 and a last date of the 1st, the 7th is 6 days on and stays quiet, while
    // the 8th reminds. A last date after today gives a negative count.
    if (period > last.date().daysTo(today))
        return;
    if (GetSprConstInt(tr, QStringLiteral("ADMIN_NOT_ASK_BACKUP")) != 0)
        return;
    const QString text = msg(MsgId::LastBackupMade) + QLatin1Char(' ') + LogDateText(last.date());
    if (!backupAllowed) {
        ShowMessage(text + QLatin1Char('\n') + msg(MsgId::NoRightForOperation) + QLatin1Char('\n') +
                    msg(MsgId::AskAdministratorForBackup));
        return;
    }
    TFrmAskDBBackup window;
    window.LInfo->setText(text + QLatin1Char('\n') + msg(MsgId::AskGoToBackup));
    const bool ok = window.exec() == QDialog::Accepted;
    // Read whichever button closed the window, so Cancel with the box ticked also ends later
    // reminders.
    if (window.chkNotAsk->isChecked())
        SetSprConst(tr, QStringLiteral("ADMIN_NOT_ASK_BACKUP"), QLatin1Char('I'), QString(), 1, 0, QDateTime());
    // Calling an empty std::function would throw.
    if (ok && runBackup)
        runBackup();
}
