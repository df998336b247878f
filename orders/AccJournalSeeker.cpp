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
#include <deque>
#include <climits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Where the search lands, and the keys of the orders around it in the
// journal's order from `first` on (as far as the seek went past `from`).
struct Landing
{
    int position = GridSeeker::kNoRow;
    int first = 0;
    std::vector<qint64> keys;
};

// The first position from request.from on whose text begins with what was
// typed among the orders the filter keeps, with the keys of up to `around`
// orders before it and of `around` from it on; GridSeeker::kNoRow when
// there is none, nullopt when the seek was given up meanwhile. Field names
// go into the select quoted, checked as plain names; the rows before `from`
// are skipped by the engine.
std::optional<Landing> seekOrders(fb::Transaction &transaction, const TAccJournalQuery &query,
                                  const GridSeeker::Request &request, int around, const std::atomic<bool> &cancelled)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    QStringList fields{QStringLiteral("ID_DOC"), request.fieldName};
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
    // The keys of the last `around` orders passed over.
    std::deque<qint64> before;
    Landing landing;
    for (int position = request.from; q.next(); ++position) {
        if (cancelled.load(std::memory_order_relaxed))
            return std::nullopt;
        if (landing.position >= 0) {
            if (position - landing.position >= around)
                break;
            landing.keys.push_back(q.value(0).toLongLong());
            continue;
        }
        const bool found =
            request.text(q.value(1)).startsWith(request.typed, Qt::CaseInsensitive) &&
            request.filter.accepts([&](const GridRowFilter::Term &term) { return q.value(2 + int(&term - first)); });
        if (found) {
            landing.position = position;
            landing.first = position - int(before.size());
            landing.keys.assign(before.begin(), before.end());
            landing.keys.push_back(q.value(0).toLongLong());
            continue;
        }
        before.push_back(q.value(0).toLongLong());
        if (int(before.size()) > around)
            before.pop_front();
    }
    return landing;
}

// The journal's rows of the orders, in their order, each with the fields
// named; empty when an order is gone or the select gives other fields.
std::vector<QVariantList> journalRows(fb::Transaction &transaction, const TAccJournalQuery &query,
                                      const std::vector<qint64> &keys, const QStringList &fieldNames)
{
    fb::Query q(transaction, AccJournalZagRowsOf(int(keys.size())));
    q.setParam(QStringLiteral("filter"), query.filter);
    q.setParam(QStringLiteral("sotrname"), query.sotrname);
    for (std::size_t i = 0; i < keys.size(); ++i)
        q.setParam(QStringLiteral("zb_id%1").arg(i), keys[i]);
    q.execute();
    if (q.fieldCount() != fieldNames.size())
        return {};
    for (int f = 0; f < q.fieldCount(); ++f)
        if (q.fieldName(f).compare(fieldNames.at(f), Qt::CaseInsensitive) != 0)
            return {};
    std::unordered_map<qint64, QVariantList> byKey;
    while (q.next()) {
        QVariantList row;
        row.reserve(q.fieldCount());
        for (int f = 0; f < q.fieldCount(); ++f)
            row << (q.isNull(f) ? QVariant() : q.value(f));
        byKey.emplace(row.constFirst().toLongLong(), std::move(row));
    }
    std::vector<QVariantList> rows;
    rows.reserve(keys.size());
    for (const qint64 key : keys) {
        auto it = byKey.find(key);
        if (it == byKey.end())
            return {};
        rows.push_back(std::move(it->second));
    }
    return rows;
}

} // namespace

TAccJournalSeeker::TAccJournalSeeker(TFrmData &data, Dataset &zag, QObject *parent)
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
        QMetaObject::invokeMethod(this, [this, ticket] { answer(ticket, kNoRow, 0, {}); }, Qt::QueuedConnection);
        return;
    }
    // The grid reads on at the row found from a block before it: those
    // rows, and a block from it on, are read here too, beside the window.
    const int around = m_zag.fetchBlock();
    m_worker.Post(
        database,
        [this, ticket, query = AccJournalQueryOf(m_zag), fieldNames = m_zag.fieldNames(), request,
         around](fb::Transaction &tr, const std::atomic<bool> &cancelled) -> TOwnReaderWorker::Answer {
            std::optional<Landing> landing = seekOrders(tr, query, request, around, cancelled);
            if (!landing)
                return {};
            std::vector<QVariantList> rows;
            if (landing->position >= 0)
                rows = journalRows(tr, query, landing->keys, fieldNames);
            tr.commit();
            return [this, ticket, p = landing->position, first = landing->first, rows = std::move(rows)]() mutable {
                QMetaObject::invokeMethod(
                    this, [this, ticket, p, first, rows = std::move(rows)]() mutable { answer(ticket, p, first, std::move(rows)); },
                    Qt::QueuedConnection);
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

void TAccJournalSeeker::answer(quint64 ticket, int position, int first, std::vector<QVariantList> rows)
{
    if (ticket != m_tickets || !m_found)
        return;
    if (!rows.empty())
        m_zag.offerRows(first, std::move(rows));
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
