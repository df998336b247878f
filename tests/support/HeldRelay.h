#pragma once

#include <QString>

#include <thread>

// A TCP listener on 127.0.0.1 and a free port in front of a server's port on
// the same host: it accepts a client and holds it, unanswered, until the test
// lets it through; from then on it carries the bytes both ways until either
// side closes. A server slow to take a connection, for as long as the test
// needs a client to wait in its connect.
class HeldRelay
{
public:
    explicit HeldRelay(int serverPort);
    ~HeldRelay();
    HeldRelay(const HeldRelay &) = delete;
    HeldRelay &operator=(const HeldRelay &) = delete;

    bool isListening() const { return m_listener >= 0; }
    int port() const { return m_port; }
    // Waits up to timeoutMs for a client and accepts it; false when none came
    // in time.
    bool waitForConnection(int timeoutMs);
    // Connects the client accepted to the server and relays between them;
    // false when the server cannot be reached.
    bool letThrough();

private:
    void relay();

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    int m_client = -1;
    int m_server = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};
