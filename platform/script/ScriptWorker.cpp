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
#include <mutex>
#include <vector>

extern char **environ;

using scriptwire::Op;

namespace {

// Starting a worker loads the engine's libraries; a loaded machine (or a
// checking build) may take seconds.
constexpr std::chrono::seconds kStartLimit{30};
// Idle workers kept for the next scripts.
constexpr size_t kIdleKept = 2;

class Pool
{
public:
    ~Pool() { m_idle.clear(); }

    std::unique_ptr<ScriptWorker> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return nullptr;
        std::unique_ptr<ScriptWorker> worker = std::move(m_idle.back());
        m_idle.pop_back();
        return worker;
    }

    void put(std::unique_ptr<ScriptWorker> worker)
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < kIdleKept)
            m_idle.push_back(std::move(worker));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<ScriptWorker>> m_idle;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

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
    return std::unique_ptr<ScriptWorker>(new ScriptWorker(pid, ends[0]));
}

bool ScriptWorker::reset()
{
    if (!send(scriptwire::Writer(Op::Reset)))
        return false;
    const std::optional<QByteArray> answer = receive(std::chrono::steady_clock::now() + kStartLimit);
    return answer && scriptwire::Reader(*answer).op() == Op::Ack;
}

std::unique_ptr<ScriptWorker> ScriptWorker::lease(QString &error)
{
    if (std::unique_ptr<ScriptWorker> idle = pool().take(); idle && idle->reset())
        return idle;
    std::unique_ptr<ScriptWorker> fresh = start(error);
    if (!fresh)
        return nullptr;
    if (!fresh->reset()) {
        QString detail;
        fresh->kill();
        fresh->ended(detail);
        error = QStringLiteral("The script worker %1 did not start (%2)").arg(program(), detail);
        return nullptr;
    }
    return fresh;
}

void ScriptWorker::giveBack(std::unique_ptr<ScriptWorker> worker)
{
    if (worker && worker->alive())
        pool().put(std::move(worker));
}

bool ScriptWorker::send(const scriptwire::Writer &frame)
{
    return m_fd >= 0 && scriptwire::send(m_fd, frame);
}

std::optional<QByteArray> ScriptWorker::receive(std::chrono::steady_clock::time_point deadline, bool *timedOut)
{
    if (m_fd < 0) {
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
