#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace fb {

// Stops the calls into the engine on one attachment for good, until they are
// allowed again: a call that has not started yet fails at once, and one that
// runs is cancelled through the engine.
//
// The engine's cancel reaches only a call it is running: one that comes just
// before the call gets there is answered "nothing to cancel" and dropped, and
// one that comes just as the call starts may be dropped too. So a call is
// entered here first; once stopped, a call entered before the stop is
// cancelled again and again, by a thread of the gate's own, until it
// is over, and every call after it fails on entering.
class CallGate
{
public:
    // `cancelRunning` asks the engine to cancel the call that runs now (any
    // thread); `forgetCancel` drops a cancel the engine may still hold for
    // the next call (the calling thread, no call running).
    CallGate(std::function<void()> cancelRunning, std::function<void()> forgetCancel,
             std::chrono::milliseconds retry = std::chrono::milliseconds(1));
    ~CallGate();
    CallGate(const CallGate &) = delete;
    CallGate &operator=(const CallGate &) = delete;

    // One call into the engine, from its start to its end. Throws an error
    // of kind Cancelled when calls are stopped.
    class Call
    {
    public:
        explicit Call(CallGate &gate);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        CallGate &m_gate;
    };

    // Stops the calls; returns at once, any thread.
    void stop();
    // Lets calls run again, once no call is entered.
    void allow();
    bool stopped() const { return m_stopped.load(); }

private:
    void leave();
    void run();

    const std::function<void()> m_cancelRunning;
    const std::function<void()> m_forgetCancel;
    const std::chrono::milliseconds m_retry;
    std::atomic<bool> m_stopped = false;
    std::atomic<int> m_calls = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_sent = false; // a cancel was asked since calls were last allowed
    std::thread m_canceller;
};

} // namespace fb
