#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

// Interrupts a script that runs past its time limit: a thread of its own
// waits for the deadline of the armed run and then calls the engine's
// setInterrupted(true), the one call of the engine made for another thread.
// One watchdog serves every engine of a worker, one run at a time.
class ScriptWatchdog
{
public:
    ScriptWatchdog();
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Starts the clock for one run of the engine.
    void arm(QJSEngine &engine, std::chrono::milliseconds limit);
    // Stops the clock; true when the limit was reached and the engine
    // interrupted. Once it returns, this run can no longer interrupt the
    // engine, so the caller may clear the engine's flag for the next run.
    bool disarm();

private:
    void watch();

    QJSEngine *m_engine = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    bool m_fired = false;
    bool m_stop = false;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};
