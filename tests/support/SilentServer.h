#pragma once

#include <QString>

#include <vector>

// A TCP listener on 127.0.0.1 and a free port that accepts connections and
// never answers: a server that hangs. Closing it (the destructor) breaks the
// connections it holds, so that clients still waiting end at once.
class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool isListening() const { return m_listener >= 0; }
    int port() const { return m_port; }
    // A database path on this server, as a Firebird client names it.
    QString databaseUrl() const;
    // Waits up to timeoutMs for the next client and accepts it; false when
    // none came in time.
    bool waitForConnection(int timeoutMs);
    int connectionCount() const { return static_cast<int>(m_clients.size()); }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_clients;
};
