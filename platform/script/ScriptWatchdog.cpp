/*
 * Runs one thread that sleeps on a condition variable until a run is armed, then until its
 * deadline. Arming, disarming and firing share one mutex, so a run either ends in time or is
 * marked as fired.
 */
#include "platform/script/ScriptWatchdog.h"

#include <QJSEngine>

ScriptWatchdog::ScriptWatchdog() : m_thread([this] { watch(); }) {}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void ScriptWatchdog::arm(QJSEngine &engine, std::chrono::milliseconds limit)
{
    {
        std::lock_guard lock(m_mutex);
        m_engine = &engine;
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_armed = true;
        m_fired = false;
    }
    m_wake.notify_one();
}

bool ScriptWatchdog::disarm()
{
    std::lock_guard lock(m_mutex);
    m_armed = false;
    m_wake.notify_one();
    return m_fired;
}

void ScriptWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (!m_armed) {
            m_wake.wait(lock);
            continue;
        }
        // If disarm() and a new arm() both happen before this thread wakes, m_armed is true again;
        // only the changed deadline reveals the new run.
        const auto deadline = m_deadline;
        if (m_wake.wait_until(lock, deadline, [&] { return m_stop || !m_armed || m_deadline != deadline; }))
            continue;
        // Still armed for the same run at its deadline; the lock keeps
        // disarm() from returning before the flag is set.
        m_engine->setInterrupted(true);
        m_fired = true;
        m_armed = false;
    }
}
