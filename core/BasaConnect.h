#pragma once

#include <QString>

// The database this workstation connects to: a local file, or a server, a
// colon and the path on the server ("host:/data/furns.gdb"); the database
// user and password. Empty until LoadBasaConnectParams.
extern QString BasaPath;
extern QString BasaUser;
extern QString BasaPass;
// Seconds a database server may take to answer a connection before the
// attempt gives up: the value ConnectTimeout of the root key, 15 when absent
// or not positive. Filled by LoadBasaConnectParams.
extern int BasaConnectTimeout;

// The database a workstation uses until it is told another: "furns.gdb" in
// the per-user data folder.
QString DefaultBasaPath();

// Fills the values from the registry; absent values take their
// defaults (the data folder's "furns.gdb", the installation's user and
// password). A password stored in clear by an earlier installation is read
// as it is.
void LoadBasaConnectParams();
// Writes the three values to the registry, the password sealed. Called only
// after a successful login, so a failed attempt keeps the last working values.
void SaveBasaConnectParams();
