#include "core/forms/EnterPass.h"
#include "core/forms/LoginUser.h"
#include "core/forms/SetupUser.h"
#include "core/forms/SplashBase.h"
#include "orders/FrmMainBauart.h"
#include "tests/orders/MainWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Pictures of the start-up's windows for a person to look at, written to the
// folder ZB_SHOTS_DIR names; skipped without it. Run under xvfb-run.
class Screenshots : public MainWindowTest
{
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("ZB_SHOTS_DIR"))
            GTEST_SKIP() << "ZB_SHOTS_DIR names no folder for the pictures";
        m_set = true;
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        if (m_set)
            MainWindowTest::TearDown();
    }

private:
    bool m_set = false;
};

void save(QWidget &window, const QString &name)
{
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);
    const QString file = QDir(qEnvironmentVariable("ZB_SHOTS_DIR")).filePath(name);
    EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

TEST_F(Screenshots, StartUpWindows)
{
    TFrmSplashBase splash;
    splash.SetTexts(ProgramVersion, QStringLiteral("demo01"));
    splash.ShowAnimated();
    QTest::qWait(1200);
    save(splash, QStringLiteral("splash.png"));

    TFrmSetupUser setup;
    save(setup, QStringLiteral("connection.png"));
    setup.reject();

    exec(QStringLiteral("delete from SPR_SOTR"));
    exec(QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME) values (1, 'admin', 'Администратор')"));
    exec(QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME) values (2, 'ivanov', 'Иванов Иван Иванович')"));
    m_data.QSprSotr.Open();
    TFrmEnterPass login(m_data);
    login.CmbUser->addItems({QStringLiteral("Администратор"), QStringLiteral("Иванов Иван Иванович")});
    login.CmbUser->setCurrentIndex(1);
    login.EPass->setText(QStringLiteral("secret"));
    save(login, QStringLiteral("login.png"));
    login.reject();

    exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX) values (1, 'Счет', 1, 1)"));
    TFrmMainBauart main;
    main.InstallLoginHooks();
    ASSERT_EQ(LoginUser(m_data, true,
                        [](const QStringList &, int, bool) {
                            return TEnterPassAnswer{TEnterPassAnswer::Ok, 0, QString()};
                        }),
              LoginOk);
    save(main, QStringLiteral("main.png"));
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
    exec(QStringLiteral("delete from SPR_SOTR"));
}

} // namespace
