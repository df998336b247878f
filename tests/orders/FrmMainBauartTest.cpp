/*
 * Checks the main order window from the outside: what it holds before a database is attached, how
 * its tool bars read, how the journal period is worked out, and how rights, constants and login
 * change it. A window is built from a TMainWindowHooks, which has to outlive it, and where data
 * matters AttachData comes before ApplyUserRights, ReadSettings or the login hooks. Tests on the
 * MainWindowSettings fixture share m_data and the test database, so they write the staff rows or
 * constants they rely on before acting. The plain TEST cases attach no data at all.
 */
#include "core/Consts.h"
#include "core/QXUserLawRights.h"
#include "core/forms/LoginUser.h"
#include "orders/FrmMainBauart.h"
#include "tests/orders/MainWindowFixture.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>

namespace {

// Without AttachData the window has nothing to ask for rights or settings, so these actions have
// to start disabled. A tag of -1 goes with a stopped cloud timer.
TEST(FrmMainBauart, CreationTouchesNoDatabase)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    for (QAction *a : {window.AChangeUser, window.ASetup, window.AAbout, window.ASprConst, window.ASprSotr,
                       window.ADBBackup, window.ADBRestore, window.ACheckDataBaseFull})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(window.tmrCloud->isActive());
    EXPECT_EQ(window.tmrCloudTag, -1);
}

// The texts of a tool bar's items in order; a menu button gives its own
// text and, after a colon, its menu's actions.
QString ToolBarItems(const QToolBar &tools)
{
    QStringList items;
    for (QAction *action : tools.actions()) {
        // Separators have no text and would leave empty items between the bars of the joined
        // string.
        if (action->isSeparator())
            continue;
        // A tool bar makes a QToolButton for a plain action too, so it is the menu, not the cast,
        // that tells the two kinds apart.
        auto *button = qobject_cast<QToolButton *>(tools.widgetForAction(action));
        if (!button || !button->menu()) {
            items << action->text();
            continue;
        }
        QStringList entries;
        for (QAction *entry : button->menu()->actions())
            if (!entry->isSeparator())
                entries << entry->objectName();
        // A button whose menu has no actions still gives its colon, as "Печать:" does in the order
        // tool bar. The entries go by object name, so rewording a menu item leaves the expected
        // strings alone.
        items << button->text() + QLatin1Char(':') + entries.join(QLatin1Char(','));
    }
    return items.join(QLatin1Char('|'));
}

TEST(FrmMainBauart, ProgramToolBarThenThePeriodAboveTheOrderToolBar)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    auto *program = window.findChild<QToolBar *>(QStringLiteral("ToolBar8"));
    ASSERT_TRUE(program);
    EXPECT_EQ(ToolBarItems(*program).toStdString(),
              "Облако|Справочники:ASprPred,ASprSotr,ASprVal,ASprMat,PMCompanyBooks|"
              "Настройки:ASprConst,ASetupReports,ASprEvents,ASprTipIzd,ASprAks,ASprSys,ASprParams,ASprColor,ASprZapoln,ASprMosk,ASprKompl,ASprFurns,AObmenAll,AStyleRefresh,AInterFull,AInterCompact|"
              "Пакеты|Обмен:ALoadXML,AMailObmen|Сервис:ASetup,AChangeUser,ADBBackup,ADBRestore,ACheckDataBaseFull,AInitSpr,AExit|О программе");

    auto *period = window.findChild<QWidget *>(QStringLiteral("PnlAccTop"));
    ASSERT_TRUE(period);
    QStringList texts;
    // findChildren gives the labels in the order they were added to their parent, so the expected
    // list checks that "с" comes before "по".
    for (QLabel *label : period->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{"Заказы за период с", "по"}));
    EXPECT_TRUE(period->isAncestorOf(window.CalBeg));
    EXPECT_TRUE(period->isAncestorOf(window.CalEnd));

    auto *tools = window.findChild<QToolBar *>(QStringLiteral("ToolBarAcc"));
    ASSERT_TRUE(tools);
    EXPECT_EQ(ToolBarItems(*tools).toStdString(),
              "Добавить|Удалить|Изменить|Копия|Печать:|Выполн.:|В пакет|Готов|Не готов|Найти|Обновить|Вид");
}

TEST(FrmMainBauart, JournalPeriodByItsKind)
{
    const QDate may15(2024, 5, 15);
    const QDate fixed(2023, 2, 1);
    const QDate current(2020, 1, 1);
    struct Case
    {
        int vid;
        QDate begin;
        QDate end;
    };
    // Kinds 0 to 3 stretch the given day to its day, month, quarter or year: 15 May 2024 with kind
    // 2 gives 1 April to 30 June. Kind 4 takes the fixed date. Kind 5 and the unknown -1 leave the
    // current value, so a bad stored kind does not move the period.
    const Case cases[] = {
        {0, may15, may15},
        {1, QDate(2024, 5, 1), QDate(2024, 5, 31)},
        {2, QDate(2024, 4, 1), QDate(2024, 6, 30)},
        {3, QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {4, fixed, fixed},
        {5, current, current},
        {-1, current, current},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PeriodBegin(c.vid, may15, fixed, current), c.begin) << c.vid;
        EXPECT_EQ(PeriodEnd(c.vid, may15, fixed, current), c.end) << c.vid;
    }
    // The quarters' edges.
    EXPECT_EQ(PeriodBegin(2, QDate(2024, 12, 31), fixed, current), QDate(2024, 10, 1));
    // The first day of a quarter belongs to the quarter it opens: 1 January ends on 31 March, not
    // on 31 December before it.
    EXPECT_EQ(PeriodEnd(2, QDate(2024, 1, 1), fixed, current), QDate(2024, 3, 31));
    // The last day of a quarter is its own end, so 30 September does not slip into the next one.
    EXPECT_EQ(PeriodEnd(2, QDate(2024, 9, 30), fixed, current), QDate(2024, 9, 30));
    // 2024 is a leap year, so the month's end has to come from the calendar and not from a fixed
    // 28.
    EXPECT_EQ(PeriodEnd(1, QDate(2024, 2, 10), fixed, current), QDate(2024, 2, 29));
}

using MainWindowSettings = MainWindowTest;

TEST_F(MainWindowSettings, RightsEnableTheActionsThatHaveTheirWindows)
{
    // Right 78 (change of database) denied, 79 (change of user) granted, the
    // backup (43) and the settings form (27) denied, the restore (44) and the
    // database check (81) granted, and every right of the windows still to
    // come granted.
    QString law(100, QLatin1Char('1'));
    // Rights are numbered from 1 while the string is indexed from 0, hence the "- 1" for right 78
    // and the two after it.
    law[78 - 1] = QLatin1Char('0');
    law[43 - 1] = QLatin1Char('0');
    law[27 - 1] = QLatin1Char('0');
    exec(QStringLiteral("delete from SPR_SOTR"));
    // Just 90 of the 100 characters are stored. The rights past the end of a short string have to
    // come out as granted, which the checks of UserLaw and Rights[100] rely on.
    exec(QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, LAW) values (5, 'u', :law)"), {{"law", law.left(90)}});
    m_data.UserId = 5;

    TMainWindowHooks mainHooks;

    TFrmMainBauart window(mainHooks);
    window.AttachData(m_data);
    window.ApplyUserRights();
    EXPECT_TRUE(window.AChangeUser->isEnabled());
    EXPECT_FALSE(window.ASetup->isEnabled());
    EXPECT_TRUE(window.ASprSotr->isEnabled());
    EXPECT_FALSE(window.ADBBackup->isEnabled());
    EXPECT_TRUE(window.ADBRestore->isEnabled());
    EXPECT_TRUE(window.AAbout->isEnabled());
    EXPECT_TRUE(window.ACheckDataBaseFull->isEnabled());
    EXPECT_FALSE(window.ASprConst->isEnabled());
    // The reference books' windows are not installed here.
    EXPECT_FALSE(window.findChild<QAction *>(QStringLiteral("ASprPred"))->isEnabled());
    // The 90 stored characters come back as 100: the ten missing ones are filled with '1', which
    // is what the local string holds there.
    EXPECT_EQ(m_data.UserLaw, law);
    EXPECT_FALSE(m_data.Rights[Right::ChangeDatabase]);
    EXPECT_TRUE(m_data.Rights[100]);

    // No staff user: every right.
    m_data.UserId = 0;
    // The same window is used again, so this also shows that a second call lifts what the first
    // one denied: ASetup was disabled by right 27 a moment ago.
    window.ApplyUserRights();
    EXPECT_TRUE(window.ASetup->isEnabled());
}

TEST_F(MainWindowSettings, CloudTimerFollowsTheRefreshTime)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    window.AttachData(m_data);
    // The constant is in minutes and the timer in milliseconds: 10 * 60 * 1000 = 600000.
    SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 10);
    window.ReadSettings();
    EXPECT_TRUE(window.tmrCloud->isActive());
    EXPECT_EQ(window.tmrCloud->interval(), 600000);
    EXPECT_EQ(window.tmrCloudTag, 0);

    // Zero means no refresh: a running timer has to be stopped and its tag put back to -1, not set
    // to an interval of 0, which would fire without pause.
    SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 0);
    window.ReadSettings();
    EXPECT_FALSE(window.tmrCloud->isActive());
    EXPECT_EQ(window.tmrCloudTag, -1);

    SetRegConstInt(QStringLiteral("CLOUD_REFRESH_TIME"), 10);
    window.ReadSettings();
    EXPECT_TRUE(window.tmrCloud->isActive());
    EXPECT_EQ(window.tmrCloud->interval(), 600000);

    // Absent: every 5 minutes.
    reg::Key::create(QStringLiteral("Consts")).deleteValue(QStringLiteral("CLOUD_REFRESH_TIME"));
    // With the value deleted the default of 5 applies, 5 * 60 * 1000 = 300000. An absent value is
    // thus not the same as a stored 0.
    window.ReadSettings();
    EXPECT_EQ(window.tmrCloud->interval(), 300000);
}

TEST_F(MainWindowSettings, JournalPeriodAndSettingsFromTheConstants)
{
    const QDateTime fixed(QDate(2023, 3, 5), QTime(0, 0));
    // Kind 4 for the beginning needs PER_DATE_BEG as its date; kind 3 for the end works from today
    // and needs no date.
    SetSprConst(m_data.IBTransaction1, QStringLiteral("PER_VID_BEG"), QLatin1Char('I'), QString(), 4, 0, QDateTime());
    SetSprConst(m_data.IBTransaction1, QStringLiteral("PER_DATE_BEG"), QLatin1Char('D'), QString(), 0, 0, fixed);
    SetSprConst(m_data.IBTransaction1, QStringLiteral("PER_VID_END"), QLatin1Char('I'), QString(), 3, 0, QDateTime());
    SetSprConst(m_data.IBTransaction1, QStringLiteral("PREVIEW_SIZE"), QLatin1Char('I'), QString(), 0, 0, QDateTime());

    TMainWindowHooks mainHooks;

    TFrmMainBauart window(mainHooks);
    window.AttachData(m_data);
    // An old date with a time of day, so that ReadSettings has to replace both: the end is
    // expected at midnight, not at 13:45.
    window.CalEnd->setDateTime(QDateTime(QDate(2022, 1, 1), QTime(13, 45)));
    window.ReadSettings();
    EXPECT_EQ(window.CalBeg->date(), QDate(2023, 3, 5));
    EXPECT_EQ(window.CalEnd->dateTime(), QDateTime(QDate(QDate::currentDate().year(), 12, 31), QTime(0, 0)));
    // A stored size of 0 is not taken as it is but becomes 200.
    EXPECT_EQ(Settings().PREVIEW_SIZE, 200);

    // The constants are rows in the database and are not tied to this window, so they are removed
    // for whatever reads them next.
    exec(QStringLiteral("delete from SPR_CONST where NAME starting with 'PER_' or NAME = 'PREVIEW_SIZE'"));
}

TEST_F(MainWindowSettings, LoginPreparesTheWindowThroughItsHooks)
{
    exec(QStringLiteral("delete from SPR_SOTR"));
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    window.AttachData(m_data);
    window.InstallLoginHooks();
    // Both ids start away from zero, so the zeros expected after the login prove that its hooks
    // cleared them.
    window.CopiedIdStr = 7;
    window.CopiedIdDoc = 3;
    ASSERT_EQ(LoginWithoutWindow(m_data, window.Hooks().Login), LoginOk);
    EXPECT_EQ(window.CopiedIdStr, 0);
    EXPECT_EQ(window.CopiedIdDoc, 0);
    EXPECT_TRUE(window.AChangeUser->isEnabled());
    EXPECT_EQ(window.windowTitle(), MainCaption(s_db->path()));
}

} // namespace
