#include "cloud/forms/FrmCloud2Deps.h"
#include "cloud/forms/FrmCloud2_User.h"
#include "core/forms/LoginUser.h"
#include "orders/FrmMainBauart.h"
#include "tests/app/wiring/ProgramFixture.h"
#include "tests/core/forms/NextModal.h"
#include "tests/core/forms/LoginWithoutWindow.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>

namespace {

// The cloud account windows as the main window's cloud tool bar opens them,
// with the service out of reach.
class CloudAccountRoad : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        startProgram();
        m_main = &m_program->MainWindow();
        m_main->resize(1200, 700);
        ASSERT_EQ(LoginWithoutWindow(m_data, m_program->MainHooks().Login), LoginOk);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main));
    }
    static void shot(QWidget &w, const char *name)
    {
        if (qEnvironmentVariableIsSet("ZB_SHOTS_DIR"))
            w.grab().save(QDir(qEnvironmentVariable("ZB_SHOTS_DIR")).filePath(QLatin1String(name)));
    }
    // The cloud actions wait while a login run is under way.
    static bool enabled(QAction *action)
    {
        return QTest::qWaitFor([action] { return action->isEnabled(); }, 20000);
    }

    TFrmMainBauart *m_main = nullptr;
};

TEST_F(CloudAccountRoad, TheCloudToolBarOpensTheAccountAndTheCompany)
{
    ASSERT_TRUE(enabled(m_main->ACloudProperties));
    QString login;
    {
        NextModal<TFrmCloud2_User> user([&](TFrmCloud2_User &w) {
            login = w.LInfo->text() + w.windowTitle();
            shot(w, "main_cloud_user.png");
            w.reject();
        });
        m_main->ACloudProperties->trigger();
    }
    EXPECT_EQ(login, u"Учетная запись пользователя");

    // "Компания" waits for a login run that reached the service; this one
    // cannot, so the action is let on by hand once the run is over.
    ASSERT_TRUE(enabled(m_main->ACloudProperties));
    m_main->ACloudDeps->setEnabled(true);
    m_boxes.clear();
    QString title;
    {
        NextModal<TFrmCloud2Deps> deps([&](TFrmCloud2Deps &w) {
            title = w.windowTitle();
            // The window loads the company as it opens; out of reach, it says so.
            EXPECT_TRUE(QTest::qWaitFor([this] { return !m_boxes.texts().isEmpty(); }, 20000));
            shot(w, "main_cloud_company.png");
            w.reject();
        });
        m_main->ACloudDeps->trigger();
    }
    EXPECT_EQ(title, u"Управление компанией");
    ASSERT_FALSE(m_boxes.texts().isEmpty());
    EXPECT_TRUE(m_boxes.texts().last().startsWith(u"Не удалось связаться с облачным сервисом"))
        << m_boxes.texts().join(u'|').toStdString();
}

} // namespace
