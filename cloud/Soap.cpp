#include "cloud/Soap.h"

#include "cloud/CloudEnvelope.h"

#include <QXmlStreamWriter>

namespace {

const QString EnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString EncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString XsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString XsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

const SoapValue &emptyValue()
{
    static const SoapValue value;
    return value;
}

void writeValue(QXmlStreamWriter &w, const SoapValue &v)
{
    w.writeStartElement(v.name);
    if (v.isNull) {
        w.writeAttribute(XsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        w.writeEndElement();
        return;
    }
    w.writeAttribute(XsiNs, QStringLiteral("type"), v.type);
    if (!v.itemType.isEmpty())
        w.writeAttribute(EncNs, QStringLiteral("arrayType"),
                         v.itemType + QLatin1Char('[') + QString::number(v.children.size()) + QLatin1Char(']'));
    if (v.children.isEmpty() && v.itemType.isEmpty())
        w.writeCharacters(v.text);
    for (const SoapValue &c : v.children)
        writeValue(w, c);
    w.writeEndElement();
}

void startEnvelope(QXmlStreamWriter &w)
{
    w.writeNamespace(EnvNs, QStringLiteral("SOAP-ENV"));
    w.writeNamespace(XsdNs, QStringLiteral("xsd"));
    w.writeNamespace(XsiNs, QStringLiteral("xsi"));
    w.writeNamespace(EncNs, QStringLiteral("SOAP-ENC"));
    w.writeStartElement(EnvNs, QStringLiteral("Envelope"));
    w.writeStartElement(EnvNs, QStringLiteral("Body"));
    w.writeAttribute(EnvNs, QStringLiteral("encodingStyle"), EncNs);
}

bool usesRecordType(const SoapValue &v)
{
    return v.type.startsWith(u"NS2:") || v.itemType.startsWith(u"NS2:") ||
           std::any_of(v.children.begin(), v.children.end(), usesRecordType);
}

void writeOperation(QXmlStreamWriter &w, const QString &serviceNamespace, const QString &element,
                    const QList<SoapValue> &children)
{
    // The prefixes are written by hand so that the declarations sit on the
    // operation's element, where the service expects them.
    w.writeStartElement(QStringLiteral("NS1:") + element);
    w.writeAttribute(QStringLiteral("xmlns:NS1"), serviceNamespace);
    if (std::any_of(children.begin(), children.end(), usesRecordType))
        w.writeAttribute(QStringLiteral("xmlns:NS2"), SoapTypeNamespace(serviceNamespace));
    for (const SoapValue &c : children)
        writeValue(w, c);
    w.writeEndElement();
}

// Deeper documents are refused rather than read on the stack.
constexpr int MaxDepth = 64;

// The next token, if the door lets it through and the XML is sound.
bool next(xmlguard::Reader &r)
{
    r.readNext();
    return !r.hasError();
}

// The elements an envelope of that many bytes or characters may hold.
struct ElementBudget
{
    explicit ElementBudget(qint64 size) : left(SoapElementsWithoutBytes + size / MinSoapBytesPerElement) {}
    qint64 left;
    bool spent = false;
};

// The element the reader stands on, with everything inside it.
SoapValue readValue(xmlguard::Reader &r, ElementBudget &budget, int depth = 0)
{
    SoapValue v;
    if (depth > MaxDepth) {
        r.raiseError(QStringLiteral("too deep"));
        return v;
    }
    if (--budget.left < 0) {
        budget.spent = true;
        r.raiseError(QStringLiteral("too many elements"));
        return v;
    }
    v.name = r.name().toString();
    const QXmlStreamAttributes attributes = r.attributes();
    v.type = attributes.value(XsiNs, QStringLiteral("type")).toString();
    v.isNull = attributes.value(XsiNs, QStringLiteral("nil")) == u"true";
    const QString arrayType = attributes.value(EncNs, QStringLiteral("arrayType")).toString();
    if (!arrayType.isEmpty())
        v.itemType = arrayType.left(arrayType.indexOf(QLatin1Char('[')));
    while (!r.atEnd() && next(r)) {
        if (r.isStartElement())
            v.children.append(readValue(r, budget, depth + 1));
        else if (r.isCharacters())
            v.text += r.text();
        else if (r.isEndElement())
            break;
    }
    if (!v.children.isEmpty())
        v.text.clear();
    return v;
}

SoapMessage parse(xmlguard::Reader &r, qint64 size)
{
    SoapMessage m;
    ElementBudget budget(size);
    bool inEnvelope = false;
    bool inBody = false;
    while (!r.atEnd() && next(r)) {
        if (!r.isStartElement())
            continue;
        if (!inEnvelope) {
            if (r.namespaceUri() != EnvNs || r.name() != u"Envelope")
                return m;
            inEnvelope = true;
        } else if (!inBody) {
            if (r.namespaceUri() == EnvNs && r.name() == u"Body")
                inBody = true;
            else
                r.skipCurrentElement(); // a header, under the same door as the body
        } else {
            m.body = readValue(r, budget);
            if (r.hasError())
                break;
            m.ok = true;
            if (m.body.name == u"Fault") {
                m.fault = true;
                m.faultString = m.body.child(QStringLiteral("faultstring")).text;
            }
            return m;
        }
    }
    m.refusal = r.refusal();
    m.crowded = budget.spent;
    m.body = {};
    return m;
}

} // namespace

SoapValue SoapValue::string(const QString &name, const QString &value)
{
    return {name, QStringLiteral("xsd:string"), {}, value, {}, false};
}

SoapValue SoapValue::integer(const QString &name, qint64 value)
{
    return {name, QStringLiteral("xsd:int"), {}, QString::number(value), {}, false};
}

SoapValue SoapValue::real(const QString &name, double value)
{
    return {name, QStringLiteral("xsd:double"), {}, QString::number(value, 'g', 17), {}, false};
}

SoapValue SoapValue::boolean(const QString &name, bool value)
{
    return {name, QStringLiteral("xsd:boolean"), {}, value ? QStringLiteral("true") : QStringLiteral("false"), {}, false};
}

SoapValue SoapValue::bytes(const QString &name, const QByteArray &value)
{
    return {name, QStringLiteral("xsd:base64Binary"), {}, QString::fromLatin1(value.toBase64()), {}, false};
}

const SoapValue &SoapValue::child(const QString &name) const
{
    for (const SoapValue &c : children)
        if (c.name == name)
            return c;
    return emptyValue();
}

bool SoapValue::has(const QString &name) const
{
    return std::any_of(children.begin(), children.end(), [&](const SoapValue &c) { return c.name == name; });
}

int SoapValue::toInt() const
{
    return text.trimmed().toInt();
}

double SoapValue::toDouble() const
{
    return text.trimmed().toDouble();
}

bool SoapValue::toBool() const
{
    const QString t = text.trimmed();
    return t == u"true" || t == u"1";
}

QString SoapTypeNamespace(const QString &serviceNamespace)
{
    return serviceNamespace.left(serviceNamespace.indexOf(QLatin1Char('-')));
}

QString SoapRequestEnvelope(const QString &serviceNamespace, const QString &operation,
                            const QList<SoapValue> &parameters)
{
    QString text;
    QXmlStreamWriter w(&text);
    w.writeStartDocument();
    startEnvelope(w);
    writeOperation(w, serviceNamespace, operation, parameters);
    w.writeEndDocument();
    return text;
}

QByteArray SoapResponseEnvelope(const QString &serviceNamespace, const QString &operation, const SoapValue *result,
                                const QList<SoapValue> &outParameters)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    startEnvelope(w);
    QList<SoapValue> children;
    if (result) {
        children.append(*result);
        children.back().name = QStringLiteral("return");
    }
    children += outParameters;
    writeOperation(w, serviceNamespace, operation + QStringLiteral("Response"), children);
    w.writeEndDocument();
    return bytes;
}

QByteArray SoapFaultEnvelope(const QString &faultCode, const QString &faultString)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    startEnvelope(w);
    w.writeStartElement(EnvNs, QStringLiteral("Fault"));
    w.writeTextElement(QStringLiteral("faultcode"), faultCode);
    w.writeTextElement(QStringLiteral("faultstring"), faultString);
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

SoapMessage ParseSoapEnvelope(const QByteArray &bytes)
{
    xmlguard::Reader r(bytes, MaxCloudAnswerSize);
    return parse(r, bytes.size());
}

SoapMessage ParseSoapEnvelope(const QString &text)
{
    xmlguard::Reader r(text, MaxCloudAnswerSize);
    return parse(r, text.size());
}

xmlguard::Refusal CheckCloudXml(const QString &xml)
{
    return xmlguard::Scan(xml.toUtf8(), MaxCloudAnswerSize);
}
