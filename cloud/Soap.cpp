/*
 * Writes SOAP envelopes through QXmlStreamWriter and reads them back into SoapValue trees. Each
 * builder opens with startEnvelope(); requests and responses then go through writeOperation(),
 * which declares the record namespace when a value needs it. The ParseSoapEnvelope() overloads
 * differ in what they feed the guarded reader: parse() finds the first element in the body, and
 * readValue() recurses from there with one Walk per document counting the memory.
 * ReadSoapResponse() puts unchaining and inflating in front of that, and records in the caller's
 * switches when a service turns out to answer uncompressed.
 */
#include "cloud/Soap.h"

#include "cloud/CloudEnvelope.h"
#include "platform/guard/InflateDevice.h"

#include <QBuffer>
#include <QSet>
#include <QXmlStreamWriter>

namespace {

const QString EnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString EncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString XsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString XsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// One static value stands for every absent child, so child() can return a reference and lookups
// can be chained: a missing property reads as empty text, 0 or false.
const SoapValue &emptyValue()
{
    static const SoapValue value;
    return value;
}

// Recurses through structs and arrays. A null goes out with xsi:nil alone, without type or
// content. The attributes must precede text and children, as the writer takes them only while the
// start tag is open.
void writeValue(QXmlStreamWriter &w, const SoapValue &v)
{
    w.writeStartElement(v.name);
    if (v.isNull) {
        w.writeAttribute(XsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        w.writeEndElement();
        return;
    }
    w.writeAttribute(XsiNs, QStringLiteral("type"), v.type);
    // Three items of type "xsd:int" give "xsd:int[3]". An empty array still gets its "[0]", and
    // its item type keeps it from being written as a text leaf below.
    if (!v.itemType.isEmpty())
        w.writeAttribute(EncNs, QStringLiteral("arrayType"),
                         v.itemType + QLatin1Char('[') + QString::number(v.children.size()) + QLatin1Char(']'));
    if (v.children.isEmpty() && v.itemType.isEmpty())
        w.writeCharacters(v.text);
    for (const SoapValue &c : v.children)
        writeValue(w, c);
    w.writeEndElement();
}

// The namespaces are announced before any element is open, so the writer declares them on
// Envelope. Envelope and Body are left open here; the caller's writeEndDocument() closes them.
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

// Looks at every level, because a record may sit inside an array or struct whose own type has no
// NS2 prefix.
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

// What a walk keeps besides the values: the memory they may still take, and
// the names and types seen, so that the items of an array share theirs.
class Walk
{
public:
    explicit Walk(xmlguard::Reader &r) : r(r) {}
    xmlguard::Reader &r;
    bool spent = false;

    // Memory about to be held: refused past the allowance of what was read so far.
    bool hold(qint64 bytes)
    {
        // The bytes are added before the test and never given back. After 1,000,000 characters
        // read, the limit is 8,388,608 + 6 * 1,000,000 = 14,388,608 bytes.
        m_held += bytes;
        if (m_held <= SoapMemoryWithoutBytes + SoapMemoryPerByte * r.characterOffset())
            return true;
        spent = true;
        return false;
    }
    // A string of its own: its characters and the allocation's header.
    bool hold(const QString &s) { return s.isEmpty() || hold(StringHeader + 2 * s.size()); }

    // Returns the stored copy of an equal string, which shares its data and so costs nothing more:
    // a thousand items named "item" are charged once, 32 + 2 * 4 = 40 bytes. Once the table is
    // full, a string not in it is charged each time it comes. The result of hold() can be ignored
    // here, since readValue() charges the element itself right afterwards, at the same offset, and
    // fails there.
    QString shared(QStringView text)
    {
        if (text.isEmpty())
            return {};
        QString s = text.toString();
        if (const auto it = m_seen.constFind(s); it != m_seen.constEnd())
            return *it;
        if (m_seen.size() < MaxShared)
            m_seen.insert(s);
        // Counted even when kept in the table: the table is held as well.
        hold(s);
        return s;
    }

private:
    static constexpr qint64 StringHeader = 32;
    // Names and types of the services' records are few; a crowd of distinct
    // names is not worth keeping a table of.
    static constexpr qsizetype MaxShared = 4096;
    qint64 m_held = 0;
    QSet<QString> m_seen;
};

// The element the reader stands on, with everything inside it.
SoapValue readValue(Walk &walk, int depth = 0)
{
    xmlguard::Reader &r = walk.r;
    SoapValue v;
    // The operation element has depth 0, so depth 64 is still read and 65 refused. The error is
    // raised on the reader, which ends the loops of all the callers up the recursion as well.
    if (depth > MaxDepth) {
        r.raiseError(QStringLiteral("too deep"));
        return v;
    }
    v.name = walk.shared(r.name());
    // The string views taken below point into this object, so it has to stay alive until they are
    // copied.
    const QXmlStreamAttributes attributes = r.attributes();
    v.type = walk.shared(attributes.value(XsiNs, QStringLiteral("type")));
    v.isNull = attributes.value(XsiNs, QStringLiteral("nil")) == u"true";
    const QStringView arrayType = attributes.value(EncNs, QStringLiteral("arrayType"));
    // "xsd:int[3]" is cut to "xsd:int"; without a bracket indexOf() gives -1 and the whole text is
    // kept.
    if (!arrayType.isEmpty())
        v.itemType = walk.shared(arrayType.left(arrayType.indexOf(QLatin1Char('['))));
    if (!walk.hold(sizeof(SoapValue))) {
        r.raiseError(QStringLiteral("crowded"));
        return v;
    }
    // Each recursive call reads up to and including its element's end tag, so an end tag met in
    // this loop belongs to this element.
    while (!r.atEnd() && next(r)) {
        if (r.isStartElement()) {
            v.children.append(readValue(walk, depth + 1));
        } else if (r.isCharacters()) {
            // The reader may hand over one text in several pieces, so later ones are appended.
            if (v.text.isEmpty())
                v.text = r.text().toString();
            else
                v.text += r.text();
        } else if (r.isEndElement()) {
            break;
        }
    }
    // Text beside child elements, such as indentation, is dropped. This comes before the charge
    // below, so that text is counted for leaves alone.
    if (!v.children.isEmpty())
        v.text.clear();
    if (!r.hasError() && !walk.hold(v.text))
        r.raiseError(QStringLiteral("crowded"));
    return v;
}

// Steps from Envelope to Body to the first element inside it, and returns once that is read;
// anything after it is not looked at. A different root element returns at once with `ok` false and
// no refusal.
SoapMessage parse(xmlguard::Reader &r)
{
    SoapMessage m;
    Walk walk(r);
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
            m.body = readValue(walk);
            if (r.hasError())
                break;
            m.ok = true;
            // Compared by local name, whatever the namespace. A fault is still a message with `ok`
            // true, so callers have to test `fault` too.
            if (m.body.name == u"Fault") {
                m.fault = true;
                m.faultString = m.body.child(QStringLiteral("faultstring")).text;
            }
            return m;
        }
    }
    // Reached on a reader error or when the document ends before a body element. The half-read
    // body is emptied so that nobody takes it for an answer.
    m.refusal = r.refusal();
    m.crowded = walk.spent;
    m.body = {};
    return m;
}

} // namespace

// The braces here and in the next four functions fill SoapValue's fields in declaration order:
// name, type, itemType, text, children, isNull. Reordering the struct means changing them all.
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
    // 17 significant digits are enough for any double to be read back unchanged: 0.1 goes out as
    // 0.10000000000000001.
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

// The first match wins when names repeat, as array items' names do. The reference points into this
// value's list and is valid only as long as that list is unchanged.
const SoapValue &SoapValue::child(const QString &name) const
{
    for (const SoapValue &c : children)
        if (c.name == name)
            return c;
    return emptyValue();
}

// Tells an absent property from one that is present but empty, which child() alone can't.
bool SoapValue::has(const QString &name) const
{
    return std::any_of(children.begin(), children.end(), [&](const SoapValue &c) { return c.name == name; });
}

// Text that is no whole number, "12.5" included, gives 0, the same as a missing value.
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
    // Both XML spellings of true count, in lower case; anything else is false.
    const QString t = text.trimmed();
    return t == u"true" || t == u"1";
}

QString SoapTypeNamespace(const QString &serviceNamespace)
{
    // Cuts at the first hyphen: "urn:Unit-IService" gives "urn:Unit". Without a hyphen the whole
    // namespace is returned.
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
    // A null `result` marks an operation without a return value. The copy is renamed, so the
    // caller's value may have any name.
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
    return parse(r);
}

SoapMessage ParseSoapEnvelope(const QString &text)
{
    xmlguard::Reader r(text, MaxCloudAnswerSize);
    return parse(r);
}

SoapMessage ParseSoapEnvelope(QIODevice *device)
{
    xmlguard::Reader r(device, MaxCloudAnswerSize);
    return parse(r);
}

// The steps undo the wrapping from the outside in: unchaining for Orders, then inflating, then
// parsing. `body` is taken by value because XorUnchain() works on it in place.
SoapMessage ReadSoapResponse(CloudService service, QByteArray body, TCloudCompression &switches)
{
    if (service == CloudService::Orders)
        XorUnchain(body);
    std::atomic<bool> &compression = switches[service];
    if (compression) {
        SoapMessage m;
        {
            zipguard::InflateDevice inflating(body, zipguard::Limits{MaxCloudAnswerSize});
            m = ParseSoapEnvelope(&inflating);
            // The stream is checked to its end mark, as when it was inflated whole.
            char rest[1 << 14];
            // Parsing stops after the first body element or at an error, so the rest is read and
            // thrown away; otherwise tooLarge() and damaged() would judge only part of the stream.
            while (inflating.read(rest, sizeof rest) > 0) {
            }
            // Tested before damaged(), so that an oversized body is refused outright instead of
            // being read again as plain XML, and the service's switch stays on.
            if (inflating.tooLarge()) {
                m = SoapMessage();
                m.refusal = xmlguard::Refusal::TooLarge;
                return m;
            }
            // A stream that inflated well is final, even if its content was no envelope.
            if (!inflating.damaged())
                return m;
        }
        // Not a zlib stream: the body is the envelope itself, and the
        // service's answers come unzipped from now on.
        compression = false;
    }
    QBuffer plain(&body);
    plain.open(QIODevice::ReadOnly);
    return ParseSoapEnvelope(&plain);
}

xmlguard::Refusal CheckCloudXml(const QString &xml)
{
    return xmlguard::Scan(xml.toUtf8(), MaxCloudAnswerSize);
}
