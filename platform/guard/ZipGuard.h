#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QuaZip;

// Every unpacker of outside archives bounds what it unpacks, absolutely and
// by the ratio to the packed size, counting the bytes themselves: the sizes
// an archive declares may lie.
namespace zipguard {

struct Limits
{
    qint64 maxBytes;           // of the one entry
    qint64 maxRatio = 250;     // unpacked / packed
    qint64 ratioFloor = 1 << 20; // below this size any ratio passes
};

// Whether that many bytes unpacked from that many packed pass the limits.
bool PastLimits(const Limits &limits, qint64 packed, qint64 unpacked);

enum class Result {
    Ok,
    Damaged,  // unreadable, wrong password, checksum or size mismatch
    TooLarge, // past one of the limits
};

// Unpacks the current entry of the open zip (QuaZip::setCurrentFile done) and
// hands its bytes to sink chunk by chunk; sink returns false to stop (a write
// error), which counts as Damaged. password empty: the entry is read as is.
Result ReadCurrent(QuaZip &zip, const QByteArray &password, const Limits &limits,
                   const std::function<bool(const char *, qint64)> &sink);

// The same into memory; out is left empty unless the result is Ok.
Result ReadCurrent(QuaZip &zip, const QByteArray &password, const Limits &limits, QByteArray &out);

// Inflates a zlib stream (RFC 1950) with the same bounds; false when the
// stream is damaged or the output would pass the limits (tooLarge says which).
bool Inflate(const QByteArray &packed, const Limits &limits, QByteArray &out, bool *tooLarge = nullptr);

} // namespace zipguard
