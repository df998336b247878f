#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace report {

struct PreparedPage;
struct PreparedReport;

// Whether painting decodes the pictures never decoded before (printing,
// exports), or draws only those decoded already and leaves the others'
// places empty (a preview's paint, which must never wait for a decoder;
// preparePictures decodes them beforehand, off the GUI thread).
enum class PictureDecoding { Now, StoredOnly };

// Draws the page so that the whole sheet fills target (painter coordinates,
// the page's proportions). Pictures are metafiles (through WmfPlayer),
// images that QImage reads within the bounds of picture::Limits, or rich
// text (a letterhead's RTF, laid out to the picture's width); anything else
// is left out.
void paintPage(QPainter &painter, const PreparedPage &page, const QRectF &target,
               PictureDecoding decoding = PictureDecoding::Now);

// Decodes every picture of the report (its images and the pictures of its
// rich texts), each once for the whole program (picture::Load). Any thread
// may run it.
void preparePictures(const PreparedReport &report);

// The page on a white sheet at that resolution.
QImage pageImage(const PreparedPage &page, double dpi);

// The files below hold a report's data (an order's customer and sums): only
// their owner may read them, and one that cannot be written whole is not
// left behind.

// Writes the report as a PDF, each page at its own size. Throws report::Error
// when the file cannot be written.
void exportPdf(const PreparedReport &report, const QString &fileName, const QString &title = {});

// Writes every page as an image in the format of the file name's suffix
// (png, jpg, bmp, tif): the name itself for a one-page report, else "name_1.png",
// "name_2.png", ... Returns the files written; throws report::Error when one
// cannot be written.
QStringList exportImages(const PreparedReport &report, const QString &fileName, double dpi = 150);

} // namespace report
