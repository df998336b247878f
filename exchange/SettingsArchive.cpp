/*
 * Turns settings documents into XML and zip bytes and back. An ArchiveElement holds one table's
 * rows as slots that point to UTF-8 bytes in shared blocks, and a SettingsDocument is a list of
 * such elements. WriteDocument and then PackArchive make an archive; ReadArchive finds the
 * document's entry and feeds its unpacked pieces to a DocumentReader, which ReadDocument uses for
 * plain XML too. The reader parses and checks its limits while bytes arrive, and finish comes
 * after the last piece. Refusals are thrown as ArchiveError.
 */
#include "exchange/SettingsArchive.h"

#include "platform/file/PrivateFile.h"
#include "platform/guard/XmlGuard.h"
#include "platform/guard/ZipGuard.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QTextCodec>
#include <QXmlStreamWriter>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace exchange {

// New slots are in the state that unset gives. The page test is made for each slot, so a row may
// be split: with two places left in a page, a row of five puts two there and three on the next.
int ArchiveElement::appendRow()
{
    const int row = rowCount();
    for (int i = 0; i < width(); ++i) {
        if (m_pages.empty() || m_pages.back().size() == PageSlots)
            m_pages.emplace_back();
        m_pages.back().emplace_back();
    }
    m_slotCount += size_t(width());
    return row;
}

// Finds room and notes its place in the slot; the caller copies the bytes in. A block that has
// reached BlockSize is not used again, so a value starts below BlockSize even after an oversized
// one.
char *ArchiveElement::reserve(Slot &slot, qsizetype size)
{
    if (m_blocks.empty() || qsizetype(m_blocks.back().capacity() - m_blocks.back().size()) < size ||
        qsizetype(m_blocks.back().size()) >= BlockSize) {
        if (m_blocks.size() >= MaxBlocks)
            throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
        // Blocks double up to their full size, so that small elements stay small.
        const qsizetype grown =
            m_blocks.empty() ? FirstBlockSize : std::min(BlockSize, qsizetype(m_blocks.back().capacity()) * 2);
        // A block with a capacity of 8192 bytes is followed by one of 16384 if BlockSize allows
        // it, or by a larger one if the value needs it.
        m_blocks.emplace_back().reserve(size_t(std::max(grown, size)));
    }
    // The place is the block's size before it grows. Block 2 at offset 100 is stored as (2 <<
    // OffsetBits) | 100, and the mask below gets the 100 back.
    std::vector<char> &block = m_blocks.back();
    // A value larger than a block is alone in its own, at its start.
    slot.where = quint32((m_blocks.size() - 1) << OffsetBits) | quint32(block.size());
    block.resize(block.size() + size_t(size));
    return block.data() + (slot.where & ((1u << OffsetBits) - 1));
}

void ArchiveElement::setUtf8(int row, int attr, QByteArrayView value)
{
    // Absent is a marker kept in the size field, so a real value has to be shorter than it.
    if (value.size() >= qsizetype(Absent))
        throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
    Slot &target = slot(row, attr);
    // Filled apart from the old slot, so that the row keeps its previous value if reserve throws.
    // An empty value takes no bytes but gets size 0, which makes it present, unlike an unset one.
    Slot placed;
    if (!value.isEmpty())
        std::memcpy(reserve(placed, value.size()), value.data(), size_t(value.size()));
    placed.size = quint32(value.size());
    target = placed;
}

void ArchiveElement::set(int row, int attr, const QString &value)
{
    setUtf8(row, attr, value.toUtf8());
}

// Just the slot is cleared; the bytes stay in their block, as they do when a value is replaced.
void ArchiveElement::unset(int row, int attr)
{
    slot(row, attr) = Slot();
}

// Absent and empty both come back as an empty view; has tells them apart. The view points into the
// element's block and must not outlive it.
QByteArrayView ArchiveElement::utf8(int row, int attr) const
{
    const Slot &at = slot(row, attr);
    if (at.size == Absent || at.size == 0)
        return {};
    return QByteArrayView(m_blocks[at.where >> OffsetBits].data() + (at.where & ((1u << OffsetBits) - 1)),
                          qsizetype(at.size));
}

// Compares texts and not slots, because equal values may lie at different places in two elements.
bool ArchiveElement::operator==(const ArchiveElement &other) const
{
    if (m_table != other.m_table || m_slotCount != other.m_slotCount)
        return false;
    for (int row = 0; row < rowCount(); ++row)
        for (int attr = 0; attr < width(); ++attr)
            if (has(row, attr) != other.has(row, attr) || utf8(row, attr) != other.utf8(row, attr))
                return false;
    return true;
}

// Tables are matched by address, so the argument has to be the very object the element was made
// with; an equal copy is not found.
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
    // If a copy lists first an attribute that stands fourth in the element, source[0] is 3. A
    // negative entry means the element lacks the attribute.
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
    // Append makes the writer go on behind the declaration already in the array instead of
    // starting at position 0.
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QXmlStreamWriter xml(&buffer);
    xml.writeStartElement(RootElementName());
    xml.writeAttribute(msg(MsgId::ExchangeVersion), document.version);
    const std::vector<ArchiveTable> &tables = ArchiveTables();
    for (const ArchiveTable &table : tables) {
        // A copy is looked up by its element name, which has to lead to a table, as the result is
        // used untested. DocumentReader later skips the second element of a name.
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
    explicit DocumentReader(qint64 maxValues) : m_xml(MaxDocumentChars), m_maxValues(maxValues)
    {
    }

    // A piece may end anywhere, even inside a tag. It is counted before parsing, since record
    // measures its limits against m_bytes.
    void add(const char *data, qint64 size)
    {
        m_bytes += size;
        m_unfinished += size;
        m_xml.addData(QByteArray(data, size));
        read();
        // Tested after reading, when a completed token has set the count back to 0. Three pieces
        // of 65536 bytes without a token bring it to 196608.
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
    // Runs until the parser reports a premature end, which here means that it wants more bytes;
    // addData lets it go on from there.
    void read()
    {
        for (;;) {
            const xmlguard::Reader::TokenType token = m_xml.readNext();
            if (token == xmlguard::Reader::Invalid) {
                if (m_xml.refusal() == xmlguard::Refusal::TooLarge)
                    throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
                // More bytes may yet come; anything else (a DTD among it) is
                // no settings file.
                if (m_xml.refusal() == xmlguard::Refusal::None &&
                    m_xml.error() == xmlguard::Reader::PrematureEndOfDocumentError)
                    return;
                throw ArchiveError(NotSettingsFileText());
            }
            m_unfinished = 0;
            if (token == xmlguard::Reader::StartElement)
                start();
            else if (token == xmlguard::Reader::EndElement && --m_depth == 0)
                m_rootClosed = true;
        }
    }

    // The depth tells what an element is: 1 the root, 2 a table, 3 a record. Deeper elements are
    // read past.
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
            // Reset first, so that the records of an unknown or repeated element do not land in
            // the table before it.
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
        // A record holds its table's whole row, however few values it carries.
        m_slots += element.width();
        const qint64 allowed = std::max(ValuesWithoutBytes, m_bytes / MinBytesPerValue);
        // Short records can need much memory: 1000 empty ones of 9 bytes take 9000 bytes of text,
        // but 20000 slots in a table of 20 attributes. The test comes before appendRow, so a
        // refused record adds no slots.
        if (m_slots > std::min(m_maxValues, std::max(ValuesWithoutBytes, m_bytes / MinBytesPerSlot)))
            throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
        const ArchiveTable &table = element.table();
        const int row = element.appendRow();
        const QXmlStreamAttributes attributes = m_xml.attributes();
        for (int i = 0; i < attributes.size(); ++i) {
            const QXmlStreamAttribute &attribute = attributes.at(i);
            // Writers keep the listed order, so the attribute is mostly where its place says.
            const QStringView name = attribute.name();
            // If a record leaves out the second of three attributes, the third arrives at place 1,
            // fails the name test and is searched for by name.
            const int index = i < element.width() && name == QLatin1String(table.attrs[size_t(i)].name)
                                  ? i
                                  : table.attrIndex(name);
            if (index < 0)
                continue;
            if (++m_values > allowed)
                throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
            setValue(element, row, index, attribute.value());
        }
    }

    // Kept as the UTF-8 it came in: plain ASCII, most values, is copied as it is.
    void setValue(ArchiveElement &element, int row, int index, QStringView value)
    {
        // Units below 0x80 are the same single byte in UTF-8, so they can be narrowed one to one.
        // An empty value also takes that branch and is stored as present.
        const qsizetype size = value.size();
        const char16_t *chars = value.utf16();
        qsizetype i = 0;
        while (i < size && chars[i] < 0x80)
            ++i;
        if (i == size) {
            m_ascii.resize(size);
            char *out = m_ascii.data();
            for (qsizetype c = 0; c < size; ++c)
                out[c] = char(chars[c]);
            element.setUtf8(row, index, m_ascii);
        } else {
            element.setUtf8(row, index, value.toUtf8());
        }
    }

    xmlguard::Reader m_xml;
    QByteArray m_ascii;
    qint64 m_maxValues;
    qint64 m_bytes = 0;
    qint64 m_unfinished = 0; // bytes given since the last piece ended
    qint64 m_values = 0; // the values the records carried
    qint64 m_slots = 0;  // the values the records hold, absent ones too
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
    // A text of 150000 bytes goes in as 65536, 65536 and 18928. An empty one feeds nothing, and
    // finish refuses it.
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
    info.setPermissions(privatefile::Permissions);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_SPEED) ||
        entry.write(xml) != xml.size())
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    // The close calls return nothing, so their errors show in getZipError. The entry is closed
    // before the archive, whose own close writes the directory that completes the bytes.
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
    // The loop also ends when moving to the next entry fails; this tells an error from the end of
    // the list.
    if (zip.getZipError() != UNZ_OK)
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    // The walk has gone past the last entry, so the document's entry has to be made current again.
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
    // Faults of the archive are reported before the reader's refusal, and finish comes last
    // because it needs all the bytes parsed.
    if (result == zipguard::Result::TooLarge)
        throw ArchiveError(msg(MsgId::ExchangeArchiveTooLarge));
    if (result != zipguard::Result::Ok)
        throw ArchiveError(msg(MsgId::ExchangeArchiveDamaged));
    if (refused)
        throw *refused;
    return reader.finish();
}

} // namespace exchange
