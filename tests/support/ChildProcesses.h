#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

// The processes this one started that run `program` (known by the name the
// kernel keeps of it, its first 15 bytes), read from /proc: the live ones, or
// with those that ended and wait to be reaped as well.
inline std::vector<pid_t> ChildProcesses(const QString &program, bool withEnded)
{
    const QByteArray name = QFile::encodeName(QFileInfo(program).fileName()).left(15);
    std::vector<pid_t> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest[1].toInt() != ::getpid() || line.mid(open + 1, close - open - 1) != name)
            continue;
        // A leader shows as a zombie while its other threads still end; the
        // process has ended only once it can be waited for (looked at, not
        // reaped: the one that started it reaps it).
        siginfo_t info{};
        const bool ended = rest[0] == "Z" &&
                           ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        if (withEnded || !ended)
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}
