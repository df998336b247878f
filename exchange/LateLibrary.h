#pragma once

#include "core/LateLibrary.h"

#include <QString>

// libcurl and GMime, with the two dozen libraries they need in turn, serve
// the transfers and the mail, which run on demand: the program is not linked
// to them, or every start would spend a third of its time before main()
// loading them (core/LateLibrary.h). LateCurl.cpp and LateMime.cpp define
// each of their functions that the program calls; the first call opens the
// library, once for the process, and each call goes on to the library's own
// function.
//
// Those definitions are not exported: the libraries' calls among their own
// functions never come to them.
#define ZB_LATE_FUNCTION __attribute__((visibility("hidden")))

namespace exchange {

// The message that libcurl cannot be used, which names it; empty when it
// can. Opens it when no call has yet.
QString CurlLoadError();

} // namespace exchange
