#include "platform/guard/XmlGuard.h"

namespace xmlguard {

// A document longer than the bound is not even handed to the parser.
Reader::Reader(qint64 maxChars) : m_maxChars(maxChars) {}

Reader::Reader(const QByteArray &data, qint64 maxChars)
    : QXmlStreamReader(data.size() > maxChars ? QByteArray() : data), m_maxChars(maxChars)
{
    if (data.size() > maxChars)
        refuse(Refusal::TooLarge);
}

Reader::Reader(const QString &data, qint64 maxChars)
    : QXmlStreamReader(data.size() > maxChars ? QString() : data), m_maxChars(maxChars)
{
    if (data.size() > maxChars)
        refuse(Refusal::TooLarge);
}

Reader::Reader(QIODevice *device, qint64 maxChars) : QXmlStreamReader(device), m_maxChars(maxChars) {}

bool Reader::refuse(Refusal why)
{
    m_refused = why;
    raiseError(why == Refusal::Dtd ? QStringLiteral("DTD") : QStringLiteral("too large"));
    return false;
}

Reader::TokenType Reader::readNext()
{
    if (m_refused != Refusal::None)
        return Invalid;
    const TokenType token = QXmlStreamReader::readNext();
    switch (token) {
    case DTD:
    case EntityReference:
        refuse(Refusal::Dtd);
        return Invalid;
    case StartElement: {
        m_held += name().size();
        // Held const, so the walk shares the reader's list instead of copying it.
        const QXmlStreamAttributes list = attributes();
        for (const QXmlStreamAttribute &a : list)
            m_held += a.name().size() + a.value().size();
        break;
    }
    case Characters:
    case Comment:
        m_held += text().size();
        break;
    case ProcessingInstruction:
        m_held += processingInstructionTarget().size() + processingInstructionData().size();
        break;
    default:
        break;
    }
    if (m_held > m_maxChars) {
        refuse(Refusal::TooLarge);
        return Invalid;
    }
    return token;
}

bool Reader::readNextStartElement()
{
    while (readNext() != Invalid) {
        if (isEndElement() || tokenType() == EndDocument)
            return false;
        if (isStartElement())
            return true;
    }
    return false;
}

void Reader::skipCurrentElement()
{
    if (!isStartElement())
        return;
    int depth = 1;
    while (depth > 0 && readNext() != Invalid) {
        if (isEndElement())
            --depth;
        else if (isStartElement())
            ++depth;
    }
}

Refusal Scan(const QByteArray &xml, qint64 maxChars)
{
    Reader reader(xml, maxChars);
    while (!reader.atEnd())
        reader.readNext();
    return reader.refusal();
}

} // namespace xmlguard
