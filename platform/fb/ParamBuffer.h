#pragma once

#include <QByteArray>

namespace fb {

// Builds the tagged parameter blocks of the ISC API (DPB, TPB, SPB, BPB).
class ParamBuffer
{
public:
    ParamBuffer() = default;
    explicit ParamBuffer(char version) { m_bytes.append(version); }

    ParamBuffer &tag(char tag);
    // tag, one length byte, value (DPB and SPB attach items). Throws
    // fb::Error when the value exceeds 255 bytes.
    ParamBuffer &string(char tag, const QByteArray &value);
    // tag, two length bytes, value (service action items).
    ParamBuffer &longString(char tag, const QByteArray &value);
    // tag, length byte 4, little-endian value (DPB numbers).
    ParamBuffer &number(char tag, int value);
    // tag, little-endian value without a length (service action numbers).
    ParamBuffer &rawNumber(char tag, unsigned value);

    const char *data() const { return m_bytes.constData(); }
    short size() const { return static_cast<short>(m_bytes.size()); }

private:
    void appendLittleEndian(unsigned value, int bytes);
    QByteArray m_bytes;
};

// A number of 1 to 4 bytes, little-endian and unsigned, from an information
// answer (a length or a count). The client library's isc_vax_integer takes
// the last byte as signed: a length of 32 KB or more comes back negative.
quint32 infoNumber(const char *data, int length);

} // namespace fb
