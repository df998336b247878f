#include "tests/support/PrivateDisplay.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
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
constexpr int places = 256;
const char *const cookieName = "MIT-MAGIC-COOKIE-1";

std::string findOnPath(const char *program)
{
    const char *path = std::getenv("PATH");
    const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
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
// (empty: any), the cookie.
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
    field(cookieName);
    field(cookie);
    return out;
}

bool writeFile(const std::string &file, const std::string &data, int flags)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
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
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while (text.size() < most && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text.substr(0, most);
}

std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string fromHex(const std::string &hex)
{
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(value(hex[i]) << 4 | value(hex[i + 1]));
    return out;
}

// The folder of the places: the user's own, no one else may even look in.
std::string placesFolder(std::string &error)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/zb-test-displays-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        error = dir + " is not a folder of this user's alone";
        return {};
    }
    return dir;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        out.push_back(text.substr(from, end - from));
    return out;
}

// Ends the Xvfb of that pid if it is the one started with that authority file.
void endServer(long pid, const std::string &authFile)
{
    if (pid <= 0)
        return;
    const std::string cmdline = readFile("/proc/" + std::to_string(pid) + "/cmdline", 4096);
    if (cmdline.find("Xvfb") != std::string::npos && cmdline.find('\0' + authFile + '\0') != std::string::npos)
        ::kill(pid_t(pid), SIGKILL);
}

int lingerSeconds()
{
    const char *text = std::getenv("ZB_TEST_DISPLAY_LINGER");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 15;
}

} // namespace

PrivateDisplay::PrivateDisplay()
{
    take();
    if (!running() && m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

PrivateDisplay::~PrivateDisplay()
{
    letGo();
    if (m_lock >= 0)
        ::close(m_lock);
}

void PrivateDisplay::letGo()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

void PrivateDisplay::take()
{
    if (findOnPath("Xvfb").empty()) {
        m_installed = false;
        m_error = "Xvfb is not installed (scripts/setup.sh installs it)";
        return;
    }
    const std::string dir = placesFolder(m_error);
    if (dir.empty())
        return;
    for (int i = 0; i < places && m_lock < 0; ++i) {
        const std::string lock = dir + "/" + std::to_string(i) + ".lock";
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            m_error = "cannot open " + lock + ": " + std::strerror(errno);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lock = fd;
            const std::string place = dir + "/" + std::to_string(i);
            m_authFile = place + ".auth";
            // The server this place had, if it still serves; else a new one.
            const std::vector<std::string> record = lines(readFile(place + ".server", 200));
            bool serving = false;
            if (record.size() == 3 && connect(record[1], fromHex(record[2]))) {
                if (marked(record[2])) {
                    if (windowless())
                        return;
                    // Ours, but a program that outlived the one before
                    // (started by it, left when it was killed) still has
                    // windows there: it keeps that server, which ends once
                    // its last client has left, and this place starts anew.
                    serving = true;
                }
                // Else another server took the number after ours ended.
                letGo();
                m_name.clear();
            }
            // One whose starter died before it served anyone would never end.
            if (!record.empty() && !serving)
                endServer(std::atol(record[0].c_str()), m_authFile);
            std::string number;
            std::string cookie;
            if (!startServer(place, number, cookie))
                return;
            if (!connect(number, cookie))
                m_error = "cannot connect to the X server just started on :" + number;
            else if (!mark(toHex(cookie))) {
                m_error = "cannot mark the X server just started on :" + number;
                letGo();
                m_name.clear();
            }
            return;
        }
        ::close(fd);
    }
    if (m_lock < 0)
        m_error = "all " + std::to_string(places) + " places for test displays are taken";
}

bool PrivateDisplay::connect(const std::string &number, const std::string &cookie)
{
    if (number.empty() || cookie.size() != 16)
        return false;
    std::string name = cookieName;
    std::string data = cookie;
    xcb_auth_info_t auth{int(name.size()), name.data(), int(data.size()), data.data()};
    const std::string display = ":" + number;
    xcb_connection_t *c = xcb_connect_to_display_with_auth_info(display.c_str(), &auth, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    m_connection = c;
    m_name = display;
    return true;
}

// The mark a place's server carries on its root window, the cookie of its
// record: servers that other programs start, which admit anyone, lack it.
// Root window properties outlive their client and the server does not reset.
namespace {

const char markName[] = "ZB_TEST_DISPLAY_PLACE";

xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t markAtom(xcb_connection_t *c)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof markName - 1, markName), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

bool PrivateDisplay::mark(const std::string &tag)
{
    const xcb_atom_t atom = markAtom(m_connection);
    if (atom == XCB_ATOM_NONE)
        return false;
    const xcb_void_cookie_t done = xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE,
                                                               rootOf(m_connection), atom, XCB_ATOM_STRING, 8,
                                                               uint32_t(tag.size()), tag.data());
    xcb_generic_error_t *error = xcb_request_check(m_connection, done);
    std::free(error);
    return error == nullptr;
}

bool PrivateDisplay::marked(const std::string &tag)
{
    const xcb_atom_t atom = markAtom(m_connection);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, rootOf(m_connection), atom, XCB_ATOM_STRING, 0, 64), nullptr);
    const bool same = reply && reply->format == 8
        && std::string(static_cast<const char *>(xcb_get_property_value(reply)),
                       size_t(xcb_get_property_value_length(reply)))
            == tag;
    std::free(reply);
    return same;
}

// No client has a window on the screen: the connection just made has none,
// and a client's windows go with it when it leaves.
bool PrivateDisplay::windowless()
{
    xcb_query_tree_reply_t *reply =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, rootOf(m_connection)), nullptr);
    const bool none = reply && reply->children_len == 0;
    std::free(reply);
    return none;
}

bool PrivateDisplay::startServer(const std::string &place, std::string &number, std::string &cookie)
{
    const std::string server = findOnPath("Xvfb");
    const std::string log = place + ".log";
    char bytes[16];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        m_error = std::string("no random cookie: ") + std::strerror(errno);
        return false;
    }
    cookie.assign(bytes, sizeof bytes);
    ::unlink((place + ".server").c_str());
    // The server admits whoever shows this cookie.
    if (!writeFile(m_authFile, authEntry({}, cookie), O_TRUNC)) {
        m_error = "cannot write the X authority file " + m_authFile;
        return false;
    }
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    int ready[2];
    if (logFd < 0 || ::pipe2(ready, O_CLOEXEC) != 0) {
        m_error = std::string("cannot prepare the X server: ") + std::strerror(errno);
        if (logFd >= 0)
            ::close(logFd);
        return false;
    }
    // Xvfb writes the number of the display it took to the pipe (fd 3 in it)
    // once it takes connections, and ends some seconds after its last client
    // has left, without resetting in between.
    std::vector<std::string> args = {server,   "-displayfd", "3",       "-screen",
                                     "0",      "1280x1024x24", "-nolisten", "tcp",
                                     "-noreset", "-terminate", std::to_string(lingerSeconds()),
                                     "-auth",  m_authFile};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // It outlives this process, as it serves the programs after this one:
    // so it leads a session of its own, out of reach of whatever signals
    // this process's group (a terminal's interrupt, a run's time limit, a
    // job stopped with its children) while it serves another program.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // Nothing of the test's: CTest waits for every writer of its output.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
        ::dup2(ready[1], 3);
        ::fcntl(3, F_SETFD, 0);
        if (::syscall(SYS_close_range, 4U, ~0U, 0U) != 0)
            for (int fd = 4; fd < 4096; ++fd)
                ::close(fd);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    ::close(logFd);
    if (child < 0) {
        m_error = std::string("cannot start Xvfb: ") + std::strerror(errno);
        ::close(ready[0]);
        return false;
    }
    const std::string pid = std::to_string(child) + "\n";
    writeFile(place + ".server", pid, O_TRUNC);

    std::string said;
    const long long deadline = nowMs() + startDeadlineMs;
    bool timedOut = false;
    while (said.find('\n') == std::string::npos) {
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
        said.append(buffer, size_t(n));
    }
    ::close(ready[0]);
    const size_t end = said.find('\n');
    if (end == std::string::npos || end == 0) {
        m_error = timedOut ? "Xvfb took no display within " + std::to_string(startDeadlineMs / 1000) + " s"
                           : std::string("Xvfb ended without taking a display");
        ::kill(child, SIGKILL);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        const std::string text = readFile(log, 4000);
        if (!text.empty())
            m_error += "; it said:\n" + text;
        return false;
    }
    number = said.substr(0, end);
    // Clients look the cookie up by the display's number; the next holder of
    // this place finds the server by its record.
    if (!writeFile(m_authFile, authEntry(number, cookie), O_APPEND)
        || !writeFile(place + ".server", pid + number + "\n" + toHex(cookie) + "\n", O_TRUNC)) {
        m_error = "cannot write the record of the X server in " + place;
        return false;
    }
    return true;
}
