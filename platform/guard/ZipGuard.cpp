/*
 * Unpacks zip entries and zlib streams in chunks of 64 KiB and puts the running total to
 * PastLimits() before a chunk is handed on. The streaming ReadCurrent() does the reading; the
 * overload into memory only gives it a sink that appends. Inflate() drives zlib itself in the same
 * pattern. A sink may already hold chunks when the result turns out not to be Ok, so what it took
 * counts only after Ok.
 */
#include "platform/guard/ZipGuard.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <zlib.h>

#include <algorithm>

namespace zipguard {

bool PastLimits(const Limits &limits, qint64 packed, qint64 unpacked)
{
    if (unpacked > limits.maxBytes)
        return true;
    // With the default ratio and floor, 10000 packed bytes may become 2500000; 900000 unpacked
    // pass whatever the packed size, being under the floor of 1048576.
    return unpacked > limits.ratioFloor && unpacked > std::max<qint64>(packed, 1) * limits.maxRatio;
}

Result ReadCurrent(QuaZip &zip, const QByteArray &password, const Limits &limits,
                   const std::function<bool(const char *, qint64)> &sink)
{
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        return Result::Damaged;
    const qint64 packed = qint64(info.compressedSize);
    // Refuses by the declared size before anything is unpacked; the loop below tests again with
    // the bytes that really come.
    if (PastLimits(limits, packed, qint64(info.uncompressedSize)))
        return Result::TooLarge;
    const bool encrypted = info.flags & 1;
    if (encrypted && password.isEmpty())
        return Result::Damaged;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly, nullptr, nullptr, false, encrypted ? password.constData() : nullptr))
        return Result::Damaged;
    qint64 done = 0;
    char chunk[1 << 16];
    for (;;) {
        const qint64 n = entry.read(chunk, sizeof chunk);
        if (n < 0 || entry.getZipError() != UNZ_OK)
            return Result::Damaged;
        if (n == 0)
            break;
        done += n;
        // Tested before the sink is called, so the chunk that crosses a limit is never handed on.
        if (PastLimits(limits, packed, done))
            return Result::TooLarge;
        if (!sink(chunk, n))
            return Result::Damaged;
    }
    // Closing tests the checksum, which a damaged entry or a wrong password fails.
    entry.close();
    if (entry.getZipError() != UNZ_OK || done != qint64(info.uncompressedSize))
        return Result::Damaged;
    return Result::Ok;
}

Result ReadCurrent(QuaZip &zip, const QByteArray &password, const Limits &limits, QByteArray &out)
{
    out.clear();
    const Result r = ReadCurrent(zip, password, limits, [&out](const char *data, qint64 n) {
        out.append(data, n);
        return true;
    });
    if (r != Result::Ok)
        out.clear();
    return r;
}

bool Inflate(const QByteArray &packed, const Limits &limits, QByteArray &out, bool *tooLarge)
{
    out.clear();
    if (tooLarge)
        *tooLarge = false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    char chunk[1 << 16];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR, zlib's answer when it can make no progress, ends the loop here too, so a
        // stream cut short cannot spin.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qint64 n = qint64(sizeof chunk) - z.avail_out;
        if (PastLimits(limits, packed.size(), out.size() + n)) {
            if (tooLarge)
                *tooLarge = true;
            rc = Z_DATA_ERROR;
            break;
        }
        out.append(chunk, n);
        if (n == 0 && z.avail_in == 0 && rc != Z_STREAM_END) {
            rc = Z_DATA_ERROR; // the stream ends before its end mark
            break;
        }
    }
    inflateEnd(&z);
    // Z_STREAM_END alone is success; the breaks above leave another code in rc, and what was
    // appended until then is dropped.
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace zipguard
