#include "platform/dataset/Dataset.h"

#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Savepoint.h"
#include "platform/fb/SqlText.h"
#include "platform/fb/Transaction.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <ibase.h>

struct Dataset::Cursor
{
    explicit Cursor(fb::Transaction &transaction) : query(transaction) {}
    fb::Query query;
    bool atEnd = false;
    bool executed = true; // prepared only, executed at its first reading
    // A reading beside that failed on the way: thrown at the next reading
    // here, as that reading would have thrown it.
    std::exception_ptr failed;
};

struct Dataset::Flight
{
    quint64 number = 0;
    bool executes = false; // the cursor, before its rows
    // Or rows skipped over, by a statement of their own, while no row was
    // removed (removals move the rows).
    std::optional<Stretch> stretch;
    std::unique_ptr<fb::Query> rowsQuery;
    quint64 removals = 0;
    std::atomic<bool> done = false;
    // Written by the thread until done: one of the dataset's two stores
    // for rows read beside, the other free for the next reading.
    ColumnStore *rows = nullptr;
    bool atEnd = false;
    std::exception_ptr error;
};

// The thread the readings beside run on, kept from one reading to the next:
// a thread started for each reading made every row read there cost about a
// third more (on 100,000 orders the filter row read them in 5 s, not 3.5 s).
struct Dataset::Reader
{
    Reader() { thread = std::thread([this] { serve(); }); }
    ~Reader()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }
    // Runs the work there; any given before has run.
    void run(std::function<void()> next)
    {
        {
            const std::lock_guard lock(mutex);
            work = std::move(next);
        }
        changed.notify_all();
    }
    // Returns once the work given has run.
    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !work; });
    }

private:
    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || work; });
            if (!work)
                return;
            lock.unlock();
            work();
            lock.lock();
            work = nullptr;
            changed.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> work; // set while it is to run or runs
    bool stopping = false;
    std::thread thread;
};

namespace {

const QString kOldPrefix = QStringLiteral("OLD_");

// Blocks read on each side of a row skipped over when its value is asked.
constexpr int kSkippedReach = 5;
// A reading beside of any block reads up to this many blocks while this
// time has not passed.
constexpr int kBesideBlocks = 20;
constexpr qint64 kBesideMs = 20;
// How far the rows of a stretch skipped over are looked for when rows were
// added or deleted elsewhere before it since the jump.
constexpr int kMovedReach = 16;

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

Dataset::Dataset(fb::Transaction &transaction, QObject *parent) : QObject(parent), m_transaction(transaction)
{
}

Dataset::~Dataset()
{
    if (m_flight)
        m_reader->wait();
}

void Dataset::setSelectSql(const QString &sql)
{
    m_selectSql = sql;
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toUpper(), value);
}

QVariant Dataset::param(const QString &name) const
{
    return m_params.value(name.toUpper());
}

void Dataset::setMaster(Dataset *master)
{
    disconnect(m_masterMoved);
    m_master = master;
    if (master)
        m_masterMoved = connect(master, &Dataset::currentRowChanged, this, [this] { masterMoved(); });
}

void Dataset::masterMoved()
{
    // A detail that was never opened stays closed.
    if (!isActive())
        return;
    reopen();
}

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Dataset::open()
{
    close();
    if (beforeOpen)
        beforeOpen(*this);
    auto cursor = std::make_unique<Cursor>(m_transaction);
    cursor->query.prepare(m_selectSql);
    bindSelectParams(cursor->query);
    cursor->query.execute();
    QStringList fields;
    QList<QMetaType::Type> types;
    for (int i = 0; i < cursor->query.fieldCount(); ++i) {
        fields.append(cursor->query.fieldName(i).toUpper());
        types.append(cursor->query.valueType(i));
    }

    emit aboutToReset();
    m_cursor = std::move(cursor);
    m_offer.reset();
    m_fields = fields;
    m_types = types;
    m_store.reset(types);
    for (ColumnStore &rows : m_besideRows)
        rows.reset(types);
    m_order.clear();
    m_unread = 0;
    m_changeOf.clear();
    m_deferredRead.clear();
    m_fieldIndexes.clear();
    // The first of equal names wins.
    for (qsizetype i = m_fields.size() - 1; i >= 0; --i)
        m_fieldIndexes.insert(m_fields[i], int(i));
    for (Deferred &d : m_deferred)
        d.field = m_fieldIndexes.value(d.name, -1);
    m_state = Browse;
    readRows(m_fetchBlock);
    m_current = m_order.empty() ? -1 : 0;
    emit reset();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void Dataset::bindSelectParams(fb::Query &query) const
{
    for (const QString &name : query.paramNames()) {
        QVariant value = m_params.value(name);
        if (m_master && m_master->fieldIndex(name) >= 0)
            value = m_master->currentRow() >= 0 ? m_master->field(name) : QVariant();
        query.setParam(name, value);
    }
}

std::optional<QVariantList> Dataset::fieldValues(const QString &field) const
{
    const QString sql = m_fieldValuesSql ? m_fieldValuesSql(field.toUpper()) : QString();
    if (sql.isEmpty())
        return std::nullopt;
    fb::Query query(m_transaction);
    query.prepare(sql);
    bindSelectParams(query);
    query.execute();
    if (query.fieldCount() != 1)
        throw fb::Error(QStringLiteral("A field's values are read by a select of one column"));
    // Decoded as the rows' own values are, nulls included.
    ColumnStore store;
    store.reset({query.valueType(0)});
    QVariantList values;
    while (query.next())
        values.append(store.value(store.appendFrom(query), 0));
    return values;
}

void Dataset::setDeferredField(const QString &name, const QString &sql)
{
    m_deferred.push_back({name.toUpper(), sql, m_fieldIndexes.value(name.toUpper(), -1)});
}

void Dataset::setDeferredRead(quint32 slot) const
{
    if (m_deferred.empty())
        return;
    if (slot >= m_deferredRead.size())
        m_deferredRead.resize(size_t(slot) + 1, false);
    m_deferredRead[slot] = true;
}

void Dataset::readDeferred(quint32 slot) const
{
    if (m_deferred.empty() || (slot < m_deferredRead.size() && m_deferredRead[slot]))
        return;
    const QVariantList values = m_store.row(slot);
    for (const Deferred &d : m_deferred) {
        if (d.field < 0)
            continue;
        fb::Query query(m_transaction, d.sql);
        bind(query, values, values);
        query.execute();
        m_store.setValue(slot, d.field, query.next() && !query.isNull(0) ? query.value(0) : QVariant());
    }
    setDeferredRead(slot);
}

void Dataset::close()
{
    if (m_state == Inactive)
        return;
    dropBeside();
    emit aboutToReset();
    m_cursor.reset();
    m_offer.reset();
    m_store.clear();
    m_order.clear();
    m_unread = 0;
    m_changeOf.clear();
    m_deferredRead.clear();
    m_changes.clear();
    m_buffer.clear();
    m_selected.clear();
    m_current = -1;
    m_state = Inactive;
    emit reset();
    emit stateChanged(m_state);
    emit currentRowChanged(m_current);
}

void Dataset::reopen()
{
    open();
}

bool Dataset::canFetchMore() const
{
    return m_cursor && !m_cursor->atEnd;
}

void Dataset::fetchMore(int rows)
{
    const int first = rowCount();
    if (landBeside(true) && rowCount() > first)
        return;
    if (!canFetchMore())
        return;
    readRows(rows > 0 ? rows : m_fetchBlock);
    if (rowCount() > first && m_current < 0 && m_state == Browse) {
        m_current = 0;
        emit currentRowChanged(m_current);
    }
}

void Dataset::requestMore(bool anyBlock)
{
    // A reading beside, answered or not, stands for this one.
    if (m_flight) {
        landBeside(false);
        return;
    }
    if (!canFetchMore())
        return;
    // A cursor that skipTo() positioned costs the database the rows before
    // it; a transaction not running would be started there.
    const bool execute = !m_cursor->executed;
    if ((!execute && !anyBlock) || !m_transaction.isActive()) {
        fetchMore();
        return;
    }
    m_cursor->executed = true;
    auto flight = std::make_unique<Flight>();
    flight->number = ++m_flights;
    flight->executes = execute;
    Flight *f = flight.get();
    fb::Query *query = &m_cursor->query;
    // The same attachment and transaction, so the rows are those the
    // select gives here; the engine serves this thread's other statements
    // in turn.
    // A reading of any block goes on for a few blocks more while they come
    // quickly: each reading costs the window a round trip.
    fly(std::move(flight), [f, query, execute, anyBlock, block = m_fetchBlock] {
        QElapsedTimer spent;
        spent.start();
        if (execute)
            query->execute();
        f->rows->dropRows();
        for (int count = block; int(f->rows->slotCount()) < count;) {
            if (!query->next()) {
                f->atEnd = true;
                break;
            }
            f->rows->appendFrom(*query);
            if (anyBlock && int(f->rows->slotCount()) == count && count < kBesideBlocks * block &&
                spent.elapsed() < kBesideMs)
                count += block;
        }
    });
}

void Dataset::requestRow(int row)
{
    if (m_flight) {
        landBeside(false);
        return;
    }
    if (row < 0 || row >= rowCount() || isRowRead(row) || !m_transaction.isActive())
        return;
    const Stretch stretch = skippedStretch(row, false);
    auto flight = std::make_unique<Flight>();
    flight->number = ++m_flights;
    flight->stretch = stretch;
    flight->removals = m_removals;
    flight->rowsQuery = std::make_unique<fb::Query>(m_transaction);
    prepareRows(*flight->rowsQuery, stretch.from, stretch.to);
    Flight *f = flight.get();
    fly(std::move(flight), [f] {
        fb::Query &query = *f->rowsQuery;
        query.execute();
        f->rows->dropRows();
        while (query.next())
            f->rows->appendFrom(query);
    });
}

void Dataset::fly(std::unique_ptr<Flight> flight, std::function<void()> read)
{
    Flight *f = flight.get();
    // Readings in turn alternate between the stores: the one before is
    // still being placed when the next starts.
    f->rows = &m_besideRows[f->number % 2];
    if (!m_reader)
        m_reader = std::make_unique<Reader>();
    m_reader->run([this, f, read = std::move(read)] {
        try {
            read();
        } catch (...) {
            f->error = std::current_exception();
        }
        f->done = true;
        QMetaObject::invokeMethod(this, [this, number = f->number] {
            if (m_flight && m_flight->number == number)
                landBeside(true);
        }, Qt::QueuedConnection);
    });
    m_flight = std::move(flight);
}

bool Dataset::landBeside(bool wait)
{
    if (!m_flight || (!wait && !m_flight->done))
        return false;
    m_reader->wait();
    const std::unique_ptr<Flight> f = std::move(m_flight);
    if (f->stretch) {
        // Taken while its rows are still skipped over where they were; else
        // (or on a failure) a value asked for reads them here.
        const Stretch &s = *f->stretch;
        bool unread = !f->error && f->removals == m_removals && s.last < rowCount();
        for (int r = s.first; unread && r <= s.last; ++r)
            unread = m_order[size_t(r)] == kUnread;
        if (unread) {
            std::vector<quint32> read;
            read.reserve(f->rows->slotCount());
            for (quint32 r = 0; r < f->rows->slotCount(); ++r)
                read.push_back(m_store.appendRowOf(*f->rows, r));
            placeSkipped(s, std::move(read));
        }
        emit readBesideEnded();
        return true;
    }
    if (f->error) {
        // A cursor that did not run runs again here when next asked, where
        // the error reaches the caller.
        if (f->executes) {
            m_cursor->query.close();
            m_cursor->executed = false;
        } else {
            m_cursor->failed = f->error;
        }
        emit readBesideEnded();
        return true;
    }
    if (f->atEnd) {
        m_cursor->atEnd = true;
        m_cursor->query.close();
    }
    // Taken out of the store read into, then told, so that a reader going
    // on starts its next reading while these rows are placed.
    std::vector<quint32> rows;
    rows.reserve(f->rows->slotCount());
    for (quint32 r = 0; r < f->rows->slotCount(); ++r)
        rows.push_back(m_store.appendRowOf(*f->rows, r));
    emit readBesideEnded();
    const int first = rowCount();
    appendRows(rows);
    if (rowCount() > first && m_current < 0 && m_state == Browse) {
        m_current = 0;
        emit currentRowChanged(m_current);
    }
    return true;
}

void Dataset::dropBeside()
{
    if (!m_flight)
        return;
    m_reader->wait();
    m_flight.reset();
}

void Dataset::fetchAll()
{
    while (canFetchMore())
        fetchMore(m_fetchBlock);
    readSkippedRows();
}

void Dataset::prepareRows(fb::Query &query, int first, int last) const
{
    // The same select and parameters: the rows come in the same order.
    query.prepare(m_rowsSql.isEmpty()
                      ? QStringLiteral("select * from (%1) zb_rows rows :zb_rows_first to :zb_rows_last").arg(m_selectSql)
                      : m_rowsSql);
    bindSelectParams(query);
    query.setParam(QStringLiteral("ZB_ROWS_FIRST"), qint64(first) + 1);
    query.setParam(QStringLiteral("ZB_ROWS_LAST"), qint64(last) + 1);
}

bool Dataset::skipTo(int row)
{
    // A block before the row stays held too: the view shows rows above it.
    const int first = row - m_fetchBlock;
    // Rows read beside for this jump take the place of its reading when they
    // hold the rows from `first` to `row`; any other is stale.
    std::optional<Offer> offer = std::exchange(m_offer, std::nullopt);
    landBeside(true);
    if (m_state != Browse || hasPendingUpdates() || !canFetchMore() || first <= rowCount())
        return false;
    const bool offered = offer && offer->first <= first && offer->first + int(offer->rows.size()) > row;
    const int after = offered ? offer->first + int(offer->rows.size()) : first;
    auto cursor = std::make_unique<Cursor>(m_transaction);
    try {
        prepareRows(cursor->query, after, INT_MAX - 1);
        if (offered)
            cursor->executed = false;
        else
            cursor->query.execute();
    } catch (const fb::Error &) {
        // A select the engine cannot read by rows (as a derived table) is
        // read on as before.
        return false;
    }
    const int skipped = rowCount();
    emit rowsAboutToBeAppended(skipped, first - 1);
    m_order.resize(size_t(first), kUnread);
    m_unread += first - skipped;
    emit rowsAppended(skipped, first - 1);
    m_cursor = std::move(cursor);
    if (!offered) {
        readRows(2 * m_fetchBlock);
        return true;
    }
    std::vector<quint32> rows;
    for (auto it = offer->rows.cbegin() + (first - offer->first); it != offer->rows.cend(); ++it) {
        const quint32 slot = m_store.appendSlot();
        m_store.setRow(slot, *it);
        rows.push_back(slot);
    }
    appendRows(rows);
    return true;
}

void Dataset::offerRows(int first, std::vector<QVariantList> rows)
{
    m_offer = Offer{first, std::move(rows)};
}

int Dataset::firstSkipped() const
{
    if (m_unread == 0)
        return -1;
    const auto it = std::find(m_order.begin(), m_order.end(), kUnread);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

void Dataset::readSkippedRows()
{
    for (int row = firstSkipped(); row >= 0; row = firstSkipped())
        readSkipped(row, true);
}

Dataset::Stretch Dataset::skippedStretch(int row, bool wholeStretch) const
{
    // Blocks around the row, within the stretch skipped over: the database
    // goes through the rows before them again for each reading, so a few
    // blocks at once spare the next readings of a view scrolled there.
    const int reach = wholeStretch ? INT_MAX : kSkippedReach * m_fetchBlock;
    Stretch s{row, row, 0, 0};
    while (s.first > 0 && m_order[size_t(s.first) - 1] == kUnread && row - s.first < reach)
        --s.first;
    while (s.last + 1 < rowCount() && m_order[size_t(s.last) + 1] == kUnread && s.last - row < reach)
        ++s.last;
    // Rows added or deleted elsewhere since the jump move the stretch's rows
    // up or down: a few rows more are read on either side, and the stretch
    // takes the rows between the rows held around it, found among them.
    const bool heldBefore = s.first > 0 && m_order[size_t(s.first) - 1] != kUnread;
    const bool heldAfter = s.last + 1 < rowCount() && m_order[size_t(s.last) + 1] != kUnread;
    s.from = heldBefore ? std::max(0, s.first - 1 - kMovedReach) : s.first;
    s.to = heldAfter ? s.last + 1 + kMovedReach : s.last;
    return s;
}

void Dataset::readSkipped(int row, bool wholeStretch) const
{
    const Stretch s = skippedStretch(row, wholeStretch);
    fb::Query query(m_transaction);
    prepareRows(query, s.from, s.to);
    query.execute();
    std::vector<quint32> read;
    while (query.next())
        read.push_back(m_store.appendFrom(query));
    placeSkipped(s, std::move(read));
}

void Dataset::placeSkipped(const Stretch &s, std::vector<quint32> read) const
{
    const int first = s.first;
    const int last = s.last;
    const int from = s.from;
    const int count = last - first + 1;
    // The rows held on either side were read with the stretch.
    const bool heldBefore = from < first;
    const bool heldAfter = s.to > last;
    const auto find = [&](int row) {
        const int expected = row - from;
        const int lo = std::max(0, expected - kMovedReach);
        const int hi = std::min(int(read.size()) - 1, expected + kMovedReach);
        for (int distance = 0; expected - distance >= lo || expected + distance <= hi; ++distance)
            for (const int at : {expected - distance, expected + distance})
                if (at >= lo && at <= hi && sameRow(read[size_t(at)], m_order[size_t(row)]))
                    return at;
        return -1;
    };
    const int before = heldBefore ? find(first - 1) : -1;
    const int after = heldAfter ? find(last + 1) : -1;
    int begin = first - from;
    if (before >= 0)
        begin = before + 1;
    else if (after >= 0)
        begin = std::max(0, after - count);
    const int end = after >= begin ? after : begin + count;
    // Rows gone since are empty rows here, as a row read is until reopened;
    // rows added since are not shown, as in the rows read before.
    for (int r = 0; r < count; ++r) {
        const int at = begin + r;
        m_order[size_t(first + r)] = at < end && at < int(read.size()) ? std::exchange(read[size_t(at)], kUnread)
                                                                          : m_store.appendSlot();
    }
    for (const quint32 slot : read)
        if (slot != kUnread)
            m_store.clearSlot(slot);
    m_unread -= count;
    emit const_cast<Dataset *>(this)->rowsRead(first, last);
}

bool Dataset::sameRow(quint32 a, quint32 b) const
{
    for (int field = 0; field < m_store.fieldCount(); ++field) {
        const bool deferred = std::any_of(m_deferred.begin(), m_deferred.end(),
                                          [field](const Deferred &d) { return d.field == field; });
        if (!deferred && !sameValue(m_store.value(a, field), m_store.value(b, field)))
            return false;
    }
    return true;
}

void Dataset::readRows(int count)
{
    if (!m_cursor || m_cursor->atEnd)
        return;
    if (m_cursor->failed)
        std::rethrow_exception(std::exchange(m_cursor->failed, nullptr));
    fb::Query &q = m_cursor->query;
    if (!m_cursor->executed) {
        q.execute();
        m_cursor->executed = true;
    }
    // Each value decoded once, into its column; the rows join the order
    // shown when they are announced.
    std::vector<quint32> fetched;
    while (int(fetched.size()) < count) {
        if (!q.next()) {
            m_cursor->atEnd = true;
            break;
        }
        fetched.push_back(m_store.appendFrom(q));
    }
    if (m_cursor->atEnd)
        q.close();
    appendRows(fetched);
}

void Dataset::appendRows(const std::vector<quint32> &added)
{
    if (added.empty())
        return;
    const int first = rowCount();
    const int last = first + int(added.size()) - 1;
    // The first rows come while opening, with reset(); later ones are
    // announced whatever the state, a row being edited included.
    const bool announce = first > 0;
    if (announce)
        emit rowsAboutToBeAppended(first, last);
    m_order.insert(m_order.end(), added.begin(), added.end());
    if (announce)
        emit rowsAppended(first, last);
}

int Dataset::fieldIndex(const QString &name) const
{
    // Callers mostly name fields as the select gives them: no upper-cased
    // copy for those.
    if (const auto it = m_fieldIndexes.constFind(name); it != m_fieldIndexes.cend())
        return *it;
    return m_fieldIndexes.value(name.toUpper(), -1);
}

int Dataset::checkedField(const QString &name) const
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw fb::Error(QStringLiteral("Field %1 not found").arg(name));
    return field;
}

QVariant Dataset::value(int row, int field) const
{
    if (row < 0 || row >= rowCount() || field < 0 || field >= fieldCount())
        return QVariant();
    for (const Deferred &d : m_deferred)
        if (d.field == field)
            readDeferred(slotOf(row));
    return m_store.value(slotOf(row), field);
}

QVariant Dataset::value(int row, const QString &name) const
{
    return value(row, fieldIndex(name));
}

void Dataset::setCurrentRow(int row)
{
    if (m_state == Insert || m_state == Edit)
        throw fb::Error(QStringLiteral("Dataset not in browse mode"));
    if (row < -1 || row >= rowCount() || (row == -1 && !m_order.empty()))
        return;
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

QVariant Dataset::field(const QString &name) const
{
    const int index = checkedField(name);
    if (m_state == Insert || m_state == Edit)
        return m_buffer.at(index);
    return value(m_current, index);
}

void Dataset::setField(const QString &name, const QVariant &value)
{
    if (m_state != Insert && m_state != Edit)
        throw fb::Error(QStringLiteral("Dataset not in edit or insert mode"));
    m_buffer[checkedField(name)] = value;
}

void Dataset::append()
{
    if (m_state != Browse)
        throw fb::Error(QStringLiteral("Dataset not in browse mode"));
    m_buffer = QVariantList(fieldCount());
    setState(Insert);
    if (afterInsert)
        afterInsert(*this);
}

void Dataset::edit()
{
    if (m_state == Edit)
        return;
    if (m_state != Browse || m_current < 0)
        throw fb::Error(QStringLiteral("Cannot edit: no current row"));
    m_buffer = rowOf(slotOf(m_current));
    setState(Edit);
}

void Dataset::post()
{
    if (m_state != Insert && m_state != Edit)
        return;
    if (beforePost)
        beforePost(*this);
    if (m_state == Insert) {
        const int row = rowCount();
        m_changes.push_back({Change::Insert, m_buffer, {}});
        emit rowsAboutToBeAppended(row, row);
        const quint32 slot = m_store.appendSlot();
        m_store.setRow(slot, m_buffer);
        setDeferredRead(slot);
        setChangeOf(slot, int(m_changes.size()) - 1);
        m_order.push_back(slot);
        m_buffer.clear();
        m_state = Browse;
        emit rowsAppended(row, row);
        m_current = row;
        emit currentRowChanged(row);
    } else {
        const quint32 slot = slotOf(m_current);
        if (const int change = changeOf(slot); change >= 0) {
            m_changes[size_t(change)].values = m_buffer;
        } else {
            m_changes.push_back({Change::Modify, m_buffer, rowOf(slot)});
            setChangeOf(slot, int(m_changes.size()) - 1);
        }
        m_store.setRow(slot, m_buffer);
        m_buffer.clear();
        m_state = Browse;
        emit rowChanged(m_current);
    }
    emit stateChanged(m_state);
    if (afterPost)
        afterPost(*this);
}

void Dataset::cancel()
{
    if (m_state != Insert && m_state != Edit)
        return;
    m_buffer.clear();
    setState(Browse);
}

void Dataset::remove()
{
    if (m_state == Insert || m_state == Edit)
        cancel();
    if (m_state != Browse || m_current < 0)
        throw fb::Error(QStringLiteral("Cannot delete: no current row"));
    if (beforeDelete)
        beforeDelete(*this);
    const int index = m_current;
    const quint32 slot = slotOf(index);
    const int change = changeOf(slot);
    if (change >= 0 && m_changes[size_t(change)].kind == Change::Insert) {
        m_changes[size_t(change)].kind = Change::None;
    } else if (change >= 0) {
        Change &c = m_changes[size_t(change)];
        c.kind = Change::Delete;
        c.values = c.original;
    } else {
        const QVariantList values = rowOf(slot);
        m_changes.push_back({Change::Delete, values, values});
    }
    dropRow(index);
    if (afterDelete)
        afterDelete(*this);
}

void Dataset::dropRow(int index)
{
    ++m_removals;
    emit rowAboutToBeRemoved(index);
    const quint32 slot = slotOf(index);
    m_order.erase(m_order.begin() + index);
    // The slot is not used again: its texts go now.
    m_store.clearSlot(slot);
    setChangeOf(slot, -1);
    m_selected.removeAll(index);
    for (int &s : m_selected)
        if (s > index)
            --s;
    m_current = m_order.empty() ? -1 : qMin(index, rowCount() - 1);
    emit rowRemoved(index);
    emit currentRowChanged(m_current);
}

bool Dataset::hasPendingUpdates() const
{
    for (const Change &c : m_changes)
        if (c.kind != Change::None)
            return true;
    return false;
}

void Dataset::bind(fb::Query &query, const QVariantList &values, const QVariantList &original) const
{
    for (const QString &name : query.paramNames()) {
        const bool old = name.startsWith(kOldPrefix) && fieldIndex(name) < 0;
        const QString fieldName = old ? name.mid(kOldPrefix.size()) : name;
        const int field = fieldIndex(fieldName);
        if (field < 0) {
            if (!m_params.contains(name))
                throw fb::Error(QStringLiteral("Field %1 not found").arg(fieldName));
            query.setParam(name, m_params.value(name));
            continue;
        }
        const QVariantList &source = old && !original.isEmpty() ? original : values;
        query.setParam(name, source.at(field));
    }
}

std::optional<Dataset::StoredRow> Dataset::storedRow() const
{
    const std::optional<fb::UpdateParts> update = fb::splitUpdate(m_modifySql);
    if (!update)
        return std::nullopt;
    StoredRow row;
    QStringList columns;
    for (const QString &column : update->columns) {
        const int field = fieldIndex(column);
        if (field < 0)
            continue;
        columns.append(column);
        row.fields.append(field);
    }
    row.sql = QStringLiteral("select %1 from %2 where %3 with lock")
                  .arg(columns.isEmpty() ? QStringLiteral("1") : columns.join(QStringLiteral(", ")), update->target,
                       update->condition);
    return row;
}

void Dataset::checkUnchanged(const Change &c, const fb::Query &modify, const std::optional<StoredRow> &stored) const
{
    const fb::Error changed(QStringLiteral("The row was changed by another user since it was read"), -913,
                            isc_update_conflict, m_modifySql);
    // Already what this write stores: nothing of the other change is lost.
    const auto kept = [&c](const QVariant &now, int field) {
        return sameValue(now, c.original.at(field)) || sameValue(now, c.values.at(field));
    };
    if (m_refreshSql.isEmpty()) {
        if (!stored)
            throw fb::Error(QStringLiteral("Cannot tell whether the row changed since it was read: the modification "
                                           "is no plain update and there is no refresh statement"),
                            m_modifySql);
        fb::Query current(m_transaction, stored->sql);
        bind(current, c.values, c.original);
        current.execute();
        if (!current.next())
            throw changed;
        for (qsizetype i = 0; i < stored->fields.size(); ++i)
            if (!kept(current.value(int(i)), stored->fields.at(i)))
                throw changed;
        return;
    }
    fb::Query current(m_transaction, m_refreshSql);
    bind(current, c.original, c.original);
    current.execute();
    if (!current.next())
        throw changed;
    QSet<int> written;
    for (const QString &name : modify.paramNames()) {
        if (!name.startsWith(kOldPrefix) || fieldIndex(name) >= 0)
            written.insert(fieldIndex(name));
    }
    for (int i = 0; i < current.fieldCount(); ++i) {
        const int field = fieldIndex(current.fieldName(i));
        if (field < 0 || !written.contains(field))
            continue;
        if (!kept(current.value(i), field))
            throw changed;
    }
}

void Dataset::setChangeOf(quint32 slot, int change)
{
    if (slot >= m_changeOf.size()) {
        if (change < 0)
            return;
        m_changeOf.resize(size_t(slot) + 1, -1);
    }
    m_changeOf[slot] = change;
}

void Dataset::readBack(quint32 slot, const StoredRow &stored)
{
    if (stored.fields.isEmpty())
        return;
    fb::Query current(m_transaction, stored.sql);
    const QVariantList values = m_store.row(slot);
    bind(current, values, values);
    current.execute();
    if (!current.next())
        return;
    for (qsizetype i = 0; i < stored.fields.size(); ++i)
        m_store.setValue(slot, stored.fields.at(i), current.value(int(i)));
}

void Dataset::applyUpdates()
{
    if (m_state == Insert || m_state == Edit)
        post();
    if (!hasPendingUpdates())
        return;
    // Without a refresh statement the modification's own table and key tell
    // what a row holds now.
    const std::optional<StoredRow> stored = m_refreshSql.isEmpty() ? storedRow() : std::nullopt;
    std::vector<int> reread;
    {
        fb::Savepoint unit(m_transaction);
        std::unique_ptr<fb::Query> statements[3];
        const QString *sql[3] = {&m_deleteSql, &m_modifySql, &m_insertSql};
        for (const Change &c : m_changes) {
            if (c.kind == Change::None)
                continue;
            const int kind = c.kind == Change::Delete ? 0 : c.kind == Change::Modify ? 1 : 2;
            if (sql[kind]->isEmpty())
                throw fb::Error(QStringLiteral("No statement to write the changes"));
            if (!statements[kind])
                statements[kind] = std::make_unique<fb::Query>(m_transaction, *sql[kind]);
            if (c.kind == Change::Modify)
                checkUnchanged(c, *statements[kind], stored);
            bind(*statements[kind], c.values, c.original);
            statements[kind]->execute();
        }
        // The written rows as the database keeps them (rounded, converted),
        // so that the next check compares like with like.
        if (stored) {
            for (size_t r = 0; r < m_order.size(); ++r) {
                const int change = changeOf(m_order[r]);
                if (change >= 0 && m_changes[size_t(change)].kind != Change::Delete) {
                    readBack(m_order[r], *stored);
                    reread.push_back(int(r));
                }
            }
        }
        unit.release();
    }
    m_changes.clear();
    m_changeOf.clear();
    for (int row : reread)
        emit rowChanged(row);
}

void Dataset::cancelUpdates()
{
    if (m_state == Insert || m_state == Edit)
        cancel();
    if (!isActive())
        return;
    const int current = m_current;
    open();
    while (current >= rowCount() && canFetchMore())
        fetchMore();
    setCurrentRow(qMin(current, rowCount() - 1));
}

bool Dataset::refreshRow()
{
    if (m_state != Browse || m_current < 0)
        return false;
    if (m_refreshSql.isEmpty())
        throw fb::Error(QStringLiteral("No refresh statement"));
    fb::Query query(m_transaction, m_refreshSql);
    const quint32 slot = slotOf(m_current);
    const int change = changeOf(slot);
    const QVariantList values = m_store.row(slot);
    bind(query, values, change >= 0 ? m_changes[size_t(change)].original : values);
    query.execute();
    if (!query.next()) {
        dropRow(m_current);
        return false;
    }
    bool deferredRead = !m_deferred.empty();
    for (const Deferred &d : m_deferred)
        deferredRead = deferredRead && (d.field < 0 || query.fieldIndex(d.name) >= 0);
    for (int i = 0; i < query.fieldCount(); ++i) {
        const int field = fieldIndex(query.fieldName(i));
        if (field >= 0)
            m_store.setValue(slot, field, query.value(i));
    }
    if (deferredRead)
        setDeferredRead(slot);
    emit rowChanged(m_current);
    return true;
}

bool Dataset::locate(const QString &name, const QVariant &value)
{
    const int field = checkedField(name);
    for (int row = 0;; ++row) {
        if (row >= rowCount()) {
            if (!canFetchMore())
                return false;
            fetchMore();
            if (row >= rowCount())
                return false;
        }
        // Rows skipped over are read a stretch at a time, not a block.
        if (!isRowRead(row))
            readSkipped(row, true);
        const QVariant v = this->value(row, field);
        if (!v.isNull() && v == value) {
            setCurrentRow(row);
            return true;
        }
    }
}

void Dataset::forEachSelected(const std::function<void()> &fn)
{
    const int current = m_current;
    const QList<int> rows = m_selected;
    for (int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        setCurrentRow(row);
        fn();
    }
    if (current < rowCount())
        setCurrentRow(current);
}
