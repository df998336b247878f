#include "app/Program.h"

#include "app/CloudCarriers.h"
#include "cloud/Banners.h"
#include "cloud/Cloud2Client.h"
#include "cloud/TaskScheduling.h"
#include "cloud/forms/FrmCloud2Deps.h"
#include "cloud/forms/FrmCloud2_User.h"
#include "cloud/forms/FrmCloudOnline.h"
#include "cloud/CloudState.h"
#include "cloud/QXCloud2ThreadLogin.h"
#include "cloud/forms/FrmCloudDoc.h"
#include "core/CloudTasks.h"
#include "core/FrmData.h"
#include "core/forms/FirstStart.h"
#include "core/forms/FrmAboutBauart.h"
#include "core/forms/LoginUser.h"
#include "core/forms/StartUp.h"
#include "core/forms/UpdateBasa.h"
#include "editor/EditorCall.h"
#include "engine/QXSpecEngine.h"
#include "exchange/ObmenRun.h"
#include "exchange/ObmenSession.h"
#include "exchange/PackWindows.h"
#include "model/QXIzd.h"
#include "model/SprCacheBeside.h"
#include "orders/EventScripts.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "orders/ReportMessages.h"
#include "platform/report/ReportTexts.h"
#include "platform/script/ScriptWorker.h"
#include "refbooks/RefBookWindows.h"

#include <QAction>

struct TProgram::Impl
{
    // The cloud's news pictures: the splash and the main window's strip.
    TBanners banners;
    // The script workers every event script and the script editor lease;
    // those still waiting end with the program.
    TScriptWorkers scriptWorkers;
    // Before the main window, which fills and calls them until it goes.
    TMainWindowHooks mainHooks;
    // Every product the program makes calculates with it: the main window,
    // the editor and the windows opened from them are handed it.
    TQXSpecEngine engine;
    TFrmMainBauart mainWindow{mainHooks};
    // What the last cloud login found, and the switch that ends every cloud
    // call at quit; both outlive the carriers and the login run.
    TCloudState cloudState;
    TCloudCalls cloudCalls;
    TCloud2SettingsCarrier settingsCloud{cloudState};
    TCloud2PackCarrier packCloud{cloudState};
    // After the main window: a run still going when the program ends is
    // stopped before the window goes.
    TCloudLogin cloudLogin{banners, cloudCalls, [this](const TCloudLoginResult &result) {
                               ApplyResults(mainWindow, cloudState, result, banners);
                           }};
    // The reference books loaded beside the data module's connection. It
    // goes with the program, which main() frees before the data module,
    // waiting for a load still running.
    SprCacheBeside sprBeside;
    // The data module once it is attached: the editor works with it. Its
    // hooks are filled then; they reach nothing of the program, and the data
    // module may go first (main() frees it before the program), so the
    // program leaves them as they are.
    TFrmData *data = nullptr;
};

TProgram::TProgram() : m(std::make_unique<Impl>())
{
    // The GUI thread's cloud calls end with the program's.
    CloudClient().Follow(&m->cloudCalls);
    TFrmMainBauart &main = m->mainWindow;
    m->mainHooks.SpecEngine = &m->engine;
    main.InstallLoginHooks();
    // The order code reaches the construction editor through its windows.
    main.AccWindows.EditIzd = [this, &main](const QByteArray &document, double scaleX,
                                            double scaleY) -> std::optional<TIzdEditResult> {
        TEditorRun run;
        run.data = m->data;
        run.document = document;
        run.scale_x = scaleX;
        run.scale_y = scaleY;
        if (RunEditor(&main, &m->engine, run) != 1 || !run.izd)
            return std::nullopt;
        return TIzdEditResult{std::shared_ptr<TQXIzd>(std::move(run.izd)), run.document, run.picture};
    };
    main.Cloud.StartLogin = [this](bool versionsOnly) { m->cloudLogin.Start(versionsOnly); };
    main.Cloud.NstrVer = [this] { return m->cloudState.NstrVer; };
    main.Cloud.LoadLogin = LoadCloud2Login;
    main.Cloud.ShowNextStripBanner = [this](QLabel *image) { m->banners.ShowNextStrip(image); };
    main.Cloud.StripBannerLink = [this] { return m->banners.StripLink(); };
    m->mainHooks.EventScripts.RefreshAccCnt = [&main] { main.RefreshAccCnt(); };
    m->mainHooks.EventScripts.Workers = [this]() -> TScriptWorkers & { return m->scriptWorkers; };
    m->mainHooks.About.Feedback = [](const QString &program, const QString &installation, const QString &database,
                                     const QString &message, QObject *context, std::function<void(bool)> done) {
        QXCloud2_Feedback(CloudClient(), program, installation, database, message, context,
                          [done](const CloudResult<std::monostate> &result) { done(result.ok()); });
    };
    m->mainHooks.CloudTasks.LoggedIn = [this] { return m->cloudState.Available; };
    InstallReportTexts();
    m->mainHooks.Windows.CloudUser = [](QWidget *parent) { TFrmCloud2_User(parent).exec(); };
    m->mainHooks.Windows.CloudDeps = [](QWidget *parent) { TFrmCloud2Deps(parent).exec(); };
    main.ApplyCloudActions();
    // The first script of the session finds its worker waiting: the worker
    // loads its libraries and builds its engine in its own process while the
    // program goes on starting.
    m->scriptWorkers.startAhead();
}

TProgram::~TProgram()
{
    if (m->data)
        RemoveSprCacheHook(*m->data, m->sprBeside);
    report::setReportTexts({});
}

void TProgram::AttachDataModule(TFrmData &data)
{
    m->data = &data;
    m->mainWindow.AttachData(data);
    InstallSprCacheHook(data, m->sprBeside);
    InstallConnectionWait(data);
    InstallStructureUpgrade(data);
    InstallRefBookWindows(data, m->mainHooks.Windows);
    // The cloud's calls name the database the program works with.
    data.Hooks.DatabaseAttached = [](const QString &guid) { CloudClient().Session.guid_db = guid; };
    TFrmMainBauart &main = m->mainWindow;
    // After a settings import the main window shows the new settings and
    // asks the cloud again how they compare with its own.
    const auto obmenContext = [&data, &main, cloud = &m->settingsCloud] {
        exchange::ObmenContext context = exchange::DataModuleObmenContext(data, [&main] {
            main.ReadSettings();
            main.BuildReportMenus();
            main.OpenJournals();
            main.ACloudRefresh->trigger();
        });
        context.cloud = cloud;
        return context;
    };
    m->mainHooks.Windows.ObmenAll = [obmenContext](QWidget *parent) { exchange::ShowObmenWindow(parent, 0, obmenContext()); };
    m->mainHooks.Windows.ObmenCloud = [obmenContext](QWidget *parent) { exchange::ShowObmenWindow(parent, 2, obmenContext()); };
    m->packCloud.ShowWaiting = [&main](int waiting) { main.ShowCloudPackCount(waiting); };
    exchange::InstallPackWindows(data, m->mainHooks.Windows, m->mainHooks.EventScripts, &m->engine, &m->packCloud);
    m->mainHooks.Windows.CloudOnline = [&data, &events = m->mainHooks.EventScripts,
                                        engine = &m->engine](QWidget *parent) {
        TFrmCloudOnline window(data, events, engine, parent);
        window.exec();
    };
    m->mainHooks.CloudTasks.LoadTaskResourcesAvailability = [&data](int idDoc, int idTask, const QDate &last,
                                                                     const QDate &first, QObject *context,
                                                                     TCloudTasksHooks::DaysDone done) {
        LoadTaskResourcesAvailability(data.IBTransaction1, idDoc, idTask, first, last, context, std::move(done));
    };
    m->mainHooks.CloudTasks.ReserveDateForTask = [&data](int idDoc, int idTask, const QDateTime &date,
                                                          QObject *context, TCloudTasksHooks::ReserveDone done) {
        ReserveDateForTask(data.IBTransaction1, idDoc, idTask, date, context, std::move(done));
    };
    m->mainHooks.Windows.CloudDoc = [&data, &main, &events = m->mainHooks.EventScripts](QWidget *parent) {
        TCloudDocHooks hooks;
        hooks.ShowCloudDocCounts = [&main](int measurements, int requests) {
            main.ShowCloudDocCounts(measurements, requests);
        };
        hooks.JournalChanged = [&main](int idDoc) {
            main.AAccRefreshTag = idDoc;
            if (main.Journal)
                main.Journal->Refresh(main.AAccRefreshTag);
        };
        TFrmCloudDoc window(data, events, std::move(hooks), parent);
        window.exec();
    };
    m->mainHooks.FirstStart.LoadRepositorySettings = [obmenContext, &main] {
        exchange::ShowObmenWindow(&main, 1, obmenContext());
    };
    m->mainHooks.FirstStart.RepositoryOverNetwork = [] {
        return exchange::PlaceOf(SettingsRepository()) != exchange::RepositoryPlace::File;
    };
}

TBanners &TProgram::Banners() const
{
    return m->banners;
}

TFrmMainBauart &TProgram::MainWindow() const
{
    return m->mainWindow;
}

TMainWindowHooks &TProgram::MainHooks() const
{
    return m->mainHooks;
}

TCloudState &TProgram::CloudState() const
{
    return m->cloudState;
}

QStringList TProgram::EmptySeams() const
{
    QStringList empty;
    empty << EmptyHooks(m->data ? m->data->Hooks : TDataModuleHooks(), "DataModuleHooks") << EmptyHooks(m->mainHooks.Login, "LoginHooks")
          << EmptyHooks(m->mainWindow.Cloud, "Cloud") << EmptyHooks(m->mainWindow.AccWindows, "AccWindows")
          << EmptyHooks(m->mainHooks.EventScripts, "EventScriptHooks")
          << EmptyHooks(m->mainHooks.Windows, "ProgramWindows") << EmptyHooks(m->mainHooks.FirstStart, "FirstStartHooks")
          << EmptyHooks(m->mainHooks.CloudTasks, "CloudTasks") << EmptyHooks(m->mainHooks.About, "AboutHooks");
    if (report::reportText(report::Text::NoPage) == report::defaultReportText(report::Text::NoPage))
        empty.append(QStringLiteral("report::setReportTexts"));
    if (m->mainHooks.SpecEngine != &m->engine)
        empty.append(QStringLiteral("SpecEngine"));
    return empty;
}
