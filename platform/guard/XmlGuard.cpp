#include "platform/guard/XmlGuard.h"

#include <QXmlStreamReader>

namespace xmlguard {

bool Guard::Check(QXmlStreamReader &reader)
{
    if (refused != Refusal::None)
        return false;
    switch (reader.tokenType()) {
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
        refused = Refusal::Dtd;
        reader.raiseError(QStringLiteral("DTD"));
        return false;
    case QXmlStreamReader::StartElement: {
        held += reader.name().size();
        // Held const, so the walk shares the reader's list instead of copying it.
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &a : attributes)
            held += a.name().size() + a.value().size();
        break;
    }
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
        held += reader.text().size();
        break;
    default:
        break;
    }
    if (held > maxChars) {
        refused = Refusal::TooLarge;
        reader.raiseError(QStringLiteral("too large"));
        return false;
    }
    return true;
}

Refusal Scan(const QByteArray &xml, qint64 maxChars)
{
    QXmlStreamReader reader(xml);
    Guard guard(maxChars);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!guard.Check(reader))
            break;
    }
    return guard.refusal();
}

} // namespace xmlguard
