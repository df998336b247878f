#include "platform/fb/TextCodec.h"

#include "platform/fb/Error.h"
#include "platform/text/Cp1251.h"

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
