#pragma once

// The price list as a workbook: one sheet "Прайс" whose first row holds the
// captions "Артикул", "Наименование", "Цвет", "Единица", "Коэффициент",
// "Валюта", "Цена" and every further row one price of a material in one
// price group. Written as an Excel 97-2003 workbook (.xls), or as .xlsx when
// the file is named so; read from either. The reader takes the last sheet
// and its columns by position.

#include "core/DbError.h"
#include "platform/xls/XlsWriter.h"
#include "refbooks/PriceListSheets.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QIODevice;

// One row of the price list.
struct TQXPriceMat
{
    QString art;
    QString name;
    QString color; // the price group's name
    QString unit;
    double koeff = 0;
    QString valName;
    double zena = 0;

    bool operator==(const TQXPriceMat &) const = default;
};
// Texts and numbers only: a long list grows in place instead of moving row by row.
Q_DECLARE_TYPEINFO(TQXPriceMat, Q_RELOCATABLE_TYPE);
using TQXPriceMatArr = QList<TQXPriceMat>;

// The workbook cannot be read or written: missing, locked, not a workbook,
// damaged, too large, or more than the chosen format holds. The words are
// the message; `detail`, when given, says what the reader found, for the
// log (what() holds both).
class TWorkbookError : public TWordedError
{
public:
    explicit TWorkbookError(const QString &words, const QString &detail = {})
        : TWordedError(words, detail.isEmpty() ? words : words + QStringLiteral(": ") + detail)
    {
    }
};

// Every sheet of an .xlsx or .xls workbook with the values its cells hold,
// in the workbook's order.
QList<xls::Sheet> ReadWorkbook(const QString &fileName);

// Writes the sheet "Прайс": a file that exists keeps its other sheets (their
// values), the old "Прайс" is replaced, and the new one is the last sheet.
// The name decides the format: ".xlsx" writes .xlsx, anything else .xls. The
// file is replaced only when it was written whole.
void SavePriceListXls(const TQXPriceMatArr &rows, const QString &fileName);

// The file name a save takes: a name that ends in ".xls" or ".xlsx" as it
// is, any other with the extension of the chosen format added.
QString PriceListFileName(const QString &typed, bool xlsx);

// What the reader made of a workbook: the rows, and the messages of the
// rows it left out or why it read nothing.
struct TPriceListRead
{
    TQXPriceMatArr rows;
    QStringList messages;
};

// Reads the last sheet. A row is left out with a message when its
// coefficient or price is not a number at least 0 or one of its cells is a
// formula without a stored result. Throws TReadCancelled when stopped
// through `control`.
TPriceListRead LoadPriceListXls(const QString &fileName, const TReadControl &control = {});
// The same from a workbook of either format held by a device open for
// reading; `name` for messages.
TPriceListRead LoadPriceListXls(QIODevice &device, const QString &name, const TReadControl &control = {});
// The same from an .xlsx workbook held by a device; `name` for messages.
TPriceListRead LoadPriceListXlsx(QIODevice &device, const QString &name, const TReadControl &control = {});

// The seven captions, from the message table where it has them.
const QStringList &PriceListCaptions();

// The message of a row whose price is not loaded.
QString PriceRowError(const TQXPriceMat &row);
