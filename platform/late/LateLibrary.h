#pragma once

// The libraries that serve work run on demand (libcurl, GMime,
// libxlsxwriter) are not linked: they, and the libraries they need in turn,
// would cost every start. The program opens them at their first use and
// takes the functions it calls from them.

#include <QString>

#include <span>
#include <vector>

// Of a list of function names (LIST(F) applies F to each): the members of a
// struct, each a pointer typed from the function's declaration in the
// library's header; the names as texts; and the members taken in that order
// from the addresses found (`at`, an iterator) into the struct `api`.
#define ZB_LATE_MEMBER(name) decltype(&::name) name = nullptr;
#define ZB_LATE_NAME(name) #name,
#define ZB_LATE_TAKE(name) api.name = reinterpret_cast<decltype(api.name)>(*at++);

namespace late {

struct Library
{
    // The addresses of the functions in the order named; empty when the
    // library cannot be used.
    std::vector<void *> functions;
    // Why not, as the system's loader says it (the library or the function
    // it lacks named); empty when it can.
    QString error;
};

// Opens the first of `names` (run-time names or paths) that opens, every
// symbol bound at once (RTLD_NOW) and kept to itself (RTLD_LOCAL), with
// `flags` added, and looks up every function. A library that lacks one of
// them is closed again. An open library stays open. Any thread may call it.
Library Open(std::span<const char *const> names, std::span<const char *const> functions, int flags = 0);

} // namespace late
