#pragma once

#include "platform/late/LateLibrary.h"

#include <optional>

// The functions of LIST (platform/late/LateLibrary.h) in the first of the
// libraries named after `flags` that opens, as the struct Api whose members
// ZB_LATE_MEMBER made of LIST; none when no library can be used, and then
// the loader's reason is in the log.
#define ZB_LATE_OPEN(Api, LIST, flags, ...)                                                 \
    ([]() -> std::optional<Api> {                                                          \
        static constexpr const char *libraries[] = {__VA_ARGS__};                          \
        static constexpr const char *names[] = {LIST(ZB_LATE_NAME)};                       \
        const std::vector<void *> found = ::OpenLateLibrary(libraries, names, flags);      \
        if (found.empty())                                                                 \
            return std::nullopt;                                                           \
        Api api;                                                                           \
        auto at = found.begin();                                                           \
        LIST(ZB_LATE_TAKE)                                                                 \
        return api;                                                                        \
    }())

// late::Open, with a failure written to the log with the loader's reason:
// the functions' addresses, or none.
std::vector<void *> OpenLateLibrary(std::span<const char *const> names, std::span<const char *const> functions,
                                    int flags = 0);
