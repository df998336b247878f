#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

class QIODevice;

// Reading Excel 97-2003 workbooks (BIFF8), and Excel 5.0/95 ones (BIFF5/7)
// with their 8-bit texts in the workbook's code page: the values of the
// cells each worksheet holds, sheet by sheet in the workbook's order. What
// a read keeps follows from the cells and texts the file holds, never from
// the counts or dimensions it declares: the shared texts, and the tables of
// the compound file, are taken from one memory budget; cells are handed on
// as they come and not kept.
namespace xls {

// One cell's value as the file holds it. Errors come as their text
// ("#DIV/0!"), as they come from .xlsx; a boolean as its own kind, with
// its text "1" or "0" and its number; a formula's cached result as the
// value it is.
struct ReadCell
{
    enum class Kind {
        Number,
        Text,
        Uncomputed, // a text formula whose result the file does not hold
        Boolean,
    };
    int row = 0;    // from 0
    int column = 0; // from 0
    Kind kind = Kind::Number;
    double number = 0;
    QString text; // for a number its format shows as a date or a time: that date or time
    int shared = -1; // the index of the shared text a cell shows; -1 for any other
};

class ReadError : public std::runtime_error
{
public:
    enum class Reason {
        NotWorkbook, // no compound file, or none with a workbook stream
        Damaged,     // a record, length, index or sector chain the file does not hold
        Encrypted,   // protected by a password
        TooLarge,    // past the memory budget
        NoString,    // a cell refers to a shared text the workbook lacks
        Truncated,   // the file ends before what it holds: cut short
        CodePage,    // Excel 5.0/95 texts in a code page this system cannot read
    };
    // what() is `detail`: the account of what was found, for the log.
    ReadError(Reason reason, const QString &sheet = {}, const QString &detail = {}, int codePage = 0);
    Reason reason;
    QString sheet; // for NoString
    int codePage;  // for CodePage
};

// What a read hands on, and how it reports.
struct ReadWalk
{
    bool lastOnly = false; // only the last worksheet
    std::function<void(const QString &name)> begin;
    std::function<void(const ReadCell &cell)> cell; // in the sheet's order
    // The sheet's column count: its last column holding a cell (a blank
    // with a format counts), plus one.
    std::function<void(int columnCount)> end;
    // Called every few kilobytes with the bytes of the workbook stream read
    // and the bytes the read will take in all; may throw to stop the read.
    std::function<void(qint64 done, qint64 total)> progress;
};

// What one read may hold of the file: the compound file's tables, the
// shared texts and the records it joins.
constexpr qint64 kReadBudget = 128ll << 20;

// Reads the workbook on `device` (open for reading, seekable). Throws
// ReadError, or what `walk`'s functions throw.
void ReadWorkbook(QIODevice &device, const ReadWalk &walk, qint64 budget = kReadBudget);

} // namespace xls
