#include "app/Program.h"
#include "cloud/Banners.h"
#include "core/DbBackup.h"
#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Log.h"
#include "core/ServerRestore.h"
#include "core/forms/FirstStart.h"
#include "core/forms/MTranslate.h"
#include "core/forms/MsgBoxWindow.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLaw.h"
#include "core/forms/SetupUser.h"
#include "core/forms/SplashBase.h"
#include "core/forms/StartUp.h"
#include "core/Versions.h"
#include "orders/FrmMainBauart.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LocalZone.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/SessionBus.h"
#include "platform/fb/Shutdown.h"
#include "platform/gl/GlShared.h"
#include "platform/text/NumberFormat.h"

#include <QApplication>
#include <QFont>

#include <memory>

namespace {

// An error that no handler of the program caught ends up here, in a message
// box, and the program goes on.
class TApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            ReportError(e);
            return false;
        }
    }
};

// The units of the program set themselves up in this order before the
// start-up runs. The web-service interfaces have nothing to register, the
// connection values start empty and the copy buffer starts empty.
void InitUnits()
{
    StartLog();
    BuildUserLaws();
}

std::unique_ptr<TFrmSplashBase> ShowSplash()
{
    auto splash = std::make_unique<TFrmSplashBase>();
    splash->ShowAnimated();
    splash->SetTexts(ProgramVersion, InstallCodeName());
    return splash;
}

int runProgram(TApplication &app)
{
    InitUnits();
    SetCaptureMode(HasTransParam(QApplication::arguments()));

    // The first test comes before the translation: its message is shown in
    // the program's own language.
    TCopyLock userLock(TCopyLock::Scope::User, TCopyLock::UserLockPath());
    if (!userLock.TryLock()) {
        ShowMessage(msg(MsgId::ProgramAlreadyRunning));
        return 0;
    }

    // The rights catalogue takes the translated names.
    InitTranslation();
    BuildUserLaws();

    // Another user's copy may hold the embedded database under its own lock
    // folder: nothing attaches before this copy holds the machine's lock.
    TCopyLock machineLock(TCopyLock::Scope::Machine, TCopyLock::MachineLockPath());
    if (!machineLock.TryLock()) {
        const std::unique_ptr<TFrmSplashBase> splash = ShowSplash();
        ShowMachineLockRefusal();
        return 0;
    }

    // The database attaches while the splash shows, the windows are built and
    // the splash waits. Made first, the data module also outlives the windows
    // that use it.
    std::unique_ptr<TFrmData> data = CreateDataModule([] { return std::make_unique<TFrmData>(); });
    if (!data)
        return 1;
    data->Connection = LoadBasaConnectParams();
    // What a backup or restore killed in an earlier run left behind.
    RemoveLeftoversAtStart(data->Connection.Path);
    FinishServerRestoreAtStart(data->Connection);
    data->StartAttach();
    std::unique_ptr<TFrmSplashBase> splash = ShowSplash();

    // Closing the main window ends the program, not closing the splash.
    TProgram program;
    TFrmMainBauart &mainWindow = program.MainWindow();
    TBanners &banners = program.Banners();
    banners.Load();
    if (!banners.Splash.FileName.isEmpty())
        splash->LoadPicture(banners.Splash.FileName);

    splash->repaint();
    SplashWait(SplashWaitTime());

    program.AttachDataModule(*data);
    const bool loggedIn =
        RunConnectLoop(DataModuleServices(*data, program.MainHooks().Login)) == TConnectLoopResult::LoggedIn;
    splash.reset();
    if (loggedIn) {
        try {
            // A database without settings is offered the repository's.
            AskLoadSystemSettings(*data, program.MainHooks().FirstStart);
            // The installer waits for the next start when it cannot be published now.
            StoreDistr(data->IBTransaction1);
        } catch (const std::exception &e) {
            ReportError(e);
        }
    }

    int result = 0;
    if (loggedIn) {
        mainWindow.showMaximized();
        // A logout or shutdown ends the session as the exit action does, without its question.
        SetSessionEnd([&mainWindow] {
            mainWindow.Ending = true;
            mainWindow.close();
        });
        result = app.exec();
        SetSessionEnd({});
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // These set environment variables, so they come before any thread is made
    // (the application starts some), and the lock folder before the client
    // library's first call, which the guard below makes.
    fb::usePrivateLockFolder();
    fb::pinLocalTimeZone();
    fb::forbidSessionBusLaunch();
    SetGlPixelFormat();
    TApplication app(argc, argv);
    // Dates, month names and numbers in Russian, whatever the system's locale.
    UseRussianLocale();
    fb::ShutdownGuard shutdownGuard(OnTerminationSignal);
    QApplication::setOrganizationName(QStringLiteral("Software"));
    QApplication::setApplicationName(QStringLiteral("Zelko_Bauart4_start"));
    // The windows and pictures name "Arial"; its metric twin stands in.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    // Every message, an error that ends the start-up included, in a box.
    const MsgBoxWindowScope boxes;
    int result = 1;
    try {
        result = runProgram(app);
    } catch (const std::exception &e) {
        ReportError(e);
    }
    // A connection attempt given up may still wait for its server, and an
    // ordinary exit would wait with it.
    if (fb::AttachAttempt::running() > 0)
        EndProcess(result);
    return result;
}
