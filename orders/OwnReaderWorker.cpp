#include "orders/OwnReaderWorker.h"

#include "core/FrmData.h"

#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

// Whether an attachment made with `a` serves a job for `b`.
bool sameDatabase(const fb::ConnectionParams &a, const fb::ConnectionParams &b)
{
    return a.database == b.database && a.user == b.user && a.password == b.password && a.role == b.role &&
           a.charset == b.charset;
}

} // namespace

// What the posting thread and the worker's thread share, under the mutex.
struct TOwnReaderWorker::Shared
{
    struct Job
    {
        fb::ConnectionParams database;
        Work work;
        Failed failed;
    };

    std::mutex mutex;
    std::condition_variable wake; // a job, the end, a let-go or the clock moved
    std::condition_variable idle; // the thread holds no job, or no attachment
    std::optional<Job> next;
    bool stop = false;
    bool busy = false;     // a job is taken, or the kept attachment goes
    bool reading = false;  // the job runs on the connection: a cancel stops it
    bool attached = false; // the connection is attached, to `attachedTo`
    bool letGo = false;    // the kept attachment is to go now
    bool dropped = false;  // the job taken is dropped before it runs
    fb::ConnectionParams attachedTo;
    std::chrono::steady_clock::time_point lastUsed; // the end of the last job
    Clock now = [] { return std::chrono::steady_clock::now(); };
    std::atomic<bool> cancelled = false;
    fb::Connection connection;

    // Stops the job that runs, if any: its statement that runs, or the next
    // one it starts.
    void cancel()
    {
        if (reading && !cancelled.exchange(true))
            connection.stopCalls();
    }
};

TOwnReaderWorker::TOwnReaderWorker(TFrmData &data, std::chrono::milliseconds keepFor)
    : m_data(data), m_keepFor(keepFor), m_shared(std::make_unique<Shared>())
{
}

TOwnReaderWorker::~TOwnReaderWorker()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->next.reset();
        m_shared->cancel();
    }
    m_shared->wake.notify_all();
    m_thread.join();
}

void TOwnReaderWorker::Post(const fb::ConnectionParams &database, Work work, Failed failed)
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->next = Shared::Job{database, std::move(work), std::move(failed)};
        m_shared->cancel();
    }
    m_shared->wake.notify_all();
}

void TOwnReaderWorker::Drop()
{
    if (!m_thread.joinable())
        return;
    const std::lock_guard lock(m_shared->mutex);
    m_shared->next.reset();
    // A job taken, still attaching, has nothing to cancel yet.
    m_shared->dropped = true;
    m_shared->cancel();
}

void TOwnReaderWorker::DropAndWait()
{
    Drop();
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_shared->mutex);
    m_shared->letGo = true;
    m_shared->wake.notify_all();
    m_shared->idle.wait(lock, [this] { return !m_shared->busy && !m_shared->attached; });
}

void TOwnReaderWorker::SetClock(Clock now)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->now = std::move(now);
}

void TOwnReaderWorker::ClockMoved()
{
    m_shared->wake.notify_all();
}

void TOwnReaderWorker::run()
{
    Shared &s = *m_shared;
    // Lets the attachment go with the mutex released; busy meanwhile.
    const auto detach = [this, &s](std::unique_lock<std::mutex> &lock) {
        s.busy = true;
        lock.unlock();
        m_data.DetachOwnReader(s.connection);
        lock.lock();
        s.attached = false;
        s.busy = false;
        s.idle.notify_all();
    };
    std::unique_lock lock(s.mutex);
    for (;;) {
        // Between jobs a kept attachment waits out its time.
        while (!s.stop && !s.next) {
            if (!s.attached) {
                s.letGo = false;
                s.wake.wait(lock);
                continue;
            }
            const auto left = s.lastUsed + m_keepFor - s.now();
            if (s.letGo || left <= left.zero()) {
                detach(lock);
                continue;
            }
            s.wake.wait_for(lock, left);
        }
        if (s.stop) {
            if (s.attached)
                detach(lock);
            return;
        }
        const Shared::Job job = std::move(*s.next);
        s.next.reset();
        s.busy = true;
        s.letGo = false;
        s.dropped = false;
        const bool reattach = s.attached && !sameDatabase(s.attachedTo, job.database);
        lock.unlock();

        Answer answer;
        std::exception_ptr error;
        bool keep = m_keepFor.count() > 0;
        try {
            if (reattach) {
                m_data.DetachOwnReader(s.connection);
                const std::lock_guard guard(s.mutex);
                s.attached = false;
            }
            if (!s.connection.isAttached()) {
                m_data.AttachOwnReader(s.connection, job.database);
                const std::lock_guard guard(s.mutex);
                s.attached = true;
                s.attachedTo = job.database;
            }
            // No job runs: nothing stops the calls meanwhile.
            s.connection.allowCalls();
            bool superseded = false;
            {
                const std::lock_guard guard(s.mutex);
                superseded = s.stop || s.next || s.dropped;
                s.reading = !superseded;
                s.cancelled = false;
            }
            if (!superseded) {
                fb::Transaction tr(s.connection, {fb::TransactionOptions::ReadCommitted, false, true});
                answer = job.work(tr, s.cancelled);
            }
        } catch (const fb::Error &e) {
            // A stopped job was superseded or given up: nobody waits for it.
            // The attachment of one that failed otherwise is not trusted.
            if (e.kind() != fb::ErrorKind::Cancelled) {
                error = std::current_exception();
                keep = false;
            }
        } catch (...) {
            error = std::current_exception();
            keep = false;
        }
        {
            const std::lock_guard guard(s.mutex);
            s.reading = false;
        }
        if (!keep && s.connection.isAttached()) {
            m_data.DetachOwnReader(s.connection);
            const std::lock_guard guard(s.mutex);
            s.attached = false;
        }
        if (answer)
            answer();
        else if (error)
            job.failed(error);

        lock.lock();
        s.lastUsed = s.now();
        s.busy = false;
        s.idle.notify_all();
    }
}
