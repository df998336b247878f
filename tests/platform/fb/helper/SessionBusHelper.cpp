// Sets up the environment as the program does at its start, then prints the
// session bus address it left ("(unset)" when none) and, when asked with
// "connect", asks for the session bus and prints how many processes were
// forked meanwhile. The session bus test reads both.

#include "platform/fb/SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace {

std::atomic<int> forks{0};

} // namespace

int main(int argc, char **argv)
{
    ::pthread_atfork([] { ++forks; }, nullptr, nullptr);
    fb::forbidSessionBusLaunch();
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::printf("address %s\n", address ? address : "(unset)");
    if (argc > 1 && std::strcmp(argv[1], "connect") == 0) {
        QCoreApplication app(argc, argv);
        const bool connected = QDBusConnection::sessionBus().isConnected();
        std::printf("forks %d connected %d\n", forks.load(), connected ? 1 : 0);
    }
    std::fflush(stdout);
    return 0;
}
