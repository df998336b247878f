/*
 * Walks through the splash, connection, login and main windows in the order a start-up shows them
 * and passes each to save(), which shows, grabs, checks and stores it. The database rows the
 * windows need are inserted just before the window that uses them and deleted at the end.
 */
#include "core/forms/EnterPass.h"
#include "core/forms/LoginUser.h"
#include "core/forms/SetupUser.h"
#include "core/forms/SplashBase.h"
#include "orders/FrmMainBauart.h"
#include "tests/orders/MainWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pictures of the start-up's windows, each of the whole window with something
// drawn in it. They go to the folder ZB_SHOTS_DIR names, for a person to look
// at, or else to a temporary folder.
class Screenshots : public MainWindowTest
{
protected:
    // A failed ASSERT leaves only this method, so the test goes on to the next window.
    void save(QWidget &window, const QString &name)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage picture = window.grab().toImage();
        // The grab is in device pixels: a 400 x 300 window at ratio 2 must give 800 x 600.
        EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio()) << name.toStdString();
        EXPECT_TRUE(hasTwoColours(picture)) << name.toStdString() << " is blank";
        const QString folder = qEnvironmentVariableIsSet("ZB_SHOTS_DIR") ? qEnvironmentVariable("ZB_SHOTS_DIR")
                                                                          : m_folder.path();
        const QString file = QDir(folder).filePath(name);
        EXPECT_TRUE(picture.save(file)) << file.toStdString();
    }

private:
    static bool hasTwoColours(const QImage &picture)
    {
        // Compares with the top left pixel and stops at the first difference; an empty image
        // counts as blank.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.pixel(x, y) != picture.pixel(0, 0))
                    return true;
            }
        }
        return false;
    }

    // Deleted with the fixture, so pictures saved here do not outlast the test.
    QTemporaryDir m_folder;
};

TEST_F(Screenshots, StartUpWindows)
{
    TFrmSplashBase splash;
    splash.SetTexts(ProgramVersion, QStringLiteral("demo01"));
    splash.ShowAnimated();
    // Waits for the end of the fade, so that the picture is not taken halfway through it.
    EXPECT_TRUE(QTest::qWaitFor([&splash] { return splash.windowOpacity() == 1.0; }, 5000)) << "never faded in";
    save(splash, QStringLiteral("splash.png"));

    TFrmSetupUser setup(m_data.Connection);
    save(setup, QStringLiteral("connection.png"));
    setup.reject();

    exec(QStringLiteral("delete from SPR_SOTR"));
    exec(QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME) values (1, 'admin', 'Администратор')"));
    exec(QStringLiteral("insert into SPR_SOTR (ID_SOTR, NAME, FULL_NAME) values (2, 'ivanov', 'Иванов Иван Иванович')"));
    // Opened after the inserts, so that the query reads both users.
    m_data.QSprSotr.Open();
    TFrmEnterPass login(m_data);
    login.CmbUser->addItems({QStringLiteral("Администратор"), QStringLiteral("Иванов Иван Иванович")});
    login.CmbUser->setCurrentIndex(1);
    login.EPass->setText(QStringLiteral("secret"));
    save(login, QStringLiteral("login.png"));
    login.reject();

    exec(QStringLiteral("insert into SPR_REP_FORMS (ID_FORM, FORM_NAME, FORM_TIP, IDX) values (1, 'Счет', 1, 1)"));
    TMainWindowHooks mainHooks;
    TFrmMainBauart main(mainHooks);
    main.AttachData(m_data);
    main.InstallLoginHooks();
    // The callback answers in place of the login dialog, so nothing waits for a person. The main
    // window is pictured only after this login has succeeded.
    ASSERT_EQ(LoginUser(m_data, main.Hooks().Login, true,
                        [](const QStringList &, int, bool) {
                            return TEnterPassAnswer{TEnterPassAnswer::Ok, 0, QString()};
                        }),
              LoginOk);
    save(main, QStringLiteral("main.png"));
    exec(QStringLiteral("delete from SPR_REP_FORMS"));
    exec(QStringLiteral("delete from SPR_SOTR"));
}

} // namespace
