#include "platform/fb/Shutdown.h"

#include "platform/fb/Error.h"
#include "platform/fb/StaleErrno.h"

#include <ibase.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fb {

namespace {

// What a confirmation callback answers: anything but 0 cancels the shutdown.
constexpr int kAgree = 0;
constexpr int kRefuse = 1;

// The library's own hand-over cannot be relied on: its signal handler wakes a
// thread of the library that asks the confirmation callback, but that thread
// may end at once when it starts before the library has finished setting it
// up, and the signal is then swallowed for good. The guard therefore takes
// the signals itself and writes them to a pipe that its thread reads. The
// pipe is made once and never closed, so that a handler that runs on another
// thread while a guard goes away never writes into a reused descriptor.
int signalPipe[2] = {-1, -1};
std::atomic<bool> guardAlive{false};

void onSignal(int signo)
{
    const int saved = errno;
    if (guardAlive.load()) {
        const auto byte = static_cast<unsigned char>(signo);
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    }
    errno = saved;
}

// Empties the pipe; true when a signal was waiting in it.
bool drain()
{
    unsigned char buffer[64];
    bool received = false;
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0)
        received = true;
    return received;
}

void take(int signo, struct sigaction *old)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(signo, &action, old);
}

// Once the library has put its own handler in front (it does so when it sets
// up its engine), it calls the guard's handler too; that one then finds no
// guard and does nothing, and the library's handler stays.
void giveBack(int signo, const struct sigaction &old)
{
    struct sigaction current {};
    ::sigaction(signo, nullptr, &current);
    if (current.sa_handler == onSignal)
        ::sigaction(signo, &old, nullptr);
}

} // namespace

ShutdownGuard::ShutdownGuard(std::function<void()> onTermination, QObject *parent)
    : QObject(parent), m_onTermination(std::move(onTermination))
{
    if (guardAlive.load())
        throw Error(QStringLiteral("Another shutdown guard is alive"));
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(QStringLiteral("No pipe for the termination signals: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));

    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, &ShutdownGuard::onShutdown, fb_shut_confirmation, this);
    check(status);

    drain();
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownGuard::readSignals);
    guardAlive.store(true);
    take(SIGINT, &m_oldInt);
    take(SIGTERM, &m_oldTerm);
}

ShutdownGuard::~ShutdownGuard()
{
    giveBack(SIGTERM, m_oldTerm);
    giveBack(SIGINT, m_oldInt);
    guardAlive.store(false);
    // A zero mask switches the callback off. The library runs its callbacks
    // under the lock this call takes, so none is running once it returns.
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, &ShutdownGuard::onShutdown, 0, this);
}

// The library asks here before it shuts anything down; refusing leaves every
// attachment as it was and lets the next signal ask again. The guard's own
// handler has the signal already. Other reasons (the process exiting, an
// explicit fb_shutdown) go ahead.
int ShutdownGuard::onShutdown(int reason, int mask, void *)
{
    if (reason != fb_shutrsn_signal || !(mask & fb_shut_confirmation))
        return kAgree;
    return kRefuse;
}

void ShutdownGuard::readSignals()
{
    if (drain())
        terminate();
}

void ShutdownGuard::terminate()
{
    // The signal may have broken a wait of this thread and left EINTR in
    // errno, and what follows (closing the connection, or the engine's own
    // shutdown at exit) opens the engine's shared files.
    clearStaleErrno();
    m_onTermination();
}

} // namespace fb
