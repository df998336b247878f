#include "platform/fb/Shutdown.h"

#include "platform/fb/Error.h"
#include "platform/fb/StaleErrno.h"

#include <ibase.h>

namespace fb {

namespace {

// What a confirmation callback answers: anything but 0 cancels the shutdown.
constexpr int kAgree = 0;
constexpr int kRefuse = 1;

} // namespace

ShutdownGuard::ShutdownGuard(std::function<void()> onTermination, QObject *parent)
    : QObject(parent), m_onTermination(std::move(onTermination))
{
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, &ShutdownGuard::onShutdown, fb_shut_confirmation, this);
    check(status);
}

ShutdownGuard::~ShutdownGuard()
{
    // A zero mask switches the callback off. The library runs its callbacks
    // under the lock this call takes, so none is running once it returns.
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, &ShutdownGuard::onShutdown, 0, this);
}

// The library's signal handler only wakes a thread of the library, and that
// thread asks here before it shuts anything down; refusing leaves every
// attachment as it was and lets the next signal ask again. Other reasons (the
// process exiting, an explicit fb_shutdown) go ahead.
int ShutdownGuard::onShutdown(int reason, int mask, void *guard)
{
    if (reason != fb_shutrsn_signal || !(mask & fb_shut_confirmation))
        return kAgree;
    auto *self = static_cast<ShutdownGuard *>(guard);
    QMetaObject::invokeMethod(self, [self] { self->terminate(); }, Qt::QueuedConnection);
    return kRefuse;
}

void ShutdownGuard::terminate()
{
    // The signal most likely broke this thread's wait and left EINTR in
    // errno, and what follows (closing the connection, or the engine's own
    // shutdown at exit) opens the engine's shared files.
    clearStaleErrno();
    m_onTermination();
}

} // namespace fb
