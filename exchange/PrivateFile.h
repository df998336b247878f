#pragma once

#include <QByteArray>
#include <QString>

namespace exchange {

// Writes the bytes to the path as a whole, through a temporary file of the
// same folder renamed at the end: a failure leaves no half-written file, and
// an older file there is replaced only once the new one is complete. Only
// the user may read and write the file, from its first byte on: settings
// archives hold a workshop's prices and packages its customers' passport and
// tax numbers. Empty on success, else the file system's reason.
QString WritePrivateFile(const QString &path, const QByteArray &bytes);

} // namespace exchange
