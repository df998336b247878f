#pragma once

#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

// Makes the program the QProcess starts end with this process however this
// one ends, killed or crashed too, where the QProcess's own end never runs.
// The kernel ends it when the thread that starts it ends: start it from a
// thread that lasts as long as this process, the main one.
inline void EndWithThisProcess(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This process ended before the kernel was told.
        if (::getppid() != parent)
            ::_exit(127);
    });
}
