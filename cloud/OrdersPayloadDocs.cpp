/*
 * Reads the requests received from the orders service into structs and writes the documents that
 * confirm or reject them. Reading goes through the guarded XML reader: find the root, take each
 * request with its lines, then run on to the end so that a late error still rejects the whole
 * document. Trouble with the document as a whole is thrown as TPayloadError, while a missing or
 * unreadable attribute falls back to a default value. The attribute readers and PayloadNumber()
 * hold the number and date rules.
 */
#include "cloud/OrdersPayloadDocs.h"

#include "cloud/CloudEnvelope.h"
#include "platform/guard/XmlGuard.h"

#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QString Root = QStringLiteral("QXCloud2");
const QString DocElement = QStringLiteral("DOC_ACC_ZAG");
const QString LineElement = QStringLiteral("DOC_ACC_CNT");

// What the door refused, in words.
void checkRefusal(const xmlguard::Reader &xml)
{
    if (xml.refusal() == xmlguard::Refusal::Dtd)
        throw TPayloadError(QStringLiteral("document type declarations are not accepted"));
    if (xml.refusal() == xmlguard::Refusal::TooLarge)
        throw TPayloadError(QStringLiteral("more than %1 characters").arg(MaxCloudAnswerSize));
}

// Moves to the root element; refuses another root.
void enterRoot(xmlguard::Reader &xml)
{
    // Steps over whatever may precede the root, such as the XML declaration and comments. Leaving
    // the loop means no element was found, and the refusal, the parser's error or a plain message
    // says why.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() != Root)
                throw TPayloadError(QStringLiteral("root element %1 instead of %2").arg(xml.name(), Root));
            return;
        }
    }
    checkRefusal(xml);
    throw TPayloadError(xml.hasError() ? xml.errorString() : QStringLiteral("no root element"));
}

void check(const xmlguard::Reader &xml)
{
    // The refusal is tested first so that a document turned away by the guard gets its own wording
    // instead of a general parser message with a line number.
    checkRefusal(xml);
    if (xml.hasError())
        throw TPayloadError(QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString()));
}

// The request's id comes from the enclosing element, not from the line's attributes. id_zapoln is
// left at 0 here.
TCloudDocLine readLine(const QXmlStreamAttributes &a, int idDoc)
{
    TCloudDocLine line;
    line.id_doc = idDoc;
    line.id_str = PayloadInt(a, QStringLiteral("id_str"));
    line.vid = PayloadInt(a, QStringLiteral("vid"));
    line.id = PayloadInt(a, QStringLiteral("id"));
    line.cnt = PayloadInt(a, QStringLiteral("cnt"));
    line.width = PayloadInt(a, QStringLiteral("width"));
    line.height = PayloadInt(a, QStringLiteral("height"));
    line.zena = PayloadFloat(a, QStringLiteral("zena"));
    line.summ = PayloadFloat(a, QStringLiteral("summ"));
    line.form_name = a.value(QStringLiteral("form_name")).toString();
    line.komment = a.value(QStringLiteral("komment")).toString();
    return line;
}

TCloudDoc readDoc(xmlguard::Reader &xml)
{
    const QXmlStreamAttributes a = xml.attributes();
    TCloudDoc doc;
    doc.id_doc = PayloadInt(a, QStringLiteral("id_doc"));
    doc.company_sender = a.value(QStringLiteral("company_sender")).toString();
    doc.depno = PayloadInt(a, QStringLiteral("depno"));
    doc.docdate = PayloadDate(a, QStringLiteral("docdate"));
    doc.summ = PayloadFloat(a, QStringLiteral("summ"));
    doc.cnt_izd = PayloadInt(a, QStringLiteral("cnt_izd"));
    doc.f_sqrt = PayloadFloat(a, QStringLiteral("f_sqrt"));
    doc.komment = a.value(QStringLiteral("komment")).toString();
    doc.id_blank = PayloadInt(a, QStringLiteral("id_blank"));
    // Ends at the request's closing tag, which leaves the reader where ParseReceiveNewDocs() can
    // go on to the next request.
    while (xml.readNextStartElement()) {
        if (xml.name() == LineElement)
            doc.lines.push_back(readLine(xml.attributes(), doc.id_doc));
        // Needed after a line that was read as well, because taking attributes does not move the
        // reader. Without it the next step would meet the line's own end tag and the loop would
        // stop after one line.
        xml.skipCurrentElement();
    }
    return doc;
}

void writeAttributes(QXmlStreamWriter &xml, const TPayloadAttributes &attributes)
{
    for (const auto &[name, value] : attributes)
        xml.writeAttribute(name, value);
}

} // namespace

int PayloadInt(const QXmlStreamAttributes &attributes, const QString &name)
{
    // Whole numbers only: "12" gives 12, while "12.5", "abc" and a value too large for an int all
    // give 0.
    return attributes.value(name).trimmed().toInt();
}

double PayloadFloat(const QXmlStreamAttributes &attributes, const QString &name)
{
    bool ok = false;
    // Turning the comma into a point lets "1234,5" read as 1234.5. Thousands separators are not
    // understood: "1,234.5" becomes "1.234.5", which fails and gives 0.
    const double value = attributes.value(name).trimmed().toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QDateTime PayloadDate(const QXmlStreamAttributes &attributes, const QString &name)
{
    const QString text = attributes.value(name).trimmed().toString();
    QDateTime value = QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    // The full form is tried first; a text with the date alone then gets midnight as its time. If
    // both fail, the date part is invalid and a null QDateTime is returned.
    if (!value.isValid())
        value = QDateTime(QDate::fromString(text, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
    return value.date().isValid() ? value : QDateTime();
}

QString PayloadNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Fixed notation with six decimals avoids an exponent and guarantees a decimal point, so
    // trimming zeros cannot eat into the whole part: 100 goes from "100.000000" to "100." to
    // "100", and 0.5 ends as "0.5".
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative value such as -0.0000001 rounds to "-0.000000" and would be trimmed to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

std::vector<TCloudDoc> ParseReceiveNewDocs(const QByteArray &document)
{
    std::vector<TCloudDoc> docs;
    if (document.isEmpty())
        return docs;
    xmlguard::Reader xml(document, MaxCloudAnswerSize);
    enterRoot(xml);
    while (xml.readNextStartElement()) {
        if (xml.name() == DocElement)
            docs.push_back(readDoc(xml));
        else
            xml.skipCurrentElement();
    }
    // The loop above ends both at the root's closing tag and on an error. Reading to the end
    // brings out a cut-off document or stray content after the root, and check() then throws and
    // the requests gathered so far are dropped.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    check(xml);
    return docs;
}

QByteArray AcceptNewDocsDocument(const QList<TAcceptedDoc> &docs)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(Root);
    for (const TAcceptedDoc &doc : docs) {
        xml.writeStartElement(DocElement);
        writeAttributes(xml, {{QStringLiteral("id_doc"), QString::number(doc.id_doc)},
                              {QStringLiteral("docnum"), QString::number(doc.docnum)},
                              {QStringLiteral("summ"), PayloadNumber(doc.summ)}});
        // Lines are identified by position, counted from 1: prices 10 and 12.5 become id_str 1
        // with zena 10 and id_str 2 with zena 12.5. The order of doc.zena therefore matters.
        for (int i = 0; i < doc.zena.size(); ++i) {
            xml.writeStartElement(LineElement);
            writeAttributes(xml, {{QStringLiteral("id_str"), QString::number(i + 1)},
                                  {QStringLiteral("zena"), PayloadNumber(doc.zena[i])}});
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    // Also closes the root element, which is still open here.
    xml.writeEndDocument();
    return out;
}

QByteArray SendCancelledDocument(const QList<int> &ids)
{
    QList<TPayloadAttributes> records;
    for (int id : ids)
        records.append({{QStringLiteral("id_doc"), QString::number(id)}});
    return PayloadDocument(DocElement, records);
}

// Attributes appear in the order of each record's list. With no records the result is still a full
// document with an empty root.
QByteArray PayloadDocument(const QString &element, const QList<TPayloadAttributes> &records)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    xml.writeStartElement(Root);
    for (const TPayloadAttributes &record : records) {
        xml.writeStartElement(element);
        writeAttributes(xml, record);
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out;
}
