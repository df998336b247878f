/*
 * Packs request envelopes for the three cloud services and unpacks their answers. A request passes
 * through UTF-16LE encoding, compression, chaining and tagging; an answer goes back through
 * unchaining and inflating, so the order of steps in WrapRequest and UnwrapResponse must stay
 * mirrored. Both share the caller's compression switches, and a failure in either direction
 * changes how later messages are sent and read. The per-service functions just fix the service,
 * and the password hashes stand apart from this path.
 */
#include "cloud/CloudEnvelope.h"

#include "core/Messages.h"
#include "platform/guard/ZipGuard.h"
#include "platform/text/Cp1251.h"

#include <QCryptographicHash>

#include <zlib.h>

// Returns the switch itself, not a copy, so callers can turn it off through the reference.
std::atomic<bool> &TCloudCompression::operator[](CloudService service)
{
    switch (service) {
    case CloudService::Cloud2:
        return Cloud2;
    case CloudService::Orders:
        return Orders;
    case CloudService::Tasks:
        break;
    }
    return Tasks;
}

// "A" (U+0041) becomes 41 00 in hex. A character outside the basic plane is two units and so takes
// four bytes.
QByteArray Utf16LeBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

QByteArray ZlibCompress(const QByteArray &data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the largest size the output can reach, so a single deflate call with
    // Z_FINISH is enough and no loop is needed.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    // Taken before deflateEnd releases the stream's state.
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    // Even empty input yields a non-empty zlib stream, so callers can take an empty result as
    // failure.
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(written);
    return out;
}

bool ZlibInflate(const QByteArray &data, QByteArray &out, bool *tooLarge)
{
    return zipguard::Inflate(data, zipguard::Limits{MaxCloudAnswerSize}, out, tooLarge);
}

void XorChain(QByteArray &buffer)
{
    const qsizetype n = buffer.size();
    if (n == 0)
        return;
    // Goes forward because each byte needs its right neighbour still unchanged; the last one uses
    // the first byte's new value. The bytes 1, 2, 3 become 3, 1, 0.
    for (qsizetype k = 0; k + 1 < n; ++k)
        buffer[k] = char(buffer[k] ^ buffer[k + 1]);
    buffer[n - 1] = char(buffer[n - 1] ^ buffer[0]);
}

void XorUnchain(QByteArray &buffer)
{
    const qsizetype n = buffer.size();
    if (n == 0)
        return;
    // The last byte is restored first, as the chain hangs on it, and the rest follow backwards: 3,
    // 1, 0 gives 3 at the end, then 2, then 1.
    buffer[n - 1] = char(buffer[n - 1] ^ buffer[0]);
    for (qsizetype k = n - 2; k >= 0; --k)
        buffer[k] = char(buffer[k] ^ buffer[k + 1]);
}

QByteArray LanguageTag(CloudService service)
{
    const QString tag = QStringLiteral("LANG") + (service == CloudService::Cloud2 ? QStringLiteral("RU") : msg(MsgId::LanguageCode));
    // Cutting to six characters keeps the tag's length fixed even if the language code is longer
    // than two letters.
    if (service == CloudService::Orders)
        return cp1251::encode(tag.left(6));
    return Utf16LeBytes(tag.left(6));
}

QByteArray WrapRequest(CloudService service, const QString &envelope, TCloudCompression &switches)
{
    QByteArray body = Utf16LeBytes(envelope);
    std::atomic<bool> &compression = switches[service];
    if (compression) {
        const QByteArray packed = ZlibCompress(body);
        // The request still goes out, uncompressed, and so do the later ones of this service.
        if (packed.isEmpty())
            compression = false;
        else
            body = packed;
    }
    if (service == CloudService::Orders)
        XorChain(body);
    // The tag is added last, so it is neither compressed nor chained.
    return body + LanguageTag(service);
}

QByteArray UnwrapResponse(CloudService service, QByteArray body, TCloudCompression &switches, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (service == CloudService::Orders)
        XorUnchain(body);
    std::atomic<bool> &compression = switches[service];
    if (compression) {
        QByteArray inflated;
        bool bomb = false;
        // The size flag is always requested, even if the caller passed no tooLarge, because an
        // oversized answer must not be treated as an uncompressed one.
        if (ZlibInflate(body, inflated, &bomb))
            return inflated;
        if (bomb) {
            if (tooLarge)
                *tooLarge = true;
            return {};
        }
        // The body did not inflate, so it is taken as plain; requests to this service are then
        // sent uncompressed too.
        compression = false;
    }
    return body;
}

QByteArray Cloud2CompressRequest(const QString &envelope, TCloudCompression &compression)
{
    return WrapRequest(CloudService::Cloud2, envelope, compression);
}

// Passes no tooLarge, so an oversized answer shows here only as an empty result; the orders and
// tasks counterparts behave the same way.
QByteArray Cloud2DecompressResponse(const QByteArray &body, TCloudCompression &compression)
{
    return UnwrapResponse(CloudService::Cloud2, body, compression);
}

QByteArray OrdersWrapRequest(const QString &envelope, TCloudCompression &compression)
{
    return WrapRequest(CloudService::Orders, envelope, compression);
}

QByteArray OrdersUnwrapResponse(const QByteArray &body, TCloudCompression &compression)
{
    return UnwrapResponse(CloudService::Orders, body, compression);
}

QByteArray TasksWrapRequest(const QString &envelope, TCloudCompression &compression)
{
    return WrapRequest(CloudService::Tasks, envelope, compression);
}

QByteArray TasksUnwrapResponse(const QByteArray &body, TCloudCompression &compression)
{
    return UnwrapResponse(CloudService::Tasks, body, compression);
}

// Hashes the text as given, so the caller joins login and password beforehand.
static QString PasswordHash(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(cp1251::encode(text), QCryptographicHash::Md5).toHex().toUpper());
}

QString OrdersPasswordHash(const QString &text)
{
    return PasswordHash(text);
}

QString TasksPasswordHash(const QString &text)
{
    return PasswordHash(text);
}
