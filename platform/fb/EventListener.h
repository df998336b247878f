#pragma once

#include <QObject>
#include <QStringList>

#include <vector>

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
    static void onAst(void *key, unsigned short length, const unsigned char *updated);
    void queue();
    void deliver();

    Connection *m_connection;
    QStringList m_names;
    quintptr m_key = 0;
    int m_requestId = 0;
    bool m_queued = false;
    bool m_baselineSeen = false;
    std::vector<unsigned char> m_events; // counts as last seen
    std::vector<unsigned char> m_result; // counts from the latest AST, guarded by the registry lock
};

} // namespace fb
