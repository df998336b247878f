#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

// Workbooks for the price-list tests, made by other implementations of the
// formats or byte by byte where a test needs exact XML.

// Runs a python3 script of the system's python (which has the Debian
// modules openpyxl, xlwt and xlrd); its standard output.
QString RunPython(const QString &script, const QStringList &args = {});

// Writes a workbook with openpyxl: sheets separated by "##", rows by ";",
// cells by "|"; a cell starting with "#" is a number; "@name:" names a sheet.
void WriteXlsxWithOpenpyxl(const QString &file, const QString &sheets);

// An .xlsx of one sheet "Прайс" whose <sheetData> holds `rows`, its parts
// packed at the given zlib level (XlsxWithParts: the sheet named `sheetName`).
QByteArray XlsxWithSheetData(const QByteArray &rows, int level = 9);
// The same with the sheet's whole XML.
QByteArray XlsxWithSheet(const QByteArray &sheet, int level = 9);
// The same with further parts (name, bytes).
QByteArray XlsxWithParts(const QByteArray &sheet, const QList<QPair<QString, QByteArray>> &more, int level = 9,
                         const QString &sheetName = QStringLiteral("Прайс"));
// An .xlsx file of one sheet "Прайс" (its whole XML) whose shared texts part
// holds `blocks` times 2^20 empty texts, packed fast (zlib level 1) as it
// is written, never whole in memory; false when it cannot be written.
bool WriteXlsxWithEmptySharedTexts(const QString &file, const QByteArray &sheet, int blocks);
// An .xlsx whose <sheetData> holds `rows` and whose shared texts part holds `sharedStrings`.
QByteArray XlsxWithSharedStrings(const QByteArray &rows, const QByteArray &sharedStrings);

// An Excel 97-2003 .xls of one sheet "Прайс" holding `records` (cell
// records made below, in the order given) with the shared texts `texts`;
// an Excel 5.0/95 one with its texts in `biff5CodePage` when that is given.
QByteArray XlsWithRecords(const QByteArray &records, const QStringList &texts = {}, int biff5CodePage = 0);
QByteArray XlsNumber(int row, int column, double value);
QByteArray XlsSharedText(int row, int column, int index);
QByteArray XlsBoolean(int row, int column, bool value);
// A text cell of an Excel 5.0/95 workbook: its bytes in the code page.
QByteArray XlsLabel8(int row, int column, const QByteArray &bytes);

// A row of the sheet from its cells' XML; Cell* make the usual ones.
QByteArray SheetRow(int row, const QList<QByteArray> &cells);
QByteArray TextCell(const QString &text);
QByteArray NumberCell(const QByteArray &value);

// How much the process's resident memory rose above where it stood, at its
// peak while `fn` ran, in bytes.
qint64 PeakMemoryGrowth(const std::function<void()> &fn);

// What `fn` left when run in a child process of its own.
struct TChildRun
{
    bool returned = false; // fn returned: no signal, no exception, no failed allocation
    QString how;           // otherwise what ended it, for messages
    QByteArray output;     // what fn returned
    qint64 peakGrowth = -1; // how far the child's resident memory rose at its peak, in bytes
};

// Runs `fn` in a forked child whose address space may grow by at most
// `cap` bytes (no cap under the sanitizers, which reserve far more), so
// that a reader that crashes or runs away ends the child, not the tests.
TChildRun RunInChild(const std::function<QByteArray()> &fn, qint64 cap = 1ll << 30);

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
