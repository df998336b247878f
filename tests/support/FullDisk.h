#pragma once

#include <csignal>

#include <sys/resource.h>

// A disk that takes no file beyond `bytes` while it lives: the process's
// file size limit, under which a write past it fails with EFBIG as a write
// to a full disk fails with ENOSPC. The signal the kernel sends with it is
// ignored meanwhile; the limit and the signal's handler are put back after.
class ScopedFullDisk
{
public:
    explicit ScopedFullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    ScopedFullDisk(const ScopedFullDisk &) = delete;
    ScopedFullDisk &operator=(const ScopedFullDisk &) = delete;

    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};
