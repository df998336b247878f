#pragma once

#include <QString>

// Staff passwords are stored salted and one-way: an Argon2id string as
// libsodium writes it ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"), which
// carries its own salt and cost. A stored value without that marker is a
// password kept in clear by an earlier installation; it is still accepted,
// and the caller replaces it by its hash after a successful check.

// The protected form of a password (a fresh random salt each time).
// Throws std::runtime_error when the hash cannot be computed (out of memory).
QString HashPassword(const QString &password);

// True for a value in the protected form.
bool IsPasswordHash(const QString &stored);

enum class PasswordCheck {
    Wrong,
    Match,        // matches a protected value
    MatchLegacy,  // matches a value kept in clear: store HashPassword instead
};

// Checks a typed password against a stored value (an empty or null value is
// the empty password). Comparisons take the same time however much of the
// password matches.
PasswordCheck CheckPassword(const QString &typed, const QString &stored);
