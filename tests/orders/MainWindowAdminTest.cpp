#include "core/Messages.h"
#include "core/forms/SetupUser.h"
#include "model/SprCache.h"
#include "model/SprCacheBeside.h"
#include "orders/FrmMainBauart.h"
#include "orders/ProgramWindows.h"
#include "platform/fb/Connection.h"
#include "tests/core/forms/NextModal.h"
#include "tests/orders/OrderOpsFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The main window on the reference books of refdata.sql with the reference
// cache loaded the way the program loads it, and a second workstation on the
// same database.
class MainWindowAdmin : public OrderOpsTest
{
protected:
    void SetUp() override
    {
        OrderOpsTest::SetUp();
        if (HasFatalFailure())
            return;
        InstallSprCacheHook(m_data, m_sprBeside);
        m_other = std::make_unique<fb::Connection>(s_db->params());
        m_cost = cachedCost();
        ASSERT_GT(m_cost, 0);
    }
    void TearDown() override
    {
        if (m_other && m_priceFactor != 1)
            setPriceFactor(1);
        m_other.reset();
        OrderOpsTest::TearDown();
    }

    // The other workstation multiplies the prices of material 101 and
    // commits.
    void setPriceFactor(int factor)
    {
        fb::Transaction tr(*m_other);
        fb::Query q(tr, QStringLiteral("update spr_mat_zena set zena = zena * :f / :old where id_mat = 101"));
        q.setParam(QStringLiteral("f"), factor);
        q.setParam(QStringLiteral("old"), m_priceFactor);
        q.execute();
        q.close();
        tr.commit();
        m_priceFactor = factor;
    }
    // The cost price of material 101 in its first colour as this workstation
    // calculates with it.
    static double cachedCost()
    {
        const TQXSpr_Mat *mat = SprCache::current().findMat(101);
        return mat && !mat->prices.isEmpty() ? mat->prices.first().zena_seb : -1;
    }

    SprCacheBeside m_sprBeside;
    std::unique_ptr<fb::Connection> m_other;
    double m_cost = 0;
    int m_priceFactor = 1;
};

TEST_F(MainWindowAdmin, ReloadOfReferenceBooksTakesWhatAnotherWorkstationChanged)
{
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    window.AttachData(m_data);
    window.ApplyUserRights();
    ASSERT_TRUE(window.AInitSpr->isEnabled());
    EXPECT_EQ(window.AInitSpr->text(), QStringLiteral("Обновить справочники"));

    setPriceFactor(2);
    // Until the reload this workstation keeps the prices it read.
    EXPECT_DOUBLE_EQ(cachedCost(), m_cost);

    window.AInitSpr->trigger();
    EXPECT_DOUBLE_EQ(cachedCost(), 2 * m_cost);
}

TEST_F(MainWindowAdmin, ReloadNeedsItsRightAndTheCacheLoader)
{
    QString law(100, QLatin1Char('1'));
    law[80 - 1] = QLatin1Char('0');
    exec(QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, LAW) values (77, 'u', :law)"), {{"law", law}});
    const auto cleanUp = qScopeGuard([this] {
        exec(QStringLiteral("delete from SPR_SOTR where ID_SOTR = 77"));
        m_data.UserId = 0;
    });
    m_data.UserId = 77;
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    window.AttachData(m_data);
    window.ApplyUserRights();
    EXPECT_FALSE(window.AInitSpr->isEnabled());
    m_data.UserId = 0;
    window.ApplyUserRights();
    EXPECT_TRUE(window.AInitSpr->isEnabled());
    m_data.Hooks.LoadAllSpr = nullptr;
    window.ApplyUserRights();
    EXPECT_FALSE(window.AInitSpr->isEnabled());
}

// Materials and profile systems reload the reference books once their window
// closes; other books do not.
TEST_F(MainWindowAdmin, MaterialAndProfileBooksReloadAfterTheyClose)
{
    struct Case
    {
        const char *action;
        TBookWindow TProgramWindows::*window;
        bool reloads;
    };
    const Case cases[] = {
        {"ASprMat", &TProgramWindows::SprMat, true},
        {"ASprSys", &TProgramWindows::SprSys, true},
        {"ASprColor", &TProgramWindows::SprColor, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        bool opened = false;
        TMainWindowHooks mainHooks;
        // The book's window: the prices change while it is open.
        mainHooks.Windows.*c.window = [&](QWidget *) {
            opened = true;
            setPriceFactor(3);
            EXPECT_DOUBLE_EQ(cachedCost(), m_cost);
        };
        TFrmMainBauart window(mainHooks);
        window.AttachData(m_data);
        window.ApplyUserRights();
        auto *action = window.findChild<QAction *>(QLatin1String(c.action));
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_TRUE(opened);
        EXPECT_DOUBLE_EQ(cachedCost(), c.reloads ? 3 * m_cost : m_cost);

        setPriceFactor(1);
        LoadAllSpr(m_data.IBTransaction1, QDate::currentDate());
    }
}

// "Выход" closes the window when the exit question is answered Yes.
TEST_F(MainWindowAdmin, ExitClosesTheWindowAsTheExitQuestionDecides)
{
    for (const MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        TMainWindowHooks mainHooks;
        TFrmMainBauart window(mainHooks);
        window.AttachData(m_data);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(window.AExit->isEnabled());
        EXPECT_EQ(window.AExit->text(), QStringLiteral("Выход"));
        MsgRecorder boxes;
        boxes.queueAnswer(answer);
        window.AExit->trigger();
        EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainAskExit)});
        EXPECT_EQ(window.isVisible(), answer == MsgAnswer::No);
    }
}

// A change to a database without materials offers the system's settings, as
// the start does; a database with materials is not offered them.
TEST_F(MainWindowAdmin, ChangeToAnEmptyDatabaseOffersTheSystemSettings)
{
    TempDatabase empty(TempDatabase::basaScript());
    empty.connection().detach();
    const QString offer = msg(MsgId::FirstStartEmptyDatabase) + QLatin1Char('\n') +
                          msg(MsgId::FirstStartLoadFromRepository) + QLatin1Char('\n') +
                          msg(MsgId::FirstStartInternetNeeded);
    struct Case
    {
        QString path;
        bool offered;
    };
    const Case cases[] = {{empty.path(), true}, {s_db->path(), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TMainWindowHooks mainHooks;
        TFrmMainBauart window(mainHooks);
        window.AttachData(m_data);
        window.ApplyUserRights();
        ASSERT_TRUE(window.ASetup->isEnabled());
        MsgRecorder boxes;
        boxes.queueAnswer(MsgAnswer::Yes); // close the present connection
        boxes.queueAnswer(MsgAnswer::No);  // the settings are not loaded now
        NextModal<TFrmSetupUser> setup([&](TFrmSetupUser &dialog) {
            dialog.EPath->setText(c.path);
            dialog.EUser->setText(QStringLiteral("SYSDBA"));
            dialog.EPass->clear();
            dialog.accept();
        });
        window.ASetup->trigger();
        ASSERT_TRUE(m_data.Connected());
        EXPECT_EQ(m_data.Connection.Path, c.path);
        EXPECT_EQ(boxes.texts().contains(offer), c.offered) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(boxes.texts().first(), msg(MsgId::MainAskChangeDatabase));
        EXPECT_TRUE(window.Timer1->isActive());
        window.Timer1->stop();
    }
}

// Other values given in the connection dialog and the change then declined:
// the data module keeps the values of the database it has open, so that a
// reconnection after a broken connection opens that database again.
TEST_F(MainWindowAdmin, DeclinedChangeOfDatabaseKeepsTheOpenDatabasesValues)
{
    QTemporaryDir dir;
    const TBasaConnectParams before = m_data.Connection;
    TMainWindowHooks mainHooks;
    TFrmMainBauart window(mainHooks);
    window.AttachData(m_data);
    window.ApplyUserRights();
    MsgRecorder boxes;
    boxes.queueAnswer(MsgAnswer::No); // keep the present connection
    NextModal<TFrmSetupUser> setup([&](TFrmSetupUser &dialog) {
        dialog.EPath->setText(dir.filePath(QStringLiteral("other.gdb")));
        dialog.EPass->setText(QStringLiteral("other"));
        dialog.accept();
    });
    window.ASetup->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{msg(MsgId::MainAskChangeDatabase)});
    EXPECT_TRUE(m_data.Connection == before);
    ASSERT_TRUE(m_data.Connected());
    ASSERT_TRUE(m_data.Reconnect(false));
    EXPECT_EQ(m_data.DatabaseName(), s_db->path());
}

} // namespace
