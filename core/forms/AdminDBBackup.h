#pragma once

#include "core/forms/MyForm.h"
#include "platform/fb/Connection.h"

#include <QElapsedTimer>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TFrmData;

// The backup of the database into a zip archive, and (BackupMode false) the
// restore of the database from one. The work runs when the window is closed
// with OK; a failure keeps the window open for another try. The window shows
// its own progress: the service's output lines and the packing percentage.
class TFrmAdminDBBackup : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmAdminDBBackup(TFrmData &data, QWidget *parent = nullptr);

    bool BackupMode = true;

    // The proposed archive name: the folder, the date and time with every
    // ":" and "/" turned into "_", and ".zip".
    static QString BackupFileName(const QString &folder, const QDateTime &now);

    QLabel *Label2;
    QLabel *LInfo2;
    QLineEdit *EFileName;
    QLineEdit *EPass;
    QLabel *LInfo;
    QProgressBar *cxProgressBar1;
    QPlainTextEdit *MemoInfo;
    QPushButton *btnOk;
    QPushButton *btnCancel;

protected:
    void FormShow() override;
    void done(int result) override;

private:
    void EFileNamePropertiesButtonClick();
    bool RunBackup();
    bool RunRestore();
    void setInfo(const QString &text);
    void addLine(const QString &line);
    void showLines();
    void setPercent(int percent);

    TFrmData &m_data;
    bool m_running = false;
    // The service's lines not yet in the log, and when the log last took some.
    QStringList m_lines;
    QElapsedTimer m_linesShown;
};

// The data module's database as the backup and restore services attach to
// it: the connection's own parameters keep no password, which a server needs.
fb::ConnectionParams BackupConnectionParams(const TFrmData &data);

// Backup window in backup mode, modally.
void ShowBackupWindow(TFrmData &data, QWidget *parent);
// Restore: refused while other users are attached; true when the database was
// replaced and the program is to end.
bool ShowRestoreWindow(TFrmData &data, QWidget *parent);
