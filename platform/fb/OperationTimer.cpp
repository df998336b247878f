/*
 * Runs a deadline on a separate thread that either cancels the connection's operation or is woken
 * early by stop(). The mutex guards both flags, and stop() joins the thread before it clears a
 * late cancel.
 */
#include "platform/fb/OperationTimer.h"

#include "platform/fb/Connection.h"

namespace fb {

OperationTimer::OperationTimer(Connection &connection, std::chrono::milliseconds limit)
    : m_connection(connection)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    m_thread = std::thread([this, deadline] { watch(deadline); });
}

OperationTimer::~OperationTimer()
{
    stop();
}

bool OperationTimer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    // After the join no other thread writes m_fired, so it is read without the lock.
    if (m_fired)
        m_connection.clearCancel();
    return m_fired;
}

bool OperationTimer::fired() const
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

void OperationTimer::watch(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    // The predicate covers a stop() that came before the wait began, and spurious wakeups.
    if (m_wake.wait_until(lock, deadline, [this] { return m_stopped; }))
        return;
    // Under the lock, so that stop() cannot return while the cancel is on its way.
    m_connection.cancelOperation();
    m_fired = true;
}

} // namespace fb
