#pragma once

#include "exchange/ArchiveFormat.h"

#include <QByteArray>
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
    int rowCount() const { return width() ? int(m_values.size()) / width() : 0; }

    // Appends a record with every attribute absent and returns its row.
    int appendRow();
    void set(int row, int attr, const QString &value);
    void unset(int row, int attr);
    bool has(int row, int attr) const { return m_present[size_t(row) * width() + attr]; }
    // Empty for an absent value.
    const QString &value(int row, int attr) const { return m_values[size_t(row) * width() + attr]; }

    bool operator==(const ArchiveElement &other) const = default;

private:
    const ArchiveTable *m_table;
    std::vector<QString> m_values;
    std::vector<std::uint8_t> m_present;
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

// The largest document an archive may unpack to.
constexpr qint64 MaxDocumentSize = qint64(1) << 30;
// The most values (records times their table's attributes) a document may
// hold: a record costs its whole row however short its text, so a small
// archive of empty records would otherwise take the memory of the machine.
// Some sixteen times the values of 20,000 materials with 200,000 prices.
constexpr qint64 MaxDocumentValues = 32'000'000;

// The document as UTF-8 XML, the copies of elements 51 and 52 written in
// their places 66 and 67.
QByteArray WriteDocument(const SettingsDocument &document);
// Throws ArchiveError with "Данный файл не является файлом синхронизации
// данных Orvanex, " LF "или выгрузка была произведена из другой версии
// программы" for a text that is no XML or has another root. Values are not
// checked here: the import checks them by their kinds. More than `maxValues`
// values: ArchiveError "Файл настроек в архиве слишком велик".
SettingsDocument ReadDocument(const QByteArray &xml, qint64 maxValues = MaxDocumentValues);
// The text of that refusal.
QString NotSettingsFileText();

// The zip holding the document as its one entry "obmen.xml": the fastest
// compression, names in the DOS code page 866, no Zip64, no password.
QByteArray PackArchive(const QByteArray &xml);
// The document of an archive. Every entry name is checked (no absolute
// path, no "..", no "\", no drive letter), the entry's size is bounded and
// its checksum tested. Throws ArchiveError for a damaged archive or a wrong
// password, and the refusal above for an archive without "obmen.xml".
QByteArray UnpackArchive(const QByteArray &zip, const QString &password = {});


} // namespace exchange
