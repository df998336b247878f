#pragma once

// The price list as a workbook: one sheet "Прайс" whose first row holds the
// captions "Артикул", "Наименование", "Цвет", "Единица", "Коэффициент",
// "Валюта", "Цена" and every further row one price of a material in one
// price group. Written as .xlsx; read from .xlsx and from Excel 97-2003
// .xls. The reader takes the last sheet and its columns by position.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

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
using TQXPriceMatArr = QList<TQXPriceMat>;

// A sheet of a workbook: its name and its cells by row and column from 0;
// a cell holds a QString, a double or nothing.
struct TWorkbookSheet
{
    QString name;
    QList<QVariantList> rows;
    int columnCount() const;
};

// The workbook cannot be read or written: missing, locked, not a workbook.
class TWorkbookError : public std::runtime_error
{
public:
    explicit TWorkbookError(const QString &what) : std::runtime_error(what.toStdString()) {}
};

// Every sheet of an .xlsx or .xls workbook, in the workbook's order.
QList<TWorkbookSheet> ReadWorkbook(const QString &fileName);

// Writes the sheet "Прайс" into an .xlsx workbook: a file that exists keeps
// its other sheets (their values), the old "Прайс" is replaced, and the new
// one is the last sheet. The file is replaced only when it was written whole.
void SavePriceListXls(const TQXPriceMatArr &rows, const QString &fileName);

// What the reader made of a workbook: the rows, and the messages of the
// rows it left out or why it read nothing.
struct TPriceListRead
{
    TQXPriceMatArr rows;
    QStringList messages;
};
TPriceListRead LoadPriceListXls(const QString &fileName);

// The seven captions, from the message table where it has them.
const QStringList &PriceListCaptions();
