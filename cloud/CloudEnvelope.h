#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The wrapping of the cloud services' messages. A request's envelope text
// goes out as UTF-16LE bytes, zlib-compressed while the service's switch is
// on, XOR-chained on the orders service, and tagged with "LANG" and a
// language code; a response comes back chained (orders) and compressed, but
// untagged.

enum class CloudService { Cloud2, Orders, Tasks };

// Per-service compression, on at start; a failed deflate or inflate turns
// the service's switch off for the rest of its owner's life (a client's).
struct TCloudCompression
{
    std::atomic<bool> Cloud2{true};
    std::atomic<bool> Orders{true};
    std::atomic<bool> Tasks{true};
    std::atomic<bool> &operator[](CloudService service);
    // Every switch on, or every switch off.
    void setAll(bool on) { Cloud2 = Orders = Tasks = on; }
};

// Every UTF-16 unit as two bytes, low byte first, no byte-order mark.
QByteArray Utf16LeBytes(const QString &text);

// The largest answer a service may send: its body as it comes over the wire,
// and once inflated (which also bounds the characters its XML may hold). A
// settings archive travels inside an answer, so these leave it room; an
// answer that inflates past the bound, absolutely or at more than the
// ratio an unpacker allows, is a bomb and refused.
constexpr qint64 MaxCloudReplySize = qint64(64) << 20;
constexpr qint64 MaxCloudAnswerSize = qint64(128) << 20;

// A zlib stream (default level, 15-bit window, memory level 8); empty when
// zlib fails.
QByteArray ZlibCompress(const QByteArray &data);
// The inflated zlib stream at the start of data (what follows it is
// ignored); false when data holds no complete stream or when it inflates
// past MaxCloudAnswerSize or the unpackers' ratio (then tooLarge is set).
bool ZlibInflate(const QByteArray &data, QByteArray &out, bool *tooLarge = nullptr);

// c[k] = p[k] ^ p[k+1], then c[n-1] = p[n-1] ^ c[0]; and back.
void XorChain(QByteArray &buffer);
void XorUnchain(QByteArray &buffer);

// "LANG" + the code: 12 bytes UTF-16LE for the company and tasks services
// ("RU" always on the company service), 6 single bytes on the orders service
// (the code from the message table on both).
QByteArray LanguageTag(CloudService service);

// The request body of an envelope, and a response body's envelope bytes.
// Unwrapping leaves the body as it is after the chain when it does not
// inflate (and turns compression off). A body that inflates too far gives
// nothing and sets tooLarge: it did inflate, so compression stays on.
QByteArray WrapRequest(CloudService service, const QString &envelope, TCloudCompression &compression);
QByteArray UnwrapResponse(CloudService service, QByteArray body, TCloudCompression &compression,
                          bool *tooLarge = nullptr);

QByteArray Cloud2CompressRequest(const QString &envelope, TCloudCompression &compression);
QByteArray Cloud2DecompressResponse(const QByteArray &body, TCloudCompression &compression);
QByteArray OrdersWrapRequest(const QString &envelope, TCloudCompression &compression);
QByteArray OrdersUnwrapResponse(const QByteArray &body, TCloudCompression &compression);
QByteArray TasksWrapRequest(const QString &envelope, TCloudCompression &compression);
QByteArray TasksUnwrapResponse(const QByteArray &body, TCloudCompression &compression);

// The credential of the orders and tasks services: MD5 of the Windows-1251
// bytes of login + ":" + password, 32 upper-case hex digits. It opens the
// account as the password does: never log or store it.
QString OrdersPasswordHash(const QString &text);
QString TasksPasswordHash(const QString &text);
