/*
 * Tries the names in turn, gathering the loader's messages, then resolves the functions from the
 * first library that opens, all or none.
 */
#include "platform/late/LateLibrary.h"

#include <dlfcn.h>

namespace late {

Library Open(std::span<const char *const> names, std::span<const char *const> functions, int flags)
{
    Library result;
    void *library = nullptr;
    for (const char *name : names) {
        // What the loader says of each name tried.
        if ((library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL | flags)))
            break;
        const char *reason = ::dlerror();
        if (!result.error.isEmpty())
            result.error += QStringLiteral("; ");
        result.error += reason ? QString::fromLocal8Bit(reason) : QString::fromUtf8(name);
    }
    if (!library)
        return result;
    // A later name opened, so the messages of the earlier ones go: an empty error means success.
    result.error.clear();
    result.functions.reserve(functions.size());
    for (const char *function : functions) {
        ::dlerror();
        void *address = ::dlsym(library, function);
        if (!address) {
            const char *reason = ::dlerror();
            result.error = reason ? QString::fromLocal8Bit(reason) : QString::fromUtf8(function);
            // These addresses point into the library about to be closed and must not outlive it.
            result.functions.clear();
            ::dlclose(library);
            return result;
        }
        result.functions.push_back(address);
    }
    return result;
}

} // namespace late
