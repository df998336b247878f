#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QSaveFile;

// Files that hold users' data (reports, pictures and price lists exported,
// archives, packages, logs, settings) are their owner's alone from their
// first byte on, whatever the umask: an order's report holds the customer's
// name, address and sums, a package passport and tax numbers. Every such
// file is made through these.
namespace privatefile {

// Read and write for the owner, nothing for anybody else (0600).
constexpr QFileDevice::Permissions Permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Opens the file for writing, private before it holds a byte: a QSaveFile's
// temporary file (which would otherwise take the mode of the file it
// replaces), or a QFile made with the mode, or, when it is there already,
// made private before it is opened. `mode` may add Truncate, Append,
// NewOnly or Unbuffered to WriteOnly. False on failure, with the file's
// errorString() set; a file it could not make private is not opened.
bool Open(QFileDevice &file, QIODevice::OpenMode mode = QIODevice::WriteOnly);

// Writes the bytes to the path as a whole, through a temporary file of the
// same folder renamed at the end: a failure leaves no half-written file, and
// an older file there is replaced only once the new one is complete. Empty on
// success, else the file system's reason.
QString Write(const QString &path, const QByteArray &bytes);

// Puts a QSaveFile's written bytes in the file's place, and nothing when
// any of them did not reach the disk. Every QSaveFile is committed through
// this rather than commit(). False on failure, with errorString() the file
// system's reason.
bool Commit(QSaveFile &file);

// For a library that opens the path by its name and writes it itself (a
// printer's file, libxlsxwriter): makes the file there, empty and private,
// or makes the one already there private, so that the library, which opens
// it without changing its mode, writes into a private file. Empty on
// success, else the reason.
QString Prepare(const QString &path);

} // namespace privatefile
