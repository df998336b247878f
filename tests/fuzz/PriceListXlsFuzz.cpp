#include "platform/xls/CompoundFile.h"
#include "platform/xls/XlsReader.h"
#include "refbooks/PriceListXls.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>

#include <cmath>
#include <cstddef>
#include <cstdint>

// Reads arbitrary bytes as an .xls price list, as "Загрузить прайс" does,
// and walks every sheet as the save does to keep a workbook's other sheets.
// Bytes that start as a compound file are the file; any others are taken as
// the workbook stream and put into a compound file first, so that the
// records are reached without the container's checks in the way. A
// refusal is a TWorkbookError; a crash, a sanitizer report, a leak, a hang,
// memory past the run's cap, a price that is not a finite number of at
// least 0, a cell outside the sheet or any other exception is a fault.

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith("\xD0\xCF\x11\xE0"))
        bytes = cfb::SingleStreamFile(QStringLiteral("Workbook"), bytes);
    try {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        for (const TQXPriceMat &row : LoadPriceListXls(buffer, QStringLiteral("fuzz.xls")).rows)
            if (!std::isfinite(row.zena) || row.zena < 0 || !std::isfinite(row.koeff) || row.koeff < 0)
                __builtin_trap();
    } catch (const TWorkbookError &) {
    }
    try {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        xls::ReadWalk walk;
        walk.cell = [](const xls::ReadCell &cell) {
            if (cell.row < 0 || cell.row >= 65536 || cell.column < 0 || cell.column >= 256)
                __builtin_trap();
        };
        walk.end = [](int columns) {
            if (columns < 0 || columns > 256)
                __builtin_trap();
        };
        xls::ReadWorkbook(buffer, walk);
    } catch (const xls::ReadError &) {
    }
    return 0;
}
