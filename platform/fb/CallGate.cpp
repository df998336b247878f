#include "platform/fb/CallGate.h"

#include "platform/fb/Error.h"

#include <ibase.h>

namespace fb {

CallGate::CallGate(std::function<void()> cancelRunning, std::function<void()> forgetCancel,
                   std::chrono::milliseconds retry)
    : m_cancelRunning(std::move(cancelRunning)), m_forgetCancel(std::move(forgetCancel)), m_retry(retry)
{
}

CallGate::~CallGate()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_canceller.joinable())
        m_canceller.join();
}

CallGate::Call::Call(CallGate &gate) : m_gate(gate)
{
    // Entered first, then the stop looked at; stop() sets it first, then
    // looks at the calls entered: one of the two sees the other.
    m_gate.m_calls.fetch_add(1);
    if (m_gate.m_stopped.load()) {
        m_gate.leave();
        throw Error(QStringLiteral("The call was stopped"), 0, isc_cancelled);
    }
}

CallGate::Call::~Call()
{
    m_gate.leave();
}

void CallGate::leave()
{
    m_calls.fetch_sub(1);
    // The canceller asks only under the mutex: once this returns, it asks no
    // more for this call (the attachment may go right after).
    if (m_stopped.load()) {
        const std::lock_guard lock(m_mutex);
        m_wake.notify_all();
    }
}

void CallGate::stop()
{
    if (m_stopped.exchange(true))
        return;
    const std::lock_guard lock(m_mutex);
    if (!m_canceller.joinable())
        m_canceller = std::thread([this] { run(); });
    m_wake.notify_all();
}

void CallGate::allow()
{
    const std::lock_guard lock(m_mutex);
    m_stopped = false;
    if (std::exchange(m_sent, false))
        m_forgetCancel();
}

void CallGate::run()
{
    std::unique_lock lock(m_mutex);
    const auto asked = [this] { return m_quit || (m_stopped.load() && m_calls.load() > 0); };
    for (;;) {
        m_wake.wait(lock, asked);
        if (m_quit)
            return;
        // Until the call is over: the engine may drop a cancel that comes
        // as the call starts.
        while (!m_quit && m_stopped.load() && m_calls.load() > 0) {
            m_cancelRunning();
            m_sent = true;
            m_wake.wait_for(lock, m_retry, [this] { return m_quit || !m_stopped.load() || m_calls.load() == 0; });
        }
    }
}

} // namespace fb
