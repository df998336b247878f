#include "orders/OwnReaderWorker.h"

#include "core/FrmData.h"

#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"

#include <condition_variable>
#include <mutex>
#include <optional>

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
    std::condition_variable wake; // a job, or the end
    std::condition_variable idle; // the thread holds no attachment
    std::optional<Job> next;
    bool stop = false;
    bool busy = false;    // a job is taken: attaching, reading or letting go
    bool reading = false; // the job runs on the connection: a cancel stops it
    std::atomic<bool> cancelled = false;
    fb::Connection connection;

    // Stops the job that runs, if any.
    void cancel()
    {
        if (reading && !cancelled.exchange(true))
            connection.cancelOperation();
    }
};

TOwnReaderWorker::TOwnReaderWorker(TFrmData &data) : m_data(data), m_shared(std::make_unique<Shared>()) {}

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
    m_shared->cancel();
}

void TOwnReaderWorker::DropAndWait()
{
    Drop();
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_shared->mutex);
    m_shared->idle.wait(lock, [this] { return !m_shared->busy; });
}

void TOwnReaderWorker::run()
{
    Shared &s = *m_shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&s] { return s.stop || s.next; });
        if (s.stop)
            return;
        const Shared::Job job = std::move(*s.next);
        s.next.reset();
        s.busy = true;
        lock.unlock();

        Answer answer;
        std::exception_ptr error;
        bool attached = false;
        try {
            m_data.AttachOwnReader(s.connection, job.database);
            attached = true;
            bool superseded = false;
            {
                const std::lock_guard guard(s.mutex);
                superseded = s.stop || s.next;
                s.reading = !superseded;
                s.cancelled = false;
            }
            if (!superseded) {
                fb::Transaction tr(s.connection, {fb::TransactionOptions::ReadCommitted, false, true});
                answer = job.work(tr, s.cancelled);
            }
        } catch (const fb::Error &e) {
            // A stopped job was superseded or given up: nobody waits for it.
            if (e.kind() != fb::ErrorKind::Cancelled)
                error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard guard(s.mutex);
            s.reading = false;
        }
        if (attached)
            m_data.DetachOwnReader(s.connection);
        if (answer)
            answer();
        else if (error)
            job.failed(error);

        lock.lock();
        s.busy = false;
        s.idle.notify_all();
    }
}
