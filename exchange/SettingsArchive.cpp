#include "exchange/SettingsArchive.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

namespace exchange {

int ArchiveElement::appendRow()
{
    const int row = rowCount();
    m_values.resize(m_values.size() + size_t(width()));
    m_present.resize(m_present.size() + size_t(width()), 0);
    return row;
}

void ArchiveElement::set(int row, int attr, const QString &value)
{
    const size_t at = size_t(row) * width() + attr;
    m_values[at] = value;
    m_present[at] = 1;
}

void ArchiveElement::unset(int row, int attr)
{
    const size_t at = size_t(row) * width() + attr;
    m_values[at].clear();
    m_present[at] = 0;
}

const ArchiveElement *SettingsDocument::find(const ArchiveTable &table) const
{
    for (const ArchiveElement &element : elements)
        if (&element.table() == &table)
            return &element;
    return nullptr;
}

ArchiveElement *SettingsDocument::find(const ArchiveTable &table)
{
    return const_cast<ArchiveElement *>(std::as_const(*this).find(table));
}

namespace {

void writeRecords(QXmlStreamWriter &xml, const ArchiveTable &table, const ArchiveElement &element)
{
    // A copy takes its values from the element it repeats, by attribute name.
    std::vector<int> source(table.attrs.size());
    for (size_t i = 0; i < table.attrs.size(); ++i)
        source[i] = element.table().attrIndex(QString::fromLatin1(table.attrs[i].name));
    const QString record = QStringLiteral("record");
    for (int row = 0; row < element.rowCount(); ++row) {
        xml.writeEmptyElement(record);
        for (size_t i = 0; i < table.attrs.size(); ++i)
            if (source[i] >= 0 && element.has(row, source[i]))
                xml.writeAttribute(QLatin1String(table.attrs[i].name), element.value(row, source[i]));
    }
}

} // namespace

QByteArray WriteDocument(const SettingsDocument &document)
{
    // The declaration names no encoding: the document is UTF-8.
    QByteArray out("<?xml version=\"1.0\"?>");
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter xml(&buffer);
    xml.writeStartElement(RootElementName());
    xml.writeAttribute(msg(MsgId::ExchangeVersion), document.version);
    const std::vector<ArchiveTable> &tables = ArchiveTables();
    for (const ArchiveTable &table : tables) {
        const ArchiveTable &origin = table.isCopy() ? *FindArchiveTable(QString::fromLatin1(table.element)) : table;
        const ArchiveElement *element = document.find(origin);
        if (!element)
            continue;
        xml.writeStartElement(QLatin1String(table.element));
        writeRecords(xml, table, *element);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    buffer.close();
    return out;
}

QString NotSettingsFileText()
{
    return msg(MsgId::ExchangeNotSettingsFile) + QLatin1Char('\n') + msg(MsgId::ExchangeOtherProgramVersion);
}

SettingsDocument ReadDocument(const QByteArray &xmlText, qint64 maxValues)
{
    QXmlStreamReader xml(xmlText);
    SettingsDocument document;
    if (!xml.readNextStartElement() || xml.name() != RootElementName())
        throw ArchiveError(NotSettingsFileText());
    const QXmlStreamAttributes rootAttributes = xml.attributes();
    if (!rootAttributes.isEmpty())
        document.version = rootAttributes.first().value().toString();
    document.elements.reserve(ArchiveTables().size());
    const QLatin1String record("record");
    qint64 values = 0;
    while (xml.readNextStartElement()) {
        const ArchiveTable *table = FindArchiveTable(xml.name());
        if (!table || document.find(*table)) {
            xml.skipCurrentElement();
            continue;
        }
        ArchiveElement element(*table);
        while (xml.readNextStartElement()) {
            if (xml.name() == record) {
                values += element.width();
                if (values > maxValues)
                    throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
                const int row = element.appendRow();
                const QXmlStreamAttributes attributes = xml.attributes();
                for (int i = 0; i < attributes.size(); ++i) {
                    const QXmlStreamAttribute &attribute = attributes.at(i);
                    // Writers keep the listed order, so the attribute is mostly where its place says.
                    const QStringView name = attribute.name();
                    int index = i < element.width() && name == QLatin1String(table->attrs[size_t(i)].name)
                                    ? i
                                    : table->attrIndex(name);
                    if (index >= 0)
                        element.set(row, index, attribute.value().toString());
                }
            }
            xml.skipCurrentElement();
        }
        document.elements.push_back(std::move(element));
    }
    if (xml.hasError())
        throw ArchiveError(NotSettingsFileText());
    // Nothing may follow the root but comments and blanks.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            throw ArchiveError(NotSettingsFileText());
    }
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        throw ArchiveError(NotSettingsFileText());
    return document;
}

QByteArray PackArchive(const QByteArray &xml)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setFileNameCodec(QTextCodec::codecForName("IBM 866"));
    zip.setZip64Enabled(false);
    if (!zip.open(QuaZip::mdCreate))
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    QuaZipFile entry(&zip);
    QuaZipNewInfo info(DocumentEntryName());
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_SPEED) ||
        entry.write(xml) != xml.size())
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    zip.close();
    if (zip.getZipError() != UNZ_OK)
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    return bytes;
}

QByteArray UnpackArchive(const QByteArray &zipBytes, const QString &password)
{
    QByteArray bytes = zipBytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setFileNameCodec(QTextCodec::codecForName("IBM 866"));
    if (!zip.open(QuaZip::mdUnzip))
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    bool found = false;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (IsUnsafeEntryName(name))
            throw ArchiveError(msgFormat(MsgId::ExchangeArchiveBadEntry, name));
        if (name.compare(DocumentEntryName(), Qt::CaseInsensitive) == 0)
            found = true;
    }
    if (zip.getZipError() != UNZ_OK)
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    if (!found || !zip.setCurrentFile(DocumentEntryName(), QuaZip::csInsensitive))
        throw ArchiveError(NotSettingsFileText());
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    if (qint64(info.uncompressedSize) > MaxDocumentSize)
        throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
    QuaZipFile entry(&zip);
    const QByteArray pass = password.toLatin1();
    const bool encrypted = info.flags & 1;
    if (!entry.open(QIODevice::ReadOnly, nullptr, nullptr, false,
                    encrypted && !password.isEmpty() ? pass.constData() : nullptr))
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    QByteArray xml;
    xml.reserve(int(std::min<qint64>(qint64(info.uncompressedSize), 64 << 20)));
    char chunk[1 << 16];
    for (;;) {
        const qint64 n = entry.read(chunk, sizeof chunk);
        if (n < 0 || entry.getZipError() != UNZ_OK)
            throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
        if (n == 0)
            break;
        if (xml.size() + n > MaxDocumentSize)
            throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
        xml.append(chunk, int(n));
    }
    // Closing tests the checksum, which a damaged entry or a wrong password fails.
    entry.close();
    if (entry.getZipError() != UNZ_OK || xml.size() != qint64(info.uncompressedSize))
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    return xml;
}

} // namespace exchange
