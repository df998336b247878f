/*
 * Writes and reads the flat lists of departments and blanks exchanged with the orders service.
 * Both writers hand a callback to document(), which supplies the shared root; both readers hand
 * one to readElements(), which checks the root and passes on the attributes of the matching
 * elements. A blank stream reads as an empty list, whereas a malformed document or another root
 * gives nullopt, so callers can tell "nothing there" from "unreadable".
 */
#include "cloud/OrdersPayloadPublish.h"

#include "cloud/CloudEnvelope.h"
#include "core/ValueConv.h"
#include "platform/guard/XmlGuard.h"

#include <QXmlStreamWriter>

#include <functional>

namespace {

const QString Root = QStringLiteral("QXCloud2");

QByteArray document(const std::function<void(QXmlStreamWriter &)> &elements)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeStartElement(Root);
    // The callback must close each element it opens, since the next call closes whichever element
    // is innermost at that moment.
    elements(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Calls `element` with the attributes of every element of that name under
// the root; false when the stream is no document of ours.
bool readElements(const QByteArray &stream, const QString &name,
                  const std::function<void(const QXmlStreamAttributes &)> &element)
{
    // Success without calling element, which is how an empty answer becomes an empty result
    // instead of nullopt.
    if (stream.trimmed().isEmpty())
        return true;
    xmlguard::Reader xml(stream, MaxCloudAnswerSize);
    if (!xml.readNextStartElement() || xml.name() != Root)
        return false;
    while (xml.readNextStartElement()) {
        if (xml.name() == name)
            element(xml.attributes());
        // Moves past the element, children included. The attributes alone leave the reader on the
        // start tag, and the loop would then end at that element's closing tag.
        xml.skipCurrentElement();
    }
    // An error may show up after element has already run for earlier records, so a false result
    // means that whatever was collected must be thrown away; both readers do so.
    return !xml.hasError();
}

int intAttr(const QXmlStreamAttributes &a, const char *name)
{
    return VarToIntDef(a.value(QLatin1String(name)).toString());
}

QString textAttr(const QXmlStreamAttributes &a, const char *name)
{
    return a.value(QLatin1String(name)).toString();
}

} // namespace

QByteArray SendDepsDocument(const QList<TCloudDep> &deps)
{
    return document([&](QXmlStreamWriter &xml) {
        for (const TCloudDep &dep : deps) {
            xml.writeStartElement(QStringLiteral("SPR_COMPANY_DEPS"));
            xml.writeAttribute(QStringLiteral("id_dep"), QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("user_code"), dep.user_code);
            xml.writeAttribute(QStringLiteral("user_name"), dep.user_name);
            xml.writeAttribute(QStringLiteral("is_act"), dep.is_act ? QStringLiteral("1") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("depno"), QString::number(dep.depno));
            xml.writeAttribute(QStringLiteral("name"), dep.name);
            xml.writeAttribute(QStringLiteral("koeff_price"), VarToText(dep.koeff_price));
            xml.writeEndElement();
        }
    });
}

std::optional<QList<TCloudDep>> ReadDepsDocument(const QByteArray &stream)
{
    QList<TCloudDep> deps;
    const bool ok = readElements(stream, QStringLiteral("SPR_COMPANY_DEPS"), [&](const QXmlStreamAttributes &a) {
        // The values are matched to TCloudDep by position. Several fields are strings, so
        // reordering the struct could swap them without a compile error. An is_act other than 1
        // reads as inactive, and id_dep is not read back.
        deps.append({textAttr(a, "user_name"), intAttr(a, "depno"), textAttr(a, "name"),
                     TextToFloatAnySep(textAttr(a, "koeff_price")), intAttr(a, "is_act") == 1,
                     textAttr(a, "user_code")});
    });
    if (!ok)
        return std::nullopt;
    return deps;
}

QByteArray SendSprBlanksDocument(const QList<TCloudBlank> &blanks)
{
    return document([&](QXmlStreamWriter &xml) {
        for (const TCloudBlank &blank : blanks) {
            xml.writeStartElement(QStringLiteral("SPR_COMPANY_BLANK"));
            xml.writeAttribute(QStringLiteral("id_blank"), QString::number(blank.id_blank));
            xml.writeAttribute(QStringLiteral("name"), blank.name);
            xml.writeEndElement();
        }
    });
}

std::optional<QSet<int>> ReadSprBlanksDocument(const QByteArray &stream)
{
    QSet<int> ids;
    // Gathers the ids alone and ignores the names; an id listed twice ends up in the set once.
    const bool ok = readElements(stream, QStringLiteral("SPR_COMPANY_BLANK"),
                                 [&](const QXmlStreamAttributes &a) { ids.insert(intAttr(a, "id_blank")); });
    if (!ok)
        return std::nullopt;
    return ids;
}
