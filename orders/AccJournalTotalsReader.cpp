#include "orders/AccJournalTotalsReader.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"

#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"

#include <condition_variable>
#include <mutex>
#include <optional>

// What the window's thread and the reader's thread share, under the mutex.
struct TAccJournalTotalsReader::Shared
{
    struct Job
    {
        quint64 ticket = 0;
        fb::ConnectionParams database;
        TAccJournalQuery query;
        GridRowFilter filter;
    };

    std::mutex mutex;
    std::condition_variable wake; // a job, or the end
    std::condition_variable idle; // the thread holds no attachment
    std::optional<Job> next;
    bool stop = false;
    bool busy = false;      // a job is taken: attaching, summing or letting go
    bool summing = false;   // the sum runs on the connection: a cancel stops it
    bool cancelled = false; // a cancel was asked of this sum
    fb::Connection connection;

    // Stops the sum that runs, if any.
    void cancel()
    {
        if (summing && !cancelled) {
            cancelled = true;
            connection.cancelOperation();
        }
    }
};

TAccJournalTotalsReader::TAccJournalTotalsReader(TFrmData &data, QObject *parent)
    : QObject(parent), m_data(data), m_shared(std::make_unique<Shared>())
{
    qRegisterMetaType<TAccJournalTotals>();
}

TAccJournalTotalsReader::~TAccJournalTotalsReader()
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

void TAccJournalTotalsReader::Request(const TAccJournalQuery &query, const GridRowFilter &filter)
{
    const fb::ConnectionParams database = m_data.OpenConnectionParams();
    if (database.database.isEmpty()) {
        Release();
        return;
    }
    const quint64 ticket = ++m_tickets;
    m_pending = true;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->next = Shared::Job{ticket, database, query, filter};
        m_shared->cancel();
    }
    m_shared->wake.notify_all();
}

void TAccJournalTotalsReader::Release()
{
    // An answer on its way is not taken any more.
    ++m_tickets;
    m_pending = false;
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_shared->mutex);
    m_shared->next.reset();
    m_shared->cancel();
    m_shared->idle.wait(lock, [this] { return !m_shared->busy; });
}

void TAccJournalTotalsReader::run()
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

        std::optional<TAccJournalTotals> totals;
        std::exception_ptr error;
        bool attached = false;
        try {
            m_data.AttachOwnReader(s.connection, job.database);
            attached = true;
            bool superseded = false;
            {
                const std::lock_guard guard(s.mutex);
                superseded = s.stop || s.next;
                s.summing = !superseded;
                s.cancelled = false;
            }
            if (!superseded) {
                fb::Transaction tr(s.connection, {fb::TransactionOptions::ReadCommitted, false, true});
                totals = SumAccJournal(tr, job.query, job.filter);
                tr.commit();
            }
        } catch (const fb::Error &e) {
            // A stopped sum was superseded or given up: nobody waits for it.
            if (e.kind() != fb::ErrorKind::Cancelled)
                error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard guard(s.mutex);
            s.summing = false;
        }
        if (attached)
            m_data.DetachOwnReader(s.connection);
        if (totals)
            QMetaObject::invokeMethod(this, [this, ticket = job.ticket, t = *totals] { answer(ticket, t); },
                                      Qt::QueuedConnection);
        else if (error)
            QMetaObject::invokeMethod(this, [this, ticket = job.ticket, error] { fail(ticket, error); }, Qt::QueuedConnection);

        lock.lock();
        s.busy = false;
        s.idle.notify_all();
    }
}

void TAccJournalTotalsReader::answer(quint64 ticket, const TAccJournalTotals &totals)
{
    if (ticket != m_tickets)
        return;
    m_pending = false;
    emit Summed(totals);
}

void TAccJournalTotalsReader::fail(quint64 ticket, const std::exception_ptr &error)
{
    if (ticket != m_tickets)
        return;
    m_pending = false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        LogError(e, msg(MsgId::JournalTotalsFailed));
        emit Failed(msg(MsgId::JournalTotalsFailed) + QStringLiteral(": ") + ErrorTextForUser(e));
    }
}
