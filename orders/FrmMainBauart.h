#pragma once

#include "core/CloudTasks.h"
#include "core/forms/FirstStart.h"
#include "core/forms/FrmAboutBauart.h"
#include "core/forms/LoginUser.h"
#include "core/forms/MyForm.h"
#include "orders/AccJournal.h"
#include "orders/EventScripts.h"
#include "orders/MainCloud.h"
#include "orders/ProgramWindows.h"
#include "orders/ReportVars.h"

#include <QDate>

#include <functional>
#include <optional>
#include <utility>

struct TBasaConnectParams;
class DatasetModel;
class GridView;
class QAction;
class QDateTimeEdit;
class QLabel;
class QLayout;
class QSplitter;
class QStackedWidget;
class QLineEdit;
class QListView;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class TSpecEngine;

// The hook tables the main window fills or hands to what it opens: the about
// box's, the login's (which the window fills with its own steps), the first
// start's, the cloud tasks' of the crew movement dialog, the windows of
// the libraries above the order code that the window and its order dialogs
// open, and the event scripts' (which every path that runs them from this
// window is given). The program owns them; they outlive the window.
struct TMainWindowHooks
{
    TAboutHooks About;
    // When the about box last sent feedback, for the next opening.
    TFeedbackSpacing AboutFeedback;
    TLoginHooks Login;
    TFirstStartHooks FirstStart;
    TCloudTasksHooks CloudTasks;
    TProgramWindows Windows;
    TEventScriptHooks EventScripts;
    // The engine the products made from this window calculate with (a line
    // recalculated, a report's product script); the program's own.
    TSpecEngine *SpecEngine = nullptr;
};

// The program's main window. Creating it touches no database: the start-up
// creates it before the data module, and a login prepares it for the user
// through the login hooks it installs.
class TFrmMainBauart : public TMyForm
{
    Q_OBJECT

public:
    explicit TFrmMainBauart(TMainWindowHooks &hooks, QWidget *parent = nullptr);
    ~TFrmMainBauart() override;

    // Makes the login call this window's rights, settings, report menus and
    // caption: fills the login table of the window's hooks.
    void InstallLoginHooks();
    // The tables the window was given.
    TMainWindowHooks &Hooks() const { return m_hooks; }
    // The data module, which the program makes after the window and hands
    // to it before the first login. The window and what it opens work
    // through it.
    void AttachData(TFrmData &data) { m_data = &data; }
    bool HasData() const { return m_data != nullptr; }
    // Throws std::logic_error before AttachData.
    TFrmData &Data() const;

    // Loads the logged-in user's rights into the data module and enables the
    // actions by them; an action whose window the program does not have yet
    // stays disabled.
    void ApplyUserRights();
    // Reads the settings globals, sets the cloud timer and the journal period.
    void ReadSettings();
    // The order print menu (reports of kind 1) and the production menu (kind
    // 2) for the user's level; a menu without reports hides its button.
    void BuildReportMenus();
    // Drops the remembered copied product.
    void ForgetCopiedProduct();
    // Enables the lines' copy and pastes by whether the order has lines and
    // a line was copied.
    void ApplyLineCopyActions();
    // The journal's selected records in the order it shows them.
    QList<int> SelectedJournalRecords() const;
    // The journal of the logged-in user for the period of the pickers, with
    // the current order's lines.
    void OpenJournals();
    // The journal column "Вид гот." shows the readiness kinds by name.
    void RefreshVidGotColumn();
    // Reads the journal again for the period of the pickers.
    void CalBegChange();
    // Reopens the lines of the current order, keeping the current line.
    void RefreshAccCnt();

    // "Войти под другим пользователем": a new login, or the program ends.
    void AChangeUserExecute();
    // "Сменить базу данных": the connection dialog, then connect and log in
    // until that succeeds; cancelled, the stored database is opened again.
    // On a new database without materials the system settings are offered.
    void ASetupExecute();
    // "Обновить справочники": the reference cache read anew from the database,
    // so that what other workstations changed in the reference books is used
    // from now on, and the journal's readiness kinds with it.
    void AInitSprExecute();

    // "Обновить": the journal read again, the current order kept. After the
    // connection to the database broke it opens the database again first.
    void AAccRefreshExecute();

    // The journal refresh for several workstations (Timer1, every five
    // minutes once the window is shown on a database): only while other
    // attachments exist, the automatic refresh is allowed and one journal
    // row is selected; that row stays current and selected. After the
    // connection broke it tries, quietly, to open the database again.
    QTimer *Timer1;
    void Timer1Timer();

    // "Пересчет": rebuilds the current product line from its document (an
    // order that is not ready, with the right to draw products).
    void ACntRecalcExecute();
    // The full or compact interface, kept in the setting "Interface" (1 full).
    void AInterFullExecute();
    void AInterCompactExecute();
    bool InterfaceFull = true;
    // The picture of the product cards: one text line taller or shorter
    // (never under 2).
    void AIzdZoomIncExecute();
    void AIzdZoomDecExecute();
    int IzdPictureLines = 8;
    // Grid colours and font, the page layout and the direction of the product
    // cards from the settings under Forms\default.
    void AStyleRefreshExecute();
    // The columns shown in the journal (ANstrVid) or the product table (ACntNstr).
    void ANstrVidExecute();
    void ACntNstrExecute();
    // Ins: the "add" action of the grid that has the focus, when it may run.
    void AButtonInsExecute();
    // The exit question; true when the window may close.
    bool FormCloseQuery();
    // The caption after the program, its version and the database.
    void FormActivate();

    QAction *ACntRecalc;
    QAction *AInterFull;
    QAction *AInterCompact;
    QAction *AIzdZoomInc;
    QAction *AIzdZoomDec;
    QAction *AStyleRefresh;
    QAction *ANstrVid;
    QAction *ACntNstr;
    QAction *AButtonIns;
    // Right-click menus of the journal and of the product lines.
    QMenu *PMAcc;
    QMenu *PMCnt;

    QAction *AChangeUser;
    QAction *ASetup;
    QAction *AAbout;
    QAction *ASprConst;
    QAction *ASprSotr;
    QAction *ADBBackup;
    QAction *ADBRestore;
    QAction *ACheckDataBaseFull;
    QAction *AInitSpr;
    // "Выход": closes the window (the exit question decides).
    QAction *AExit;
    // "Менеджер отчетов": the report manager, then the report menus anew.
    QAction *ASetupReports;
    // "События": the event scripts.
    QAction *ASprEvents;
    // "Обмен настройками": the settings exchange window, then the report menus anew.
    QAction *AObmenAll;
    // The package journal and "В пакет".
    QAction *AJurnPackAcc;
    QAction *ADocAccZagSetStatus;
    // The inbox of packages and the batch import of package files.
    QAction *AMailObmen;
    QAction *ALoadXML;

    // Order actions.
    QAction *AAccAdd;
    QAction *AAccDel;
    QAction *AAccMod;
    QAction *AAccRefresh;
    QAction *ASetStatusGotov;
    QAction *AUnSetGotov;
    // Product actions.
    QAction *AIzdAdd;
    QAction *AIzdMake;
    QAction *AIzdMod;
    QAction *AIzdDel;
    // Copies of orders and products, and the order search.
    QAction *AAccCopy;
    QAction *AAccSearch;
    QAction *AIzdCopy;
    QAction *AIzdPaste;
    QAction *AIzdPaste2;
    // "Специф." (right 7) and "В типовые" on the current line.
    QAction *AIzdModSpec;
    QAction *ASaveAsTipBauart;

    // The windows of other parts that the order and product actions open;
    // an action whose window is missing stays disabled.
    TAccWindows AccWindows;
    // Created by the first login.
    TAccJournal *Journal = nullptr;
    // Set by the cloud's order import to the order the next refresh goes to.
    int AAccRefreshTag = 0;

    GridView *GrdSpisok;
    QTabWidget *PCBottom;
    QListView *CardSchemes;
    // The page "Изделия": the product cards (picture and fields) or the
    // product table, one shown at a time.
    QStackedWidget *cxGrid6;
    QListView *CardIzd;
    GridView *GrdCnt;
    QLineEdit *EKolIzd;
    QLineEdit *EPerim;
    QLineEdit *ESquare;
    QLineEdit *ESyma;

    QMenu *PMPrintAcc;
    QMenu *PMPrintRun;
    // Prints the report of the clicked menu item with the journal's current
    // and selected orders, then refreshes the order's lines and journal row.
    std::function<void(int idForm)> APrintExecute;
    // What a report gets of the session and the journal.
    ReportContext ReportContextOfJournal() const;

    QDateTimeEdit *CalBeg;
    QDateTimeEdit *CalEnd;

    // The cloud refresh timer; its tag is -1 while the refresh is off.
    QTimer *tmrCloud;
    int tmrCloudTag = -1;

    // The cloud (MainWindowCloud.cpp). The check button "Облако" shows the
    // cloud tool bar; its picture tells whether the last login run reached
    // the service.
    QAction *BtnCloud;
    QToolBar *CBCloud;
    QAction *ACloudRefresh;
    QAction *ACloudProperties;
    QAction *ACloudDeps;
    QAction *ACloudNstr;
    QAction *ACloudPack;
    QAction *ACloudDoc;
    QAction *ACloudOnline;
    QAction *AStartBanners;
    // The strip banner beside the tool bars, turned by tmrBanner.
    QLabel *imgBanner;
    QTimer *tmrBanner;
    TMainCloud Cloud;

    // Starts a full login run ("Обновить"); an error while starting it is
    // ignored.
    void ACloudRefreshExecute();
    // A versions-only run once a running one has ended.
    void tmrCloudTimer();
    // Runs `then` now without a running login run, else after its end
    // while a wait window shows; "Отмена" drops it. Returns at once. While a
    // wait shows, another `then` is dropped: one wait at a time.
    void WhenCloudIdle(std::function<void()> then);
    bool CloudRunning() const { return m_cloudRunning; }
    void ACloudPropertiesExecute();
    void ACloudDepsExecute();
    // The settings published in the cloud: the exchange window in its cloud
    // mode when they are newer than the database's, after a question.
    void ACloudNstrExecute();
    void ACloudPackExecute();
    void ACloudDocExecute();
    // The ".NET" conveyor: only on a workstation set to serve the web front
    // end, and only with the company-settings right.
    void ACloudOnlineExecute();
    // Shows ".NET" by the workstation setting and the conveyor window there is.
    void ApplyCloudOnline();
    void BtnCloudClick();
    void AStartBannersExecute();
    void tmrBannerTimer();
    // Opens the current banner's link when it is a web address.
    void imgBannerClick();
    // The picture and hint of "Заявки" by the waiting measurements and requests.
    void ShowCloudDocCounts(int measures, int requests);
    // The picture of "Заказы" by the packages waiting in the cloud.
    void ShowCloudPackCount(int waiting);
    // Enables the cloud actions by the cloud client's hooks, the windows
    // there are and the last run; the group stays disabled while one runs.
    void ApplyCloudActions();
    // The end of a login run, on the GUI thread: the cloud button's picture,
    // the cloud actions and their pictures; "Обновить" and "Вход" come back.
    void CloudLoginDone(const TCloudLoginOutcome &outcome);

    // The product copied for pasting into an order: its order line and order.
    int CopiedIdStr = 0;
    int CopiedIdDoc = 0;

    // Whether the journal shows the order it is on: not in an empty period,
    // not under a filter row that leaves none.
    bool journalShowsOrder() const;

    // Set when the program ends on its own (a failed login); closing then asks nothing.
    bool Ending = false;

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Escape does not close the main window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct RightAction
    {
        QAction *action;
        int right; // 0: no right needed
        std::function<bool()> available;
    };
    bool enabledNow(const RightAction &a) const;
    void bindJournal();
    // The cloud button and tool bar, the cloud actions' pictures and handlers, the
    // timers; gives the banner picture to place (MainWindowCloud.cpp).
    QWidget *buildCloud();
    void startCloudLogin(bool versionsOnly);
    bool m_cloudRunning = false;
    bool m_cloudAvailable = false;
    // Changing the user or the database once no cloud login run is going.
    void changeUser();
    void changeDatabase(const TBasaConnectParams &values);
    // The exit was asked after a wait for the cloud: the close that follows
    // asks nothing more.
    bool m_exitConfirmed = false;
    // The constructor's first steps: the window's own actions, and what they do.
    void createActions();
    void connectActions();
    // The constructor's next steps: each action with its right, the program's
    // tool bar, the journal with its period and tool bar, the pages of the
    // order's schemes and products, and the window's layout.
    void listActionRights();
    // The menus "Справочники" and "Настройки".
    std::pair<QMenu *, QMenu *> buildBookMenus();
    // The program's and the cloud's tool bars with the banner, as one row.
    QLayout *buildProgramTools();
    void buildJournal();
    QWidget *buildSchemesPage();
    void buildProductsPage(QWidget *pageIzd);
    void buildLayout(QLayout *toolRow, QWidget *pageAcc, QWidget *pageIzd);
    // Builds the product cards, the popups and the view actions (MainWindowView.cpp).
    void buildViews(QWidget *pageIzd);
    void chooseColumns(GridView *grid, bool withGrouping);
    // Whether the column choice offers the grid's column.
    bool columnOffered(const GridView *grid, int column) const;
    void applyInterface();
    void showZagTotals();
    void showJournalOrder();
    // Enables each action by its right, its window and, for those on the
    // current order, whether the journal shows one.
    void applyActionStates();
    void applyCostRight();
    void applyUserFields();
    // The connection broke under the journal: the journal and the order's
    // pages are emptied, as nothing they showed is known any more.
    void connectionLost(const std::exception &error);
    // Opens the database again and reads the journal; false when it cannot.
    bool reconnect(bool warn);
    bool m_connectionLost = false;
    DatasetModel *m_zagModel = nullptr;
    DatasetModel *m_cntModel = nullptr;
    QList<RightAction> m_rightActions;
    // Whether the views of the current order were last hidden; none yet.
    std::optional<bool> m_orderHidden;
    bool m_shown = false;
    TMainWindowHooks &m_hooks;
    TFrmData *m_data = nullptr;
    // The user has the right; else "no right" is shown and false.
    bool hasRight(int right) const;
    bool m_hooksInstalled = false;
    QWidget *m_period = nullptr;
    QToolBar *m_accTools = nullptr;
    // The tool-bar buttons "Печать" and "Выполн." with their report menus.
    QAction *m_printAccTool = nullptr;
    QAction *m_printRunTool = nullptr;
    QAction *m_periodInTools = nullptr;
    QSplitter *m_splitter = nullptr;
};

// The journal period's first day by its kind: 0 today, 1 the month's first
// day, 2 the quarter's, 3 the year's, 4 the fixed date; other kinds keep the
// current date.
QDate PeriodBegin(int vid, const QDate &today, const QDate &fixed, const QDate &current);
// The period's last day likewise: 0 today, 1 the month's last day, 2 the
// quarter's, 3 the year's, 4 the fixed date.
QDate PeriodEnd(int vid, const QDate &today, const QDate &fixed, const QDate &current);
