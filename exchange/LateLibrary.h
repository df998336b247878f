#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

// libcurl and GMime, with the two dozen libraries they need in turn, serve
// the transfers and the mail, which run on demand: the program is not linked
// to them, or every start would spend a third of its time before main()
// loading them. LateCurl.cpp and LateMime.cpp define each of their functions
// that the program calls; the first call opens the library, once for the
// process, and each call goes on to the library's own function.
//
// Those definitions are not exported: the libraries' calls among their own
// functions never come to them.
#define ZB_LATE_FUNCTION __attribute__((visibility("hidden")))

// Of a list of function names (LIST(F) applies F to each): the members of a
// struct, each a pointer typed from the function's declaration in the
// library's header; the names as texts; and the members taken in that order
// from the addresses found (`at`, an iterator) into the struct `api`.
#define ZB_LATE_MEMBER(name) decltype(&::name) name = nullptr;
#define ZB_LATE_NAME(name) #name,
#define ZB_LATE_TAKE(name) api.name = reinterpret_cast<decltype(api.name)>(*at++);

// The functions of LIST found in the library named `name` (OpenLateLibrary),
// as the struct Api whose members ZB_LATE_MEMBER made of LIST; none when the
// library cannot be used.
#define ZB_LATE_OPEN(Api, LIST, name)                                                      \
    ([]() -> std::optional<Api> {                                                          \
        static constexpr const char *names[] = {LIST(ZB_LATE_NAME)};                       \
        const std::vector<void *> found = ::exchange::OpenLateLibrary(name, names);        \
        if (found.empty())                                                                 \
            return std::nullopt;                                                           \
        Api api;                                                                           \
        auto at = found.begin();                                                           \
        LIST(ZB_LATE_TAKE)                                                                 \
        return api;                                                                        \
    }())

namespace exchange {

// Opens the library by its run-time name and looks up every function: their
// addresses in the order named, or none at all when the library cannot be
// opened or lacks one of them. A failure is logged with the system's reason.
// The library stays open. Any thread may call it; the callers keep the
// answer, so that a library is opened once.
std::vector<void *> OpenLateLibrary(const char *name, std::span<const char *const> functions);

// The message that libcurl cannot be used, which names it; empty when it
// can. Opens it when no call has yet.
QString CurlLoadError();

} // namespace exchange
