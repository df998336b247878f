#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The permission bits of the file (0 when there is none), as `ls -l` shows them.
inline unsigned FileMode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// A permissive umask while it lives (022: files readable by everybody unless
// the program says otherwise), the one before after it.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask = 022) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_old;
};
