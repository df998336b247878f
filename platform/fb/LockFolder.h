#pragma once

#include <QString>

namespace fb {

// The embedded engine keeps the lock files of every database it opens in one
// folder, which all processes opening the same database must share. Its
// default belongs to the server package's user (mode 0770), so a desktop user
// outside that group can neither open nor create a database. This points
// FIREBIRD_LOCK at "firebird" in the user's runtime folder, made with mode
// 0700 when missing: the same folder for every program of the user, and from
// one run to the next. A FIREBIRD_LOCK already set is kept. Call it before the
// client library's first call; returns the folder in use, or an empty string
// when none of the user's own could be had and the engine's default stays.
QString usePrivateLockFolder();

} // namespace fb
