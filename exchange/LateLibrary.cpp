#include "exchange/LateLibrary.h"

#include "core/Log.h"
#include "core/Messages.h"

#include <dlfcn.h>

namespace exchange {

namespace {

void logFailure(const char *name, const char *reason)
{
    QString line = msgFormat(MsgId::LibraryNotLoaded, QString::fromUtf8(name));
    if (reason)
        line += QStringLiteral(": ") + QString::fromLocal8Bit(reason);
    WriteLogCode(QLatin1Char('E'), line);
}

} // namespace

std::vector<void *> OpenLateLibrary(const char *name, std::span<const char *const> functions)
{
    // Every symbol bound at once, so that what the library lacks fails here
    // and not in the middle of a transfer; its symbols stay its own.
    void *library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        logFailure(name, ::dlerror());
        return {};
    }
    std::vector<void *> found;
    found.reserve(functions.size());
    for (const char *function : functions) {
        ::dlerror();
        void *address = ::dlsym(library, function);
        if (!address) {
            logFailure(name, ::dlerror());
            ::dlclose(library);
            return {};
        }
        found.push_back(address);
    }
    return found;
}

} // namespace exchange
