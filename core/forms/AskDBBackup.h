#pragma once

#include "core/forms/MyForm.h"

#include <QDate>

#include <functional>

class QCheckBox;
class QLabel;
class TFrmData;

// The reminder to back the database up, shown after a login.
class TFrmAskDBBackup : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmAskDBBackup(QWidget *parent = nullptr);

    QLabel *LInfo;
    QCheckBox *chkNotAsk;
};

// After a successful login: reminds when the last backup is at least
// ADMIN_PERIOD_BACKUP days old (7 when 0), unless ADMIN_NOT_ASK_BACKUP is
// set. A first login (no date yet) only records today. A user who may back
// up (`backupAllowed`) gets the reminder window, whose OK runs `runBackup`;
// anyone else a message to ask the administrator.
void BackupReminder(TFrmData &data, bool backupAllowed, const std::function<void()> &runBackup, const QDate &today);

// DATE_LAST_BACKUP as a backup set it; an invalid date when none was made.
// The reminder's first login stores its own starting date there, marked
// (I_VALUE 1) so that it is never shown as a backup's.
QDate LastBackupDate(TFrmData &data);
// Records a backup made today.
void SetLastBackupDate(TFrmData &data, const QDate &today);
