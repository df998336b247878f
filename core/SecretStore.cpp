/*
 * Encrypts secrets for storage with libsodium's secretbox under a key kept in a file of the data
 * folder. SealSecret makes that key on first need and returns the marker followed by base64 of
 * nonce and box; UnsealSecret undoes this and never makes a key. Failures come back as an empty
 * optional, not as an exception.
 */
#include "core/SecretStore.h"

#include "core/Folders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMarker = QStringLiteral("ZBSEAL1:");

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::optional<QByteArray> readKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte more than a key has, so that a file that is too long is refused too,
    // instead of being cut to a key.
    const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != crypto_secretbox_KEYBYTES)
        return std::nullopt;
    return key;
}

// write may take only part of the data or be interrupted by a signal, so it is repeated from where
// it stopped until nothing is left.
bool writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A new key is written to a private temporary file and linked into place, so
// that a reader never sees half a key and two programs starting at once end
// up with the same one.
std::optional<QByteArray> createKey(const QString &path)
{
    const QString folder = GetDataFolder();
    if (!QDir().mkpath(folder))
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    crypto_secretbox_keygen(key);
    // The temporary file lies in the key's own folder because a hard link cannot cross file
    // systems. mkstemp replaces the X's in this buffer, which therefore holds the real name for
    // link and unlink.
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("secret.XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return std::nullopt;
    // The data is flushed to disk before the link gives it its final name, so a crash should not
    // leave a key file with missing content.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, key, sizeof key) && ::fsync(fd) == 0;
    ::close(fd);
    // Another program that linked its key first wins; that key is read below.
    const bool placed = written && (::link(temp.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST);
    ::unlink(temp.constData());
    sodium_memzero(key, sizeof key);
    if (!placed)
        return std::nullopt;
    // Read back rather than returned from memory, because the file may hold another program's key.
    return readKey(path);
}

std::optional<QByteArray> secretKey(bool mayCreate)
{
    if (!sodiumReady())
        return std::nullopt;
    const QString path = SecretKeyPath();
    if (auto key = readKey(path))
        return key;
    // A key file that exists but cannot be read or has the wrong size is left alone: with a new
    // key, the values sealed under the old one could no longer be opened.
    if (!mayCreate || QFile::exists(path))
        return std::nullopt;
    return createKey(path);
}

} // namespace

QString SecretKeyPath()
{
    return GetDataFolder() + QStringLiteral("secret.key");
}

bool IsSealedSecret(const QString &stored)
{
    return stored.startsWith(kMarker);
}

std::optional<QString> SealSecret(const QString &secret)
{
    const std::optional<QByteArray> key = secretKey(true);
    if (!key)
        return std::nullopt;
    const QByteArray plain = secret.toUtf8();
    // Layout: 24 bytes nonce, 16 bytes authentication tag, then as many bytes as the text has. A
    // secret of 5 bytes gives 45 bytes, or 60 base64 characters.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh nonce for each call, since one must not serve twice under the same key; sealing the
    // same secret again thus gives a different string.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key->constData()));
    return kMarker + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> UnsealSecret(const QString &stored)
{
    // A value without the marker passes through unchanged, so clear values can be read by the same
    // call.
    if (!IsSealedSecret(stored))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Anything under 40 bytes cannot hold nonce and tag, and the size computed for the text below
    // would turn negative. Exactly 40 bytes is a sealed empty secret.
    if (!decoded || decoded.decoded.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const std::optional<QByteArray> key = secretKey(false);
    if (!key)
        return std::nullopt;
    const QByteArray &sealed = decoded.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const qsizetype boxSize = sealed.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(boxSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // Checks the tag before decrypting, so a changed value or another key ends in an empty
    // optional and not in garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(boxSize), nonce,
                                   reinterpret_cast<const unsigned char *>(key->constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}
