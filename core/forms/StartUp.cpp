#include "core/forms/StartUp.h"

#include "core/Consts.h"
#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/forms/LoginUser.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/forms/OldVerDlg.h"
#include "core/forms/SetupUser.h"
#include "core/Versions.h"
#include "platform/fb/Connection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

std::function<void()> sessionEnd;

// How long a connection attempt may take before its window shows: a local
// database answers sooner, and no window flashes up for it.
constexpr int kQuietConnectionWaitMs = 300;
} // namespace

bool IsTransParam(const QString &param)
{
    return param.left(6).toUpper() == QLatin1String("/TRANS");
}

bool HasTransParam(const QStringList &params)
{
    for (qsizetype i = 1; i < params.size(); ++i)
        if (IsTransParam(params.at(i)))
            return true;
    return false;
}

TCopyLock::TCopyLock(Scope scope, const QString &path) : m_scope(scope), m_path(path) {}

TCopyLock::~TCopyLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TCopyLock::TryLock()
{
    // Only a living copy holding flock() on the file counts, and the kernel
    // drops that hold when the copy ends, however it ends: nothing is written,
    // so taking the lock costs the start no wait for the disk. The machine-wide
    // lock lives in a folder that every user may write to, so the file's mere
    // presence must not count there either: another user could leave one to
    // block every start. The file is opened read-only and never written,
    // without following links and without waiting on a pipe put in its place.
    // Another user's file is opened without O_CREAT, which a sticky folder
    // with protected regular files would refuse.
    // A folder named for the lock but missing would leave it without a file.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QByteArray path = QFile::encodeName(m_path);
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.constData(), flags);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST)
        fd = ::open(path.constData(), flags);
    if (fd < 0)
        return true; // not a lock file of ours: it cannot tell of another copy
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return true;
    }
    // The machine's: readable by every user, whatever the umask, so that
    // their copies see it.
    if (m_scope == Scope::Machine && st.st_uid == ::geteuid())
        ::fchmod(fd, 0644);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

QString TCopyLock::UserLockPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QStringLiteral("/Zelko Bauart 4.lock");
}

QString TCopyLock::MachineLockPath()
{
    QString folder = qEnvironmentVariable("ZB_MACHINE_LOCK");
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp");
    return folder + QStringLiteral("/Zelko Bauart 4Global.lock");
}

void ShowMachineLockRefusal()
{
    ShowMessage(msg(MsgId::ProgramAlreadyRunning) + QLatin1Char('\n') + msg(MsgId::ProgramRunByAnotherUser));
}

QString InstallCodeName()
{
    return RegReadSubkeyStr(QStringLiteral("Install"), QStringLiteral("CodeName"), QString());
}

int SplashWaitTime()
{
    return GetRegConstInt(QStringLiteral("SPLASH_WAIT"), 20000);
}

void SplashWait(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

std::unique_ptr<TFrmData> CreateDataModule(const std::function<std::unique_ptr<TFrmData>()> &create)
{
    try {
        return create();
    } catch (const std::exception &e) {
        const QString className = ExceptionClassName(e);
        const QString message = QString::fromLocal8Bit(e.what());
        WriteLogCode(QLatin1Char('E'), className + msg(MsgId::ErrorWithMessage) + message);
        ShowMessage(msg(MsgId::FirebirdDriverMissing) + QStringLiteral("\n\r") + className +
                    msg(MsgId::ErrorWithMessage) + message);
        return nullptr;
    }
}

void ShowOtherGenerationMessage()
{
    // Fixed texts: this message is not part of the translated table. The
    // line break is a carriage return where the message comes from; here
    // only a line feed breaks the line.
    const QString address = InstallMakerAddress();
    ShowError(QStringLiteral("База создана в другой версии программы.") + QLatin1Char('\n') +
                  QStringLiteral("Для обновления обратитесь в компанию Orvanex") +
                  (address.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(address)),
              QStringLiteral("Отмена операции"));
}

void WaitForConnectionWindow(fb::AttachAttempt &attempt)
{
    attempt.wait(kQuietConnectionWaitMs, QEventLoop::ExcludeUserInputEvents);
    if (attempt.isFinished())
        return;
    QProgressDialog window(msg(MsgId::ConnectingToDatabase) + attempt.params().database, msg(MsgId::UiCancel), 0, 0);
    window.setObjectName(QStringLiteral("ConnectionWait"));
    window.setWindowModality(Qt::ApplicationModal);
    window.setAutoReset(false);
    window.setAutoClose(false);
    QObject::connect(&window, &QProgressDialog::canceled, &attempt, &fb::AttachAttempt::cancel);
    window.show();
    attempt.wait();
}

void InstallConnectionWait(TFrmData &data)
{
    data.Hooks.WaitForConnection = WaitForConnectionWindow;
}

void SetSessionEnd(std::function<void()> closeMainWindow)
{
    sessionEnd = std::move(closeMainWindow);
}

void GiveUpModalWindows()
{
    // Bounded: a window that will not go is hidden, and a window that opens
    // another on its way out does not keep this going.
    for (int left = 64; left > 0; --left) {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
        if (QApplication::activeModalWidget() == window)
            window->hide();
    }
}

void OnTerminationSignal()
{
    if (!sessionEnd || fb::AttachAttempt::waitedFor() != 0)
        EndProcess(0);
    // Not quit(): that closes the windows first and lets the main window ask
    // whether to exit, and waits for the answer.
    QCoreApplication::exit(0);
    GiveUpModalWindows();
    if (sessionEnd)
        sessionEnd();
}

void EndProcess(int code)
{
    if (fb::AttachAttempt::running() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    std::exit(code);
}

TConnectLoopResult RunConnectLoop(const TConnectLoopServices &s)
{
    bool connected = false;
    bool loggedIn = false;
    bool cancelled = false;
    bool endProgram = false;
    do {
        connected = false;
        const int r = s.ConnectBasa();
        if (r == TFrmData::ConnectOk) {
            connected = true;
        } else if (r == TFrmData::ConnectOlder || r == TFrmData::ConnectNewer) {
            if (s.BasaVersion() == 0 && s.UpdateBasaStructure())
                continue;
            switch (s.ShowOldVerDlg()) {
            case 1:
                break;
            case 2:
                if (s.ExtractDistr())
                    cancelled = endProgram = true;
                break;
            case 3:
                if (s.UpdateBasaStructure())
                    continue;
                break;
            default:
                cancelled = endProgram = true;
                break;
            }
        } else if (r == TFrmData::ConnectOtherGen) {
            ShowOtherGenerationMessage();
        }

        if (!connected) {
            s.CloseBasa();
        } else if (!cancelled) {
            switch (s.LoginUser(true)) {
            case 0:
                loggedIn = true;
                break;
            case 1:
                cancelled = true;
                break;
            default:
                connected = false;
                break;
            }
        }

        if (!cancelled && !connected && !loggedIn && !s.ShowSetupUser())
            cancelled = true;
    } while (!(connected && loggedIn) && !cancelled);
    if (endProgram)
        return TConnectLoopResult::EndProgram;
    return cancelled ? TConnectLoopResult::Cancelled : TConnectLoopResult::LoggedIn;
}

TConnectLoopServices DataModuleServices(TFrmData &data, const TLoginHooks &login)
{
    TConnectLoopServices s;
    s.ConnectBasa = [&data] { return data.ConnectBasa(); };
    s.BasaVersion = [&data] { return data.BasaVersion; };
    s.UpdateBasaStructure = [&data] { return data.UpdateBasaStructure(); };
    s.ShowOldVerDlg = [&data] { return ShowOldVerDlg(data); };
    s.ExtractDistr = [&data] { return ExtractDistr(data.IBTransaction1); };
    s.LoginUser = [&data, &login](bool allowChangeDatabase) { return LoginUser(data, login, allowChangeDatabase); };
    s.ShowSetupUser = [&data] { return EditBasaConnection(data); };
    s.CloseBasa = [&data] { data.CloseBasa(false); };
    return s;
}

TConnectLoopServices ChangeDatabaseServices(TFrmData &data, const TLoginHooks &login)
{
    TConnectLoopServices s = DataModuleServices(data, login);
    s.LoginUser = [&data, login = s.LoginUser](bool allowChangeDatabase) {
        const int result = login(allowChangeDatabase);
        if (result == LoginOk)
            return result;
        data.CloseBasa(false);
        return int(LoginChangeDatabase);
    };
    return s;
}
