/*
 * Unpacks a zlib stream on demand, each read continuing from the state kept in m_z, until the end
 * mark or an error that later reads repeat.
 */
#include "platform/guard/InflateDevice.h"

#include <algorithm>

namespace zipguard {

InflateDevice::InflateDevice(const QByteArray &packed, const Limits &limits) : m_packed(packed), m_limits(limits)
{
    // zlib reads straight from m_packed, so its bytes must stay unchanged while the device lives.
    m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_packed.constData()));
    m_z.avail_in = uInt(m_packed.size());
    m_damaged = inflateInit(&m_z) != Z_OK;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

InflateDevice::~InflateDevice()
{
    inflateEnd(&m_z);
}

qint64 InflateDevice::readData(char *data, qint64 maxSize)
{
    if (m_damaged || m_tooLarge)
        return -1;
    if (m_finished)
        return 0;
    qint64 done = 0;
    while (done < maxSize && !m_finished) {
        m_z.next_out = reinterpret_cast<Bytef *>(data + done);
        // avail_out is a uInt, so a larger request is filled in passes of at most 1073741824
        // bytes.
        m_z.avail_out = uInt(std::min<qint64>(maxSize - done, 1 << 30));
        const uInt room = m_z.avail_out;
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        const qint64 n = qint64(room - m_z.avail_out);
        // Damaged (told first, as Inflate() tells it), or the stream ends
        // before its end mark.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            m_damaged = true;
            return -1;
        }
        m_out += n;
        // Checked on the running total, before the caller is told of the new bytes.
        if (PastLimits(m_limits, m_packed.size(), m_out)) {
            m_tooLarge = true;
            return -1;
        }
        if (n == 0 && rc != Z_STREAM_END) {
            m_damaged = true;
            return -1;
        }
        done += n;
        m_finished = rc == Z_STREAM_END;
    }
    return done;
}

} // namespace zipguard
