#pragma once

namespace fb {

// With no session bus to connect to, the D-Bus library launches one: it
// forks a helper process that holds a copy of every descriptor open at that
// moment until its launch is over. Qt asks for the bus when the first window
// shows, which at start-up is while the embedded engine opens the database on
// its attaching thread; the engine's next lock of that file then fails
// ("Database already opened with engine instance, incompatible with
// current") for as long as the helper lives. This turns the launch off
// ("disabled:") where the library would launch: DBUS_SESSION_BUS_ADDRESS is
// unset and there is no bus socket of the user's in XDG_RUNTIME_DIR. A bus
// the library would find is left to it. Call it at start, before any thread
// is made.
void forbidSessionBusLaunch();

} // namespace fb
