#include "platform/fb/TextCodec.h"

#include "platform/fb/Error.h"

#include <array>

namespace fb {

namespace {

// Windows-1251 0x80..0xFF. 0x98 has no character: it maps to U+0098 so that
// every byte survives a round trip.
constexpr std::array<char16_t, 128> kWin1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

int win1251Byte(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0410 && c <= 0x044F)
        return c - 0x0410 + 0xC0;
    for (int i = 0; i < 0x40; ++i) {
        if (kWin1251High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

} // namespace

TextCodec TextCodec::forName(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    if (upper == QLatin1String("UTF8"))
        return TextCodec(Utf8);
    if (upper == QLatin1String("WIN1251"))
        return TextCodec(Win1251);
    throw Error(QStringLiteral("Unsupported connection character set: %1 (use UTF8 or WIN1251)").arg(name));
}

QString TextCodec::name() const
{
    return m_charset == Utf8 ? QStringLiteral("UTF8") : QStringLiteral("WIN1251");
}

int TextCodec::charsetId() const
{
    return m_charset == Utf8 ? 4 : 52;
}

int TextCodec::bytesPerChar() const
{
    return m_charset == Utf8 ? 4 : 1;
}

QString TextCodec::decode(const char *data, qsizetype size) const
{
    if (m_charset == Utf8)
        return QString::fromUtf8(data, size);
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out[i] = byte < 0x80 ? char16_t(byte) : kWin1251High[byte - 0x80];
    }
    return text;
}

QByteArray TextCodec::encode(const QString &text) const
{
    if (m_charset == Utf8)
        return text.toUtf8();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = win1251Byte(text.at(i).unicode());
        if (byte < 0) {
            const QString code = QString::number(text.at(i).unicode(), 16).toUpper();
            throw Error(QStringLiteral("Character U+%1 cannot be stored in WIN1251")
                            .arg(code.rightJustified(4, QLatin1Char('0'))));
        }
        bytes[i] = static_cast<char>(byte);
    }
    return bytes;
}

} // namespace fb
