/*
 * Puts a gate between one client and a server on the loopback interface. The order of calls is
 * waitForConnection(), then letThrough(), which starts a thread that copies bytes both ways. The
 * thread ends when either side closes or when the destructor writes to the stop pipe. Descriptors
 * are -1 until opened, and that value also tells which step has been reached.
 */
#include "tests/support/HeldRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

sockaddr_in loopback(int port)
{
    // Port 0 makes bind() pick a free port; the address and port go in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return address;
}

// Writes all of it; false when the other side has gone.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

HeldRelay::HeldRelay(int serverPort) : m_serverPort(serverPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // getsockname() reads back the port the kernel chose. m_listener is set only after all of
    // these succeed, so isListening() also vouches for the stop pipe.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0) {
        ::close(fd);
        return;
    }
    m_listener = fd;
    m_port = ntohs(address.sin_port);
}

HeldRelay::~HeldRelay()
{
    // The relay may be waiting in poll() without a time limit, and the byte wakes it. It must be
    // joined before the descriptors it uses are closed.
    if (m_thread.joinable()) {
        const char stop = 0;
        (void)!::write(m_stop[1], &stop, 1);
        m_thread.join();
    }
    for (const int fd : {m_client, m_server, m_listener, m_stop[0], m_stop[1]})
        if (fd >= 0)
            ::close(fd);
}

bool HeldRelay::waitForConnection(int timeoutMs)
{
    // One client per object: a second call returns false at once. The kernel completes the TCP
    // handshake by itself, so a client's connect() can succeed before accept4(); what it lacks is
    // an answer.
    if (m_listener < 0 || m_client >= 0)
        return false;
    pollfd request{m_listener, POLLIN, 0};
    if (::poll(&request, 1, timeoutMs) != 1)
        return false;
    m_client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    return m_client >= 0;
}

bool HeldRelay::letThrough()
{
    if (m_client < 0 || m_server >= 0)
        return false;
    m_server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(m_serverPort);
    if (m_server < 0 || ::connect(m_server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    // Started last, when both sockets are set and no longer change while the thread reads them.
    m_thread = std::thread([this] { relay(); });
    return true;
}

void HeldRelay::relay()
{
    // The two sockets hold places 0 and 1, so 1 - from is the opposite side.
    pollfd fds[3] = {{m_client, POLLIN, 0}, {m_server, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    char buffer[65536];
    for (;;) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[2].revents)
            break;
        bool ended = false;
        for (int from = 0; from < 2 && !ended; ++from) {
            if (!fds[from].revents)
                continue;
            const ssize_t n = ::recv(fds[from].fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 means the sender closed. The test of n comes first, so a negative n is
            // never cast to a size.
            ended = n <= 0 || !writeAll(fds[1 - from].fd, buffer, size_t(n));
        }
        if (ended)
            break;
    }
    // Either side's end ends the other's.
    ::shutdown(m_client, SHUT_RDWR);
    ::shutdown(m_server, SHUT_RDWR);
}
