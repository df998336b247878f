/*
 * Holds a loopback listener whose accepted clients are kept open but never read or written, so
 * their requests stay unanswered until the destructor closes the descriptors.
 */
#include "tests/support/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

SilentServer::SilentServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free one, which getsockname writes
    // back into address.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    // Set only once every call has succeeded: after a failure isListening() stays false and port()
    // 0.
    m_listener = fd;
    m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    for (const int client : m_clients)
        ::close(client);
    if (m_listener >= 0)
        ::close(m_listener);
}

QString SilentServer::databaseUrl() const
{
    return QStringLiteral("127.0.0.1/%1:/silent/furns.gdb").arg(m_port);
}

bool SilentServer::waitForConnection(int timeoutMs)
{
    if (m_listener < 0)
        return false;
    pollfd request{m_listener, POLLIN, 0};
    // 0 means the time ran out and -1 an error, an interrupting signal included.
    if (::poll(&request, 1, timeoutMs) != 1)
        return false;
    const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return false;
    m_clients.push_back(client);
    return true;
}
