#include "core/forms/AdminDBBackup.h"

#include "core/BasaConnect.h"
#include "core/Consts.h"
#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/Folders.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/Messages.h"
#include "core/forms/StarPasswordStyle.h"
#include "core/MsgBox.h"
#include "core/ServerRestore.h"
#include "core/Versions.h"
#include "core/forms/AskDBBackup.h"
#include "platform/fb/Error.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

const QString kZipFilter = QStringLiteral("Архив базы (*.zip)");
// How often the log takes the service's lines while they come.
constexpr qint64 kLinesEveryMs = 100;

void keepResponsive()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TFrmAdminDBBackup::TFrmAdminDBBackup(TFrmData &data, QWidget *parent) : TMyForm(parent), m_data(data)
{
    setObjectName(QStringLiteral("FrmAdminDBBackup"));
    setWindowTitle(QStringLiteral("Резервное копирование базы"));
    resize(520, 420);

    Label2 = new QLabel(QStringLiteral("Последнее резервирование"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    LInfo2 = new QLabel(this);
    LInfo2->setObjectName(QStringLiteral("LInfo2"));
    auto *label1 = new QLabel(QStringLiteral("Имя файла"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    EFileName = new QLineEdit(this);
    EFileName->setObjectName(QStringLiteral("EFileName"));
    QAction *browse = EFileName->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    connect(browse, &QAction::triggered, this, &TFrmAdminDBBackup::EFileNamePropertiesButtonClick);
    auto *label3 = new QLabel(QStringLiteral("Пароль"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    EPass = new QLineEdit(this);
    EPass->setObjectName(QStringLiteral("EPass"));
    StarPasswordStyle::Apply(EPass);
    LInfo = new QLabel(this);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    cxProgressBar1 = new QProgressBar(this);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setRange(0, 100);
    cxProgressBar1->setValue(0);
    MemoInfo = new QPlainTextEdit(this);
    MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
    MemoInfo->setReadOnly(true);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(Label2, 0, 0);
    fields->addWidget(LInfo2, 0, 1);
    fields->addWidget(label1, 1, 0);
    fields->addWidget(EFileName, 1, 1);
    fields->addWidget(label3, 2, 0);
    fields->addWidget(EPass, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(LInfo);
    layout->addWidget(cxProgressBar1);
    layout->addWidget(MemoInfo, 1);
    layout->addLayout(buttons);
}

QString TFrmAdminDBBackup::BackupFileName(const QString &folder, const QDateTime &now)
{
    return folder + FileNameStamp(now) + QStringLiteral(".zip");
}

void TFrmAdminDBBackup::FormShow()
{
    TMyForm::FormShow();
    EPass->clear();
    // The folder used last while it exists; else the documents folder, which
    // a fresh account has too (it is made when missing).
    QString folder = GetRegConstStr(QStringLiteral("backup_path"), QString());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = GetDocumentsFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    if (BackupMode) {
        EFileName->setText(BackupFileName(folder, QDateTime::currentDateTime()));
        const QDate last = LastBackupDate(m_data);
        LInfo2->setText(last.isValid() ? LogDateText(last) : QStringLiteral("---"));
    } else {
        EFileName->setText(folder);
        Label2->hide();
        LInfo2->hide();
    }
    LInfo->clear();
}

void TFrmAdminDBBackup::EFileNamePropertiesButtonClick()
{
    const QString current = EFileName->text();
    QString chosen;
    if (BackupMode) {
        QFileDialog dialog(this, windowTitle(), current, kZipFilter);
        dialog.setObjectName(QStringLiteral("DlgSaveZip"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    } else {
        QFileDialog dialog(this, windowTitle(), QFileInfo(current).path(), kZipFilter);
        dialog.setObjectName(QStringLiteral("DlgOpenZip"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen.isEmpty())
        EFileName->setText(chosen);
}

void TFrmAdminDBBackup::done(int result)
{
    if (result == QDialog::Accepted) {
        if (m_running)
            return;
        CheckSettingsSaved(
            SetRegConstStr(QStringLiteral("backup_path"), QFileInfo(EFileName->text()).absolutePath() + QLatin1Char('/')));
        m_running = true;
        btnOk->setEnabled(false);
        const bool ok = BackupMode ? RunBackup() : RunRestore();
        btnOk->setEnabled(true);
        m_running = false;
        if (!ok)
            return;
    } else if (m_running) {
        return;
    }
    TMyForm::done(result);
}

void TFrmAdminDBBackup::setInfo(const QString &text)
{
    showLines();
    LInfo->setText(text);
    LInfo->repaint();
    keepResponsive();
}

// The service tells some four thousand lines for a backup and as many for a
// restore, and waits while a line is not taken. Drawn one by one, each took
// the log a millisecond or more; the log takes them in batches instead, a
// tenth of a second's worth at a time, and the window stays responsive
// between them.
void TFrmAdminDBBackup::addLine(const QString &line)
{
    m_lines << line;
    if (!m_linesShown.isValid() || m_linesShown.elapsed() >= kLinesEveryMs) {
        showLines();
        keepResponsive();
    }
}

void TFrmAdminDBBackup::showLines()
{
    if (m_lines.isEmpty())
        return;
    MemoInfo->appendPlainText(m_lines.join(QLatin1Char('\n')));
    m_lines.clear();
    m_linesShown.start();
}

void TFrmAdminDBBackup::setPercent(int percent)
{
    // A backup that comes from a server has no known size: the bar only
    // shows that work goes on.
    cxProgressBar1->setRange(0, percent < 0 ? 0 : 100);
    if (percent < 0) {
        showLines();
        keepResponsive();
    } else if (cxProgressBar1->value() != percent) {
        cxProgressBar1->setValue(percent);
        showLines();
        keepResponsive();
    }
}

bool TFrmAdminDBBackup::RunBackup()
{
    const QString fileName = EFileName->text();
    // Checked before the backup runs, which on a large database takes a while.
    const QFileInfo file(fileName);
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir() || ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        ShowWarning(msgFormat(MsgId::BackupFolderNotWritable, folder));
        return false;
    }
    if (file.fileName().isEmpty() || file.isDir()) {
        ShowWarning(msg(MsgId::BackupCannotCreateFile));
        return false;
    }
    if (file.exists() && AskQuestion(msg(MsgId::BackupAskOverwrite)) != MsgAnswer::Yes)
        return false;
    const fb::ConnectionParams database = BackupConnectionParams(m_data);
    WriteLogCode(QLatin1Char('I'), msg(MsgId::BackupSaving) + QLatin1Char(' ') + fileName);
    setInfo(msg(MsgId::BackupSaving));
    MemoInfo->clear();
    cxProgressBar1->setValue(0);
    TBackupProgress progress;
    bool packing = false;
    progress.onLine = [this](const QString &line) { addLine(line); };
    progress.onPercent = [this, &packing](int percent) {
        if (!packing) {
            packing = true;
            setInfo(msg(MsgId::BackupCompressing));
        }
        setPercent(percent);
    };
    try {
        BackupToZip(database, fileName, EPass->text(), progress);
    } catch (const std::exception &e) {
        setInfo(QString());
        ReportError(e, msg(MsgId::BackupCopyError));
        return false;
    }
    showLines();
    SetLastBackupDate(m_data, QDate::currentDate());
    WriteLogCode(QLatin1Char('I'), msg(MsgId::BackupSaved));
    ShowInfo(msg(MsgId::BackupSaved));
    return true;
}

bool TFrmAdminDBBackup::RunRestore()
{
    const QString fileName = EFileName->text();
    if (!QFileInfo(fileName).isFile()) {
        ShowWarning(msg(MsgId::BackupFileNotFound));
        return false;
    }
    if (AskQuestion(msg(MsgId::BackupAskLoseCurrent)) != MsgAnswer::Yes)
        return false;
    if (m_data.AttachedUsers().size() >= 2) {
        ShowWarning(msg(MsgId::BackupRestoreUsersAttached));
        return false;
    }
    const fb::ConnectionParams database = BackupConnectionParams(m_data);
    WriteLogCode(QLatin1Char('I'), msg(MsgId::BackupRestoringFromFile) + QLatin1Char(' ') + fileName);
    setInfo(msg(MsgId::BackupRestoringData));
    MemoInfo->clear();
    TBackupProgress progress;
    progress.onLine = [this](const QString &line) { addLine(line); };
    progress.onPercent = [this](int percent) { setPercent(percent); };
    progress.onUnpacked = [this] { setInfo(msg(MsgId::BackupRestoring)); };

    // The archive is unpacked and restored into a new database first; the
    // current database is let go and replaced only by a restore that opens
    // and holds what its backup counted. A server's database is replaced
    // through the server, after a backup of it that is kept.
    bool closed = false;
    const auto letGo = [&] {
        m_data.CloseBasa(false);
        closed = true;
    };
    QString kept;
    try {
        if (IsLocalDatabase(database.database))
            RestoreFromZip(fileName, EPass->text(), database, ProgramVersionNumber, progress, letGo);
        else
            kept = RestoreOnServer(fileName, EPass->text(), database, ProgramVersionNumber, ServerRestoreFiles(),
                                   progress, letGo);
    } catch (const std::exception &e) {
        setInfo(QString());
        // The database holds what it held: the program goes on with it.
        if (closed)
            m_data.ConnectBasa();
        // An archive that yields no backup is headed by the unpacking's
        // failure, with its cause below; one the check refuses, and a
        // server's database taken back, are said in their own words; a
        // restore that fails is headed as the failure to create the database.
        if (dynamic_cast<const TArchiveError *>(&e))
            ReportError(e, msg(MsgId::BackupUnpackError));
        else if (dynamic_cast<const TWordedError *>(&e))
            ReportError(e);
        else
            ReportError(e, msg(MsgId::BackupDatabaseCreationError));
        return false;
    }
    setInfo(QString());
    WriteLogCode(QLatin1Char('I'), msg(MsgId::BackupRestored));
    ShowInfo(kept.isEmpty() ? msg(MsgId::BackupRestoredRestart)
                            : msg(MsgId::BackupRestoredRestart) + QLatin1Char('\n') +
                                  msgFormat(MsgId::ServerRestoreKept, QDir::toNativeSeparators(kept)));
    return true;
}

fb::ConnectionParams BackupConnectionParams(const TFrmData &data)
{
    fb::ConnectionParams params = data.BASA.params();
    params.password = data.Connection.Pass;
    return params;
}

void ShowBackupWindow(TFrmData &data, QWidget *parent)
{
    TFrmAdminDBBackup window(data, parent);
    window.exec();
}

bool ShowRestoreWindow(TFrmData &data, QWidget *parent)
{
    if (data.AttachedUsers().size() >= 2) {
        ShowWarning(msg(MsgId::BackupRestoreUsersAttached));
        return false;
    }
    TFrmAdminDBBackup window(data, parent);
    window.setWindowTitle(QStringLiteral("Восстановление из резервной копии"));
    window.BackupMode = false;
    return window.exec() == QDialog::Accepted;
}
