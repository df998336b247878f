#pragma once

#include <QString>

// How this workstation connects to its database: a value that the data
// module owns (TFrmData::Connection). The start-up reads it from the registry
// once, the connection dialog edits a copy and hands it back, and a
// successful login writes it back to the registry.
struct TBasaConnectParams
{
    // Seconds a database server may take to answer a connection before the
    // attempt gives up, when the registry says nothing usable.
    static constexpr int kDefaultConnectTimeout = 15;

    // A local file, or a server, a colon and the path on the server
    // ("host:/data/furns.gdb").
    QString Path;
    // The database user and password.
    QString User;
    QString Pass;
    int ConnectTimeout = kDefaultConnectTimeout;

    bool operator==(const TBasaConnectParams &) const = default;
};

// The database a workstation uses until it is told another: "furns.gdb" in
// the per-user data folder.
QString DefaultBasaPath();

// The values in the registry; absent values take their defaults (the data
// folder's "furns.gdb", the installation's user and password, and a timeout
// of 15 seconds also when the stored one is not positive). A password stored
// in clear by an earlier installation is read as it is.
TBasaConnectParams LoadBasaConnectParams();
// Writes the path, the user and the password (sealed) to the registry. Called
// only after a successful login, so a failed attempt keeps the last working
// values. False when the settings file could not be written.
bool SaveBasaConnectParams(const TBasaConnectParams &params);
