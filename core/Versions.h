#pragma once

#include <QByteArray>
#include <QString>

namespace fb {
class Transaction;
}

// Versions a.b.c.d and their numbers a*1000000 + b*10000 + c*100 + d (b, c
// and d are meant to stay below 100), and the program's installer kept in
// the database for workstations whose program is older than the database.

// The running program's version: the one it was built with.
extern const QString ProgramVersion;
extern const qint64 ProgramVersionNumber;

// 0 unless the text is four decimal integers separated by ".".
qint64 VersionToNumber(const QString &version);
QString NumberToVersion(qint64 number);

// An installer carries its version and its signature at its end: the
// installer's bytes, the version text (ASCII), the version text's length
// (4 bytes, little-endian), the Ed25519 signature (64 bytes) of everything
// before it, and the marker "ZB4DIST1".
//
// The version text an installer file carries, trimmed; empty when the file
// carries none or cannot be read.
QString GetFileVersionStr(const QString &fileName);

// Whether the installer bytes carry the version and a valid signature by the
// installation's publisher key (InstallDistrPublicKey).
bool VerifyDistr(const QByteArray &installer, const QString &version);

// "Zelko_Bauart4_start_setup.exe" in the folder "Setup" of the data folder.
QString DistrFilePath();

// The database's version text when SPR_VERSIONS holds the installer of
// exactly that version; empty otherwise.
QString GetDbVersionWithDistr(fb::Transaction &transaction);

// Writes the installer of the database's version into the Setup folder when
// it passes the signature check, and tells the user where it is; it is never
// started by the program. False when there is none, it fails the check or it
// cannot be written.
bool ExtractDistr(fb::Transaction &transaction);

// Publishes a waiting installer of the running version, signed by the
// publisher, in SPR_VERSIONS (replacing any other version) and deletes the
// file. A file of another version is left alone; an unsigned one is left
// alone and logged. The replacement is a unit of work (TUnitOfWork): on a
// database error nothing of it stays, the error propagates and the file
// waits for the next start; file errors propagate too.
void StoreDistr(fb::Transaction &transaction);
