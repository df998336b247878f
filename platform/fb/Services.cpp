#include "platform/fb/Services.h"

#include "platform/fb/Error.h"
#include "platform/fb/ParamBuffer.h"
#include "platform/fb/StaleErrno.h"

#include <ibase.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fb {

namespace {

// The embedded engine runs a service on a thread of its own. That thread
// marks the service finished and only afterwards registers itself to be
// waited for by the engine's shutdown, so a process that ends in between has
// the client library's exit-time shutdown unload the engine under it, and the
// thread crashes the process in code that is gone. So the caller waits for
// the service's threads to end before it goes on.
//
// The engine gives no handle to those threads. They are found by name: a new
// thread takes the name of the thread that starts it, and the thread that
// starts a service carries a name of its own for that call. A service on a
// server starts no thread here, and none is found.
class ServiceThreads
{
public:
    template<typename Start>
    void start(Start &&startService)
    {
        m_name = "fbsvc-" + QByteArray::number(++s_serial, 16);
        char own[16] = {};
        const bool named = pthread_getname_np(pthread_self(), own, sizeof own) == 0;
        pthread_setname_np(pthread_self(), m_name.constData());
        startService();
        if (named)
            pthread_setname_np(pthread_self(), own);
        const QString self = QString::number(gettid());
        const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &id : ids) {
            if (id != self && running(id))
                m_ids << id;
        }
    }

    // A service that goes on after its handle is detached (its output no
    // longer read) may take a while; past the deadline the waiting ends
    // and the thread is the engine's to wait for.
    void waitForEnd() const
    {
        QElapsedTimer clock;
        clock.start();
        for (const QString &id : m_ids) {
            while (running(id) && clock.elapsed() < kDeadlineMs)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

private:
    static constexpr qint64 kDeadlineMs = 30000;
    // One count for every service of the process, so that no two share a
    // name: a thread the engine starts for good during a service (one of its
    // own, not the service's) keeps that service's name.
    static inline std::atomic<unsigned> s_serial{0};

    // A thread whose id is taken again afterwards has another name.
    bool running(const QString &id) const
    {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(id));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == m_name;
    }

    QByteArray m_name;
    QStringList m_ids;
};

struct Target
{
    QByteArray service; // "service_mgr" or "host/port:service_mgr"
    QByteArray path;    // the database as the engine doing the work sees it
};

Target splitTarget(const QString &database)
{
    // A local path is absolute or relative; anything else before the first
    // colon is a server.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (database.startsWith(QLatin1Char('/')) || colon <= 0)
        return {QByteArrayLiteral("service_mgr"), QFile::encodeName(database)};
    return {database.left(colon).toUtf8() + ":service_mgr", QFile::encodeName(database.mid(colon + 1))};
}

// The service's account as it comes, in pieces that end anywhere: each whole
// line is told as soon as its end is in, without the line break.
class AccountLines
{
public:
    explicit AccountLines(const LineCallback &onLine) : m_onLine(onLine) {}

    void add(const char *data, qsizetype size)
    {
        m_pending.append(data, size);
        qsizetype from = 0;
        for (qsizetype end; (end = m_pending.indexOf('\n', from)) >= 0; from = end + 1)
            tell(m_pending.constData() + from, end - from);
        m_pending.remove(0, from);
    }

    // The account has ended: a last line without its break is told too.
    void finish()
    {
        if (!m_pending.isEmpty())
            tell(m_pending.constData(), m_pending.size());
        m_pending.clear();
    }

private:
    void tell(const char *line, qsizetype size)
    {
        if (m_onLine)
            m_onLine(QString::fromUtf8(line, size));
    }

    const LineCallback &m_onLine;
    QByteArray m_pending;
};

// An answer to a query for the service's account to its end (and for its
// wish for input): whether the service goes on, because it gave some of its
// account, wants input, or had nothing yet (the query's time ran out, or
// the answer was full and says it was cut).
struct AccountAnswer
{
    bool wellFormed = true;
    bool more = false;
    qint64 wanted = 0;
};

AccountAnswer readAnswer(const std::vector<char> &answer, AccountLines &lines)
{
    AccountAnswer result;
    const char *p = answer.data();
    const char *const end = p + answer.size();
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        if (item == isc_info_svc_to_eof && end - p >= 2 && infoNumber(p, 2) <= quint32(end - p - 2)) {
            const int length = static_cast<int>(infoNumber(p, 2));
            lines.add(p + 2, length);
            p += 2 + length;
            result.more = result.more || length > 0;
        } else if (item == isc_info_svc_stdin && end - p >= 4) {
            result.wanted = infoNumber(p, 4);
            p += 4;
            result.more = result.more || result.wanted > 0;
        } else if (item == isc_info_svc_timeout || item == isc_info_data_not_ready || item == isc_info_truncated) {
            result.more = true;
        } else {
            result.wellFormed = false;
            break;
        }
    }
    return result;
}

bool failed(const ISC_STATUS *status)
{
    return status[0] == 1 && status[1] != 0;
}

// A query's answer taken in: its lines told, then the service's error, after
// the lines that came with it.
AccountAnswer takeAnswer(const ISC_STATUS *status, const std::vector<char> &answer, AccountLines &lines)
{
    const AccountAnswer got = readAnswer(answer, lines);
    if (failed(status)) {
        lines.finish();
        check(status);
    }
    if (!got.wellFormed)
        throw Error(QStringLiteral("Unexpected answer from the service manager"));
    return got;
}

class Service
{
public:
    Service(const QByteArray &name, const ConnectionParams &params)
    {
        ParamBuffer spb(isc_spb_version);
        spb.tag(isc_spb_current_version);
        if (!params.user.isEmpty())
            spb.string(isc_spb_user_name, params.user.toUtf8());
        if (!params.password.isEmpty())
            spb.string(isc_spb_password, params.password.toUtf8());
        ISC_STATUS_ARRAY status;
        clearStaleErrno();
        isc_service_attach(status, 0, name.constData(), &m_handle, spb.size(), spb.data());
        check(status);
    }

    ~Service()
    {
        ISC_STATUS_ARRAY status;
        clearStaleErrno();
        isc_service_detach(status, &m_handle);
        m_threads.waitForEnd();
    }

    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    // The service's account in pieces of many lines. The engine hands its
    // output over through a buffer of one kilobyte and waits whenever that is
    // full: asked for one line at a time, it waits on every line of a burst
    // while the caller deals with the one before. Asked to the end, each
    // query empties the buffer as fast as the engine fills it, until the
    // answer is full or a second has passed, so the lines still come as the
    // work goes on. A failed service reports its error on the query; the
    // lines that came with it are told first.
    void run(const ParamBuffer &request, const LineCallback &onLine)
    {
        ISC_STATUS_ARRAY status;
        m_threads.start([&] {
            isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(request.size()), request.data());
        });
        check(status);
        const char items[] = {isc_info_svc_to_eof};
        const char timeout[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0, isc_info_end};
        std::vector<char> answer(kAccountAnswer);
        AccountLines lines(onLine);
        for (;;) {
            answer[0] = isc_info_end;
            isc_service_query(status, &m_handle, nullptr, sizeof timeout, timeout, sizeof items, items,
                              static_cast<unsigned short>(answer.size()), answer.data());
            const AccountAnswer got = takeAnswer(status, answer, lines);
            if (!got.more) {
                lines.finish();
                return;
            }
        }
    }

    // A service that reads its input from us (a restore of "stdin"): each
    // answer says how many bytes the service wants next, and the next query
    // carries them. The service's account comes with the answers as above,
    // as much as there is each time. It ends when the service has neither
    // account nor a wish for more.
    void runWithInput(const ParamBuffer &request, const InputCallback &input, const LineCallback &onLine)
    {
        ISC_STATUS_ARRAY status;
        m_threads.start([&] {
            isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(request.size()), request.data());
        });
        check(status);
        const char items[] = {isc_info_svc_stdin, isc_info_svc_to_eof};
        // A second at most per query, so that a wish for input is not held
        // up behind a line that does not come.
        const char timeout[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        std::vector<char> send;
        std::vector<char> answer(1 << 15);
        AccountLines lines(onLine);
        qint64 wanted = 0;
        for (;;) {
            send.assign(timeout, timeout + sizeof timeout);
            if (wanted > 0) {
                // As much as the service wants and one query carries: the
                // service waits for the next query every other piece, so
                // the pieces are filled whole. An empty piece tells the
                // service that the input has ended.
                const qint64 size = qMin<qint64>(wanted, kPiece);
                const qsizetype at = send.size();
                send.resize(at + 3 + size);
                qint64 read = 0;
                while (read < size) {
                    const qint64 n = input(send.data() + at + 3 + read, size - read);
                    if (n <= 0)
                        break;
                    read += n;
                }
                send.resize(at + 3 + read);
                send[at] = isc_info_svc_line;
                send[at + 1] = static_cast<char>(read & 0xff);
                send[at + 2] = static_cast<char>(read >> 8);
            }
            send.push_back(isc_info_end);
            answer[0] = isc_info_end;
            isc_service_query(status, &m_handle, nullptr, static_cast<unsigned short>(send.size()), send.data(),
                              sizeof items, items, static_cast<unsigned short>(answer.size()), answer.data());
            const AccountAnswer got = takeAnswer(status, answer, lines);
            wanted = got.wanted;
            if (!got.more) {
                lines.finish();
                return;
            }
        }
    }

    // The service's output to its end: each answer holds one piece, and an
    // empty piece ends it.
    void runToEnd(const ParamBuffer &request, const DataCallback &onData)
    {
        ISC_STATUS_ARRAY status;
        m_threads.start([&] {
            isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(request.size()), request.data());
        });
        check(status);
        const char items[] = {isc_info_svc_to_eof};
        std::vector<char> buffer(1 << 16);
        for (;;) {
            isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof items, items,
                              static_cast<unsigned short>(buffer.size() - 1), buffer.data());
            check(status);
            if (buffer[0] != isc_info_svc_to_eof)
                throw Error(QStringLiteral("Unexpected answer from the service manager"));
            // Pieces of up to the whole buffer: over 32 KB from a server.
            const int length = static_cast<int>(infoNumber(buffer.data() + 1, 2));
            if (length > static_cast<int>(buffer.size()) - 4)
                throw Error(QStringLiteral("Unexpected answer from the service manager"));
            if (length == 0)
                return;
            onData(buffer.data() + 3, length);
        }
    }

private:
    // The most input one query carries: its items' length is two bytes,
    // and the piece shares them with the time limit (7 bytes), its own tag
    // and length (3) and the end (1).
    static constexpr qint64 kPiece = 0xFFFF - 7 - 3 - 1;
    // A few hundred lines of the account; the length of an answer is two
    // bytes.
    static constexpr std::size_t kAccountAnswer = 16384;

    isc_svc_handle m_handle = 0;
    ServiceThreads m_threads;
};

} // namespace

namespace {

// Transactions in limbo are left out, and the data is written in the engine's
// own format of its platform rather than the transportable one.
constexpr unsigned kBackupOptions = isc_spb_bkp_ignore_limbo | isc_spb_bkp_non_transportable;

} // namespace

void backupDatabase(const ConnectionParams &database, const QString &backupFile, const LineCallback &onLine)
{
    const Target target = splitTarget(database.database);
    ParamBuffer request;
    request.tag(isc_action_svc_backup)
        .longString(isc_spb_dbname, target.path)
        .longString(isc_spb_bkp_file, QFile::encodeName(backupFile))
        .rawNumber(isc_spb_options, kBackupOptions)
        .tag(isc_spb_verbose);
    Service(target.service, database).run(request, onLine);
}

void backupDatabaseToClient(const ConnectionParams &database, const DataCallback &onData)
{
    const Target target = splitTarget(database.database);
    ParamBuffer request;
    request.tag(isc_action_svc_backup)
        .longString(isc_spb_dbname, target.path)
        .longString(isc_spb_bkp_file, QByteArrayLiteral("stdout"))
        .rawNumber(isc_spb_options, kBackupOptions);
    Service(target.service, database).runToEnd(request, onData);
}

void restoreDatabase(const QString &backupFile, const ConnectionParams &database, const LineCallback &onLine,
                     bool replace)
{
    QFile file(backupFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open %1: %2").arg(backupFile, file.errorString()));
    const auto input = [&file](char *data, qint64 size) {
        const qint64 read = file.read(data, size);
        if (read < 0)
            throw Error(QStringLiteral("Cannot read the backup: %1").arg(file.errorString()));
        return read;
    };
    restoreDatabase(input, database, onLine, replace);
}

void restoreDatabase(const InputCallback &input, const ConnectionParams &database, const LineCallback &onLine,
                     bool replace)
{
    const Target target = splitTarget(database.database);
    ParamBuffer request;
    request.tag(isc_action_svc_restore)
        .longString(isc_spb_bkp_file, QByteArrayLiteral("stdin"))
        .longString(isc_spb_dbname, target.path)
        .rawNumber(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create)
        .tag(isc_spb_verbose);
    Service(target.service, database).runWithInput(request, input, onLine);
}

} // namespace fb
