/*
 * Passes a sum to the worker and brings its result back to this object's thread by a queued call.
 * The ticket number and the pending flag are touched on that thread alone; the worker's functions
 * carry copies, and a result whose ticket is no longer the last is dropped.
 */
#include "orders/AccJournalTotalsReader.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "core/Messages.h"

#include "platform/fb/Transaction.h"

TAccJournalTotalsReader::TAccJournalTotalsReader(TFrmData &data, QObject *parent)
    : QObject(parent), m_data(data), m_worker(data)
{
    qRegisterMetaType<TAccJournalTotals>();
}

// The worker member is destroyed before the QObject base, so its functions still find a live
// receiver while it stops.
TAccJournalTotalsReader::~TAccJournalTotalsReader() = default;

void TAccJournalTotalsReader::Request(const TAccJournalQuery &query, const GridRowFilter &filter)
{
    const fb::ConnectionParams database = m_data.OpenConnectionParams();
    if (database.database.isEmpty()) {
        Release();
        return;
    }
    const quint64 ticket = ++m_tickets;
    m_pending = true;
    m_worker.Post(
        database,
        [this, ticket, query, filter](fb::Transaction &tr, const std::atomic<bool> &) -> TOwnReaderWorker::Answer {
            const TAccJournalTotals totals = SumAccJournal(tr, query, filter);
            tr.commit();
            return [this, ticket, totals] {
                QMetaObject::invokeMethod(this, [this, ticket, totals] { answer(ticket, totals); }, Qt::QueuedConnection);
            };
        },
        [this, ticket](const std::exception_ptr &error) {
            QMetaObject::invokeMethod(this, [this, ticket, error] { fail(ticket, error); }, Qt::QueuedConnection);
        });
}

void TAccJournalTotalsReader::Release()
{
    // An answer on its way is not taken any more.
    ++m_tickets;
    m_pending = false;
    m_worker.DropAndWait();
}

void TAccJournalTotalsReader::answer(quint64 ticket, const TAccJournalTotals &totals)
{
    // After tickets 5 and 6, an answer to 5 ends here and the flag stays set for 6.
    if (ticket != m_tickets)
        return;
    // Cleared before the signal, so that a slot may make a new request without its flag being
    // lost.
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
