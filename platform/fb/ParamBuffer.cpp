/*
 * Builds parameter blocks by appending tagged items, each item method returning the buffer so that
 * calls chain in sending order, and decodes the little-endian numbers of information answers.
 */
#include "platform/fb/ParamBuffer.h"

#include "platform/fb/Error.h"

namespace fb {

ParamBuffer &ParamBuffer::tag(char tag)
{
    m_bytes.append(tag);
    return *this;
}

ParamBuffer &ParamBuffer::string(char tag, const QByteArray &value)
{
    // Checked before the first append, so a refused value leaves the buffer as it was.
    if (value.size() > 255)
        throw Error(QStringLiteral("Connection parameter too long (%1 bytes, at most 255)").arg(value.size()));
    m_bytes.append(tag);
    m_bytes.append(static_cast<char>(value.size()));
    m_bytes.append(value);
    return *this;
}

ParamBuffer &ParamBuffer::longString(char tag, const QByteArray &value)
{
    if (value.size() > 65535)
        throw Error(QStringLiteral("Service parameter too long (%1 bytes)").arg(value.size()));
    m_bytes.append(tag);
    appendLittleEndian(static_cast<unsigned>(value.size()), 2);
    m_bytes.append(value);
    return *this;
}

ParamBuffer &ParamBuffer::number(char tag, int value)
{
    m_bytes.append(tag);
    m_bytes.append(char(4));
    appendLittleEndian(static_cast<unsigned>(value), 4);
    return *this;
}

ParamBuffer &ParamBuffer::rawNumber(char tag, unsigned value)
{
    m_bytes.append(tag);
    appendLittleEndian(value, 4);
    return *this;
}

// Lowest byte first on any host: 300 in two bytes goes out as 0x2C 0x01.
void ParamBuffer::appendLittleEndian(unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        m_bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

quint32 infoNumber(const char *data, int length)
{
    // Reads from the highest byte down: 2C 01 gives 1, then 256 + 44 = 300. A length of 0 gives 0.
    quint32 value = 0;
    for (int i = qMin(length, 4) - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return value;
}

} // namespace fb
