#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

// Excel 97-2003 workbooks (.xls): the BIFF8 workbook stream in a compound
// file. Only values are written, numbers and texts, every cell in the
// default format; texts are kept once in the shared string table.
namespace xls {

// One cell's value, by row and column from 0.
struct Cell
{
    int row = 0;
    int column = 0;
    bool isText = false;
    double number = 0;
    QString text;

    static Cell Number(int row, int column, double value) { return {row, column, false, value, {}}; }
    static Cell Text(int row, int column, const QString &value) { return {row, column, true, 0, value}; }
};

struct Sheet
{
    QString name;
    QList<Cell> cells; // in any order; a later cell at the same place wins
};

// The format's own bounds.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxTextLength = 32767;
constexpr int kMaxSheetName = 31;

// What the format cannot hold.
class Error : public std::runtime_error
{
public:
    enum class Reason { NoSheets, SheetName, TooManyRows, TooManyColumns, TextTooLong };
    Error(Reason reason, const QString &sheet);
    Reason reason;
    QString sheet;
};

// Whether Excel takes `name` for a sheet: 1 to 31 characters, none of
// : \ / ? * [ ], neither first nor last an apostrophe.
bool ValidSheetName(const QString &name);

// Throws Error(SheetName) naming the first sheet whose name Excel refuses,
// or that an earlier sheet bears already (Excel compares names without
// regard to case).
void CheckSheetNames(const QList<Sheet> &sheets);

// The whole .xls file: the sheets in order, the last one shown on opening.
QByteArray WriteWorkbook(const QList<Sheet> &sheets);

} // namespace xls
