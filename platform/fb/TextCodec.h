#pragma once

#include <QByteArray>
#include <QString>

namespace fb {

// Text conversion for the attachment's character set: the engine hands every
// text column over in that set and takes parameters in it. Only the sets the
// program connects with are supported.
class TextCodec
{
public:
    enum Charset { Utf8, Win1251 };

    // Throws fb::Error for a character set this layer cannot convert.
    static TextCodec forName(const QString &name);

    Charset charset() const { return m_charset; }
    QString name() const;
    int charsetId() const;             // Firebird's RDB$CHARACTER_SET_ID
    int bytesPerChar() const;

    QString decode(const char *data, qsizetype size) const;
    QString decode(const QByteArray &bytes) const { return decode(bytes.constData(), bytes.size()); }
    // The same text as decode(), written over `text`: when nothing else holds
    // text's storage and it is large enough, no allocation.
    void decodeInto(QString &text, const char *data, qsizetype size) const;
    // Throws fb::Error when the text holds a character the set lacks.
    QByteArray encode(const QString &text) const;

private:
    explicit TextCodec(Charset charset) : m_charset(charset) {}
    Charset m_charset;
};

} // namespace fb
