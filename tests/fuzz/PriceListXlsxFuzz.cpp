#include "refbooks/PriceListXls.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

#include <cmath>
#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as an .xlsx price list, as "Загрузить прайс" does,
// and walks every sheet as the save does to keep a workbook's other sheets.
// A refusal is a TWorkbookError; a crash, a sanitizer report, a leak, a
// blow-up of memory past the run's cap, a price that is not a finite number
// of at least 0, or any other exception is a fault.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        QBuffer buffer(&bytes);
        for (const TQXPriceMat &row : LoadPriceListXlsx(buffer, QStringLiteral("fuzz.xlsx")).rows)
            if (!std::isfinite(row.zena) || row.zena < 0 || !std::isfinite(row.koeff) || row.koeff < 0)
                __builtin_trap();
    } catch (const TWorkbookError &) {
    }
    try {
        QBuffer buffer(&bytes);
        qsizetype cells = 0;
        TSheetWalk walk;
        walk.cell = [&cells](const TSheetCell &cell) {
            if (cell.row < 0 || cell.column < 0)
                __builtin_trap();
            ++cells;
        };
        WalkXlsx(buffer, QStringLiteral("fuzz.xlsx"), walk, {});
    } catch (const TWorkbookError &) {
    }
    return 0;
}
