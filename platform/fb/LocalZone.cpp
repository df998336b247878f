#include "platform/fb/LocalZone.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char **environ;

namespace fb {

namespace {

// Qt has the C library look TZ up again for every local time it builds, and
// the lookup walks the environment in order, a comparison per variable: with
// TZ first it is found at once, however large the environment is.
void putZoneFirst()
{
    for (char **entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "TZ=", 3) == 0) {
            std::rotate(environ, entry, entry + 1);
            return;
        }
    }
}

} // namespace

void pinLocalTimeZone()
{
    if (!std::getenv("TZ")) {
        // The leading colon names a zone file, here the system's own; a
        // system without it stays on UTC, as it does with TZ unset.
        ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    }
    putZoneFirst();
}

} // namespace fb
