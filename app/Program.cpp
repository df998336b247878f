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
#include "model/SpecEngine.h"
#include "model/SprCache.h"
#include "orders/EventScripts.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "orders/ReportMessages.h"
#include "orders/ReportPrint.h"
#include "platform/report/ReportTexts.h"
#include "refbooks/RefBookWindows.h"

#include <QAction>
#include <QPrinter>

namespace {

void note(QStringList &empty, const char *name, bool filled)
{
    if (!filled)
        empty.append(QLatin1String(name));
}

} // namespace

struct TProgram::Impl
{
    TQXSpecEngine engine;
    // Before the main window: a product made at any time calculates with it.
    TSpecEngineScope installed{engine};
    TFrmMainBauart mainWindow;
    TCloud2SettingsCarrier settingsCloud;
    TCloud2PackCarrier packCloud;
    // After the main window: a run still going when the program ends is
    // stopped before the window goes.
    TCloudLogin cloudLogin{[this](const TCloudLoginResult &result) { ApplyResults(mainWindow, result); }};
    // The data module once it is attached: the editor works with it.
    TFrmData *data = nullptr;
};

TProgram::TProgram() : m(std::make_unique<Impl>())
{
    TFrmMainBauart &main = m->mainWindow;
    main.InstallLoginHooks();
    // The order code reaches the construction editor through its windows.
    main.AccWindows.EditIzd = [this, &main](const QByteArray &document, double scaleX,
                                            double scaleY) -> std::optional<TIzdEditResult> {
        TEditorRun run;
        run.data = m->data;
        run.document = document;
        run.scale_x = scaleX;
        run.scale_y = scaleY;
        if (RunEditor(&main, run) != 1 || !run.izd)
            return std::nullopt;
        return TIzdEditResult{std::shared_ptr<TQXIzd>(std::move(run.izd)), run.document, run.picture};
    };
    main.Cloud.StartLogin = [this](bool versionsOnly) { m->cloudLogin.Start(versionsOnly); };
    main.Cloud.NstrVer = [] { return CloudState().NstrVer; };
    main.Cloud.LoadLogin = LoadCloud2Login;
    main.Cloud.ShowNextStripBanner = ShowNextStripBanner;
    main.Cloud.StripBannerLink = StripBannerLink;
    EventScriptHooks.RefreshAccCnt = [&main] { main.RefreshAccCnt(); };
    ReportPrintHooks.NewPrinter = [] { return std::make_unique<QPrinter>(QPrinter::HighResolution); };
    AboutHooks.Feedback = [](const QString &program, const QString &installation, const QString &database,
                             const QString &message) { QXCloud2_Feedback(program, installation, database, message); };
    CloudTasks.LoggedIn = [] { return CloudState().Available; };
    InstallReportTexts();
    ProgramWindows.CloudUser = [](QWidget *parent) { TFrmCloud2_User(parent).exec(); };
    ProgramWindows.CloudDeps = [](QWidget *parent) { TFrmCloud2Deps(parent).exec(); };
    main.ApplyCloudActions();
}

TProgram::~TProgram()
{
    EventScriptHooks = {};
    ReportPrintHooks = {};
    AboutHooks = {};
    CloudTasks = {};
    report::setReportTexts({});
    ProgramWindows = {};
    DataModuleHooks = {};
    FirstStartHooks = {};
}

void TProgram::AttachDataModule(TFrmData &data)
{
    m->data = &data;
    InstallSprCacheHook(data);
    InstallConnectionWait();
    InstallStructureUpgrade(data);
    InstallRefBookWindows(data);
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
    ProgramWindows.ObmenAll = [obmenContext](QWidget *parent) { exchange::ShowObmenWindow(parent, 0, obmenContext()); };
    ProgramWindows.ObmenCloud = [obmenContext](QWidget *parent) { exchange::ShowObmenWindow(parent, 2, obmenContext()); };
    m->packCloud.ShowWaiting = [&main](int waiting) { main.ShowCloudPackCount(waiting); };
    exchange::InstallPackWindows(data, &m->packCloud);
    ProgramWindows.CloudOnline = [&data](QWidget *parent) {
        TFrmCloudOnline window(data, parent);
        window.exec();
    };
    CloudTasks.LoadTaskResourcesAvailability = [&data](int idDoc, int idTask, const QDate &last, const QDate &first) {
        return LoadTaskResourcesAvailability(data.IBTransaction1, idDoc, idTask, first, last);
    };
    CloudTasks.ReserveDateForTask = [&data](int idDoc, int idTask, const QDateTime &date) {
        return ReserveDateForTask(data.IBTransaction1, idDoc, idTask, date);
    };
    ProgramWindows.CloudDoc = [&data, &main](QWidget *parent) {
        TCloudDocHooks hooks;
        hooks.ShowCloudDocCounts = [&main](int measurements, int requests) {
            main.ShowCloudDocCounts(measurements, requests);
        };
        hooks.JournalChanged = [&main](int idDoc) {
            main.AAccRefreshTag = idDoc;
            if (main.Journal)
                main.Journal->Refresh(main.AAccRefreshTag);
        };
        TFrmCloudDoc window(data, std::move(hooks), parent);
        window.exec();
    };
    FirstStartHooks.LoadRepositorySettings = [obmenContext, &main] {
        exchange::ShowObmenWindow(&main, 1, obmenContext());
    };
    FirstStartHooks.RepositoryOverNetwork = [] {
        return exchange::PlaceOf(SettingsRepository()) != exchange::RepositoryPlace::File;
    };
}

TFrmMainBauart &TProgram::MainWindow() const
{
    return m->mainWindow;
}

QStringList TProgram::EmptySeams() const
{
    QStringList empty;
    note(empty, "DataModuleHooks.LoadAllSpr", bool(DataModuleHooks.LoadAllSpr));
    note(empty, "DataModuleHooks.UpdateStructure", bool(DataModuleHooks.UpdateStructure));
    note(empty, "DataModuleHooks.WaitForConnection", bool(DataModuleHooks.WaitForConnection));
    note(empty, "LoginHooks.ApplyUserRights", bool(LoginHooks.ApplyUserRights));
    note(empty, "LoginHooks.ForgetCopiedProduct", bool(LoginHooks.ForgetCopiedProduct));
    note(empty, "LoginHooks.ReadSettings", bool(LoginHooks.ReadSettings));
    note(empty, "LoginHooks.OpenJournals", bool(LoginHooks.OpenJournals));
    note(empty, "LoginHooks.BuildReportMenus", bool(LoginHooks.BuildReportMenus));
    note(empty, "LoginHooks.ResetSketchFontHeight", bool(LoginHooks.ResetSketchFontHeight));
    note(empty, "LoginHooks.SetMainCaption", bool(LoginHooks.SetMainCaption));
    note(empty, "LoginHooks.BackupReminder", bool(LoginHooks.BackupReminder));
    const TAccWindows &windows = m->mainWindow.AccWindows;
    const TMainCloud &cloud = m->mainWindow.Cloud;
    note(empty, "Cloud.StartLogin", bool(cloud.StartLogin));
    note(empty, "Cloud.NstrVer", bool(cloud.NstrVer));
    note(empty, "Cloud.LoadLogin", bool(cloud.LoadLogin));
    note(empty, "Cloud.ShowNextStripBanner", bool(cloud.ShowNextStripBanner));
    note(empty, "Cloud.StripBannerLink", bool(cloud.StripBannerLink));
    note(empty, "AccWindows.EditAccZag", bool(windows.EditAccZag));
    note(empty, "AccWindows.CreateIzd", bool(windows.CreateIzd));
    note(empty, "AccWindows.EditIzd", bool(windows.EditIzd));
    note(empty, "AccWindows.EditAccCnt", bool(windows.EditAccCnt));
    note(empty, "EventScriptHooks.RefreshAccCnt", bool(EventScriptHooks.RefreshAccCnt));
    note(empty, "ReportPrintHooks.NewPrinter", bool(ReportPrintHooks.NewPrinter));
    note(empty, "report::setReportTexts",
         report::reportText(report::Text::NoPage) != report::defaultReportText(report::Text::NoPage));
    note(empty, "ProgramWindows.SelectPred", bool(ProgramWindows.SelectPred));
    note(empty, "ProgramWindows.EditPred", bool(ProgramWindows.EditPred));
    note(empty, "ProgramWindows.ChooseMat", bool(ProgramWindows.ChooseMat));
    for (const TRefBookAction &book : RefBookActions())
        if (!(ProgramWindows.*book.window))
            empty.append(QStringLiteral("ProgramWindows.") + QLatin1String(book.name).mid(1));
    note(empty, "ProgramWindows.ObmenAll", bool(ProgramWindows.ObmenAll));
    note(empty, "ProgramWindows.ObmenCloud", bool(ProgramWindows.ObmenCloud));
    note(empty, "ProgramWindows.JurnPackAcc", bool(ProgramWindows.JurnPackAcc));
    note(empty, "ProgramWindows.SelectPack", bool(ProgramWindows.SelectPack));
    note(empty, "ProgramWindows.MailObmen", bool(ProgramWindows.MailObmen));
    note(empty, "ProgramWindows.LoadPackMulti", bool(ProgramWindows.LoadPackMulti));
    note(empty, "ProgramWindows.CloudUser", bool(ProgramWindows.CloudUser));
    note(empty, "ProgramWindows.CloudDeps", bool(ProgramWindows.CloudDeps));
    note(empty, "ProgramWindows.CloudDoc", bool(ProgramWindows.CloudDoc));
    note(empty, "ProgramWindows.CloudOnline", bool(ProgramWindows.CloudOnline));
    note(empty, "FirstStartHooks.LoadRepositorySettings", bool(FirstStartHooks.LoadRepositorySettings));
    note(empty, "FirstStartHooks.RepositoryOverNetwork", bool(FirstStartHooks.RepositoryOverNetwork));
    note(empty, "CloudTasks.LoggedIn", bool(CloudTasks.LoggedIn));
    note(empty, "CloudTasks.LoadTaskResourcesAvailability", bool(CloudTasks.LoadTaskResourcesAvailability));
    note(empty, "CloudTasks.ReserveDateForTask", bool(CloudTasks.ReserveDateForTask));
    note(empty, "AboutHooks.Feedback", bool(AboutHooks.Feedback));
    if (!InstalledSpecEngine())
        empty.append(QStringLiteral("InstalledSpecEngine"));
    return empty;
}
