#include "tests/support/PrivateDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A loaded machine has been seen to take several seconds.
constexpr int startDeadlineMs = 60000;
constexpr int stopDeadlineMs = 10000;

std::string findOnPath(const char *program)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t from = 0;
    while (from <= dirs.size()) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos)
            to = dirs.size();
        const std::string dir = dirs.substr(from, to - from);
        const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (::access(file.c_str(), X_OK) == 0)
            return file;
        from = to + 1;
    }
    return {};
}

long long nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Waits until fd is readable or the deadline passes.
bool waitReadable(int fd, long long deadline)
{
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

// One entry of an X authority file: any address, the given display number
// (empty: any), the MIT-MAGIC-COOKIE-1 cookie.
std::string authEntry(const std::string &number, const std::string &cookie)
{
    std::string out;
    const auto field = [&out](const std::string &s) {
        out += char((s.size() >> 8) & 0xff);
        out += char(s.size() & 0xff);
        out += s;
    };
    out += "\xff\xff"; // FamilyWild
    field({});
    field(number);
    field("MIT-MAGIC-COOKIE-1");
    field(cookie);
    return out;
}

bool appendFile(const std::string &file, const std::string &data, int flags)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return ::close(fd) == 0 && done == data.size();
}

std::string readFile(const std::string &file, size_t most)
{
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while (text.size() < most && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text.substr(0, most);
}

} // namespace

PrivateDisplay::PrivateDisplay()
{
    start();
    if (!running())
        stop();
}

PrivateDisplay::~PrivateDisplay()
{
    stop();
}

void PrivateDisplay::start()
{
    const std::string server = findOnPath("Xvfb");
    if (server.empty()) {
        m_installed = false;
        m_error = "Xvfb is not installed (scripts/setup.sh installs it)";
        return;
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zb-display-XXXXXX";
    if (!::mkdtemp(dir.data())) {
        m_error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return;
    }
    m_dir = dir;
    m_authFile = m_dir + "/Xauthority";
    const std::string log = m_dir + "/server.log";

    // The server admits whoever shows this cookie; the file is the user's alone.
    char cookie[16];
    if (::getrandom(cookie, sizeof cookie, 0) != ssize_t(sizeof cookie)
        || !appendFile(m_authFile, authEntry({}, std::string(cookie, sizeof cookie)), O_TRUNC)) {
        m_error = "cannot write the X authority file " + m_authFile;
        return;
    }
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int ready[2];
    if (logFd < 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
        m_error = std::string("cannot prepare the X server: ") + std::strerror(errno);
        if (logFd >= 0)
            ::close(logFd);
        return;
    }
    // Xvfb writes the number of the display it took to the pipe once it takes
    // connections. No reset when the last client leaves: it ends right after.
    std::vector<std::string> args = {server, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp", "-noreset", "-auth", m_authFile};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The server dies with this process, however it ends.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
            ::_exit(127);
        ::fcntl(ready[1], F_SETFD, 0);
        // Not the test's own output: CTest waits for every writer of it.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    ::close(logFd);
    if (child < 0) {
        m_error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        ::close(ready[0]);
        return;
    }
    m_server = child;

    std::string number;
    const long long deadline = nowMs() + startDeadlineMs;
    bool timedOut = false;
    while (number.find('\n') == std::string::npos) {
        if (!waitReadable(ready[0], deadline)) {
            timedOut = true;
            break;
        }
        char buffer[32];
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the server ended without taking a display
        number.append(buffer, size_t(n));
    }
    ::close(ready[0]);
    if (const size_t end = number.find('\n'); end != std::string::npos && end > 0) {
        number.resize(end);
        // Clients look the cookie up by the display's number.
        if (appendFile(m_authFile, authEntry(number, std::string(cookie, sizeof cookie)), O_APPEND)) {
            m_name = ":" + number;
            return;
        }
        m_error = "cannot write the X authority file " + m_authFile;
        return;
    }
    m_error = timedOut ? "Xvfb took no display within " + std::to_string(startDeadlineMs / 1000) + " s"
                       : std::string("Xvfb ended without taking a display");
    const std::string said = readFile(log, 4000);
    if (!said.empty())
        m_error += "; it said:\n" + said;
}

void PrivateDisplay::stop()
{
    if (m_server > 0) {
        ::kill(m_server, SIGTERM);
        // Waits for its end (a bounded time, then kills it).
        const int pidfd = int(::syscall(SYS_pidfd_open, m_server, 0));
        if (pidfd >= 0) {
            if (!waitReadable(pidfd, nowMs() + stopDeadlineMs))
                ::kill(m_server, SIGKILL);
            ::close(pidfd);
        }
        while (::waitpid(m_server, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_server = -1;
    }
    if (!m_dir.empty()) {
        ::unlink(m_authFile.c_str());
        ::unlink((m_dir + "/server.log").c_str());
        ::rmdir(m_dir.c_str());
        m_dir.clear();
    }
    m_name.clear();
}
