#include "exchange/PackDocument.h"

#include "core/Messages.h"
#include "exchange/PackArchive.h"
#include "platform/guard/XmlGuard.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace exchange {

const QString *PackNode::attr(QAnyStringView attrName) const
{
    for (const auto &a : attrs)
        if (QAnyStringView::equal(a.first, attrName))
            return &a.second;
    return nullptr;
}

QString PackNode::value(QAnyStringView attrName) const
{
    const QString *v = attr(attrName);
    return v ? *v : QString();
}

void PackNode::set(const QString &attrName, const QString &value)
{
    for (auto &a : attrs)
        if (QAnyStringView::equal(a.first, attrName)) {
            a.second = value;
            return;
        }
    attrs.append({attrName, value});
}

PackNode &PackNode::add(const QString &childName)
{
    children.emplace_back(childName);
    return children.back();
}

const PackNode *PackNode::child(QAnyStringView childName) const
{
    for (const PackNode &c : children)
        if (QAnyStringView::equal(c.name, childName))
            return &c;
    return nullptr;
}

QString PackRootName()
{
    return QStringLiteral("Orvanex-barter_4");
}

namespace {

void writeNode(QXmlStreamWriter &xml, const PackNode &node)
{
    xml.writeStartElement(node.name);
    for (const auto &a : node.attrs)
        xml.writeAttribute(a.first, a.second);
    for (const PackNode &c : node.children)
        writeNode(xml, c);
    xml.writeEndElement();
}

} // namespace

QByteArray WritePackXml(const PackNode &root)
{
    QByteArray out("<?xml version=\"1.0\"?>");
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter xml(&buffer);
    writeNode(xml, root);
    xml.writeEndDocument();
    return out;
}

PackNode ReadPackXml(const QByteArray &text)
{
    QXmlStreamReader xml(text);
    xmlguard::Guard guard(MaxPackXmlSize);
    const auto fail = [&xml](const QString &reason) -> PackError {
        return PackError(msgFormat(MsgId::PackBadXml, reason, xml.lineNumber()));
    };
    PackNode root;
    std::vector<PackNode *> path;
    qint64 elements = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (!guard.Check(xml)) {
            if (guard.refusal() == xmlguard::Refusal::TooLarge)
                throw PackError(msg(MsgId::PackArchiveTooLarge));
            throw fail(QStringLiteral("DOCTYPE"));
        }
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // Empty elements cost their node however short their text: they
            // are counted against the characters read so far.
            if (++elements > MaxPackElements ||
                (elements > ElementsWithoutBytes && elements > xml.characterOffset() / MinPackBytesPerElement))
                throw fail(QStringLiteral("elements > %1").arg(elements - 1));
            if (int(path.size()) >= MaxPackDepth)
                throw fail(QStringLiteral("depth > %1").arg(MaxPackDepth));
            PackNode *node = path.empty() ? &root : &path.back()->add(xml.name().toString());
            if (path.empty())
                root.name = xml.name().toString();
            const QXmlStreamAttributes attributes = xml.attributes();
            node->attrs.reserve(attributes.size());
            for (const QXmlStreamAttribute &a : attributes)
                node->attrs.append({a.qualifiedName().toString(), a.value().toString()});
            path.push_back(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            path.pop_back();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        throw fail(xml.errorString());
    if (root.name.isEmpty())
        throw fail(QStringLiteral("no root"));
    return root;
}

} // namespace exchange
