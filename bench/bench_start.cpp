// The program's start, as a user has it: from the moment the process is
// started to its main window answering, the journal's first screen shown,
// with the splash wait set to 0 and no staff (the login is silent). Every run
// is a new process; the first run counts like the others. Two databases:
// - the demonstration database (the template database the build prepares,
//   with the demonstration settings loaded);
// - the same with 100,000 orders of a workshop in the journal's period (see
//   OrdersDatabase), built once and kept in the temporary folder under a name
//   that carries its data version and the creation script's digest, so that
//   later runs take it as it is.
// Target: the window answering within 0.3 s.
//
// The program runs on an X server of the benchmark's own (Xvfb), so no other
// window and no window manager stand in the way. The benchmark watches the
// screen's root window: the main window is mapped when a top-level window
// that names the database is. From then on it pings the window every 10 ms
// (_NET_WM_PING, which the program's GUI thread answers between its events):
// the window answers from the first ping, after one answered before it (the
// window's first paint comes with its exposure, which the server queues
// before the first ping), from which every ping has been answered within
// 50 ms for a second. The time is then the answer that ended the last wait.
// Both figures are printed: mapped, and answering.
//
// ZB_START_PROGRAM names another build of the program to time in place of
// this one's; ZB_START_BESIDE names a second build to time beside it, each
// round starting both in turn (the first of the pair alternating), so that
// the machine's load falls on both alike.
//
// The first start, as a new user has it: a home with no database and no
// settings but the splash wait of 0. The program makes its database from the
// template the build prepares and offers the demonstration settings; the
// benchmark answers each question with its default (Enter) as soon as it is
// shown, and times the start to the main window with the settings loaded.
// Target: within 5 s.

#include "bench/MedianTimes.h"
#include "bench/WorkshopTexts.h"
#include "core/Consts.h"
#include "exchange/SettingsArchive.h"
#include "exchange/SettingsImport.h"
#include "platform/fb/Connection.h"
#include "platform/fb/LockFolder.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "tests/support/EndWithThisProcess.h"

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/select.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTarget = 0.3;
constexpr int kRuns = 9;
constexpr double kFirstStartTarget = 5.0;
constexpr int kFirstStartRuns = 5;
constexpr int kOrders = 100000;
// Raised whenever OrdersDatabase fills its database otherwise, so that a
// database kept from an earlier run is not taken for the new one.
constexpr int kOrdersDataVersion = 1;
// The window answers when every ping is answered within kPrompt, for kQuiet.
constexpr double kPingInterval = 0.010;
constexpr double kPrompt = 0.050;
constexpr double kQuiet = 1.0;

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
        EndWithThisProcess(xvfb);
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

QDir buildFolder()
{
    return QDir(QStringLiteral(ZB_BINARY_DIR_DEFAULT));
}

// The demonstration database at the path: the build's template database
// with the demonstration settings loaded.
void makeDemoDatabase(const QString &path)
{
    const QDir build = buildFolder();
    if (!QFile::copy(build.filePath(QStringLiteral("app/basa.fdb")), path))
        throw std::runtime_error("the template database app/basa.fdb is missing: build the program first");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile demo(build.filePath(QStringLiteral("app/demo/obmen.zip")));
    if (!demo.open(QIODevice::ReadOnly))
        throw std::runtime_error("the demonstration archive app/demo/obmen.zip is missing");
    fb::ConnectionParams params;
    params.database = path;
    params.user = QStringLiteral("SYSDBA");
    fb::Connection connection(params);
    exchange::ImportSettings(connection, exchange::ReadArchive(demo.readAll()), {});
    connection.detach();
}

void run(fb::Transaction &tr, const QString &sql)
{
    fb::Query(tr, sql).execute();
}

// The demonstration database with kOrders orders of a workshop from
// 9 January 2023 to 15 December 2026, some seventy a working day, each with
// its creation moment to the second, a customer of its own (one in ten comes
// again), its contract, comment and delivery address as people write them,
// a note of a few lines on two in three, the user fields filled on some, a
// status, a letterhead, a house type, the base currency, sums, one to four
// product lines, and every fourth order in a package of a hundred. The
// journal's period runs from 1 January 2023 to the end of the current year,
// so the journal at start holds every order. The index statistics are made
// anew, as a restore makes them.
void fillOrders(const QString &path)
{
    using namespace workshoptexts;
    fb::ConnectionParams params;
    params.database = path;
    params.user = QStringLiteral("SYSDBA");
    fb::Connection connection(params);
    {
        fb::Transaction tr(connection);
        run(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= 5) do begin "
                               "update or insert into spr_status (id_status, idx, name, color) "
                               "values (1000 + :i, :i, 'Статус ' || :i, 255 * :i) matching (id_status); "
                               "update or insert into spr_tip_doms (id_tip, name, vid) values (1000 + :i, 'Тип дома ' || :i, 0) "
                               "matching (id_tip); i = i + 1; end end"));
        run(tr, QStringLiteral("update or insert into spr_blank (id_blank, idx, name) values (1000, 1000, 'Бланк заказа') "
                               "matching (id_blank)"));
        run(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                               "insert into spr_pred (id_pred, name, adres, phone) values (100000 + :i, %2, %3, "
                               "'+7 9' || (10 + mod(:i * 37, 89)) || ' ' || (100 + mod(:i * 7919, 899)) || '-' || "
                               "(10 + mod(:i, 89)) || '-' || (10 + mod(:i / 89, 89))); i = i + 1; end end")
                    .arg(kOrders)
                    .arg(CustomerName(QStringLiteral(":i")), Address(QStringLiteral(":i"))));
        run(tr, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                               "insert into doc_pack_zag (id_doc, docnum, docdate, date_send) values (:i, :i, "
                               "dateadd((:i * 100 - 1) * 1436 / %2 day to date '2023-01-09'), "
                               "dateadd(mod(:i * 7919, 36000) + 32400 second to cast(dateadd((:i * 100 - 1) * 1436 / %2 + 1 "
                               "day to date '2023-01-09') as timestamp))); i = i + 1; end end")
                    .arg(kOrders / 100)
                    .arg(kOrders));
        run(tr, QStringLiteral(
                    "execute block as declare i integer = 1; declare d date; declare k integer; declare n integer; "
                    "declare w integer; declare h integer; declare val integer; declare blank integer; "
                    "begin select min(id_val) from spr_val into :val; select min(id_blank) from spr_blank into :blank; "
                    "while (i <= %1) do begin "
                    "d = dateadd((:i - 1) * 1436 / %1 day to date '2023-01-09'); "
                    "insert into doc_acc_zag (id_doc, depno, docnum, docdate, docyear, id_pred, dog_no, fin_vid, "
                    "findate, is_fact, is_pack, kurs, sotr_name, komment, prim, adres_dest, status, syma, syma_dolg, "
                    "seb_syma, s_acc_prc, s_izd_syma, prc_mont, syma_mont, massa, date_full_plat, date_create, vid_create, "
                    "userdata1, userdata2, userstr1, id_blank, typ_doma, id_val, cloud_id_doc, cloud_status) "
                    "values (:i, mod(:i, 3), :i, :d, extract(year from :d), "
                    "100000 + iif(mod(:i, 10) = 0, 1 + mod(:i * 7919, %1), :i), "
                    "'Д-' || :i || '/' || extract(year from :d), mod(:i, 4), dateadd(14 + mod(:i, 30) day to :d), "
                    "iif(:d < date '2026-11-01' or mod(:i, 3) = 0, 1, 0), 0, 1, "
                    "decode(mod(:i, 4), 0, 'Иванова Е.А.', 1, 'Петров С.В.', 2, 'Сидорова О.Н.', 'Кузнецов А.И.'), "
                    "%2, iif(mod(:i, 3) = 0, null, %3), %4, 1001 + mod(:i, 5), "
                    "15000 + mod(:i * 7919, 240000) + mod(:i, 100) * 0.01, iif(mod(:i, 3) = 0, 0, 2500.5 + mod(:i, 900)), "
                    "9000 + mod(:i * 7919, 140000), iif(mod(:i, 5) = 0, 5, 0), 0, 7.5, 600 + mod(:i, 700), "
                    "40 + mod(:i, 400) * 0.5, iif(mod(:i, 3) = 0, dateadd(10 day to :d), null), "
                    "dateadd(28800 + mod(:i * 7919, 36000) second to cast(:d as timestamp)), 0, "
                    "iif(mod(:i, 2) = 0, dateadd(3 + mod(:i, 9) day to :d), null), "
                    "iif(mod(:i, 5) = 0, dateadd(20 day to :d), null), "
                    "iif(mod(:i, 4) = 0, 'Реклама: ' || decode(mod(:i / 4, 5), 0, 'сайт', 1, 'знакомые', 2, "
                    "'выставка', 3, 'листовка', 'повторный заказ'), null), "
                    ":blank, 1001 + mod(:i, 5), :val, iif(mod(:i, 7) = 0, 500000 + :i, null), iif(mod(:i, 7) = 0, 1, null)); "
                    "n = mod(:i * 31, 4); k = 0; while (k <= n) do begin "
                    "w = 600 + mod(:i * 13 + :k * 7, 1400); h = 500 + mod(:i * 17 + :k * 11, 1600); "
                    "insert into doc_acc_cnt (id_doc, id_str, ordno, typ_izd, name, kol, w, h, f_sqrt, perimetr, komment, "
                    "zena_seb, zena_exp, zena_mont, massa, kurs, spec_is_manual) values (:i, :i * 4 + :k, :k + 1, 0, "
                    "'Окно ' || :w || 'x' || :h, 1 + mod(:i + :k, 3), :w, :h, :w * :h / 1000000.0, 2 * (:w + :h) / 1000.0, "
                    "iif(mod(:i + :k, 6) = 0, 'Ламинация с улицы, ' || :w || ' мм по проёму', null), "
                    "3000 + mod(:i * :w, 9000), 5200 + mod(:i * :h, 16000), 900 + mod(:i, 700), 12 + mod(:w, 40), 1, 'F'); "
                    "k = k + 1; end "
                    "if (mod(i, 4) = 0) then insert into doc_pack_cnt (id_doc, id_str, id_doc_acc) "
                    "values ((:i - 1) / 100 + 1, :i, :i); i = i + 1; end end")
                    .arg(kOrders)
                    .arg(Comment(QStringLiteral(":i")), Note(QStringLiteral(":i")), DeliveryAddress(QStringLiteral(":i"))));
        tr.commit();
    }
    {
        fb::Transaction tr(connection);
        SetSprConst(tr, QStringLiteral("PER_VID_BEG"), QLatin1Char('I'), QString(), 4, 0, QDateTime());
        SetSprConst(tr, QStringLiteral("PER_DATE_BEG"), QLatin1Char('D'), QString(), 0, 0,
                    QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
        SetSprConst(tr, QStringLiteral("PER_VID_END"), QLatin1Char('I'), QString(), 3, 0, QDateTime());
        // New orders and lines take keys above those made here.
        run(tr, QStringLiteral("alter sequence gen_id_doc restart with %1").arg(kOrders));
        run(tr, QStringLiteral("alter sequence gen_id_str restart with %1").arg(kOrders * 4 + 4));
        // The index names come from the database's own catalogue.
        run(tr, QStringLiteral("execute block as declare name varchar(63); begin for select trim(rdb$index_name) from "
                               "rdb$indices where rdb$system_flag = 0 into :name do "
                               "execute statement 'set statistics index \"' || :name || '\"'; end"));
        tr.commit();
    }
    connection.detach();
}

// The digest of the creation script the build configured: a database made
// for another structure is not taken.
QString scriptDigest()
{
    QFile script(buildFolder().filePath(QStringLiteral("app/basa.sql")));
    if (!script.open(QIODevice::ReadOnly))
        throw std::runtime_error("the creation script app/basa.sql is missing: build the program first");
    return QString::fromLatin1(QCryptographicHash::hash(script.readAll(), QCryptographicHash::Sha1).toHex().left(12));
}

// The database of kOrders orders, made once and kept in the temporary
// folder; later runs, and other builds of the same structure, take it.
QString ordersDatabase()
{
    const QDir cache(QDir::temp().filePath(QStringLiteral("zb-bench-start")));
    if (!QDir().mkpath(cache.path()))
        throw std::runtime_error("no folder for the orders database in the temporary folder");
    const QString path =
        cache.filePath(QStringLiteral("orders-%1-v%2-%3.fdb").arg(kOrders).arg(kOrdersDataVersion).arg(scriptDigest()));
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "making the database of %d orders once, for later runs too: %s\n", kOrders, qPrintable(path));
    const QString part = path + QStringLiteral(".part%1").arg(::getpid());
    QFile::remove(part);
    try {
        makeDemoDatabase(part);
        fillOrders(part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // Whole or not at all: another run sees the finished file only.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        throw std::runtime_error("the orders database could not be put in place");
    }
    return path;
}

// A user's home: a database and the settings that open it.
struct Home
{
    QTemporaryDir dir;
    QString error;

    QString runtimeFolder() const { return dir.filePath(QStringLiteral("run")); }
    QString databasePath() const { return dir.filePath(QStringLiteral("basa.gdb")); }

    // The database is opened here. Without
    // a source, the demonstration database is made; else the source is copied.
    void prepare(const std::function<QString()> &source = {})
    {
        try {
            if (!dir.isValid() || !QDir().mkpath(runtimeFolder()) || !QDir().mkpath(dir.filePath(QStringLiteral(".config"))))
                throw std::runtime_error("no temporary home");
            QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            fb::usePrivateLockFolder();
            if (!source) {
                makeDemoDatabase(databasePath());
            } else if (!QFile::copy(source(), databasePath())) {
                throw std::runtime_error("the database could not be copied into the home");
            }
            QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile settings(dir.filePath(QStringLiteral(".config/Zelko_Bauart4_start.json")));
            if (!settings.open(QIODevice::WriteOnly))
                throw std::runtime_error("no settings file");
            settings.write(QStringLiteral("{\"Path\": {\"text\": \"%1\"}, \"user\": {\"text\": \"SYSDBA\"}, "
                                          "\"Consts/SPLASH_WAIT\": {\"integer\": 0}}")
                               .arg(databasePath())
                               .toUtf8());
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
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

Home &demoHome()
{
    static Home h;
    return h;
}

Home &ordersHome()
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
        // Maps of top-level windows, and the answers to pings, which the
        // program sends to the root window for either of these.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        m_netName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        m_windowType = atom("_NET_WM_WINDOW_TYPE");
        m_dialogType = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        m_returnKey = keycodeOf(0xff0d);
        xcb_flush(m_c);
    }
    ~Screen()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ok() const { return m_c && !xcb_connection_has_error(m_c); }

    struct Shown
    {
        double at = 0; // seconds from the start
        xcb_window_t window = 0;
    };

    // Waits until a top-level window whose title contains the text is mapped;
    // seconds from the start to the event's arrival. Empty when the deadline
    // passed or the program ended. With answer set, every dialog shown on the
    // way, but the one whose title starts with skip, is answered with Enter.
    std::optional<Shown> waitForWindow(const QString &title, Clock::time_point start, QProcess &program,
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
                return Shown{arrived, map->window};
            if (answer && isDialog(map->window) && (skip.isEmpty() || !shown.startsWith(skip)))
                pressEnter(map->window);
        }
        return {};
    }

    // Pings the window every kPingInterval until it answers (see the top of
    // this file); seconds from the start to the answer that ended the last
    // wait. Empty when the program ended or did not answer within a minute.
    std::optional<double> waitUntilAnswering(xcb_window_t window, Clock::time_point start, QProcess &program)
    {
        const QDeadlineTimer deadline(60000);
        const auto now = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        struct Ping
        {
            double sent = 0;
            double answered = -1;
        };
        std::vector<Ping> pings;
        std::size_t answers = 0;  // pings answered so far, in order
        // The first of the prompt answers since the last slow one; none yet at 0.
        std::size_t run = 0;
        while (!deadline.hasExpired() && program.state() == QProcess::Running && ok()) {
            const double t = now();
            if (pings.empty() || t - pings.back().sent >= kPingInterval) {
                ping(window, quint32(pings.size()));
                pings.push_back({t, -1});
            }
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                const double arrived = now();
                const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                if (message->type != m_protocols || message->data.data32[0] != m_ping || message->data.data32[2] != window)
                    continue;
                const std::size_t serial = message->data.data32[3];
                if (serial != answers || serial >= pings.size())
                    continue;
                Ping &p = pings[serial];
                p.answered = arrived;
                ++answers;
                if (p.answered - p.sent > kPrompt)
                    run = 0;
                else if (run == 0 && serial > 0)
                    run = serial;
            }
            // Done when the run has lasted and no ping waits too long.
            const double after = now();
            const bool waiting = answers < pings.size() && after - pings[answers].sent > kPrompt;
            if (run > 0 && !waiting && after - pings[run].sent >= kQuiet)
                return pings[run - 1].answered;
            waitForEvent(2);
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

    // A _NET_WM_PING with the serial beside the window; the program sends it
    // back to the root window as it came.
    void ping(xcb_window_t window, quint32 serial)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_ping;
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = window;
        message.data.data32[3] = serial;
        xcb_send_event(m_c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
        xcb_flush(m_c);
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
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
    xcb_keycode_t m_returnKey = 0;
};

struct StartTimes
{
    double mapped = 0;
    double answering = 0;
};

// Starts the program in the environment and times it to the top-level window
// whose title contains the text, answering the dialogs on the way when asked,
// and, with untilAnswering, on to the window answering; ends the program
// after. Empty, with the error, when no such window came.
std::optional<StartTimes> timeStart(const QString &programPath, const QProcessEnvironment &env, const QString &title,
                                    bool answer, bool untilAnswering, std::string &error)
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
    program.start(programPath, {});
    if (!program.waitForStarted()) {
        error = "the program did not start";
        return {};
    }
    std::optional<StartTimes> times;
    if (const std::optional<Screen::Shown> shown = screen.waitForWindow(title, start, program, answer, kExchangeTitle)) {
        if (!untilAnswering) {
            times = StartTimes{shown->at, shown->at};
        } else if (const std::optional<double> answering = screen.waitUntilAnswering(shown->window, start, program)) {
            times = StartTimes{shown->at, *answering};
        }
    }
    if (program.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        if (!program.waitForFinished(30000)) {
            program.kill();
            program.waitForFinished();
        }
    }
    if (!times)
        error = "no main window answering: " + program.readAllStandardError().right(2000).toStdString();
    return times;
}

// The builds timed: this one's (or ZB_START_PROGRAM's) and ZB_START_BESIDE's.
QStringList programs()
{
    QStringList list{qEnvironmentVariable("ZB_START_PROGRAM", QStringLiteral(ZB_PROGRAM))};
    if (qEnvironmentVariableIsSet("ZB_START_BESIDE"))
        list << qEnvironmentVariable("ZB_START_BESIDE");
    return list;
}

// The times of every start by database, then program.
std::map<std::string, std::map<QString, std::vector<StartTimes>>> startTimes;
std::vector<double> firstStartTimes;

// Every round starts each program once, the first of them turning round by
// round; the time shown is the first program's.
void timeStarts(benchmark::State &state, Home &home, const std::string &database)
{
    if (display().name.isEmpty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    if (!home.error.isEmpty()) {
        state.SkipWithError(home.error.toStdString().c_str());
        return;
    }
    const QProcessEnvironment env = programEnvironment(home.dir.path(), home.runtimeFolder(), display().name);
    QStringList order = programs();
    int round = 0;
    for (auto _ : state) {
        std::map<QString, StartTimes> times;
        for (int i = 0; i < order.size(); ++i) {
            const QString &program = order.at((i + round) % order.size());
            std::string error;
            const std::optional<StartTimes> t = timeStart(program, env, home.databasePath(), false, true, error);
            if (!t) {
                state.SkipWithError((program.toStdString() + ": " + error).c_str());
                return;
            }
            times[program] = *t;
        }
        ++round;
        state.SetIterationTime(times[order.first()].answering);
        for (const auto &[program, t] : times)
            startTimes[database][program].push_back(t);
    }
}

void BM_StartDemonstrationDatabase(benchmark::State &state)
{
    [[maybe_unused]] static const bool prepared = (demoHome().prepare(), true);
    timeStarts(state, demoHome(), "the demonstration database");
}

void BM_StartDatabaseOf100000Orders(benchmark::State &state)
{
    [[maybe_unused]] static const bool prepared = (ordersHome().prepare(ordersDatabase), true);
    timeStarts(state, ordersHome(), "the database of 100,000 orders");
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
        const std::optional<StartTimes> shown =
            timeStart(programs().first(), programEnvironment(newHome.dir.path(), newHome.runtimeFolder(), display().name),
                      newHome.dir.path(), true, false, error);
        if (!shown) {
            state.SkipWithError(error.c_str());
            return;
        }
        // Timed only when the settings came in: a start that skipped them is not the first start.
        if (materialsMadeIn(newHome.dir.path()) == 0) {
            state.SkipWithError("the first start left its database without the demonstration settings");
            return;
        }
        state.SetIterationTime(shown->mapped);
        firstStartTimes.push_back(shown->mapped);
    }
}

BENCHMARK(BM_StartDemonstrationDatabase)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartDatabaseOf100000Orders)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstStartToMainWindow)->Iterations(kFirstStartRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

const char *verdict(double seconds, double target)
{
    return seconds <= target ? "met" : "not met";
}

void printStarts()
{
    for (const auto &[database, byProgram] : startTimes) {
        for (const auto &[program, times] : byProgram) {
            std::vector<double> mapped;
            std::vector<double> answering;
            for (const StartTimes &t : times) {
                mapped.push_back(t.mapped);
                answering.push_back(t.answering);
            }
            const double median = MedianOf(answering);
            const double slowest = *std::max_element(answering.begin(), answering.end());
            std::printf("start on %s, %s (%zu runs, the first included):\n"
                        "  main window mapped: median %.0f ms, slowest %.0f ms\n"
                        "  journal shown and the window answering: median %.0f ms (%s), slowest %.0f ms (%s), "
                        "target %.0f ms\n",
                        database.c_str(), qPrintable(program), times.size(), MedianOf(mapped) * 1000,
                        *std::max_element(mapped.begin(), mapped.end()) * 1000, median * 1000, verdict(median, kTarget),
                        slowest * 1000, verdict(slowest, kTarget), kTarget * 1000);
            // Each start, so that a slow one shows whether it was the first.
            std::printf("  each start in turn, mapped / answering (ms):");
            for (const StartTimes &t : times)
                std::printf(" %.0f/%.0f", t.mapped * 1000, t.answering * 1000);
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The benchmark opens the databases only to fill them, before the
    // program runs, in a lock folder of its own.
    const QTemporaryDir runtime;
    if (!runtime.isValid())
        return 1;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qunsetenv("FIREBIRD_LOCK");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printStarts();
    if (!firstStartTimes.empty()) {
        const double median = MedianOf(firstStartTimes);
        std::printf("first start to main window, database made and demonstration settings loaded (%zu runs): median %.2f s "
                    "(%s), slowest %.2f s, target %.0f s\n",
                    firstStartTimes.size(), median, verdict(median, kFirstStartTarget),
                    *std::max_element(firstStartTimes.begin(), firstStartTimes.end()), kFirstStartTarget);
    }
    return 0;
}
