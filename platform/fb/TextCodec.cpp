#include "platform/fb/TextCodec.h"

#include "platform/fb/Error.h"
#include "platform/text/Cp1251.h"

#include <QStringDecoder>

#include <cstring>
#include <type_traits>

namespace fb {

namespace {

// A workshop's texts are ASCII and two-byte letters (Cyrillic, Latin with
// marks): such a text is decoded here unit by unit, as Qt's decoder decodes
// it, without its set-up and its per-character path. The end of what was
// written, or nullptr at the first byte of anything else (three or four
// bytes, a byte order mark, a malformed sequence), which Qt's decoder then
// decodes whole.
char16_t *decodeOneOrTwoByteUtf8(char16_t *out, const unsigned char *p, const unsigned char *end)
{
    constexpr quint64 kHighBits = 0x8080808080808080ull;
    while (p != end) {
        if (*p < 0x80) {
            // Digits and Latin words come in runs: eight bytes at a time,
            // then byte by byte to the run's end.
            quint64 word;
            while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & kHighBits) == 0)) {
                for (int k = 0; k < 8; ++k)
                    out[k] = p[k];
                out += 8;
                p += 8;
            }
            while (p != end && *p < 0x80)
                *out++ = *p++;
            continue;
        }
        // Letters come in words: four two-byte letters at a time, then two,
        // each a lead of 110xxxxx other than C0 and C1 (which only start an
        // overlong form) and a continuation of 10xxxxxx. Of eight bytes, each
        // 16-bit lane is a letter, its lead in the low byte; a lane's lead
        // bits 1..4 not all zero carry into its top bit when added to 7FFF.
        quint64 eight;
        while (end - p >= 8 && (std::memcpy(&eight, p, 8),
                                (eight & 0xC0E0C0E0C0E0C0E0ull) == 0x80C080C080C080C0ull &&
                                    (((eight & 0x001E001E001E001Eull) + 0x7FFF7FFF7FFF7FFFull) & 0x8000800080008000ull) ==
                                        0x8000800080008000ull)) {
            const quint64 units = (eight & 0x001F001F001F001Full) << 6 | (eight >> 8 & 0x003F003F003F003Full);
            std::memcpy(out, &units, 8);
            out += 4;
            p += 8;
        }
        while (end - p >= 4) {
            const quint32 four = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
            if ((four & 0xC0E0C0E0u) != 0x80C080C0u || (four & 0x1Eu) == 0 || (four & 0x1E0000u) == 0)
                break;
            out[0] = char16_t((four & 0x1Fu) << 6 | (four >> 8 & 0x3Fu));
            out[1] = char16_t((four >> 10 & 0x7C0u) | (four >> 24 & 0x3Fu));
            out += 2;
            p += 4;
        }
        if (p == end || *p < 0x80)
            continue;
        // One letter: C2..DF, then 80..BF.
        const unsigned lead = *p;
        if (lead - 0xC2u > 0xDFu - 0xC2u || end - p < 2)
            return nullptr;
        const unsigned trail = p[1] ^ 0x80u;
        if (trail > 0x3Fu)
            return nullptr;
        *out++ = char16_t(((lead & 0x1Fu) << 6) | trail);
        p += 2;
    }
    return out;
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
    return cp1251::decode(QByteArrayView(data, size));
}

void TextCodec::decodeInto(QString &text, const char *data, qsizetype size) const
{
    if (size == 0) {
        // An empty text is whatever decode() makes of it, null or not.
        text = decode(data, 0);
        return;
    }
    // Either set gives at most one UTF-16 unit a byte. A text nothing else
    // holds and with room for that many is written over where it is, its
    // length set at the end as Qt's resize sets it (the terminator's place
    // is always there), without two calls of resize a text.
    static_assert(std::is_same_v<QString::DataPointer, QArrayDataPointer<char16_t>>);
    QString::DataPointer &storage = text.data_ptr();
    const bool inPlace = !storage.needsDetach() && storage.size + storage.freeSpaceAtEnd() >= size;
    if (!inPlace)
        text.resize(size);
    char16_t *out = text.data_ptr().data();
    const QByteArrayView bytes(data, size);
    char16_t *end = nullptr;
    if (m_charset == Utf8) {
        end = decodeOneOrTwoByteUtf8(out, reinterpret_cast<const unsigned char *>(data),
                                     reinterpret_cast<const unsigned char *>(data) + size);
        if (!end) {
            // Stateless, as QString::fromUtf8: each text on its own.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            end = reinterpret_cast<char16_t *>(utf8.appendToBuffer(reinterpret_cast<QChar *>(out), bytes));
        }
    } else {
        end = cp1251::decodeTo(out, bytes);
    }
    if (inPlace) {
        storage.size = end - out;
        *end = u'\0';
    } else {
        text.resize(end - out);
    }
}

QByteArray TextCodec::encode(const QString &text) const
{
    if (m_charset == Utf8)
        return text.toUtf8();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = cp1251::byteOf(text.at(i).unicode());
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
