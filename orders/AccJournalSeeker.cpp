#include "orders/AccJournalSeeker.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "orders/AccJournalSql.h"
#include "orders/AccJournalTotals.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QRegularExpression>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// The first position from request.from on whose text begins with what was
// typed among the orders the filter keeps; GridSeeker::kNoRow when there is
// none, nullopt when the seek was given up meanwhile. Field
// names go into the select quoted, checked as plain names; the rows before
// `from` are skipped by the engine.
std::optional<int> seekOrders(fb::Transaction &transaction, const TAccJournalQuery &query, const GridSeeker::Request &request,
               const std::atomic<bool> &cancelled)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QStringList fields{request.fieldName};
    for (const GridRowFilter::Term &term : request.filter.terms())
        fields << term.fieldName;
    QStringList columns;
    for (const QString &field : fields) {
        if (!plainName.match(field).hasMatch())
            throw std::invalid_argument("the journal's search names no field of its rows");
        columns << QStringLiteral("j.\"%1\"").arg(field);
    }
    // The header's own fields and names are read without the journal's sums
    // of the lines and packages, several times quicker, in the same order.
    const QString alone = AccJournalFieldsAlone(fields);
    const QString select = alone.isEmpty() ? QStringLiteral("select %1 from (%2) j")
                                                 .arg(columns.join(QStringLiteral(", ")), AccJournalZagSelect())
                                           : alone;
    fb::Query q(transaction, select + QStringLiteral(" rows :seek_first to :seek_last"));
    q.setParam(QStringLiteral("dat_beg"), query.dat_beg);
    q.setParam(QStringLiteral("dat_end"), query.dat_end);
    q.setParam(QStringLiteral("filter"), query.filter);
    q.setParam(QStringLiteral("sotrname"), query.sotrname);
    q.setParam(QStringLiteral("seek_first"), qint64(request.from) + 1);
    q.setParam(QStringLiteral("seek_last"), qint64(INT_MAX));
    q.execute();
    const GridRowFilter::Term *first = request.filter.terms().data();
    for (int position = request.from; q.next(); ++position) {
        if (cancelled.load(std::memory_order_relaxed))
            return std::nullopt;
        if (!request.text(q.value(0)).startsWith(request.typed, Qt::CaseInsensitive))
            continue;
        if (request.filter.accepts([&](const GridRowFilter::Term &term) { return q.value(1 + int(&term - first)); }))
            return position;
    }
    return GridSeeker::kNoRow;
}

} // namespace

// What the window's thread and the seeker's thread share, under the mutex.
struct TAccJournalSeeker::Shared
{
    struct Job
    {
        quint64 ticket = 0;
        fb::ConnectionParams database;
        TAccJournalQuery query;
        GridSeeker::Request request;
    };

    std::mutex mutex;
    std::condition_variable wake; // a job, or the end
    std::condition_variable idle; // the thread holds no attachment
    std::optional<Job> next;
    bool stop = false;
    bool busy = false;    // a job is taken: attaching, seeking or letting go
    bool seeking = false; // the seek runs on the connection: a cancel stops it
    std::atomic<bool> cancelled = false;
    fb::Connection connection;

    // Stops the seek that runs, if any.
    void cancel()
    {
        if (seeking && !cancelled.exchange(true))
            connection.cancelOperation();
    }
};

TAccJournalSeeker::TAccJournalSeeker(TFrmData &data, const Dataset &zag, QObject *parent)
    : QObject(parent), m_data(data), m_zag(zag), m_shared(std::make_unique<Shared>())
{
}

TAccJournalSeeker::~TAccJournalSeeker()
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

bool TAccJournalSeeker::canSeek(const QString &fieldName) const
{
    return m_zag.isActive() && m_zag.fieldIndex(fieldName) >= 0 && fieldName.compare(QLatin1String("PRIM"), Qt::CaseInsensitive) != 0;
}

void TAccJournalSeeker::seek(const Request &request, std::function<void(int position)> found)
{
    const fb::ConnectionParams database = m_data.OpenConnectionParams();
    const quint64 ticket = ++m_tickets;
    m_found = std::move(found);
    if (database.database.isEmpty()) {
        // No database: no row answers.
        QMetaObject::invokeMethod(this, [this, ticket] { answer(ticket, kNoRow); }, Qt::QueuedConnection);
        return;
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->next = Shared::Job{ticket, database, AccJournalQueryOf(m_zag), request};
        m_shared->cancel();
    }
    m_shared->wake.notify_all();
}

void TAccJournalSeeker::cancel()
{
    // An answer on its way is not taken any more.
    ++m_tickets;
    m_found = nullptr;
    if (!m_thread.joinable())
        return;
    const std::lock_guard lock(m_shared->mutex);
    m_shared->next.reset();
    m_shared->cancel();
}

void TAccJournalSeeker::Release()
{
    cancel();
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_shared->mutex);
    m_shared->idle.wait(lock, [this] { return !m_shared->busy; });
}

void TAccJournalSeeker::run()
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

        std::optional<int> position;
        std::exception_ptr error;
        bool attached = false;
        try {
            m_data.AttachOwnReader(s.connection, job.database);
            attached = true;
            bool superseded = false;
            {
                const std::lock_guard guard(s.mutex);
                superseded = s.stop || s.next;
                s.seeking = !superseded;
                s.cancelled = false;
            }
            if (!superseded) {
                fb::Transaction tr(s.connection, {fb::TransactionOptions::ReadCommitted, false, true});
                position = seekOrders(tr, job.query, job.request, s.cancelled);
                if (position)
                    tr.commit();
            }
        } catch (const fb::Error &e) {
            // A stopped seek was superseded or given up: nobody waits for it.
            if (e.kind() != fb::ErrorKind::Cancelled)
                error = std::current_exception();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard guard(s.mutex);
            s.seeking = false;
        }
        if (attached)
            m_data.DetachOwnReader(s.connection);
        if (position)
            QMetaObject::invokeMethod(this, [this, ticket = job.ticket, p = *position] { answer(ticket, p); },
                                      Qt::QueuedConnection);
        else if (error)
            QMetaObject::invokeMethod(this, [this, ticket = job.ticket, error] { fail(ticket, error); }, Qt::QueuedConnection);

        lock.lock();
        s.busy = false;
        s.idle.notify_all();
    }
}

void TAccJournalSeeker::answer(quint64 ticket, int position)
{
    if (ticket != m_tickets || !m_found)
        return;
    const auto found = std::exchange(m_found, nullptr);
    found(position);
}

void TAccJournalSeeker::fail(quint64 ticket, const std::exception_ptr &error)
{
    if (ticket != m_tickets || !m_found)
        return;
    // The grid reads the rows itself then: the search still finds its row.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        LogError(e);
    }
    const auto found = std::exchange(m_found, nullptr);
    found(kUnknown);
}
