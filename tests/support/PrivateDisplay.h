#pragma once

#include <sys/types.h>

#include <string>

// A virtual X server (Xvfb) of this process's own, so that its windows are
// exposed and active whatever other test programs do at the same time. The
// server picks a free display number, admits only the holders of a cookie
// written to a private file, and ends with this object or, should the process
// die first (a crash, an abort, a kill), with the process.
class PrivateDisplay
{
public:
    // Starts the server and waits until it takes connections.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    bool installed() const { return m_installed; } // Xvfb found on PATH
    bool running() const { return !m_name.empty(); }
    const std::string &error() const { return m_error; } // why it does not run
    const std::string &name() const { return m_name; } // ":N", for DISPLAY
    const std::string &authFile() const { return m_authFile; } // for XAUTHORITY

private:
    void start();
    void stop();

    bool m_installed = true;
    std::string m_error;
    std::string m_name;
    std::string m_dir;
    std::string m_authFile;
    pid_t m_server = -1;
};
