#include "tests/support/FbServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A plain listener on 127.0.0.1:port, as another test's server would hold it.
class PortHolder
{
public:
    explicit PortHolder(int port)
    {
        // Not handed down to the server the test starts.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listening = ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && ::listen(m_fd, 4) == 0;
    }
    ~PortHolder() { ::close(m_fd); }
    bool isListening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

} // namespace

// Tests run side by side, each with servers on ports found free. A port
// another listener took meanwhile must not pass for this server's own.
TEST(TestServer, APortTakenByAnotherListenerIsNotTakenForTheServers)
{
    if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    FbServer server;
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    server.stop();
    PortHolder other(server.port());
    ASSERT_TRUE(other.isListening());

    EXPECT_FALSE(server.restart()) << "the other listener answered for the server";
    EXPECT_FALSE(server.isRunning());
}
