#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/types.h>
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
        if (withEnded || rest[0] != "Z")
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}
