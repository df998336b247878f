/*
 * Turns a base's exchange scheme from XML text into a TCloud2Scheme and back, and expands such a
 * scheme into request-processing rules. Reading is lenient value by value, but a text the guarded
 * reader refuses gives nothing at all. The writer uses the same element and attribute names as the
 * reader, so the two must change together. The rules are derived data: a base's old ones are found
 * by their id_db, dropped, and built afresh from the scheme.
 */
#include "cloud/Cloud2Scheme.h"

#include "cloud/CloudEnvelope.h"
#include "core/Messages.h"
#include "platform/guard/XmlGuard.h"

#include <QXmlStreamWriter>

namespace {

double number(const QXmlStreamAttributes &attributes, const char *name)
{
    QString text = attributes.value(QLatin1String(name)).toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

int integer(const QXmlStreamAttributes &attributes, const char *name)
{
    // The fraction is cut off, not rounded: "2,9" gives 2.
    return int(number(attributes, name));
}

bool flag(const QXmlStreamAttributes &attributes, const char *name)
{
    // Only 1 counts as set: "2", "true" and a missing attribute all give false.
    return integer(attributes, name) == 1;
}

QString text(const QXmlStreamAttributes &attributes, const char *name)
{
    return attributes.value(QLatin1String(name)).toString();
}

QString decimal(double value)
{
    // Fifteen significant digits keep 1.1 from being written as 1.1000000000000001.
    return QString::number(value, 'g', 15);
}

QString bit(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TCloud2Scheme ReadCloud2Scheme(const QString &xml)
{
    TCloud2Scheme scheme;
    xmlguard::Reader reader(xml, MaxCloudAnswerSize);
    if (!reader.readNextStartElement() || reader.name() != u"db")
        return {};
    scheme.vid = integer(reader.attributes(), "vid");
    // Each branch has to consume its element up to the end tag; otherwise the next call would step
    // into the element's children instead of moving to its sibling.
    while (reader.readNextStartElement()) {
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == u"diler") {
            scheme.diler_nstr = text(a, "nstr");
            scheme.diler_pack = text(a, "pack");
            reader.skipCurrentElement();
        } else if (reader.name() == u"factory") {
            scheme.default_load = flag(a, "default_load");
            scheme.default_koeff = number(a, "default_koeff");
            while (reader.readNextStartElement()) {
                if (reader.name() == u"user") {
                    const QXmlStreamAttributes u = reader.attributes();
                    // The values follow the field order of TCloud2SchemeUser. A flag missing from
                    // the XML is read as false, although the struct's own default is true.
                    scheme.users.append({flag(u, "is_act"), text(u, "user_name"), flag(u, "is_nstr"),
                                         number(u, "koeff"), flag(u, "is_pack"), integer(u, "depno_old"),
                                         integer(u, "depno_new")});
                }
                // Runs for a user and for an unknown element alike, since reading attributes does
                // not move the reader past the element.
                reader.skipCurrentElement();
            }
        } else {
            reader.skipCurrentElement();
        }
    }
    // A damaged document keeps what was read before the damage; a refused
    // one gives nothing.
    if (reader.refusal() != xmlguard::Refusal::None)
        return {};
    return scheme;
}

QString WriteCloud2Scheme(const TCloud2Scheme &scheme)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("db"));
    writer.writeAttribute(QStringLiteral("vid"), QString::number(scheme.vid));
    writer.writeStartElement(QStringLiteral("diler"));
    writer.writeAttribute(QStringLiteral("nstr"), scheme.diler_nstr);
    writer.writeAttribute(QStringLiteral("pack"), scheme.diler_pack);
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("factory"));
    writer.writeAttribute(QStringLiteral("default_load"), bit(scheme.default_load));
    writer.writeAttribute(QStringLiteral("default_koeff"), decimal(scheme.default_koeff));
    for (const TCloud2SchemeUser &user : scheme.users) {
        writer.writeStartElement(QStringLiteral("user"));
        writer.writeAttribute(QStringLiteral("is_act"), bit(user.is_act));
        writer.writeAttribute(QStringLiteral("user_name"), user.user_name);
        writer.writeAttribute(QStringLiteral("is_nstr"), bit(user.is_nstr));
        writer.writeAttribute(QStringLiteral("koeff"), decimal(user.koeff));
        writer.writeAttribute(QStringLiteral("is_pack"), bit(user.is_pack));
        writer.writeAttribute(QStringLiteral("depno_old"), QString::number(user.depno_old));
        writer.writeAttribute(QStringLiteral("depno_new"), QString::number(user.depno_new));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

bool IsEmptyCloudPhone(const QString &phone)
{
    // Starting at the bracket leaves out the country code: in "+7(   )   -    " the 7 is passed
    // over and the phone is empty, while "+7(912)" stops at the 9. Without a bracket every
    // character is looked at, and an empty string counts as empty.
    const qsizetype bracket = phone.indexOf(QLatin1Char('('));
    for (qsizetype i = bracket < 0 ? 0 : bracket; i < phone.size(); ++i)
        if (phone[i].isDigit())
            return false;
    return true;
}

QList<TQXCloud2_Condition> Cloud2SchemeConditions(const TCloud2Scheme &scheme, int idDb)
{
    QList<TQXCloud2_Condition> rules;
    // The returned reference points into the list and holds only until the next append, so each
    // rule is filled completely before another is requested.
    const auto rule = [&](int idx, int vid, MsgId name) -> TQXCloud2_Condition & {
        TQXCloud2_Condition c;
        c.is_act = true;
        c.mod_accept = true;
        c.filter_id_db = idDb;
        c.id_db = idDb;
        c.idx = idx;
        c.vid = vid;
        c.name = msg(name);
        rules.append(c);
        return rules.last();
    };
    if (!IsEmptyCloudPhone(scheme.diler_nstr))
        rule(0, -1, MsgId::CloudDepsOutgoingSettings).mod_company = scheme.diler_nstr;
    if (!IsEmptyCloudPhone(scheme.diler_pack))
        rule(0, -2, MsgId::CloudDepsOutgoingPackages).mod_company = scheme.diler_pack;
    // All settings rules come before all package rules. One active user with both flags, plus
    // default_load, gives the (idx, vid) pairs (0, 1), (0, 2) and (1, 1).
    for (const TCloud2SchemeUser &user : scheme.users) {
        if (!user.is_act || !user.is_nstr)
            continue;
        TQXCloud2_Condition &c = rule(0, 1, MsgId::CloudDepsIncomingSettings);
        c.filter_company = user.user_name;
        c.mod_koeff = user.koeff;
        c.mod_id_db = idDb;
    }
    for (const TCloud2SchemeUser &user : scheme.users) {
        if (!user.is_act || !user.is_pack)
            continue;
        TQXCloud2_Condition &c = rule(0, 2, MsgId::CloudDepsIncomingPackages);
        c.filter_company = user.user_name;
        c.filter_depno = user.depno_old;
        c.mod_depno = user.depno_new;
        c.mod_id_db = idDb;
    }
    // This rule names no filter_company, and idx 1 sets it apart from the rules of listed users,
    // which have idx 0.
    if (scheme.default_load) {
        TQXCloud2_Condition &c = rule(1, 1, MsgId::CloudDepsIncomingSettings);
        c.mod_koeff = scheme.default_koeff;
        c.mod_id_db = idDb;
    }
    return rules;
}

void ReplaceCloud2BaseConditions(QList<TQXCloud2_Condition> &rules, int idDb, const TCloud2Scheme &scheme)
{
    // The builder puts idDb into id_db of each rule, which is what makes them findable here. An
    // empty scheme builds no rules, so passing one just removes those of the base.
    rules.removeIf([idDb](const TQXCloud2_Condition &c) { return c.id_db == idDb; });
    rules.append(Cloud2SchemeConditions(scheme, idDb));
}
