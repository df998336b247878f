#include "core/forms/UpdateBasa.h"

#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/DbUpgrade.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/ServerRestore.h"
#include "core/forms/AdminDBBackup.h"
#include "platform/fb/Error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TFrmUpdateBasa::TFrmUpdateBasa(TFrmData &data, QWidget *parent) : TMyForm(parent), m_data(data)
{
    setObjectName(QStringLiteral("FrmUpdateBasa"));
    setWindowTitle(QStringLiteral("Обновление базы Zelko Bauart"));
    Label1 = new QLabel(QStringLiteral("Обновление базы данных ..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    LInfo = new QLabel(this);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(LInfo);
    layout->addStretch(1);
    layout->addWidget(ProgressBar1);
    resize(420, 130);
}

void TFrmUpdateBasa::setInfo(const QString &text)
{
    LInfo->setText(text);
    LInfo->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmUpdateBasa::fail(const std::exception &error, const QString &action)
{
    UpdateFailed = true;
    setInfo(msg(MsgId::UpgradeFailed));
    ReportError(error, action);
}

void TFrmUpdateBasa::BtnCompareClick()
{
    UpdateFailed = false;
    const QString folder = GetDataFolder() + QStringLiteral("UPD");
    if (!QDir().mkpath(folder)) {
        fail(TWordedError(msgFormat(MsgId::UpgradeCannotCreateFolder, QDir::toNativeSeparators(folder)),
                          QStringLiteral("Cannot create %1").arg(folder)),
             msg(MsgId::UpgradeFailed));
        return;
    }
    // The data module's transaction must not hold the tables the upgrade alters.
    if (m_data.IBTransaction1.isActive())
        m_data.IBTransaction1.commit();

    const fb::ConnectionParams database = BackupConnectionParams(m_data);
    // The version the database has before the upgrade, which its backup
    // holds: going back to that backup asks for it, not the program's.
    const qint64 versionBefore = m_data.BasaVersion;
    QString backup;
    TUpgradeCallbacks callbacks;
    callbacks.onStage = [this](const QString &stage) { setInfo(stage); };
    callbacks.onProgress = [this](int value, int maximum) {
        ProgressBar1->setMaximum(maximum);
        ProgressBar1->setValue(value);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // A server's database is backed up over the connection like one here.
    callbacks.beforeExecute = [&](int) {
        for (;;) {
            backup = QDir(folder).filePath(
                QStringLiteral("before-upgrade-%1.zip").arg(FileNameStamp(QDateTime::currentDateTime())));
            try {
                BackupToZip(database, backup, QString());
                WriteLogCode(QLatin1Char('I'), msg(MsgId::BackupSaving) + QLatin1Char(' ') + backup);
            } catch (const std::exception &e) {
                backup.clear();
                ReportError(e, msg(MsgId::BackupCopyError));
                return false;
            }
            // Another workstation may have attached since the data module
            // found this one alone (while the backup ran): it would work on
            // while the structure changes, and what it stored after the
            // backup would be lost by going back to it.
            if (m_data.AttachedUsers().size() <= 1)
                return true;
            QFile::remove(backup);
            backup.clear();
            if (AskQuestion(msg(MsgId::UpgradeNeedsExclusiveAccess) + msg(MsgId::OtherUsersMustQuit),
                            MsgButtons::RetryCancel, msg(MsgId::ConfirmationRequired)) != MsgAnswer::Retry)
                return false;
        }
    };

    const TUpgradeResult result = UpgradeStructure(m_data.BASA, m_data.ScriptPath, folder, callbacks);
    for (const QString &object : result.kept)
        WriteLogCode(QLatin1Char('I'), object);
    if (result.ok)
        return;
    UpdateFailed = true;
    setInfo(msg(MsgId::UpgradeFailed));
    // Declined, or the backup failed and was reported: nothing has changed.
    if (!result.failure)
        return;
    try {
        std::rethrow_exception(result.failure);
    } catch (const std::exception &e) {
        // A statement that fails on the database's rows is marked as the
        // engine's error; every other failure heads as the upgrade's.
        const bool statementError = !result.failedStatement.isEmpty() && !dynamic_cast<const TWordedError *>(&e);
        ReportError(e, statementError ? msg(MsgId::UpgradeErrorMark) : msg(MsgId::UpgradeFailed));
    }
    // What ran before the failure is undone by going back to the backup,
    // which the restore checks against what the backup counted.
    if (result.executed > 0 && !backup.isEmpty()) {
        m_data.CloseBasa(false);
        try {
            if (IsLocalDatabase(database.database)) {
                RestoreFromZip(backup, QString(), database, versionBefore);
            } else {
                // The server's restore keeps an archive of the database it
                // replaces; that half-upgraded state is worth nothing.
                QFile::remove(RestoreOnServer(backup, QString(), database, versionBefore, ServerRestoreFiles()));
            }
        } catch (const std::exception &e) {
            ReportError(e, msg(MsgId::BackupDatabaseCreationError) + QLatin1Char(' ') + backup);
            return;
        }
        WriteLogCode(QLatin1Char('I'), msg(MsgId::UpgradeRestoredFromBackup));
        ShowError(msg(MsgId::UpgradeFailed) + QLatin1Char('\n') + msg(MsgId::UpgradeRestoredFromBackup));
    }
}

void InstallStructureUpgrade(TFrmData &data)
{
    data.Hooks.UpdateStructure = [&data] {
        TFrmUpdateBasa window(data);
        window.show();
        window.BtnCompareClick();
        window.close();
        return !window.UpdateFailed;
    };
}
