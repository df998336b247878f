/*
 * Turns a report into an XML document and back. The writer and the reader agree only through the
 * attribute names spelled out in both, so a renamed attribute has to change in both places.
 * Reading is one pass over the bytes that fills the report as elements arrive and hands it back
 * only after the error and root checks at the end. Numbers are read leniently, while broken
 * Base64, a wrong root or a refused document ends in ReportFileError.
 */
#include "orders/ReportFile.h"

#include "core/Messages.h"
#include "core/ValueConv.h"
#include "platform/guard/XmlGuard.h"

#include <QXmlStreamWriter>

namespace {

const QString RootName = QStringLiteral("Отчет");

// An absent attribute arrives as an empty text, which fails to convert and gives 0. Blanks around
// the number are accepted: " 12 " is 12, but "12a" is 0.
int number(const QXmlStreamAttributes &a, const QString &name)
{
    bool ok = false;
    const int value = a.value(name).toString().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Rethrows the converter's error as ReportFileError, so that callers of the reader have one type
// to catch for bad content.
QByteArray decode(const QXmlStreamAttributes &a, const QString &name)
{
    try {
        return Base64ToStr(a.value(name).toString());
    } catch (const ConvertError &e) {
        throw ReportFileError(QString::fromUtf8(e.what()));
    }
}

} // namespace

QByteArray WriteReportFile(const ReportFile &report, const QString &version)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeStartElement(RootName);
    w.writeAttribute(QStringLiteral("Наименование"), report.name);
    w.writeAttribute(QStringLiteral("ВерсияПО"), version);
    w.writeAttribute(QStringLiteral("Шаблон"), StrToBase64(report.body));
    w.writeAttribute(QStringLiteral("Тип"), QString::number(report.tip));
    w.writeAttribute(QStringLiteral("idx"), QString::number(report.idx));
    w.writeAttribute(QStringLiteral("komment"), report.komment);
    w.writeAttribute(QStringLiteral("user_level"), QString::number(report.userLevel));
    w.writeAttribute(QStringLiteral("img"), StrToBase64(report.img));
    // ReportFileVar has no number of its own, so the position in the list becomes "id_val"; the
    // order of vars is what the file preserves.
    int idVal = 0;
    for (const ReportFileVar &v : report.vars) {
        w.writeStartElement(QStringLiteral("var"));
        w.writeAttribute(QStringLiteral("id_val"), QString::number(++idVal));
        w.writeAttribute(QStringLiteral("tip_val"), QString::number(v.tipVal));
        w.writeAttribute(QStringLiteral("id"), QString::number(v.id));
        w.writeAttribute(QStringLiteral("name"), v.name);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

ReportFile ReadReportFile(const QByteArray &bytes)
{
    // Tested before the parser is built, so an oversized input costs no parsing.
    if (bytes.size() > kMaxReportFileBytes)
        throw ReportFileError(msgFormat(MsgId::ReportFileTooLarge, QString::number(kMaxReportFileBytes)));
    // Without a DTD no document holds more characters than bytes.
    xmlguard::Reader xml(bytes, kMaxReportFileBytes);
    ReportFile report;
    bool root = false;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // The refusals are asked for right after readNext, before the token is used, so that each
        // gets its own message instead of the general one after the loop.
        if (xml.refusal() == xmlguard::Refusal::Dtd)
            throw ReportFileError(msg(MsgId::ReportFileDtd));
        if (xml.refusal() == xmlguard::Refusal::TooLarge)
            throw ReportFileError(msgFormat(MsgId::ReportFileTooLarge, QString::number(kMaxReportFileBytes)));
        if (xml.isStartElement()) {
            // The root is at depth 1 and its children at 2. A "var" inside another child arrives
            // at depth 3 and is passed over.
            ++depth;
            const QXmlStreamAttributes a = xml.attributes();
            if (depth == 1) {
                if (xml.name() != RootName)
                    throw ReportFileError(msgFormat(MsgId::ReportFileWrongRoot, xml.name().toString(), RootName));
                root = true;
                report.name = a.value(QStringLiteral("Наименование")).toString();
                report.body = decode(a, QStringLiteral("Шаблон"));
                report.tip = number(a, QStringLiteral("Тип"));
                report.idx = number(a, QStringLiteral("idx"));
                report.komment = a.value(QStringLiteral("komment")).toString();
                report.userLevel = number(a, QStringLiteral("user_level"));
                // An empty or absent description never reaches decode and leaves img empty; the
                // body is decoded without such a test.
                if (!a.value(QStringLiteral("img")).isEmpty())
                    report.img = decode(a, QStringLiteral("img"));
            } else if (depth == 2 && xml.name() == QLatin1String("var")) {
                report.vars << ReportFileVar{number(a, QStringLiteral("tip_val")), number(a, QStringLiteral("id")),
                                             a.value(QStringLiteral("name")).toString()};
            }
        } else if (xml.isEndElement()) {
            // Also reached for an empty element such as <var/>, which the stream reader reports as
            // a start and an end; this brings the next sibling back to depth 2.
            --depth;
        }
    }
    // A parse error also ends the loop, possibly with the report half filled, so it must be tested
    // before returning. It comes before the root test so that the position and the parser's
    // message win over the plain "no root".
    if (xml.hasError())
        throw ReportFileError(msgFormat(MsgId::ReportFileAt, QString::number(xml.lineNumber()),
                                        QString::number(xml.columnNumber()), xml.errorString()));
    if (!root)
        throw ReportFileError(msgFormat(MsgId::ReportFileNoRoot, RootName));
    return report;
}

// Only these three characters are replaced, one for one: "A/B: C" becomes "A_B_ C". An empty name
// stays empty.
QString ReportFileName(const QString &formName)
{
    QString name = formName;
    for (QChar c : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        name.replace(c, QLatin1Char('_'));
    return name;
}
