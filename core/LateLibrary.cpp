/*
 * Passes the request to late::Open and turns an empty result into one log line, leaving callers to
 * test the returned vector.
 */
#include "core/LateLibrary.h"

#include "core/Log.h"
#include "core/Messages.h"

std::vector<void *> OpenLateLibrary(std::span<const char *const> names, std::span<const char *const> functions, int flags)
{
    late::Library library = late::Open(names, functions, flags);
    if (library.functions.empty()) {
        const QString name = names.empty() ? QString() : QString::fromUtf8(names.front());
        // Names only the first candidate library; WriteLogCode drops the line while no log is
        // open.
        WriteLogCode(QLatin1Char('E'), msgFormat(MsgId::LibraryNotLoaded, name) + QStringLiteral(": ") + library.error);
    }
    return std::move(library.functions);
}
