#include "tests/support/OtherUser.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

uid_t unusedId()
{
    for (uid_t id = 61000; id < 65000; ++id)
        if (!::getpwuid(id) && !::getgrgid(id))
            return id;
    return 0;
}

} // namespace

OtherUser::OtherUser(const QStringList &owned)
{
    if (::geteuid() != 0)
        return;
    const uid_t id = unusedId();
    m_ok = id != 0;
    for (const QString &path : owned)
        m_ok = m_ok && ::chown(QFile::encodeName(path).constData(), id, id) == 0;
    // The saved ids stay root's, which lets the destructor take them back.
    m_ok = m_ok && ::setresgid(id, id, 0) == 0;
    if (m_ok && ::setresuid(id, id, 0) != 0) {
        (void)::setresgid(0, 0, 0);
        m_ok = false;
    }
    m_switched = m_ok;
}

OtherUser::~OtherUser()
{
    if (!m_switched)
        return;
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0)
        ::abort(); // the tests after this one must not run as somebody else
}
