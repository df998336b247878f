#pragma once

#include "exchange/ArchiveFormat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// A settings exchange document held in memory: per table its records, each
// a value per attribute of the table (absent values kept apart from empty
// ones), and the writer and reader of its XML and its zip.
namespace exchange {

class ArchiveElement
{
public:
    explicit ArchiveElement(const ArchiveTable &table) : m_table(&table) {}

    const ArchiveTable &table() const { return *m_table; }
    int width() const { return int(m_table->attrs.size()); }
    int rowCount() const { return width() ? int(m_slotCount / size_t(width())) : 0; }

    // Appends a record with every attribute absent and returns its row.
    int appendRow();
    void set(int row, int attr, const QString &value);
    // The value as UTF-8 bytes, as a document carries it.
    void setUtf8(int row, int attr, QByteArrayView value);
    void unset(int row, int attr);
    bool has(int row, int attr) const { return slot(row, attr).size != Absent; }
    // Empty for an absent value.
    QString value(int row, int attr) const { return QString::fromUtf8(utf8(row, attr)); }
    // The same as UTF-8 bytes, valid until the element next changes.
    QByteArrayView utf8(int row, int attr) const;

    // Equal when the table and every value are.
    bool operator==(const ArchiveElement &other) const;

private:
    // Values are kept as UTF-8 in blocks of text that only grow, so that a
    // value costs its bytes and a slot of eight bytes rather than a string of
    // its own. Slots are kept in pages, so that neither the slots nor the
    // text are ever copied whole as the element grows.
    struct Slot
    {
        quint32 where = 0; // the block (above OffsetBits) and the offset in it
        quint32 size = Absent;
    };
    static constexpr quint32 Absent = 0xFFFFFFFFu;
    static constexpr int OffsetBits = 20;
    static constexpr qsizetype BlockSize = qsizetype(1) << OffsetBits; // a larger value has a block of its own
    static constexpr qsizetype FirstBlockSize = qsizetype(1) << 12;
    static constexpr size_t MaxBlocks = size_t(1) << (32 - OffsetBits);
    static constexpr int PageBits = 14;
    static constexpr size_t PageSlots = size_t(1) << PageBits;

    const Slot &slot(int row, int attr) const
    {
        const size_t at = size_t(row) * size_t(width()) + size_t(attr);
        return m_pages[at >> PageBits][at & (PageSlots - 1)];
    }
    Slot &slot(int row, int attr)
    {
        const size_t at = size_t(row) * size_t(width()) + size_t(attr);
        return m_pages[at >> PageBits][at & (PageSlots - 1)];
    }
    // Room for `size` more bytes; the slot points at it.
    char *reserve(Slot &slot, qsizetype size);

    const ArchiveTable *m_table;
    size_t m_slotCount = 0;
    std::vector<std::vector<Slot>> m_pages;
    std::vector<std::vector<char>> m_blocks;
};

struct SettingsDocument
{
    // The writing program's version (the root's attribute, never read back).
    QString version;
    // In file order; a table the file does not carry has no element.
    std::vector<ArchiveElement> elements;

    // The element of the table (never one of the copies), or null.
    const ArchiveElement *find(const ArchiveTable &table) const;
    ArchiveElement *find(const ArchiveTable &table);
};

// The largest document an archive may unpack to, and the most it may unpack
// to per byte it holds.
constexpr qint64 MaxDocumentSize = qint64(1) << 30;
constexpr qint64 MaxDocumentRatio = 250;
// The most characters of attribute names and values a document may hand the
// reader. A document type declaration is refused outright, so no entity can
// make a small file hold more characters than it has bytes.
constexpr qint64 MaxDocumentChars = qint64(512) << 20;
// The most values (records times their table's attributes) a document may
// hold: a record costs its whole row however short its text. Some sixteen
// times the values of 20,000 materials with 200,000 prices.
constexpr qint64 MaxDocumentValues = 32'000'000;
// A value a writer writes takes some eight bytes at the least, with its share
// of its record (`<record id_rskl="" id_zapoln=""/>`), so a document that
// carries more values than an eighth of its bytes is made of empty ones; small
// documents pass.
constexpr qint64 MinBytesPerValue = 8;
constexpr qint64 ValuesWithoutBytes = 1 << 16;
// A record holds today's whole row however few values it carries: an archive
// of an earlier writer carries fewer (24 of a material's 38), and a record of
// the earlier materials takes some 250 bytes at the least for its 38. Held
// values beyond half the document's bytes are empty records, which would
// otherwise fill the memory from a small archive.
constexpr qint64 MinBytesPerSlot = 2;
// The most bytes one piece of the document (a record with all its values, a
// text, a comment) may take: the reader holds a piece whole until it ends.
// Report templates, the largest values, are far smaller.
constexpr qint64 MaxPieceBytes = qint64(32) << 20;

// The document as UTF-8 XML, the copies of elements 51 and 52 written in
// their places 66 and 67.
QByteArray WriteDocument(const SettingsDocument &document);
// Throws ArchiveError with "Данный файл не является файлом синхронизации
// данных Orvanex, " LF "или выгрузка была произведена из другой версии
// программы" for a text that is no XML, has another root or a document type
// declaration. Values are not checked here: the import checks them by their
// kinds. More values or characters than the bounds above (`maxValues` in
// place of MaxDocumentValues): ArchiveError "Файл настроек в архиве слишком
// велик".
SettingsDocument ReadDocument(const QByteArray &xml, qint64 maxValues = MaxDocumentValues);
// The text of that refusal.
QString NotSettingsFileText();

// The zip holding the document as its one entry "obmen.xml": the fastest
// compression, names in the DOS code page 866, no Zip64, no password.
QByteArray PackArchive(const QByteArray &xml);
// The document of an archive, read as it is unpacked: the document's bytes
// are never held whole. Every entry name is checked (no absolute path, no
// "..", no "\", no drive letter), the entry's checksum tested and what it
// unpacks to bounded by MaxDocumentSize and MaxDocumentRatio. Throws
// ArchiveError for a damaged archive or a wrong password, "Файл настроек в
// архиве слишком велик" past a bound, and the refusals of ReadDocument.
SettingsDocument ReadArchive(const QByteArray &zip, const QString &password = {});

} // namespace exchange
