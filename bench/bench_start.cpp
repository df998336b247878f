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

#include "bench/MedianTimes.h"
#include "exchange/SettingsArchive.h"
#include "exchange/SettingsImport.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LockFolder.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QDir>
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
    // passed or the program ended.
    std::optional<double> waitForWindow(const QString &title, Clock::time_point start, QProcess &program)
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
            if (!map->override_redirect && titleOf(map->window).contains(title))
                return arrived;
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
};

std::vector<double> shownTimes;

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM", "FIREBIRD_LOCK", "TZ"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home().dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home().runtimeFolder());
    env.insert(QStringLiteral("DISPLAY"), display().name);
    for (auto _ : state) {
        Screen screen(display().name);
        if (!screen.ok()) {
            state.SkipWithError("no connection to the X server");
            return;
        }
        QProcess program;
        program.setProcessEnvironment(env);
        program.setStandardOutputFile(QProcess::nullDevice());
        const Clock::time_point start = Clock::now();
        program.start(qEnvironmentVariable("ZB_START_PROGRAM", QStringLiteral(ZB_PROGRAM)), {});
        if (!program.waitForStarted()) {
            state.SkipWithError("the program did not start");
            return;
        }
        const std::optional<double> shown = screen.waitForWindow(home().databasePath(), start, program);
        if (program.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
            if (!program.waitForFinished(30000)) {
                program.kill();
                program.waitForFinished();
            }
        }
        if (!shown) {
            state.SkipWithError(("no main window: " + program.readAllStandardError().right(2000).toStdString()).c_str());
            return;
        }
        state.SetIterationTime(*shown);
        shownTimes.push_back(*shown);
    }
}

BENCHMARK(BM_StartToMainWindow)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    return 0;
}
