#pragma once

#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

namespace fb {

// The client library takes SIGINT and SIGTERM for itself: from its first call
// on, either signal makes it shut down every attachment of the process, and
// the process goes on running with a dead connection. While a guard lives the
// library's shutdown is refused and `onTermination` runs instead, on the
// guard's thread, so that the program ends its own way and closes its
// connection itself; this holds for a signal that comes before the library's
// first call too. One guard at a time.
class ShutdownGuard : public QObject
{
public:
    explicit ShutdownGuard(std::function<void()> onTermination, QObject *parent = nullptr);
    ~ShutdownGuard() override;

private:
    static int onShutdown(int reason, int mask, void *guard);
    void readSignals();
    void terminate();

    std::function<void()> m_onTermination;
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

} // namespace fb
