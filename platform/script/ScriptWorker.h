#pragma once

#include "platform/script/ScriptWire.h"

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A script worker: a process of its own (the program "Zelko_Bauart4_script"
// beside the main executable, or the one ZB_SCRIPT_WORKER names) that runs
// scripts in its JavaScript engine, so that a script that overflows the
// engine's stack or runs out of memory ends the worker, never the program.
//
// Workers are leased from a TScriptWorkers, which keeps them warm.
class ScriptWorker
{
public:
    enum class End { Crashed, OutOfMemory };

    virtual ~ScriptWorker();
    ScriptWorker(const ScriptWorker &) = delete;
    ScriptWorker &operator=(const ScriptWorker &) = delete;

    // What the host answers to a frame of the script's (a procedure, a
    // statement): the reply, none for a frame that wants none. A worker in
    // another process has its requests come through receive() instead.
    using Server = std::function<std::optional<QByteArray>(const QByteArray &frame)>;
    void setServer(Server server) { m_server = std::move(server); }

    // Queues a frame that wants no answer; it goes with the next send().
    virtual void post(const scriptwire::Writer &frame);
    // Sends the queued frames and this one; false once the worker is gone.
    virtual bool send(const scriptwire::Writer &frame);
    // The next frame; none when the worker ended or the deadline passed
    // (timedOut says which).
    virtual std::optional<QByteArray> receive(std::chrono::steady_clock::time_point deadline,
                                              bool *timedOut = nullptr);

    // Ends the worker at once (a script past its time limit).
    virtual void kill();
    // Waits for a worker whose channel broke to end, and tells how it ended.
    virtual End ended(QString &detail);
    virtual bool alive() const { return m_pid > 0; }

    static QString program();

protected:
    ScriptWorker() : ScriptWorker(0, -1) {}
    // Asks for a fresh engine without waiting for it; false for a worker
    // that cannot be used again.
    virtual bool renew();

    Server m_server;

private:
    friend class TScriptWorkers;

    ScriptWorker(pid_t pid, int fd) : m_pid(pid), m_fd(fd), m_inbox(fd) {}
    static std::unique_ptr<ScriptWorker> start(QString &error);
    bool flush();
    // Waits for the fresh engine that renew() asked for until the deadline;
    // false for a worker that ended meanwhile or did not answer by then.
    bool ready(std::chrono::steady_clock::time_point deadline);
    // Whether ready() would not wait: the engine's answer (or the worker's
    // end) is there, or none was asked for.
    bool answered() const;
    int reap(bool force);

    pid_t m_pid;
    int m_fd;
    scriptwire::Inbox m_inbox;
    int m_status = 0;
    QByteArray m_queued;
    bool m_renewing = false;
    // Nothing was sent since its engine was last made.
    bool m_untouched = false;
};

// The script workers of one program, kept warm for its script hosts: giving
// one back has it build a fresh engine at once, while the program goes on,
// and lease() hands out the first of those waiting whose engine is ready.
// Starting a worker loads the engine's libraries, so the program starts one
// ahead of its first script, and a lease that takes the last one waiting
// starts a spare beside it; a worker that ended (a crash, a time-limit kill,
// killed while it waited) is not handed out, and the spare takes its place.
//
// Workers are started on a thread of the pool's own, which lasts as long as
// the pool: a worker ends with the thread that started it, and the hosts
// that lease may run on threads that end sooner. The workers still waiting
// or starting end with the object; hosts must not outlive it.
class TScriptWorkers
{
public:
    // Where leases come from instead of worker processes: a benchmark's
    // engine inside its own process, to compare with.
    using Source = std::unique_ptr<ScriptWorker> (*)(QString &error);

    // How long a worker may take to start (its libraries, its first engine)
    // or to build a fresh engine: one that has not answered by then is stuck
    // and is ended. A loaded machine, or a checking build, may take seconds.
    static constexpr std::chrono::seconds kStartLimit{30};

    // Worker processes, each given startLimit to answer.
    explicit TScriptWorkers(std::chrono::milliseconds startLimit = kStartLimit) : m_startLimit(startLimit) {}
    // Leases from source instead.
    explicit TScriptWorkers(Source source) : m_source(source) {}
    ~TScriptWorkers();
    TScriptWorkers(const TScriptWorkers &) = delete;
    TScriptWorkers &operator=(const TScriptWorkers &) = delete;

    // Starts a worker for the next lease without waiting for it, unless one
    // waits or starts already.
    void startAhead();

    // A worker with a fresh engine; none, with the reason in error, when no
    // worker can be started.
    std::unique_ptr<ScriptWorker> lease(QString &error);
    // A worker whose fresh engine is ready now; none, without waiting, when
    // none is (nor does it start one).
    std::unique_ptr<ScriptWorker> leaseReady();
    // Takes back a worker that is between messages. One that was sent
    // nothing since its lease goes back as it came, its engine untouched.
    void giveBack(std::unique_ptr<ScriptWorker> worker);

    // How many workers wait for the next lease, those starting included.
    size_t waiting();

private:
    // The first waiting worker whose engine is ready, waiting for one when
    // none is; none once none waits or starts. A worker that ended is left
    // out; `failed` tells why the last one left out ended.
    std::unique_ptr<ScriptWorker> take(QString &failed);
    // Takes the worker out and waits for its engine; none for one that
    // ended, with why in failed.
    std::unique_ptr<ScriptWorker> takeOut(std::deque<std::unique_ptr<ScriptWorker>>::iterator at,
                                          std::unique_lock<std::mutex> &lock, QString &failed);
    // After a lease: a spare starts when none waits or starts.
    void startSpare();
    // Has the starter start a worker; the lock is held.
    void startOne();
    void starter();

    const Source m_source = nullptr;
    const std::chrono::milliseconds m_startLimit = kStartLimit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<ScriptWorker>> m_idle;
    // Workers asked of the starter and not yet among m_idle.
    size_t m_starting = 0;
    // Why the last start failed.
    QString m_startError;
    bool m_ending = false;
    std::thread m_starter;
};
