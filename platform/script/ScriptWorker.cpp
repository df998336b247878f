/*
 * Spawns worker processes joined to the program by a socket pair, and pools them for leasing. A
 * new or returned worker is sent Reset at once, and the Ack stays unread until a lease calls
 * ready(), so engines are built while the program does other work. Posted frames collect in a
 * queue that leaves in one write before the next wait for an answer. The pool's mutex guards the
 * idle list, the count of starts under way and the last start error; spawning and waiting for an
 * engine happen with it released.
 */
#include "platform/script/ScriptWorker.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char **environ;

using scriptwire::Op;

namespace {

// Workers kept waiting for the next scripts: two let scripts that follow
// each other closely find a fresh engine while the last one's is renewed.
constexpr size_t kIdleKept = 2;

QString systemError(const char *what, int error)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

ScriptWorker::~ScriptWorker()
{
    // The process is killed rather than asked to end, and then waited for, so that it leaves no
    // zombie behind.
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_pid > 0)
        reap(true);
}

QString ScriptWorker::program()
{
    const QString named = qEnvironmentVariable("ZB_SCRIPT_WORKER");
    if (!named.isEmpty())
        return named;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Zelko_Bauart4_script");
}

std::unique_ptr<ScriptWorker> ScriptWorker::start(QString &error)
{
    const QByteArray path = QFile::encodeName(program());
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        error = systemError("socketpair", errno);
        return nullptr;
    }
    // The worker's end moves to its fixed number; a copy above it first, so
    // that moving it always clears its close-on-exec flag.
    const int theirs = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    ::close(ends[1]);
    if (theirs < 0) {
        error = systemError("fcntl", errno);
        ::close(ends[0]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, theirs, scriptwire::kWorkerFd);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(theirs);
    // posix_spawn returns its error number instead of setting errno, so that number goes into the
    // message.
    if (spawned != 0) {
        error = systemError(path.constData(), spawned);
        ::close(ends[0]);
        return nullptr;
    }
    std::unique_ptr<ScriptWorker> worker(new ScriptWorker(pid, ends[0]));
    worker->renew();
    return worker;
}

bool ScriptWorker::renew()
{
    // Frames still queued go out ahead of the Reset in the same write. m_renewing then records
    // that an Ack is owed, which ready() must read before any other answer can be received.
    post(scriptwire::Writer(Op::Reset));
    m_renewing = flush();
    return m_renewing;
}

bool ScriptWorker::ready(std::chrono::steady_clock::time_point deadline)
{
    if (m_renewing) {
        m_renewing = false;
        const std::optional<QByteArray> answer = receive(deadline);
        if (!answer || scriptwire::Reader(*answer).op() != Op::Ack)
            return false;
        // Set only after the Ack, because flushing the Reset itself has cleared it.
        m_untouched = true;
    }
    // A worker that ended after its answer still has the answer read.
    if (m_pid <= 0 || ::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        // This waitpid has already reaped the process, so its pid may be reused: zero keeps kill()
        // and the destructor from signalling a stranger. The status stays in m_status for ended().
        m_pid = 0;
        return false;
    }
    return true;
}

bool ScriptWorker::answered() const
{
    if (!m_renewing || !m_queued.isEmpty() || m_fd < 0 || m_inbox.holds())
        return true;
    pollfd fd{m_fd, POLLIN, 0};
    // Any result but 0 counts, hang-up and error included, so a dead worker is picked too and
    // ready() then finds that it ended.
    return ::poll(&fd, 1, 0) != 0;
}

void ScriptWorker::post(const scriptwire::Writer &frame)
{
    m_queued.append(frame.framed());
}

bool ScriptWorker::flush()
{
    if (m_queued.isEmpty())
        return m_fd >= 0;
    // Cleared only when there is something to send: frames that were posted but never flushed
    // leave the engine untouched.
    m_untouched = false;
    const bool sent = m_fd >= 0 && scriptwire::send(m_fd, m_queued);
    // The queue is emptied even after a failed send, since part of it may have gone out and
    // repeating it would break the framing.
    m_queued.clear();
    return sent;
}

bool ScriptWorker::send(const scriptwire::Writer &frame)
{
    post(frame);
    return flush();
}

std::optional<QByteArray> ScriptWorker::receive(std::chrono::steady_clock::time_point deadline, bool *timedOut)
{
    // Queued frames must leave first, or both sides could wait for each other. A failed flush
    // never reaches the inbox, which otherwise resets timedOut, so it is reset here.
    if (!flush()) {
        if (timedOut)
            *timedOut = false;
        return std::nullopt;
    }
    return m_inbox.receive(deadline, timedOut);
}

void ScriptWorker::kill()
{
    // Only signals: the process remains to be reaped by ready(), ended() or the destructor, so
    // m_pid stays valid until then.
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

// Needs m_pid > 0, which callers check: kill() with pid 0 would signal the program's whole process
// group. Without force it blocks until the worker ends by itself.
int ScriptWorker::reap(bool force)
{
    if (force)
        ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
    return status;
}

ScriptWorker::End ScriptWorker::ended(QString &detail)
{
    // Closed before the blocking wait, so that a worker still reading the channel sees its end. If
    // ready() has reaped the process already, the wait is skipped and the stored status is used.
    // Exit code 71 gives OutOfMemory; a SIGKILL gives Crashed with "signal 9".
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // The channel closes only as the worker ends.
    if (m_pid > 0)
        m_status = reap(false);
    if (WIFEXITED(m_status)) {
        const int code = WEXITSTATUS(m_status);
        detail = QStringLiteral("exit code %1").arg(code);
        return code == scriptwire::kExitOutOfMemory ? End::OutOfMemory : End::Crashed;
    }
    if (WIFSIGNALED(m_status)) {
        detail = QStringLiteral("signal %1").arg(WTERMSIG(m_status));
        return End::Crashed;
    }
    detail = QStringLiteral("status %1").arg(m_status);
    return End::Crashed;
}

TScriptWorkers::~TScriptWorkers()
{
    {
        // Set under the lock, so the starter cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_starter.joinable())
        m_starter.join();
    // Cleared after the join, because the starter may add one last worker while the pool ends.
    m_idle.clear();
}

void TScriptWorkers::starter()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || m_starting > 0; });
        if (m_ending)
            return;
        // Spawning takes time, so leases and returns may use the pool meanwhile; m_starting still
        // counts this worker.
        lock.unlock();
        QString error;
        std::unique_ptr<ScriptWorker> worker = ScriptWorker::start(error);
        lock.lock();
        // The count drops and the worker joins m_idle under one hold of the lock. Otherwise take()
        // could see nothing waiting and nothing starting, and give up.
        --m_starting;
        // Even as the pool ends: its end reaps what waits.
        if (worker)
            m_idle.push_back(std::move(worker));
        else
            m_startError = error;
        m_changed.notify_all();
    }
}

void TScriptWorkers::startOne()
{
    ++m_starting;
    // An older failure must not be reported for this start.
    m_startError.clear();
    // The thread is created with the first start and serves the later ones; it blocks on the mutex
    // until the caller releases it.
    if (!m_starter.joinable())
        m_starter = std::thread([this] { starter(); });
    m_changed.notify_all();
}

void TScriptWorkers::startAhead()
{
    if (m_source)
        return;
    std::lock_guard lock(m_mutex);
    if (m_idle.empty() && m_starting == 0)
        startOne();
}

size_t TScriptWorkers::waiting()
{
    std::lock_guard lock(m_mutex);
    return m_idle.size() + m_starting;
}

// Entered with the lock held and left with it released, whatever the result, so that the wait for
// the engine blocks nobody else. Once out of m_idle, the worker belongs to this caller alone.
std::unique_ptr<ScriptWorker> TScriptWorkers::takeOut(std::deque<std::unique_ptr<ScriptWorker>>::iterator at,
                                                     std::unique_lock<std::mutex> &lock, QString &failed)
{
    std::unique_ptr<ScriptWorker> worker = std::move(*at);
    m_idle.erase(at);
    lock.unlock();
    if (worker->ready(std::chrono::steady_clock::now() + m_startLimit))
        return worker;
    // Does nothing if ready() found the process ended; otherwise it makes sure that the wait in
    // ended() finishes.
    worker->kill();
    worker->ended(failed);
    return nullptr;
}

std::unique_ptr<ScriptWorker> TScriptWorkers::take(QString &failed)
{
    // A worker that has not answered by then is stuck: it is ended.
    const auto deadline = std::chrono::steady_clock::now() + m_startLimit;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sleeps only while a start is under way and nobody waits; with neither, no worker would
        // ever come.
        m_changed.wait(lock, [this] { return !m_idle.empty() || m_starting == 0; });
        if (m_idle.empty())
            return nullptr;
        auto answered = std::find_if(m_idle.begin(), m_idle.end(), [](const auto &w) { return w->answered(); });
        if (answered == m_idle.end() && std::chrono::steady_clock::now() >= deadline) {
            // Past the deadline the front worker is given up. Its killed process closes the
            // channel, so ready() fails quickly, takeOut() reports the end in failed, and the loop
            // goes on with the others.
            answered = m_idle.begin();
            (*answered)->kill();
        }
        if (answered == m_idle.end()) {
            // None ready yet: wait for the first answer, a while at a time,
            // for a worker put meanwhile may be ready sooner.
            std::vector<pollfd> fds;
            for (const auto &w : m_idle)
                fds.push_back({w->m_fd, POLLIN, 0});
            lock.unlock();
            ::poll(fds.data(), fds.size(), 10);
            lock.lock();
            continue;
        }
        if (std::unique_ptr<ScriptWorker> worker = takeOut(answered, lock, failed))
            return worker;
        // takeOut() released the lock, and the loop's wait needs it held again.
        lock.lock();
    }
}

std::unique_ptr<ScriptWorker> TScriptWorkers::lease(QString &error)
{
    if (m_source)
        return m_source(error);
    QString failed;
    std::unique_ptr<ScriptWorker> worker = take(failed);
    // No worker waits or starts any more, so this lease asks for one and tries once more. If that
    // fails too, a spawn error is preferred to how the last worker ended.
    if (!worker) {
        {
            std::lock_guard lock(m_mutex);
            startOne();
        }
        worker = take(failed);
        if (!worker) {
            std::lock_guard lock(m_mutex);
            error = !m_startError.isEmpty() ? m_startError
                                            : QStringLiteral("The script worker %1 did not start (%2)")
                                                  .arg(ScriptWorker::program(), failed);
            return nullptr;
        }
    }
    startSpare();
    return worker;
}

std::unique_ptr<ScriptWorker> TScriptWorkers::leaseReady()
{
    if (m_source) {
        QString error;
        return m_source(error);
    }
    std::unique_lock lock(m_mutex);
    auto answered = std::find_if(m_idle.begin(), m_idle.end(), [](const auto &w) { return w->answered(); });
    if (answered == m_idle.end())
        return nullptr;
    QString failed;
    std::unique_ptr<ScriptWorker> worker = takeOut(answered, lock, failed);
    // takeOut() has released the mutex, which startSpare() locks again; a std::mutex cannot be
    // locked twice by one thread.
    if (worker)
        startSpare();
    return worker;
}

void TScriptWorkers::startSpare()
{
    std::lock_guard lock(m_mutex);
    if (m_idle.empty() && m_starting == 0)
        startOne();
}

void TScriptWorkers::giveBack(std::unique_ptr<ScriptWorker> worker)
{
    if (!worker || !worker->alive())
        return;
    // Frames posted but never sent belong to the last lease and are dropped, or the next one would
    // send them. A worker that was sent something needs a new engine instead.
    if (worker->m_untouched)
        worker->m_queued.clear();
    else if (!worker->renew())
        return;
    {
        std::lock_guard lock(m_mutex);
        // Starting workers count too: with one waiting and one starting, the limit of 2 is
        // reached, and this worker is ended by its destructor.
        if (m_idle.size() + m_starting >= kIdleKept)
            return;
        m_idle.push_back(std::move(worker));
    }
    m_changed.notify_all();
}
