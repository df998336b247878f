/*
 * Exercises the cloud part of the main window: its tool bar, pictures and banner, the cloud
 * windows opened by right, and what a timer tick, a user change or a close does while a run is
 * going on. The first tests build a window on default hooks. Those on MainWindowCloudRuns fill the
 * hooks with lambdas, so a run is just a value in runs and an opened window just a name in opened.
 * Such a run lasts until the test calls finishRun, which lets a test act in the middle of it. A
 * waiting action returns to its caller, so the tests look for its window among the top-level
 * widgets and turn the event loop until it is freed.
 */
#include "core/Consts.h"
#include "core/Messages.h"
#include "core/MsgBox.h"
#include "core/QXUserLawRights.h"
#include "core/forms/FrmSprConst.h"
#include "orders/FrmMainBauart.h"
#include "orders/MainImages.h"
#include "orders/ProgramWindows.h"
#include "orders/dialogs/FrmWait.h"
#include "platform/registry/Registry.h"
#include "tests/orders/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// Takes the links the window hands to the browser.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // URL handlers belong to the whole process and are kept by scheme. A scheme missing from this
    // list would not come to open() but go on to the desktop.
    LinkCatcher()
    {
        for (const char *scheme : {"http", "https", "ftp", "file", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    // Must release the same schemes the constructor took, so that no handler is left pointing at a
    // destroyed object.
    ~LinkCatcher() override
    {
        for (const char *scheme : {"http", "https", "ftp", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;
public slots:
    // Found by the name given to setUrlHandler, so it has to stay a slot called open that takes
    // one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Presses "Отмена" of the wait window once it is shown (its picture first
// when pictures are asked for).
// The wait windows there are, shown or not yet freed.
int waitWindows()
{
    // Hidden windows count too: a wait that was cancelled but not yet freed still gives 1, so a
    // result of 0 means it is really gone.
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        count += qobject_cast<TFrmWait *>(w) != nullptr;
    return count;
}

// A wait window is on screen.
bool waitWindow()
{
    // Unlike waitWindows(), this leaves out a window that is hidden and only waits to be freed.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *wait = qobject_cast<TFrmWait *>(w); wait && wait->isVisible())
            return true;
    return false;
}

// Queues the click instead of making it: nothing happens until the caller turns the event loop,
// which the tests do with qWaitFor right after.
void cancelTheWaitSoon()
{
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *wait = qobject_cast<TFrmWait *>(w);
            if (!wait || !wait->isVisible())
                continue;
            // The picture has to be taken before the click, which ends the wait.
            if (qEnvironmentVariableIsSet("ZB_SHOTS_DIR"))
                wait->grab().save(QDir(qEnvironmentVariable("ZB_SHOTS_DIR")).filePath(QStringLiteral("wait.png")));
            wait->BtnCancel->click();
        }
    });
}

TEST(MainWindowCloud, TheCloudButtonShowsTheCloudToolBarWithItsActions)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    // Looked up by object name, so renaming the bar breaks the test here; the assertion stops it
    // before the null pointer is used.
    auto *program = window.findChild<QToolBar *>(QStringLiteral("ToolBar8"));
    ASSERT_TRUE(program);
    // value(0) gives null on an empty bar, so a missing button fails the comparison instead of
    // reading past the end.
    EXPECT_EQ(program->actions().value(0), window.BtnCloud);
    EXPECT_EQ(window.BtnCloud->text(), QStringLiteral("Облако"));
    QStringList names;
    // Joining name and caption in bar order lets one comparison catch a missing, extra, renamed or
    // moved action.
    for (QAction *a : window.CBCloud->actions())
        names << a->objectName() + QLatin1Char(':') + a->text();
    EXPECT_EQ(names.join(QLatin1Char(' ')).toStdString(),
              "ACloudRefresh:Обновить ACloudProperties:Вход ACloudDeps:Компания ACloudNstr:Настройки "
              "ACloudPack:Заказы ACloudDoc:Заявки ACloudOnline:.NET");
    EXPECT_FALSE(window.ACloudOnline->isVisible()) << "no conveyor window to open";
    // Without the cloud client nothing of the cloud can run.
    for (QAction *a : window.CBCloud->actions())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // 107 is also the picture after a failed login; a successful one gives 105.
    EXPECT_EQ(ImageIndex(window.BtnCloud), 107);
    EXPECT_FALSE(window.imgBanner->isVisible());

    // A child widget is not visible before its window is, so the switching can be checked only
    // from here on.
    window.show();
    EXPECT_TRUE(window.CBCloud->isVisible());
    window.BtnCloud->trigger();
    EXPECT_FALSE(window.CBCloud->isVisible());
    window.BtnCloud->trigger();
    EXPECT_TRUE(window.CBCloud->isVisible());
}

TEST(MainWindowCloud, PicturesByTheirIndexes)
{
    struct Case
    {
        int cloud, database, nstr;
    };
    // A cloud version above the database's gives 87 (5 over 4), an equal or lower one 85 (5
    // against 5 or 6), and cloud version 0 gives 89 whatever the database has.
    for (const Case c : {Case{5, 4, 87}, Case{5, 5, 85}, Case{5, 6, 85}, Case{0, 4, 89}, Case{0, 0, 89}})
        EXPECT_EQ(CloudNstrImage(c.cloud, c.database), c.nstr) << c.cloud << " " << c.database;
    // The picture moves on with the count: 138 + 9 = 147 and 138 + 10 = 148.
    EXPECT_EQ(CloudPackImage(0), 138);
    EXPECT_EQ(CloudPackImage(9), 147);
    EXPECT_EQ(CloudPackImage(10), 148);
    // Counts start from 127, so 3 gives 130, but the row ends at 137: 14 would otherwise give 141.
    EXPECT_EQ(CloudDocImage(3), 130);
    EXPECT_EQ(CloudDocImage(14), 137);
    for (int index : {85, 87, 89, 105, 107, 127, 137, 138, 148})
        EXPECT_FALSE(MainImage(index).isNull()) << index;
    // An index without a picture gives a null image, not a failure.
    EXPECT_TRUE(MainImage(1).isNull());
}

TEST(MainWindowCloud, BannerLinksAreWebAddressesOnly)
{
    struct Case
    {
        const char *link;
        bool web;
    };
    for (const Case c : {Case{"https://example.org/news", true}, Case{"http://example.org", true},
                         Case{"HTTPS://EXAMPLE.ORG", true}, Case{" https://example.org ", true}, Case{"", false},
                         Case{"ftp://example.org/x", false}, Case{"file:///etc/passwd", false},
                         Case{"javascript:alert(1)", false}, Case{"https://", false}, Case{"example.org", false}})
        EXPECT_EQ(IsWebLink(QString::fromUtf8(c.link)), c.web) << c.link;

    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    // Has to exist before the first click, or an accepted link would open in a real browser.
    LinkCatcher browser;
    QString link;
    // The link is captured by reference, so each assignment below changes what the next click
    // gets.
    window.Cloud.StripBannerLink = [&] { return link; };
    window.imgBannerClick();
    link = QStringLiteral("file:///etc/passwd");
    window.imgBannerClick();
    // Covers both clicks so far, the one with an empty link and the one with a file address.
    EXPECT_TRUE(browser.opened.isEmpty());
    link = QStringLiteral("https://example.org/news");
    window.imgBannerClick();
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/news"))});
}

TEST(MainWindowCloud, TheBannerTimerTurnsTheStripAfterTheFirstRun)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    QList<QLabel *> shown;
    window.Cloud.ShowNextStripBanner = [&](QLabel *image) { shown << image; };
    // Building the window does not start the timer; the AStartBanners action does.
    EXPECT_FALSE(window.tmrBanner->isActive());
    window.AStartBanners->trigger();
    EXPECT_TRUE(window.tmrBanner->isActive());
    // In milliseconds, that is three minutes, which is why the tick below is called directly
    // instead of waited for.
    EXPECT_EQ(window.tmrBanner->interval(), 180000);
    window.tmrBannerTimer();
    EXPECT_EQ(shown, QList<QLabel *>{window.imgBanner});
    // The tick leaves the timer running for the next banner.
    EXPECT_TRUE(window.tmrBanner->isActive());
}

TEST(MainWindowCloud, RequestCountsGiveThePictureAndTheHint)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    // The first number is the measurements done, the second the requests; the hint lists them the
    // other way round.
    window.ShowCloudDocCounts(2, 12);
    EXPECT_EQ(ImageIndex(window.ACloudDoc), 137);
    EXPECT_EQ(window.ACloudDoc->toolTip(), QStringLiteral("Заявок на стеклопакеты: 12\nВыполненных замеров: 2"));
    // A zero count drops its line from the hint together with the line break, and a single
    // measurement is enough to move the picture from 127 to 128.
    window.ShowCloudDocCounts(1, 0);
    EXPECT_EQ(ImageIndex(window.ACloudDoc), 128);
    EXPECT_EQ(window.ACloudDoc->toolTip(), QStringLiteral("Выполненных замеров: 1"));
    window.ShowCloudDocCounts(0, 3);
    EXPECT_EQ(window.ACloudDoc->toolTip(), QStringLiteral("Заявок на стеклопакеты: 3"));
    window.ShowCloudDocCounts(0, 0);
    EXPECT_EQ(ImageIndex(window.ACloudDoc), 127);
}

// The main window with a cloud client that records the runs it is asked for
// and the cloud windows of the test.
class MainWindowCloudRuns : public MainWindowTest
{
protected:
    // The Windows hooks are filled before the window is built from them, and the Cloud functions
    // are set on the finished window before the rights are applied.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_mainHooks.Windows.CloudUser = [this](QWidget *) { opened << QStringLiteral("CloudUser"); };
        m_mainHooks.Windows.CloudDeps = [this](QWidget *) { opened << QStringLiteral("CloudDeps"); };
        m_mainHooks.Windows.CloudDoc = [this](QWidget *) { opened << QStringLiteral("CloudDoc"); };
        m_mainHooks.Windows.CloudOnline = [this](QWidget *) { opened << QStringLiteral("CloudOnline"); };
        m_mainHooks.Windows.ObmenCloud = [this](QWidget *) { opened << QStringLiteral("ObmenCloud"); };
        m_mainHooks.Windows.MailObmen = [this](QWidget *, const std::function<void()> &) { opened << QStringLiteral("MailObmen"); };
        m_window = std::make_unique<TFrmMainBauart>(m_mainHooks);
        m_window->AttachData(m_data);
        // Only notes the request and never answers, so the window regards the run as going on
        // until finishRun is called.
        m_window->Cloud.StartLogin = [this](bool versionsOnly) { runs << versionsOnly; };
        m_window->Cloud.NstrVer = [this] { return cloudVersion; };
        m_data.UserId = 0;
        m_window->ApplyUserRights();
    }
    void TearDown() override
    {
        // The window works on m_data, so it goes before the base class closes the database.
        m_window.reset();
        MainWindowTest::TearDown();
    }
    TFrmMainBauart &w() { return *m_window; }
    // Plays the client's answer to a run. The last three values stay 0, so a successful run shows
    // the pictures of zero counts, 138 and 127.
    void finishRun(bool loggedIn, int nstrVer = 0) { w().CloudLoginDone({loggedIn, nstrVer, 0, 0, 0}); }
    // The actions a run disables and a login enables. ACloudOnline is left out because it depends
    // on a setting of the workstation.
    QList<QAction *> group()
    {
        return {w().ACloudRefresh, w().ACloudProperties, w().ACloudDeps, w().ACloudNstr, w().ACloudPack, w().ACloudDoc};
    }

    // One entry for each run asked for: true for the versions only, false for a full run.
    QList<bool> runs;
    QStringList opened;
    // Read by the NstrVer hook at each call, so a test can change it between two clicks without
    // another run.
    int cloudVersion = 0;
    // Answers are queued before the call that asks, because the question is answered inside that
    // call.
    MsgRecorder messages;

private:
    // Outlives the window.
    TMainWindowHooks m_mainHooks;
    std::unique_ptr<TFrmMainBauart> m_window;
    // The settings version the tests change, as it was before the test.
    const TSettingsScope m_settings;
};

TEST_F(MainWindowCloudRuns, ARunDisablesTheGroupAndItsEndSetsThemByTheLogin)
{
    EXPECT_TRUE(w().ACloudRefresh->isEnabled());
    EXPECT_TRUE(w().ACloudProperties->isEnabled());
    EXPECT_FALSE(w().ACloudDoc->isEnabled()) << "before any run";

    w().ACloudRefresh->trigger();
    EXPECT_EQ(runs, QList<bool>{false}) << "\"Обновить\" asks for the news too";
    EXPECT_TRUE(w().CloudRunning());
    for (QAction *a : group())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Triggering a disabled action does nothing, so the number of runs stays at 1.
    w().ACloudRefresh->trigger();
    EXPECT_EQ(runs.size(), 1) << "one run at a time";

    // The service unreachable.
    finishRun(false);
    EXPECT_EQ(ImageIndex(w().BtnCloud), 107);
    EXPECT_FALSE(w().ACloudDoc->isEnabled());
    EXPECT_FALSE(w().ACloudDeps->isEnabled());
    EXPECT_FALSE(w().ACloudNstr->isEnabled());
    EXPECT_TRUE(w().ACloudRefresh->isEnabled());
    EXPECT_TRUE(w().ACloudProperties->isEnabled());
    // The failed run brought version 0, which gives 89.
    EXPECT_EQ(ImageIndex(w().ACloudNstr), 89);

    // The database at 4 and the cloud at 5 make the settings newer in the cloud, hence 87 below.
    // With the database at 5 the same answer gives 85.
    ChangeSettings([](TSettings &s) { s.NSTR_VER = 4; });
    w().ACloudRefresh->trigger();
    finishRun(true, 5);
    EXPECT_EQ(ImageIndex(w().BtnCloud), 105);
    for (QAction *a : group())
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(ImageIndex(w().ACloudNstr), 87);
    EXPECT_EQ(ImageIndex(w().ACloudPack), 138);
    EXPECT_EQ(ImageIndex(w().ACloudDoc), 127);
    ChangeSettings([](TSettings &s) { s.NSTR_VER = 5; });
    w().ACloudRefresh->trigger();
    finishRun(true, 5);
    EXPECT_EQ(ImageIndex(w().ACloudNstr), 85);
    EXPECT_TRUE(messages.shown().isEmpty()) << "a run shows no message";
}

TEST_F(MainWindowCloudRuns, TheTimerWaitsForARunningRunAndACancelledWaitDoesNothing)
{
    // With no run going on, the tick starts its own at once.
    w().tmrCloudTimer();
    EXPECT_EQ(runs, QList<bool>{true}) << "the timer asks for the versions only";

    // A tick during the run waits for its end without holding the caller.
    w().tmrCloudTimer();
    ASSERT_TRUE(waitWindow());
    w().tmrCloudTimer();
    EXPECT_EQ(waitWindows(), 1) << "a tick during a wait is not doubled";
    cancelTheWaitSoon();
    // The queued click happens inside this wait, and the window must be freed before the later
    // counts mean anything.
    ASSERT_TRUE(QTest::qWaitFor([] { return waitWindows() == 0; }, 20000));
    EXPECT_EQ(runs.size(), 1) << "cancelled: the tick does nothing";
    EXPECT_TRUE(w().CloudRunning()) << "the run goes on";

    // The run ends while the next tick waits: the tick starts its own.
    w().tmrCloudTimer();
    ASSERT_TRUE(waitWindow());
    EXPECT_EQ(runs.size(), 1);
    // Starts the waiting tick's run within this very call: the second entry is there before the
    // event loop turns again.
    finishRun(true, 3);
    EXPECT_EQ(runs, (QList<bool>{true, true}));
    EXPECT_TRUE(QTest::qWaitFor([] { return waitWindows() == 0; }, 20000)) << "the wait window is freed";
}

TEST_F(MainWindowCloudRuns, ChangingTheUserGoesOnAtOnceWithoutARunAndAfterTheRunsEnd)
{
    // The test database has no staff: a login goes through at once, and a
    // full run follows it.
    messages.queueAnswer(MsgAnswer::Yes);
    w().AChangeUserExecute();
    EXPECT_EQ(runs, QList<bool>{false});
    // Ends the run that followed the login, so that the next part begins with none going on.
    finishRun(true);

    w().ACloudRefresh->trigger();
    messages.queueAnswer(MsgAnswer::Yes);
    w().AChangeUserExecute();
    EXPECT_EQ(messages.shown().last().text, msg(MsgId::MainAskChangeUser));
    // The action has returned with the run still going; the window's
    // events go on meanwhile.
    EXPECT_TRUE(waitWindow());
    bool ticked = false;
    // A zero timer fires only when events are processed, so ticked proves that the waiting user
    // change does not block the window.
    QTimer::singleShot(0, &w(), [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticked; }, 20000));
    // The two are the first login's run and the refresh; a login made too early would have added a
    // third.
    EXPECT_EQ(runs.size(), 2) << "nothing changed before the run's end";
    finishRun(true);
    EXPECT_EQ(runs, (QList<bool>{false, false, false})) << "the login came after the run";

    // During the run that followed the login: a cancelled wait changes
    // nothing.
    messages.queueAnswer(MsgAnswer::Yes);
    w().AChangeUserExecute();
    cancelTheWaitSoon();
    ASSERT_TRUE(QTest::qWaitFor([] { return waitWindows() == 0; }, 20000));
    finishRun(true);
    // Had the cancelled change still been pending, the end of the run would have logged in and
    // started a fourth.
    EXPECT_EQ(runs.size(), 3);
}

TEST_F(MainWindowCloudRuns, ClosingDuringARunWaitsForItBeforeAsking)
{
    w().show();
    // Without a run (the one the showing started has ended) the question
    // comes at once.
    finishRun(true);
    messages.queueAnswer(MsgAnswer::No);
    // close() returns false when the window refuses to close, here because of the answer No.
    EXPECT_FALSE(w().close());
    ASSERT_EQ(messages.shown().size(), 1);

    w().ACloudRefresh->trigger();
    EXPECT_FALSE(w().close()) << "the close returns while the run goes on";
    EXPECT_TRUE(waitWindow());
    EXPECT_FALSE(w().close());
    EXPECT_EQ(waitWindows(), 1) << "a second close does not double the wait";
    cancelTheWaitSoon();
    ASSERT_TRUE(QTest::qWaitFor([] { return waitWindows() == 0; }, 20000));
    EXPECT_EQ(messages.shown().size(), 1) << "a cancelled wait keeps the window and asks nothing";
    EXPECT_TRUE(w().isVisible());

    // The run ends during the wait: then the question; No keeps the window.
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        EXPECT_FALSE(w().close());
        // Queued after close() has returned, because the question comes only inside finishRun.
        messages.queueAnswer(answer);
        finishRun(true);
        EXPECT_EQ(messages.shown().last().text, msg(MsgId::MainAskExit));
        EXPECT_EQ(w().isVisible(), answer == MsgAnswer::No);
        w().ACloudRefresh->trigger();
    }
    // One question from the close without a run and one from each pass: 1 + 2 = 3.
    EXPECT_EQ(messages.shown().size(), 3);
}

TEST_F(MainWindowCloudRuns, SettingsFromTheCloudByTheVersions)
{
    ChangeSettings([](TSettings &s) { s.NSTR_VER = 5; });
    // A successful run is needed first, since ACloudNstr is disabled before it and its trigger
    // would do nothing.
    w().ACloudRefresh->trigger();
    finishRun(true, 5);

    // Without right 41.
    m_data.Rights[Right::LoadUpdatedSettings] = false;
    w().ACloudNstr->trigger();
    m_data.Rights[Right::LoadUpdatedSettings] = true;
    // No settings published.
    cloudVersion = 0;
    w().ACloudNstr->trigger();
    // The same version.
    cloudVersion = 5;
    w().ACloudNstr->trigger();
    // The three clicks must give exactly three messages in this order, so the right is checked
    // before the versions.
    QStringList texts;
    for (const MsgRequest &r : messages.shown())
        texts << r.text;
    EXPECT_EQ(texts, (QStringList{msg(MsgId::NoRightForOperation), msg(MsgId::MainSettingsServerMissing),
                                  QStringLiteral("Версия настроек базы 5 , версия в облаке 5\nОбновление не требуется")}));
    EXPECT_TRUE(opened.isEmpty());

    // Newer settings in the cloud: the question, No does nothing.
    cloudVersion = 6;
    messages.queueAnswer(MsgAnswer::No);
    w().ACloudNstr->trigger();
    EXPECT_EQ(messages.shown().last().text, msg(MsgId::MainAskUpdateSettings));
    EXPECT_TRUE(opened.isEmpty());
    messages.queueAnswer(MsgAnswer::Yes);
    w().ACloudNstr->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("ObmenCloud")});
    EXPECT_EQ(runs.last(), false) << "a full run follows the exchange";
    EXPECT_TRUE(w().CloudRunning());
}

TEST_F(MainWindowCloudRuns, TheCloudWindowsByTheirRights)
{
    w().ACloudRefresh->trigger();
    finishRun(true);
    // Forgets the first run, so that the check below sees only what the account window starts.
    runs.clear();
    m_data.Rights[Right::LoginSetup] = false;
    m_data.Rights[Right::CompanySetup] = false;
    w().ACloudProperties->trigger();
    w().ACloudDeps->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages.shown().size(), 2);
    EXPECT_EQ(messages.shown().at(0).text, msg(MsgId::NoRightForOperation));

    m_data.Rights[Right::LoginSetup] = true;
    m_data.Rights[Right::CompanySetup] = true;
    w().ACloudDeps->trigger();
    w().ACloudDoc->trigger();
    // Comes last because the run it starts disables the whole group, and the other two triggers
    // would then do nothing.
    w().ACloudProperties->trigger();
    EXPECT_EQ(opened, (QStringList{"CloudDeps", "CloudDoc", "CloudUser"}));
    EXPECT_EQ(runs, QList<bool>{false}) << "the account window is followed by a full run";

    // The account window's run has to end before ACloudPack can be triggered.
    finishRun(true);
    m_data.Rights[Right::Mail] = true;
    w().ApplyUserRights();
    w().ACloudPack->trigger();
    EXPECT_EQ(opened.last(), QStringLiteral("MailObmen")) << "\"Заказы\" opens the inbox";
}

// ".NET" runs the web front end's queue and edits its typical constructions:
// it is there only on the workstation set to serve the web, and opens only
// with the company-settings right.
TEST_F(MainWindowCloudRuns, TheConveyorOnlyOnTheServingWorkstationAndWithTheRight)
{
    struct Case
    {
        const char *name;
        int setting; // -1: never set on this workstation
        bool right;
        bool shown;
        bool opens;
        bool refused;
    };
    const Case cases[] = {
        {"setting missing", -1, true, false, false, false},
        {"setting off", 0, true, false, false, false},
        {"setting off, no right", 0, false, false, false, false},
        {"setting on, with the right", 1, true, true, true, false},
        {"setting on, no right", 1, false, true, false, true},
    };
    for (const Case &c : cases) {
        // Names the case in a failure, as all the cases share the same checks.
        SCOPED_TRACE(c.name);
        reg::Key consts = reg::Key::create(QStringLiteral("Consts"));
        // Removes the value instead of writing 0, so that a workstation without the setting is
        // tested apart from one where it is off.
        if (c.setting < 0)
            consts.deleteValue(QLatin1String(kNetConveyorSetting));
        else
            SetRegConstInt(QLatin1String(kNetConveyorSetting), c.setting);
        m_data.Rights[Right::CompanySetup] = c.right;
        // One window serves all the cases, so it has to read the changed setting again before its
        // action is looked at.
        w().ReadSettings();
        opened.clear();
        messages.clear();

        // The action stays on the bar even when hidden; only its visibility changes.
        EXPECT_TRUE(w().CBCloud->actions().contains(w().ACloudOnline));
        EXPECT_EQ(w().ACloudOnline->isVisible(), c.shown);
        EXPECT_EQ(w().ACloudOnline->isEnabled(), c.shown);
        w().ACloudOnline->trigger();
        // Not even a direct call gets past a hidden action.
        if (!c.shown)
            w().ACloudOnlineExecute();
        EXPECT_EQ(opened, c.opens ? QStringList{QStringLiteral("CloudOnline")} : QStringList());
        // A hidden action stays silent even without the right; the refusal is shown only where the
        // setting is on.
        EXPECT_EQ(messages.texts(), c.refused ? QStringList{msg(MsgId::NoRightForOperation)} : QStringList());
    }
}

TEST_F(MainWindowCloudRuns, TheCloudBarsStateIsKeptAcrossRuns)
{
    // Written before the window is built, so that it starts with the bar hidden.
    reg::Key::create(QStringLiteral("Consts")).writeInteger(QStringLiteral("CLOUD_HIDE"), 1);
    {
        TMainWindowHooks mainHooks;
        TFrmMainBauart window(mainHooks);
        window.AttachData(m_data);
        window.show();
        EXPECT_FALSE(window.BtnCloud->isChecked());
        EXPECT_FALSE(window.CBCloud->isVisible());
        window.BtnCloud->trigger();
        window.Ending = true;
        window.close();
    }
    // Read once the window is gone. The default -1 would tell a missing value from the 0 that
    // stands for a shown bar.
    EXPECT_EQ(RegReadSubkeyInt(QStringLiteral("Consts"), QStringLiteral("CLOUD_HIDE"), -1), 0);
}

} // namespace

#include "MainWindowCloudTest.moc"
