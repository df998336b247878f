#include "platform/fb/EventListener.h"

#include "platform/fb/Connection.h"
#include "platform/fb/Error.h"
#include "platform/fb/StaleErrno.h"

#include <ibase.h>

#include <QPointer>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace fb {

namespace {

constexpr unsigned char kEventBlockVersion = 1;

// The client library calls the AST on a thread of its own, and may call it
// after the listener is gone (a cancel racing a delivery). The AST therefore
// gets a key, never a pointer, and finds the listener here under the lock.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<quintptr, EventListener *> listeners;
    quintptr nextKey = 0;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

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
    m_result = m_events;

    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        m_key = ++r.nextKey;
        r.listeners.emplace(m_key, this);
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
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        r.listeners.erase(m_key);
    }
    if (m_queued && m_connection->isAttached()) {
        ISC_STATUS_ARRAY status;
        ISC_LONG id = m_requestId;
        // Fails only when the request has just fired; nothing is left to cancel then.
        isc_cancel_events(status, m_connection->handle(), &id);
    }
    m_queued = false;
    std::erase(m_connection->m_listeners, this);
    m_connection = nullptr;
}

void EventListener::queue()
{
    ISC_STATUS_ARRAY status;
    ISC_LONG id = 0;
    clearStaleErrno();
    isc_que_events(status, m_connection->handle(), &id, static_cast<short>(m_events.size()), m_events.data(),
                   &EventListener::onAst, reinterpret_cast<void *>(m_key));
    check(status);
    m_requestId = id;
    m_queued = true;
}

void EventListener::onAst(void *key, unsigned short length, const unsigned char *updated)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.listeners.find(reinterpret_cast<quintptr>(key));
    // A cancelled or detached request reports with no data: nothing to deliver.
    if (it == r.listeners.end() || !updated || length == 0)
        return;
    EventListener *listener = it->second;
    std::copy_n(updated, std::min<std::size_t>(length, listener->m_result.size()), listener->m_result.begin());
    QMetaObject::invokeMethod(listener, [listener] { listener->deliver(); }, Qt::QueuedConnection);
}

void EventListener::deliver()
{
    if (!m_connection)
        return;
    m_queued = false;
    std::vector<unsigned char> result;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        result = m_result;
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
