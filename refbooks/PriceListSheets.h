#pragma once

// The cells of a workbook's sheets as the price list's reader and writer
// walk them: .xlsx parts unpacked with bounds and parsed as a stream, .xls
// records read as they come (platform/xls). Only the cells a sheet holds
// are handed on, so a cell far to the right or far down costs no more than
// one at the top left, whatever size a sheet declares.

#include <QString>

#include <atomic>
#include <climits>
#include <functional>

class QIODevice;

enum class TCellKind {
    Empty,
    Number,
    Text,
    Uncomputed, // a formula without a stored result
    Boolean,    // TRUE or FALSE: `number` 1 or 0, `text` "1" or "0"
};

struct TSheetCell
{
    int row = 0;    // from 0
    int column = 0; // from 0
    TCellKind kind = TCellKind::Empty;
    double number = 0;
    QString text; // for a number its format shows as a date or a time: that date or time
    int shared = -1; // the shared text the cell shows, by its index; -1 for its own text
};

// No number is written in more characters than this: a longer text is no
// number, and is not parsed as one.
constexpr qsizetype kMaxNumberLength = 64;

// What a long read reports and obeys: its progress in thousandths, and a
// stop asked for from another thread.
struct TReadControl
{
    std::function<void(int permille)> progress;
    const std::atomic<bool> *cancel = nullptr;

    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// The read was stopped through its control.
class TReadCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "cancelled"; }
};

// One walk over the sheets, in the workbook's order.
struct TSheetWalk
{
    bool lastOnly = false;                  // only the last sheet
    int columns = INT_MAX;                  // cells from this column on are counted, not handed on
    std::function<void(const QString &name)> begin;
    std::function<void(const TSheetCell &cell)> cell; // row by row, as the sheet lists them
    std::function<void(int columnCount)> end;
};

// Throw TWorkbookError (PriceListXls.h) for what is not a workbook or is
// damaged or too large, and TReadCancelled when stopped. `name` is the
// file's name for messages. The device is open for reading.
void WalkXlsx(QIODevice &device, const QString &name, const TSheetWalk &walk, const TReadControl &control);
void WalkXls(QIODevice &device, const QString &name, const TSheetWalk &walk, const TReadControl &control);
