#pragma once

// The embedded database engine finds its ICU libraries by trying every
// version it knows, oldest first: several hundred dlopen calls by bare name
// before it reaches the installed one. Each miss makes the dynamic linker map
// and unmap its cache, and in a process with running threads each unmap
// costs the whole machine a TLB flush: 0.5 to 1.5 s of a start-up, more the
// busier the workstation.
//
// This library defines dlopen ahead of the C library's. For a bare ICU name
// that is in none of the linker's library folders it answers at once, by
// opening the name in a folder where it is known to be missing (one failed
// open, the usual error text). Every other call goes to the C library
// unchanged, and so does every ICU call when no ICU library is found in the
// known folders at all.

#include <string>
#include <vector>

namespace libload {

// The folders a bare name is looked for in: LD_LIBRARY_PATH's, those of
// /etc/ld.so.conf and its includes, and the system's defaults, in that order
// and without repeats. Read once.
const std::vector<std::string> &libraryFolders();

// True when dlopen calls reach this library's lookup, that is when the
// library is in the process's global scope ahead of the C library.
bool lookupActive();

} // namespace libload
