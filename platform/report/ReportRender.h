#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace report {

struct PreparedPage;
struct PreparedReport;

// Draws the page so that the whole sheet fills target (painter coordinates,
// the page's proportions). Pictures are metafiles (through WmfPlayer),
// images that QImage reads, or rich text (a letterhead's RTF, laid out to
// the picture's width); anything else is left out.
void paintPage(QPainter &painter, const PreparedPage &page, const QRectF &target);

// The page on a white sheet at that resolution.
QImage pageImage(const PreparedPage &page, double dpi);

// The files below hold a report's data (an order's customer and sums): only
// their owner may read them, and one that cannot be written whole is not
// left behind.

// Writes the report as a PDF, each page at its own size. Throws report::Error
// when the file cannot be written.
void exportPdf(const PreparedReport &report, const QString &fileName, const QString &title = {});

// Writes every page as an image in the format of the file name's suffix
// (png, jpg, ...): the name itself for a one-page report, else "name_1.png",
// "name_2.png", ... Returns the files written; throws report::Error when one
// cannot be written.
QStringList exportImages(const PreparedReport &report, const QString &fileName, double dpi = 150);

} // namespace report
