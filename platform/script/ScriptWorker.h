#pragma once

#include "platform/script/ScriptWire.h"

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>

// A script worker: a process of its own (the program "Zelko_Bauart4_script"
// beside the main executable, or the one ZB_SCRIPT_WORKER names) that runs
// scripts in its JavaScript engine, so that a script that overflows the
// engine's stack or runs out of memory ends the worker, never the program.
//
// Workers are leased: lease() hands out an idle one (or starts one) with a
// fresh engine; giving it back keeps it for the next script. A worker that
// ended is not given back: the next lease starts another.
class ScriptWorker
{
public:
    enum class End { Crashed, OutOfMemory };

    ~ScriptWorker();
    ScriptWorker(const ScriptWorker &) = delete;
    ScriptWorker &operator=(const ScriptWorker &) = delete;

    // A worker with a fresh engine; none, with the reason in error, when no
    // worker can be started.
    static std::unique_ptr<ScriptWorker> lease(QString &error);
    static void giveBack(std::unique_ptr<ScriptWorker> worker);

    // False once the worker is gone.
    bool send(const scriptwire::Writer &frame);
    // The next frame; none when the worker ended or the deadline passed
    // (timedOut says which).
    std::optional<QByteArray> receive(std::chrono::steady_clock::time_point deadline, bool *timedOut = nullptr);

    // Ends the worker at once (a script past its time limit).
    void kill();
    // Waits for a worker whose channel broke to end, and tells how it ended.
    End ended(QString &detail);
    bool alive() const { return m_pid > 0; }

    static QString program();

private:
    ScriptWorker(pid_t pid, int fd) : m_pid(pid), m_fd(fd) {}
    static std::unique_ptr<ScriptWorker> start(QString &error);
    bool reset();
    int reap(bool force);

    pid_t m_pid;
    int m_fd;
    int m_status = 0;
};
