#include "platform/fb/LocalZone.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

// What a test program starts is the least its tests need (ZB_TEST_APP, set by
// zb_test): a core application, a GUI application or widgets on the offscreen
// platform, or, for the programs whose tests need a real window system (GL
// contexts), an application on an X server of the program's own (Xvfb, see
// PrivateDisplay.h). So only those programs start and connect to a display.
#define ZB_TEST_APP_CORE 1
#define ZB_TEST_APP_GUI 2
#define ZB_TEST_APP_WIDGETS 3
#define ZB_TEST_APP_DISPLAY 4

#if ZB_TEST_APP == ZB_TEST_APP_CORE
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#elif ZB_TEST_APP == ZB_TEST_APP_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#elif ZB_TEST_APP == ZB_TEST_APP_WIDGETS || ZB_TEST_APP == ZB_TEST_APP_DISPLAY
#include <QApplication>
using TestApplication = QApplication;
#else
#error "ZB_TEST_APP names no kind of test application"
#endif

#if ZB_TEST_APP == ZB_TEST_APP_DISPLAY
#include "tests/support/PrivateDisplay.h"

#include <xcb/xcb.h>

namespace {

const char *xcbErrorText(int error)
{
    switch (error) {
    case XCB_CONN_ERROR:
        return "the connection was refused or broke";
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return "an extension is not supported";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return "out of memory";
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return "request too long";
    case XCB_CONN_CLOSED_PARSE_ERR:
        return "the display name cannot be parsed";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return "the display has no such screen";
    }
    return "unknown error";
}

// Connects before Qt does, so that a display that refuses us ends the
// program with a message saying so instead of Qt's abort in the platform
// plugin. Nothing retries: a refused display is a fault of the run. The
// caller keeps the connection until Qt has its own: an X server whose last
// client leaves resets, and refuses connections while it does.
xcb_connection_t *connectDisplay()
{
    const QByteArray display = qgetenv("DISPLAY");
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    if (error == 0)
        return connection;
    xcb_disconnect(connection);
    std::fprintf(stderr,
                 "This test program needs the X display \"%s\" (GL contexts in real windows), "
                 "but cannot connect to it: %s.\n",
                 display.constData(), xcbErrorText(error));
    return nullptr;
}

} // namespace
#endif

int main(int argc, char **argv)
{
    // As the program does, before any thread is made: timestamps read in the
    // zone the tests start in, without a look at the zone file for each.
    fb::pinLocalTimeZone();
    if (!qEnvironmentVariableIsSet("ZB_SOURCE_DIR"))
        qputenv("ZB_SOURCE_DIR", ZB_SOURCE_DIR_DEFAULT);
    if (!qEnvironmentVariableIsSet("ZB_BINARY_DIR"))
        qputenv("ZB_BINARY_DIR", ZB_BINARY_DIR_DEFAULT);
    // Scripts run in the worker program of this build.
    if (!qEnvironmentVariableIsSet("ZB_SCRIPT_WORKER"))
        qputenv("ZB_SCRIPT_WORKER", qgetenv("ZB_BINARY_DIR") + "/app/Zelko_Bauart4_script");
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) runs none of them: no application.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

#if ZB_TEST_APP == ZB_TEST_APP_GUI || ZB_TEST_APP == ZB_TEST_APP_WIDGETS
    qputenv("QT_QPA_PLATFORM", "offscreen");
#elif ZB_TEST_APP == ZB_TEST_APP_DISPLAY
    // Each program runs on an X server it has to itself, so that no other
    // program's window lies over its windows or takes their focus. Programs
    // started from the tests see it too.
    PrivateDisplay server;
    if (server.running()) {
        qputenv("DISPLAY", QByteArray::fromStdString(server.name()));
        qputenv("XAUTHORITY", QByteArray::fromStdString(server.authFile()));
    } else if (server.installed()) {
        std::fprintf(stderr, "This test program needs an X server of its own: %s\n", server.error().c_str());
        return 1;
    } else {
        std::fprintf(stderr, "%s: the tests use the display \"%s\" if any.\n", server.error().c_str(),
                     qgetenv("DISPLAY").constData());
    }
    // Without any display the GL tests skip themselves and the rest run offscreen.
    xcb_connection_t *display = nullptr;
    if (server.running()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        display = connectDisplay();
        if (!display)
            return 1;
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
#endif
    // Tests never touch the user's own settings or data folder.
    QStandardPaths::setTestModeEnabled(true);
    // What Qt stores for itself (a file dialog's last folder) goes to a
    // folder of this run's, which outlives the application: Qt keeps the
    // folder of its first store, and under a test's temporary home, gone
    // when Qt stores again, it would be made anew and left behind.
    QTemporaryDir qtSettings(QDir::tempPath() + QStringLiteral("/zb-test-qt-settings-XXXXXX"));
    if (qtSettings.isValid()) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, qtSettings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qtSettings.path());
    }
    TestApplication app(argc, argv);
#if ZB_TEST_APP == ZB_TEST_APP_DISPLAY
    if (display)
        xcb_disconnect(display);
    server.letGo();
#endif
    TestApplication::setOrganizationName(QStringLiteral("Software"));
    TestApplication::setApplicationName(QStringLiteral("Zelko_Bauart4_start_tests"));
    return RUN_ALL_TESTS();
}
