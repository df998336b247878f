#include "exchange/SettingsArchive.h"

#include "platform/guard/XmlGuard.h"
#include "platform/guard/ZipGuard.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <algorithm>
#include <optional>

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

namespace {

// Reads a settings document token by token as its bytes arrive, holding only
// what it keeps of the records.
class DocumentReader
{
public:
    explicit DocumentReader(qint64 maxValues) : m_guard(MaxDocumentChars), m_maxValues(maxValues)
    {
    }

    void add(const char *data, qint64 size)
    {
        m_bytes += size;
        m_unfinished += size;
        m_xml.addData(QByteArray(data, size));
        read();
        if (m_unfinished > MaxPieceBytes)
            throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
    }

    // After the last bytes: the document, or the refusal of one cut short.
    SettingsDocument finish()
    {
        if (!m_rootClosed)
            throw ArchiveError(NotSettingsFileText());
        return std::move(m_document);
    }

private:
    void read()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::Invalid) {
                // More bytes may yet come; anything else is no well-formed XML.
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return;
                throw ArchiveError(NotSettingsFileText());
            }
            m_unfinished = 0;
            if (!m_guard.Check(m_xml))
                throw ArchiveError(m_guard.refusal() == xmlguard::Refusal::TooLarge ? msg(MsgId::ExchangeArchiveTooLarge)
                                                                                     : NotSettingsFileText());
            if (token == QXmlStreamReader::StartElement)
                start();
            else if (token == QXmlStreamReader::EndElement && --m_depth == 0)
                m_rootClosed = true;
        }
    }

    void start()
    {
        ++m_depth;
        if (m_depth == 1) {
            if (m_rootClosed || m_xml.name() != RootElementName())
                throw ArchiveError(NotSettingsFileText());
            const QXmlStreamAttributes attributes = m_xml.attributes();
            if (!attributes.isEmpty())
                m_document.version = attributes.first().value().toString();
        } else if (m_depth == 2) {
            // A reader takes the first element of a name and passes over strangers.
            const ArchiveTable *table = FindArchiveTable(m_xml.name());
            m_current = -1;
            if (table && !m_document.find(*table)) {
                m_current = int(m_document.elements.size());
                m_document.elements.emplace_back(*table);
            }
        } else if (m_depth == 3 && m_current >= 0 && m_xml.name() == QLatin1String("record")) {
            record(m_document.elements[size_t(m_current)]);
        }
    }

    void record(ArchiveElement &element)
    {
        m_values += element.width();
        if (m_values > std::min(m_maxValues, std::max(ValuesWithoutBytes, m_bytes / MinBytesPerValue)))
            throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
        const ArchiveTable &table = element.table();
        const int row = element.appendRow();
        const QXmlStreamAttributes attributes = m_xml.attributes();
        for (int i = 0; i < attributes.size(); ++i) {
            const QXmlStreamAttribute &attribute = attributes.at(i);
            // Writers keep the listed order, so the attribute is mostly where its place says.
            const QStringView name = attribute.name();
            const int index = i < element.width() && name == QLatin1String(table.attrs[size_t(i)].name)
                                  ? i
                                  : table.attrIndex(name);
            if (index >= 0)
                element.set(row, index, attribute.value().toString());
        }
    }

    QXmlStreamReader m_xml;
    xmlguard::Guard m_guard;
    qint64 m_maxValues;
    qint64 m_bytes = 0;
    qint64 m_unfinished = 0; // bytes given since the last piece ended
    qint64 m_values = 0;
    int m_depth = 0;
    bool m_rootClosed = false;
    SettingsDocument m_document;
    int m_current = -1; // the table element being read; -1 while passing over one
};

} // namespace

SettingsDocument ReadDocument(const QByteArray &xml, qint64 maxValues)
{
    // In the pieces an archive is unpacked in, so that both read alike.
    DocumentReader reader(maxValues);
    constexpr qint64 chunk = 1 << 16;
    for (qint64 at = 0; at < xml.size(); at += chunk)
        reader.add(xml.constData() + at, std::min(chunk, xml.size() - at));
    return reader.finish();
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
    // Unpacked, the document is the user's alone, as the archive is.
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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

SettingsDocument ReadArchive(const QByteArray &zipBytes, const QString &password)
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

    DocumentReader reader(MaxDocumentValues);
    // A refusal of the document stops the reading but not the unpacking: a
    // damaged archive is said to be damaged, whatever its bytes looked like.
    std::optional<ArchiveError> refused;
    const zipguard::Result result =
        zipguard::ReadCurrent(zip, password.toLatin1(), {MaxDocumentSize, MaxDocumentRatio},
                              [&](const char *data, qint64 size) {
                                  if (!refused) {
                                      try {
                                          reader.add(data, size);
                                      } catch (const ArchiveError &e) {
                                          refused = e;
                                      }
                                  }
                                  return true;
                              });
    if (result == zipguard::Result::TooLarge)
        throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
    if (result != zipguard::Result::Ok)
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    if (refused)
        throw *refused;
    return reader.finish();
}

} // namespace exchange
