#include "PeakMemory.h"

#include <QFile>

#include <malloc.h>

namespace exchangetest {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// A "Vm...:  1234 kB" line of /proc/self/status in bytes; -1 when missing.
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

qint64 PeakGrowth(const std::function<void()> &work)
{
    // Memory freed before but kept by the allocator would hide what the work takes.
    malloc_trim(0);
    const bool measured = !Sanitized && resetPeak();
    const qint64 before = statusBytes("VmRSS");
    work();
    const qint64 peak = statusBytes("VmHWM");
    if (!measured || before < 0 || peak < 0)
        return -1;
    return peak - before;
}

} // namespace exchangetest
