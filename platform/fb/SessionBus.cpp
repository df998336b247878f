#include "platform/fb/SessionBus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fb {

void forbidSessionBusLaunch()
{
    // The library's order: the address named, then the user's bus socket in
    // the runtime folder, then a launch. An address named empty is no launch
    // either.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
            return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

} // namespace fb
