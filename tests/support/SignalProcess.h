#pragma once

#include <QProcess>

#include <signal.h>
#include <sys/types.h>

// Sends a signal to the program a QProcess started, while it runs. Once Qt
// has seen the program end, its id reads 0, and a signal to 0 would reach
// this process's whole group: the test run that started it and every
// program the run started. Whether the signal went.
inline bool SignalProcess(const QProcess &process, int signal)
{
    const qint64 pid = process.processId();
    return pid > 0 && ::kill(pid_t(pid), signal) == 0;
}
