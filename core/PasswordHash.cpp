/*
 * Hashes passwords with libsodium's Argon2id and checks typed ones against either a hash or a
 * clear stored value. The marker at the start of the stored value picks the comparison, and both
 * work on UTF-8 bytes.
 */
#include "core/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace {

const char kMarker[] = "$argon2id$";

// Repeated calls are harmless: sodium_init returns 1 when the library is already set up, and only
// a negative result is a failure.
void initSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

} // namespace

QString HashPassword(const QString &password)
{
    initSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hash failed");
    // The buffer is zero-terminated ASCII, so the conversion stops at the end of the hash.
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(kMarker));
}

PasswordCheck CheckPassword(const QString &typed, const QString &stored)
{
    initSodium();
    const QByteArray utf8 = typed.toUtf8();
    if (IsPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                        static_cast<unsigned long long>(utf8.size())) == 0
                   ? PasswordCheck::Match
                   : PasswordCheck::Wrong;
    }
    const QByteArray clear = stored.toUtf8();
    // sodium_memcmp reads the same number of bytes from both sides, so unequal lengths must be
    // turned away first.
    if (clear.size() != utf8.size())
        return PasswordCheck::Wrong;
    return sodium_memcmp(clear.constData(), utf8.constData(), static_cast<size_t>(utf8.size())) == 0
               ? PasswordCheck::MatchLegacy
               : PasswordCheck::Wrong;
}
