// Keeps one client connected to the X server while the tests that need a
// display run. An X server resets when its last client leaves, and while it
// resets it refuses new connections; the test programs come and go one after
// another, so without a client that stays, a program now and then starts in
// that window and cannot connect.
//
//   zb_display_holder hold <pid file>     connects, then lives on in the
//                                         background until released or until
//                                         the server goes away
//   zb_display_holder release <pid file>  ends the holder that file names
// Without DISPLAY both do nothing.

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string exePath(pid_t pid)
{
    char buffer[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

int hold(const char *pidFile)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        std::perror("pipe");
        return 1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child > 0) {
        // The test ends once the holder has connected and written its pid
        // file; a holder that could not connect closes the pipe unwritten.
        ::close(ready[1]);
        char byte = 0;
        const bool ok = ::read(ready[0], &byte, 1) == 1;
        return ok ? 0 : 1;
    }
    // Only the holder connects: a connection the parent also held would be
    // shut down for both when the parent let go of it.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (const int error = xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "Cannot connect to the X display \"%s\" (xcb error %d): run the tests under xvfb-run.\n",
                     std::getenv("DISPLAY"), error);
        xcb_disconnect(connection);
        ::_exit(1);
    }
    ::close(ready[0]);
    ::setsid();
    // CTest waits for every writer of the test's output to close it.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    {
        std::ofstream out(pidFile, std::ios::trunc);
        out << ::getpid() << '\n';
        if (!out.flush())
            return 1;
    }
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1)
        return 1;
    ::close(ready[1]);
    // Returns only when the connection breaks: the server has gone.
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event);
    xcb_disconnect(connection);
    return 0;
}

int release(const char *pidFile)
{
    std::ifstream in(pidFile);
    long pid = 0;
    if (!(in >> pid) || pid <= 0)
        return 0;
    in.close();
    std::remove(pidFile);
    // Only the holder itself, never a process that took its number since.
    if (exePath(pid_t(pid)) != exePath(::getpid()))
        return 0;
    if (::kill(pid_t(pid), SIGTERM) != 0 && errno != ESRCH) {
        std::perror("kill");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "hold") != 0 && std::strcmp(argv[1], "release") != 0)) {
        std::fprintf(stderr, "usage: %s hold|release <pid file>\n", argv[0]);
        return 2;
    }
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display)
        return 0;
    return std::strcmp(argv[1], "hold") == 0 ? hold(argv[2]) : release(argv[2]);
}
