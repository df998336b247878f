#pragma once

#include <string>

struct xcb_connection_t;

// A virtual X server (Xvfb) that this process has to itself while it runs, so
// that its windows are exposed and active whatever other test programs do at
// the same time.
//
// Starting a server costs more than most tests, so the servers are kept in
// numbered places (a folder of the user's own under TMPDIR): a process takes
// the first place no other process holds (a file lock, let go of even when
// the process crashes or is killed) and the server there, starting one if
// there is none. A place takes over only the server it started itself (its
// mark on the root window), not another that took the recorded number after
// it ended, and only while no window is on it: a program started by the one
// before can outlive it there, and keeps that server to itself. A server admits only the holders of its cookie and ends by
// itself some seconds after its last client has left (ZB_TEST_DISPLAY_LINGER,
// default 15), so none outlives the test run for long. A server leads a
// session of its own: no signal to the process group of the program that
// started it reaches it.
class PrivateDisplay
{
public:
    // Takes a place, connects to its server (starting it if need be).
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    bool installed() const { return m_installed; } // Xvfb found on PATH
    bool running() const { return !m_name.empty(); }
    const std::string &error() const { return m_error; } // why it does not run
    const std::string &name() const { return m_name; } // ":N", for DISPLAY
    const std::string &authFile() const { return m_authFile; } // for XAUTHORITY

    // Lets go of the connection that kept the server from ending: to call once
    // the application holds its own.
    void letGo();

private:
    void take();
    bool connect(const std::string &number, const std::string &cookie);
    bool mark(const std::string &tag);
    bool marked(const std::string &tag);
    bool windowless();
    bool startServer(const std::string &place, std::string &number, std::string &cookie);

    bool m_installed = true;
    std::string m_error;
    std::string m_name;
    std::string m_authFile;
    int m_lock = -1;
    xcb_connection_t *m_connection = nullptr;
};
