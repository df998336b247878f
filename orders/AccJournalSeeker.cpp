#include "orders/AccJournalSeeker.h"

#include "core/DbError.h"
#include "core/FrmData.h"
#include "orders/AccJournalSql.h"
#include "orders/AccJournalTotals.h"

#include "platform/dataset/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"

#include <QRegularExpression>

#include <atomic>
#include <climits>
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

TAccJournalSeeker::TAccJournalSeeker(TFrmData &data, const Dataset &zag, QObject *parent)
    : QObject(parent), m_data(data), m_zag(zag), m_worker(data, kKeepAttachment),
      m_keeper(data.AddOwnReaderKeeper([this] { Release(); }))
{
}

TAccJournalSeeker::~TAccJournalSeeker()
{
    m_data.RemoveOwnReaderKeeper(m_keeper);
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
    m_worker.Post(
        database,
        [this, ticket, query = AccJournalQueryOf(m_zag), request](fb::Transaction &tr,
                                                                   const std::atomic<bool> &cancelled) -> TOwnReaderWorker::Answer {
            const std::optional<int> position = seekOrders(tr, query, request, cancelled);
            if (!position)
                return {};
            tr.commit();
            return [this, ticket, p = *position] {
                QMetaObject::invokeMethod(this, [this, ticket, p] { answer(ticket, p); }, Qt::QueuedConnection);
            };
        },
        [this, ticket](const std::exception_ptr &error) {
            QMetaObject::invokeMethod(this, [this, ticket, error] { fail(ticket, error); }, Qt::QueuedConnection);
        });
}

void TAccJournalSeeker::cancel()
{
    // An answer on its way is not taken any more.
    ++m_tickets;
    m_found = nullptr;
    m_worker.Drop();
}

void TAccJournalSeeker::Release()
{
    cancel();
    m_worker.DropAndWait();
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
