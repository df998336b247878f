#pragma once

#include <QObject>
#include <QStringList>

#include <vector>

namespace Firebird {
class IEvents;
}

namespace fb {

class Connection;

// Listens for POST_EVENT on one connection. Events arrive when the posting
// transaction commits; eventPosted() is emitted on the thread that owns the
// listener (the GUI thread), once per name with the number of posts since the
// last report. Destroying the listener, or detaching its connection,
// unregisters it.
class EventListener : public QObject
{
    Q_OBJECT

public:
    EventListener(Connection &connection, const QStringList &names, QObject *parent = nullptr);
    ~EventListener() override;

    const QStringList &names() const { return m_names; }
    bool isRegistered() const { return m_connection != nullptr; }
    void unregister();

signals:
    void eventPosted(const QString &name, int count);

private:
    class Callback;
    static void onReport(quintptr key, unsigned length, const unsigned char *updated);
    void queue();
    void deliver();
    void dropRequest();

    Connection *m_connection;
    QStringList m_names;
    quintptr m_key = 0;
    Firebird::IEvents *m_request = nullptr; // the request queued now
    Callback *m_callback = nullptr;         // and what it reports to
    bool m_baselineSeen = false;
    std::vector<unsigned char> m_events; // counts as last seen
};

} // namespace fb
