#include "platform/fb/TextCodec.h"

#include "platform/fb/Error.h"
#include "platform/text/Cp1251.h"

#include <QStringDecoder>

namespace fb {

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
    // Either set gives at most one UTF-16 unit a byte.
    text.resize(size);
    QChar *out = text.data();
    const QByteArrayView bytes(data, size);
    QChar *end = nullptr;
    if (m_charset == Utf8) {
        // Stateless, as QString::fromUtf8: each text on its own.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        end = utf8.appendToBuffer(out, bytes);
    } else {
        end = reinterpret_cast<QChar *>(cp1251::decodeTo(reinterpret_cast<char16_t *>(out), bytes));
    }
    text.resize(end - out);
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
