#pragma once

#include <QString>

#include <optional>

// Secrets that the program must give back (stored connection passwords) are
// kept sealed: encrypted and authenticated with a key of the user's own, in
// a file only the user may read in the per-user data folder. A sealed value
// is text that starts with a marker; any other stored text is a secret an
// earlier installation left in clear.

// The sealed text of the secret; nothing when the key cannot be had.
std::optional<QString> SealSecret(const QString &secret);
// The secret of a stored value: a sealed value opened, any other value as
// it is. Nothing when a sealed value does not open (another user's key,
// damaged text).
std::optional<QString> UnsealSecret(const QString &stored);
bool IsSealedSecret(const QString &stored);

// The key file: "secret.key" in the per-user data folder.
QString SecretKeyPath();
