#include "exchange/PackDocument.h"

#include "core/Messages.h"
#include "exchange/PackArchive.h"
#include "platform/guard/XmlGuard.h"

#include <QBuffer>
#include <QSet>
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

namespace {

// Element and attribute names, and short values ("0", "F", a date), repeat
// all through a package: each is kept once and shared by every node that
// carries it. The table is bounded, so a document of ever new names costs no
// more than one without the table.
class SharedTexts
{
public:
    QString get(QStringView text)
    {
        if (text.isEmpty() || text.size() > MaxSharedLength)
            return text.toString();
        const auto found = m_texts.constFind(QString::fromRawData(text.data(), text.size()));
        if (found != m_texts.constEnd())
            return *found;
        QString copy = text.toString();
        if (m_texts.size() < MaxShared)
            m_texts.insert(copy);
        return copy;
    }

private:
    static constexpr qsizetype MaxSharedLength = 24;
    static constexpr qsizetype MaxShared = 4096;
    QSet<QString> m_texts;
};

} // namespace

PackNode ReadPackXml(const QByteArray &text)
{
    // Read through a device, the reader decodes a piece at a time rather
    // than the whole text at once.
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    xmlguard::Guard guard(MaxPackXmlSize);
    const auto fail = [&xml](const QString &reason) -> PackError {
        return PackError(msgFormat(MsgId::PackBadXml, reason, xml.lineNumber()));
    };
    PackNode root;
    std::vector<PackNode *> path;
    qint64 elements = 0;
    qint64 attributeCount = 0;
    SharedTexts shared;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (!guard.Check(xml)) {
            if (guard.refusal() == xmlguard::Refusal::TooLarge)
                throw PackError(msg(MsgId::PackArchiveTooLarge));
            throw fail(QStringLiteral("DOCTYPE"));
        }
        switch (token) {
        case QXmlStreamReader::StartElement: {
            // Empty elements and attributes cost their node however short
            // their text: they are counted against the characters read so far.
            const qint64 read = xml.characterOffset();
            if (++elements > MaxPackElements || (elements > ElementsWithoutBytes && elements > read / MinPackBytesPerElement))
                throw fail(QStringLiteral("elements > %1").arg(elements - 1));
            if (int(path.size()) >= MaxPackDepth)
                throw fail(QStringLiteral("depth > %1").arg(MaxPackDepth));
            const QXmlStreamAttributes attributes = xml.attributes();
            attributeCount += attributes.size();
            if (attributeCount > AttributesWithoutBytes && attributeCount > read / MinPackBytesPerAttribute)
                throw fail(QStringLiteral("attributes > %1").arg(read / MinPackBytesPerAttribute));
            PackNode *node = path.empty() ? &root : &path.back()->add(shared.get(xml.name()));
            if (path.empty())
                root.name = xml.name().toString();
            node->attrs.reserve(attributes.size());
            for (const QXmlStreamAttribute &a : attributes)
                node->attrs.append({shared.get(a.qualifiedName()), shared.get(a.value())});
            path.push_back(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            // Its children are all read: no room kept for more.
            path.back()->children.shrink_to_fit();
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
