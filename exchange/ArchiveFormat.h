#pragma once

#include "core/Messages.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

// The settings exchange archive: one XML document "obmen.xml" in a zip
// "obmen.zip", with one element per settings table in a fixed order and one
// "record" per row. These are its tables and the rules for its values.
namespace exchange {

// A settings archive that cannot be read, with the reason for the user.
class ArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    explicit ArchiveError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// How an attribute carries its column.
enum class AttrKind : char {
    I, // whole number
    N, // number, '.' or ',' as the decimal separator
    T, // text as stored
    D, // date and time
    B, // Base64, "A===" for an empty content
    R, // picture bytes: Base64 after a marker; bare text from older writers
    X, // written, and not needed by a reader
};

struct ArchiveAttr
{
    const char *name; // case-sensitive
    AttrKind kind;
    // A column that older writers left out, carried after the listed
    // attributes: a record without it leaves the receiver's value alone.
    bool further = false;
};

struct ArchiveTable
{
    int no;              // the element's place in the file, 1 to 75
    const char *element; // the element's name: the table's name in lower case
    std::vector<ArchiveAttr> attrs;
    MsgId exportStatus;
    int exportPosition;
    // Elements 66 and 67 repeat two tables for older readers and are never read.
    std::optional<MsgId> importStatus;
    int importPosition;

    bool isCopy() const { return !importStatus.has_value(); }
    // The attribute's index by its exact name; -1 when the table has none.
    int attrIndex(QStringView name) const;
    // The table's name in the database.
    QString tableName() const;
};

// A zip entry name that would lead out of a folder it were extracted into,
// or that belongs to another system's paths: empty, absolute, with "..", a
// backslash, a drive letter or a NUL.
bool IsUnsafeEntryName(const QString &name);

// The root element's name; documents without it are no settings archive.
QString RootElementName();
// The document's only entry in the zip.
QString DocumentEntryName();
// The archive's file name in an exchange folder.
QString ArchiveFileName();

// The 75 elements in file order.
const std::vector<ArchiveTable> &ArchiveTables();
// The element read first of that name (so never one of the copies), or null.
const ArchiveTable *FindArchiveTable(QStringView element);
// The elements in the order the import reads them: 1-42, 44, 43, 45-65, 68-75.
std::vector<const ArchiveTable *> ImportOrder();
// How many steps the progress of an export or import has.
constexpr int ProgressSteps = 73;

// Base64 as the format has it is the program's own (core/ValueConv): an empty
// content is "A===".
QString StrToBase64(const QByteArray &bytes);
// The program's decoder, failing with ArchiveError "Base64ToStr: illegal input
// length!" for any text it refuses.
QByteArray Base64ToStr(const QString &text);

// A picture's bytes as an attribute (kind R): the marker and Base64, which
// any byte survives in XML.
QString RawToText(const QByteArray &bytes);
// Reads both that form and the bare text of older writers (the bytes in the
// Windows code page).
QByteArray TextToRaw(const QString &text);

// Dates travel as "dd.mm.yyyy", with " hh:mm:ss" when the time of day is not
// midnight, whatever the workstation's regional settings.
QString DateToText(const QDateTime &moment);
// Reads that form, ISO 8601 and the workstation's short regional format;
// an empty text is no date. Throws ArchiveError for anything else.
QDateTime TextToDate(const QString &text);

// Numbers with '.' and the fewest digits that read back to the same value.
QString NumberToText(double value);
// Absent or empty gives 0; '.' and ',' are both decimal separators. Throws
// ArchiveError for a text that is no number.
double TextToNumber(const QString &text);
// Absent or empty gives 0. Throws ArchiveError for a text that is no whole number.
qint64 TextToInteger(const QString &text);

} // namespace exchange
