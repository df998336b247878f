#include "platform/fb/LocalZone.h"

#include <cstdlib>
#include <ctime>

namespace fb {

void pinLocalTimeZone()
{
    if (std::getenv("TZ"))
        return;
    // The leading colon names a zone file, here the system's own; a system
    // without it stays on UTC, as it does with TZ unset.
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
}

} // namespace fb
