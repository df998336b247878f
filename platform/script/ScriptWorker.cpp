#include "platform/script/ScriptWorker.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

using scriptwire::Op;

namespace {

// Starting a worker loads the engine's libraries; a loaded machine (or a
// checking build) may take seconds.
constexpr std::chrono::seconds kStartLimit{30};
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
    post(scriptwire::Writer(Op::Reset));
    m_renewing = flush();
    return m_renewing;
}

bool ScriptWorker::ready()
{
    if (!m_renewing)
        return alive();
    m_renewing = false;
    const std::optional<QByteArray> answer = receive(std::chrono::steady_clock::now() + kStartLimit);
    return answer && scriptwire::Reader(*answer).op() == Op::Ack;
}

void ScriptWorker::post(const scriptwire::Writer &frame)
{
    m_queued.append(frame.framed());
}

bool ScriptWorker::flush()
{
    if (m_queued.isEmpty())
        return m_fd >= 0;
    const bool sent = m_fd >= 0 && scriptwire::send(m_fd, m_queued);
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
    if (!flush()) {
        if (timedOut)
            *timedOut = false;
        return std::nullopt;
    }
    return scriptwire::receive(m_fd, deadline, timedOut);
}

void ScriptWorker::kill()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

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
    m_idle.clear();
}

std::unique_ptr<ScriptWorker> TScriptWorkers::take()
{
    std::lock_guard lock(m_mutex);
    if (m_idle.empty())
        return nullptr;
    std::unique_ptr<ScriptWorker> worker = std::move(m_idle.front());
    m_idle.pop_front();
    return worker;
}

void TScriptWorkers::put(std::unique_ptr<ScriptWorker> worker)
{
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kIdleKept)
        m_idle.push_back(std::move(worker));
}

size_t TScriptWorkers::waiting()
{
    std::lock_guard lock(m_mutex);
    return m_idle.size();
}

void TScriptWorkers::startSpare()
{
    QString ignored;
    if (std::unique_ptr<ScriptWorker> spare = ScriptWorker::start(ignored))
        put(std::move(spare));
}

std::unique_ptr<ScriptWorker> TScriptWorkers::lease(QString &error)
{
    if (m_source)
        return m_source(error);
    std::unique_ptr<ScriptWorker> worker;
    while (!worker) {
        std::unique_ptr<ScriptWorker> idle = take();
        if (!idle)
            break;
        if (idle->ready())
            worker = std::move(idle);
    }
    if (!worker) {
        worker = ScriptWorker::start(error);
        if (!worker)
            return nullptr;
        if (!worker->ready()) {
            QString detail;
            worker->kill();
            worker->ended(detail);
            error = QStringLiteral("The script worker %1 did not start (%2)").arg(ScriptWorker::program(), detail);
            return nullptr;
        }
    }
    if (waiting() == 0)
        startSpare();
    return worker;
}

void TScriptWorkers::giveBack(std::unique_ptr<ScriptWorker> worker)
{
    if (worker && worker->alive() && worker->renew())
        put(std::move(worker));
}
