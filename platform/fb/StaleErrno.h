#pragma once

#include <cerrno>

namespace fb {

// Firebird 3.0.11 loops forever opening its shared files when errno already
// reads EINTR (fixed in 3.0.13), and any signal that interrupted an earlier
// wait of this thread leaves it so. Calls that may open those files start
// from a clean errno.
inline void clearStaleErrno()
{
    errno = 0;
}

} // namespace fb
