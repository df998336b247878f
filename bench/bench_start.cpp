// The program's start, as a user has it: from the moment the process is
// started to its main window on the screen, on the demonstration database (the template database the build prepares,
// with the demonstration settings loaded), with the splash wait set to 0 and
// no staff (the login is silent). Every run is a new process; the first run
// counts like the others. Target: the main window within 0.3 s.
//
// The program runs on an X server of the benchmark's own (Xvfb), so no other
// window and no window manager stand in the way. The benchmark watches the
// screen's root window: the main window is shown when a top-level window that
// names the database is mapped. ZB_START_PROGRAM names another build of the
// program to time, for figures side by side.
//
// The first start, as a new user has it: a home with no database and no
// settings but the splash wait of 0. The program makes its database from the
// template the build prepares and offers the demonstration settings; the
// benchmark answers each question with its default (Enter) as soon as it is
// shown, and times the start to the main window with the settings loaded.
// Target: within 5 s.

#include "bench/MedianTimes.h"
#include "exchange/SettingsArchive.h"
#include "exchange/SettingsImport.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/select.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTarget = 0.3;
constexpr int kRuns = 9;
constexpr double kFirstStartTarget = 5.0;
constexpr int kFirstStartRuns = 5;

// The settings exchange's window: the first start opens it and it works on
// its own; the benchmark answers only the questions and messages it shows.
const QString kExchangeTitle = QStringLiteral("Полный обмен настройками");

// An X server of the benchmark's own.
struct Display
{
    QProcess xvfb;
    QString name;

    Display()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        // The server writes its display number to the descriptor given.
        xvfb.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        const QDeadlineTimer deadline(30000);
        QByteArray number;
        while (!number.endsWith('\n') && !deadline.hasExpired() && xvfb.state() != QProcess::NotRunning) {
            xvfb.waitForReadyRead(100);
            number += xvfb.readAllStandardOutput();
        }
        if (number.endsWith('\n'))
            name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~Display()
    {
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            xvfb.waitForFinished(10000);
        }
    }
};

// The user's home: the demonstration database and the settings that open it.
struct Home
{
    QTemporaryDir dir;
    QString error;

    QString runtimeFolder() const { return dir.filePath(QStringLiteral("run")); }
    QString databasePath() const { return dir.filePath(QStringLiteral("demo.gdb")); }

    // After the lock folder is chosen: the database is opened here.
    void prepare()
    {
        if (!dir.isValid() || !QDir().mkpath(runtimeFolder()) || !QDir().mkpath(dir.filePath(QStringLiteral(".config")))) {
            error = QStringLiteral("no temporary home");
            return;
        }
        QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        fb::usePrivateLockFolder();
        const QDir build(QStringLiteral(ZB_BINARY_DIR_DEFAULT));
        if (!QFile::copy(build.filePath(QStringLiteral("app/basa.fdb")), databasePath())) {
            error = QStringLiteral("the template database app/basa.fdb is missing: build the program first");
            return;
        }
        QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile demo(build.filePath(QStringLiteral("app/demo/obmen.zip")));
        if (!demo.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("the demonstration archive app/demo/obmen.zip is missing");
            return;
        }
        {
            fb::ConnectionParams params;
            params.database = databasePath();
            params.user = QStringLiteral("SYSDBA");
            fb::Connection connection(params);
            exchange::ImportSettings(connection, exchange::ReadArchive(demo.readAll()), {});
            connection.detach();
        }
        QFile settings(dir.filePath(QStringLiteral(".config/Zelko_Bauart4_start.json")));
        if (!settings.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("no settings file");
            return;
        }
        settings.write(QStringLiteral("{\"Path\": {\"text\": \"%1\"}, \"user\": {\"text\": \"SYSDBA\"}, "
                                      "\"Consts/SPLASH_WAIT\": {\"integer\": 0}}")
                           .arg(databasePath())
                           .toUtf8());
    }
};

// A new user's home: no database, and no settings but the splash wait.
struct NewHome
{
    QTemporaryDir dir;
    bool ok = false;

    QString runtimeFolder() const { return dir.filePath(QStringLiteral("run")); }

    NewHome()
    {
        if (!dir.isValid() || !QDir().mkpath(runtimeFolder()) || !QDir().mkpath(dir.filePath(QStringLiteral(".config"))))
            return;
        QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile settings(dir.filePath(QStringLiteral(".config/Zelko_Bauart4_start.json")));
        ok = settings.open(QIODevice::WriteOnly) && settings.write("{\"Consts/SPLASH_WAIT\": {\"integer\": 0}}") > 0;
    }
};

// The program's environment: the given home and runtime folder on the
// benchmark's display, none of the caller's settings folders or locks.
QProcessEnvironment programEnvironment(const QString &homeFolder, const QString &runtimeFolder, const QString &displayName)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM", "FIREBIRD_LOCK", "TZ"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), homeFolder);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    env.insert(QStringLiteral("ZB_MACHINE_LOCK"), runtimeFolder);
    env.insert(QStringLiteral("DISPLAY"), displayName);
    return env;
}

Display &display()
{
    static Display d;
    return d;
}

Home &home()
{
    static Home h;
    return h;
}

// Watches the root window of the display for the program's main window.
class Screen
{
public:
    explicit Screen(const QString &displayName)
    {
        m_c = xcb_connect(displayName.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_netName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        m_windowType = atom("_NET_WM_WINDOW_TYPE");
        m_dialogType = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        m_returnKey = keycodeOf(0xff0d);
        xcb_flush(m_c);
    }
    ~Screen()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ok() const { return m_c && !xcb_connection_has_error(m_c); }

    // Waits until a top-level window whose title contains the text is mapped;
    // seconds from the start to the event's arrival. Empty when the deadline
    // passed or the program ended. With answer set, every dialog shown on the
    // way, but the one whose title starts with skip, is answered with Enter.
    std::optional<double> waitForWindow(const QString &title, Clock::time_point start, QProcess &program,
                                        bool answer = false, const QString &skip = {})
    {
        const QDeadlineTimer deadline(60000);
        const auto now = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        while (!deadline.hasExpired() && program.state() == QProcess::Running) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_c);
            if (!event) {
                if (xcb_connection_has_error(m_c) || program.waitForFinished(0))
                    return {};
                waitForEvent(20);
                continue;
            }
            const double arrived = now();
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (map->override_redirect)
                continue;
            const QString shown = titleOf(map->window);
            if (shown.contains(title))
                return arrived;
            if (answer && isDialog(map->window) && (skip.isEmpty() || !shown.startsWith(skip)))
                pressEnter(map->window);
        }
        return {};
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    QString titleOf(xcb_window_t window)
    {
        for (const auto &[property, type] : {std::pair{m_netName, m_utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
            xcb_get_property_reply_t *reply =
                xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, property, type, 0, 4096), nullptr);
            if (!reply)
                continue;
            const QString text = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                                   xcb_get_property_value_length(reply));
            std::free(reply);
            if (!text.isEmpty())
                return text;
        }
        return {};
    }

    bool isDialog(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, window, m_windowType, XCB_ATOM_ATOM, 0, 16), nullptr);
        if (!reply)
            return false;
        const auto *types = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        const bool dialog = std::find(types, types + count, m_dialogType) != types + count;
        std::free(reply);
        return dialog;
    }

    // The keycode that gives the keysym, 0 when none does.
    xcb_keycode_t keycodeOf(uint32_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        xcb_keycode_t code = 0;
        for (int i = 0; i < count * reply->keysyms_per_keycode && !code; ++i) {
            if (syms[i] == keysym)
                code = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        }
        std::free(reply);
        return code;
    }

    // Gives the window the input focus and presses Enter in it, as a user
    // answering with the default button.
    void pressEnter(xcb_window_t window)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = m_returnKey;
            key.time = XCB_CURRENT_TIME;
            key.root = m_root;
            key.event = window;
            key.same_screen = 1;
            xcb_send_event(m_c, 0, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char *>(&key));
        }
        xcb_flush(m_c);
    }

    void waitForEvent(int milliseconds)
    {
        fd_set read;
        FD_ZERO(&read);
        const int fd = xcb_get_file_descriptor(m_c);
        FD_SET(fd, &read);
        timeval timeout{0, milliseconds * 1000};
        ::select(fd + 1, &read, nullptr, nullptr, &timeout);
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_netName = 0;
    xcb_atom_t m_utf8 = 0;
    xcb_atom_t m_windowType = 0;
    xcb_atom_t m_dialogType = 0;
    xcb_keycode_t m_returnKey = 0;
};

std::vector<double> shownTimes;
std::vector<double> firstStartTimes;

// Starts the program in the environment and times it to the top-level window
// whose title contains the text, answering the dialogs on the way when asked;
// ends the program after. Empty, with the error, when no such window came.
std::optional<double> timeStart(const QProcessEnvironment &env, const QString &title, bool answer, std::string &error)
{
    Screen screen(display().name);
    if (!screen.ok()) {
        error = "no connection to the X server";
        return {};
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    const Clock::time_point start = Clock::now();
    program.start(qEnvironmentVariable("ZB_START_PROGRAM", QStringLiteral(ZB_PROGRAM)), {});
    if (!program.waitForStarted()) {
        error = "the program did not start";
        return {};
    }
    const std::optional<double> shown = screen.waitForWindow(title, start, program, answer, kExchangeTitle);
    if (program.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
        }
    }
    if (!shown)
        error = "no main window: " + program.readAllStandardError().right(2000).toStdString();
    return shown;
}

void BM_StartToMainWindow(benchmark::State &state)
{
    if (display().name.isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    if (!home().error.isEmpty()) {
        state.SkipWithError(home().error.toStdString().c_str());
        return;
    }
    const QProcessEnvironment env = programEnvironment(home().dir.path(), home().runtimeFolder(), display().name);
    for (auto _ : state) {
        std::string error;
        const std::optional<double> shown = timeStart(env, home().databasePath(), false, error);
        if (!shown) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(*shown);
        shownTimes.push_back(*shown);
    }
}

// The materials in the database the first start made in the home: the
// demonstration settings' when they were loaded.
long long materialsMadeIn(const QString &homeFolder)
{
    QDirIterator found(homeFolder, {QStringLiteral("furns.gdb")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    if (!found.hasNext())
        return 0;
    fb::ConnectionParams params;
    params.database = found.next();
    params.user = QStringLiteral("SYSDBA");
    fb::Connection connection(params);
    fb::Transaction tr(connection);
    fb::Query count(tr, QStringLiteral("select count(*) from spr_mat"));
    count.execute();
    return count.next() ? count.value(0).toLongLong() : 0;
}

// Each run in a new home: every one is a first start.
void BM_FirstStartToMainWindow(benchmark::State &state)
{
    if (display().name.isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    for (auto _ : state) {
        const NewHome newHome;
        if (!newHome.ok) {
            state.SkipWithError("no temporary home");
            return;
        }
        std::string error;
        // The main window names its database, made in the new home.
        const std::optional<double> shown =
            timeStart(programEnvironment(newHome.dir.path(), newHome.runtimeFolder(), display().name), newHome.dir.path(),
                      true, error);
        if (!shown) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Timed only when the settings came in: a start that skipped them is not the first start.
        if (materialsMadeIn(newHome.dir.path()) == 0) {
            state.SkipWithError("the first start left its database without the demonstration settings");
            return;
        }
        state.SetIterationTime(*shown);
        firstStartTimes.push_back(*shown);
    }
}

BENCHMARK(BM_StartToMainWindow)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStartToMainWindow)->Iterations(kFirstStartRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The benchmark opens the database only to fill it, before the program
    // runs, in the lock folder the program uses.
    qputenv("XDG_RUNTIME_DIR", home().runtimeFolder().toLocal8Bit());
    qunsetenv("FIREBIRD_LOCK");
    try {
        home().prepare();
    } catch (const std::exception &e) {
        home().error = QString::fromLocal8Bit(e.what());
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!shownTimes.empty()) {
        std::printf("start to main window (%zu runs, the first included): median %.0f ms, slowest %.0f ms, "
                    "%.2f of the %.1f s target\n",
                    shownTimes.size(), MedianOf(shownTimes) * 1000,
                    *std::max_element(shownTimes.begin(), shownTimes.end()) * 1000, MedianOf(shownTimes) / kTarget,
                    kTarget);
    }
    if (!firstStartTimes.empty()) {
        std::printf("first start to main window, database made and demonstration settings loaded (%zu runs): median %.2f s, "
                    "slowest %.2f s, %.2f of the %.0f s target\n",
                    firstStartTimes.size(), MedianOf(firstStartTimes),
                    *std::max_element(firstStartTimes.begin(), firstStartTimes.end()), MedianOf(firstStartTimes) / kFirstStartTarget,
                    kFirstStartTarget);
    }
    return 0;
}
