#include "platform/fb/EventListener.h"

#include "platform/fb/ApiStatus.h"
#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/StaleErrno.h"

#include <ibase.h>

#include <QPointer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace fb {

namespace {

constexpr unsigned char kEventBlockVersion = 1;

// What the engine's delivery thread and the listener share about one
// listener, found by its key.
struct Entry
{
    EventListener *listener = nullptr; // null once unregistering
    bool fired = false;                // the current request has reported
    std::vector<unsigned char> result; // counts from the latest report
};

// The engine reports on a thread of its own, and may report after the
// listener is gone. The callback therefore holds a key, never a pointer, and
// finds its entry here under the lock.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<quintptr, Entry> entries;
    quintptr nextKey = 0;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

// The callback of one request. The listener queues its requests through the
// object interface with a callback of its own, never through the classic
// call: that one wraps the callback in the client library, and the wrapper
// ends a request itself right after it reported, which races a cancel from
// the listener's thread (a crash) and a detach (a deadlock). Here the
// listener alone ends its requests, and the engine keeps the callback alive
// for as long as it may still call it.
class EventListener::Callback final : public Firebird::IEventCallbackImpl<Callback, Firebird::CheckStatusWrapper>
{
public:
    explicit Callback(quintptr key) : m_key(key) {}

    void addRef() override { ++m_references; }
    int release() override
    {
        if (--m_references == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const unsigned char *events) override
    {
        EventListener::onReport(m_key, length, events);
    }

private:
    const quintptr m_key;
    std::atomic<int> m_references{1};
};

EventListener::EventListener(Connection &connection, const QStringList &names, QObject *parent)
    : QObject(parent), m_connection(&connection), m_names(names)
{
    if (names.isEmpty())
        throw Error(QStringLiteral("An event listener needs at least one event name"));

    m_events.push_back(kEventBlockVersion);
    for (const QString &name : names) {
        const QByteArray bytes = connection.codec().encode(name);
        if (bytes.isEmpty() || bytes.size() > 255)
            throw Error(QStringLiteral("Bad event name: \"%1\"").arg(name));
        m_events.push_back(static_cast<unsigned char>(bytes.size()));
        m_events.insert(m_events.end(), bytes.begin(), bytes.end());
        m_events.insert(m_events.end(), 4, 0);
    }

    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        m_key = ++r.nextKey;
        r.entries.emplace(m_key, Entry{this, false, m_events});
    }
    connection.m_listeners.push_back(this);
    try {
        queue();
    } catch (...) {
        unregister();
        throw;
    }
}

EventListener::~EventListener()
{
    unregister();
}

void EventListener::unregister()
{
    if (!m_connection)
        return;
    Registry &r = registry();
    bool fired = false;
    {
        std::lock_guard lock(r.mutex);
        Entry &entry = r.entries[m_key];
        entry.listener = nullptr;
        fired = entry.fired;
    }
    if (m_request && !fired && m_connection->isAttached()) {
        // The engine sorts out a cancel that meets a report on its way.
        ApiStatus status;
        clearStaleErrno();
        m_request->cancel(status.get());
        // A successful cancel lets go of the request.
        if (!status.failed())
            m_request = nullptr;
    }
    dropRequest();
    {
        std::lock_guard lock(r.mutex);
        r.entries.erase(m_key);
    }
    std::erase(m_connection->m_listeners, this);
    m_connection = nullptr;
}

void EventListener::dropRequest()
{
    if (m_request)
        m_request->release();
    m_request = nullptr;
    if (m_callback)
        m_callback->release();
    m_callback = nullptr;
}

void EventListener::queue()
{
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        r.entries[m_key].fired = false;
    }
    m_callback = new Callback(m_key);
    ApiStatus status;
    clearStaleErrno();
    m_request = m_connection->attachment()->queEvents(status.get(), m_callback, static_cast<unsigned>(m_events.size()),
                                                      m_events.data());
    if (status.failed()) {
        m_request = nullptr;
        dropRequest();
        throw status.error();
    }
}

void EventListener::onReport(quintptr key, unsigned length, const unsigned char *updated)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.entries.find(key);
    if (it == r.entries.end())
        return;
    Entry &entry = it->second;
    entry.fired = true;
    // A cancelled or detached request reports with no data: nothing to deliver.
    EventListener *listener = entry.listener;
    if (!listener || !updated || length == 0)
        return;
    std::copy_n(updated, std::min<std::size_t>(length, entry.result.size()), entry.result.begin());
    QMetaObject::invokeMethod(listener, [listener] { listener->deliver(); }, Qt::QueuedConnection);
}

void EventListener::deliver()
{
    if (!m_connection)
        return;
    // The request reported and is over.
    dropRequest();
    std::vector<unsigned char> result;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        result = r.entries[m_key].result;
    }
    std::vector<ISC_ULONG> counts(m_names.size());
    isc_event_counts(counts.data(), static_cast<short>(m_events.size()), m_events.data(), result.data());
    const bool report = m_baselineSeen;
    m_baselineSeen = true;
    try {
        queue();
    } catch (const Error &error) {
        // Runs from the event loop, where an exception cannot go: the
        // attachment is broken, so the listener stops.
        qWarning("Event listener stopped: %s", error.what());
        unregister();
    }
    if (!report)
        return;
    // A receiver may unregister or delete this listener.
    const QPointer<EventListener> self(this);
    for (int i = 0; i < m_names.size() && self; ++i) {
        if (counts[i] > 0)
            emit eventPosted(m_names[i], static_cast<int>(counts[i]));
    }
}

} // namespace fb
